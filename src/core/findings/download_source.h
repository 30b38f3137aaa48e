// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where a downloaded file came from: the URLs the browser recorded on the file (see
// platform/where_froms.h) turned into a service name ("Gmail", "Slack", ...) or, failing that,
// the site's registrable domain. Stateless; thread-safe; reads nothing but the file's attributes.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmoor {

struct DownloadSource {
    DownloadSource() = delete;

    // The URL strings recorded for the file at `path` (not followed when it is a link); empty when
    // there are none or they cannot be read, are longer than 65,535 bytes or are not UTF-8.
    static std::vector<std::string> whereFroms(const std::string& path);

    // The service of the first URL whose host matches a row of `serviceTable()` (hosts tried in
    // order, each against the whole table), else `domain` of the last host; nullopt when no
    // string is a URL with a host.
    static std::optional<std::string> name(const std::vector<std::string>& whereFroms);
    // name(whereFroms(path)).
    static std::optional<std::string> name(const std::string& path);

    // The registrable domain of a host: hosts of fewer than three labels unchanged; the last
    // three labels below a two-letter country code whose second level has fewer than four
    // characters (as in "bbc.co.uk"); otherwise the last two.
    static std::string domain(std::string_view host);

    // The 33 rows (host key, service name), in matching order. A host matches a row when it
    // equals the key or ends with "." followed by the key.
    static const std::vector<std::pair<std::string, std::string>>& serviceTable();
};

}  // namespace quillmoor
