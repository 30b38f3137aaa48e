// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/download_source.h"

#include <QString>
#include <QUrl>

#include "platform/where_froms.h"

namespace quillmoor {

namespace {

// Turns the URL strings recorded on a file into a short name for where it came from. The strings
// are parsed strictly and reduced to lower-case hosts; each host in turn is compared with a fixed
// table by suffix, and the first hit gives the service name. When no host matches, the last one is
// shortened to a domain instead. Nothing is kept between calls but the constant table, built on
// first use.
bool hostMatches(std::string_view host, std::string_view key) {
    if (host == key) return true;
    // The dot has to stand before the suffix: "files.slack.com" matches "slack.com", "myslack.com"
    // does not. The size test comes first, so neither the subtraction nor the index can wrap below
    // zero.
    return host.size() > key.size() && host.substr(host.size() - key.size()) == key &&
           host[host.size() - key.size() - 1] == '.';
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& DownloadSource::serviceTable() {
    // Rows are tried from the top, so a broad key placed above a narrower one hides it:
    // "google.com" in the first row would take the Gmail and Drive hosts below.
    static const std::vector<std::pair<std::string, std::string>> table{
        {"mail.google.com", "Gmail"},
        {"mail-attachment.googleusercontent.com", "Gmail"},
        {"drive.google.com", "Google Drive"},
        {"drive.usercontent.google.com", "Google Drive"},
        {"docs.google.com", "Google Drive"},
        {"chatgpt.com", "ChatGPT"},
        {"chat.openai.com", "ChatGPT"},
        {"oaiusercontent.com", "ChatGPT"},
        {"claude.ai", "Claude"},
        {"slack.com", "Slack"},
        {"slack-edge.com", "Slack"},
        {"github.com", "GitHub"},
        {"githubusercontent.com", "GitHub"},
        {"whatsapp.com", "WhatsApp"},
        {"whatsapp.net", "WhatsApp"},
        {"canva.com", "Canva"},
        {"figma.com", "Figma"},
        {"notion.so", "Notion"},
        {"notion.site", "Notion"},
        {"x.com", "X"},
        {"twitter.com", "X"},
        {"twimg.com", "X"},
        {"dropbox.com", "Dropbox"},
        {"dropboxusercontent.com", "Dropbox"},
        {"icloud.com", "iCloud"},
        {"outlook.live.com", "Outlook"},
        {"outlook.office.com", "Outlook"},
        {"outlook.office365.com", "Outlook"},
        {"teams.microsoft.com", "Teams"},
        {"discord.com", "Discord"},
        {"discordapp.com", "Discord"},
        {"discordapp.net", "Discord"},
        {"telegram.org", "Telegram"},
    };
    return table;
}

std::vector<std::string> DownloadSource::whereFroms(const std::string& path) {
    return platform::readWhereFroms(path);
}

std::optional<std::string> DownloadSource::name(const std::vector<std::string>& whereFroms) {
    std::vector<std::string> hosts;
    for (const auto& text : whereFroms) {
        const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
        if (!url.isValid()) continue;
        // The encoded form is plain ASCII, like the keys, so the byte comparison in hostMatches is
        // enough.
        const std::string host = url.host(QUrl::FullyEncoded).toLower().toStdString();
        if (!host.empty()) hosts.push_back(host);
    }
    if (hosts.empty()) return std::nullopt;
    // Hosts are the outer loop, so an earlier host beats an earlier row: "github.com" followed by
    // "mail.google.com" gives GitHub.
    for (const auto& host : hosts) {
        for (const auto& [key, service] : serviceTable()) {
            if (hostMatches(host, key)) return service;
        }
    }
    return domain(hosts.back());
}

std::optional<std::string> DownloadSource::name(const std::string& path) {
    return name(whereFroms(path));
}

std::string DownloadSource::domain(std::string_view host) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // The last piece sets `start` to size + 1, which ends the loop. Empty labels, as after a
    // trailing dot, are dropped and not counted.
    while (start <= host.size()) {
        std::size_t dot = host.find('.', start);
        if (dot == std::string_view::npos) dot = host.size();
        if (dot > start) pieces.push_back(host.substr(start, dot - start));
        start = dot + 1;
    }
    if (pieces.size() < 3) return std::string(host);
    const std::size_t n = pieces.size();
    // "news.bbc.co.uk" ends in "uk" (2) after "co" (2), so three labels stay: "bbc.co.uk".
    // "files.example.com" ends in a three-letter label and keeps two.
    const std::size_t keep = pieces[n - 1].size() == 2 && pieces[n - 2].size() < 4 ? 3 : 2;
    std::string out;
    for (std::size_t i = n - keep; i < n; ++i) {
        if (!out.empty()) out += '.';
        out.append(pieces[i]);
    }
    return out;
}

}  // namespace quillmoor
