// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a name contains a search term, ignoring case as QString does: the one search rule of the
// lists the user types into (findings, apps). An ASCII name against an ASCII term is compared byte
// by byte, which gives the same answer without decoding thousands of names on every keystroke;
// anything else goes through QString's case folding (names that are not UTF-8 are read as
// decodedText reads them). An empty term matches every name.
//
// Thread: any; an object is used by one thread at a time.

#include <QString>
#include <string>

namespace quillmoor {

class NameMatcher {
public:
    explicit NameMatcher(const QString& term);

    bool operator()(const std::string& name) const;

private:
    QString term_;
    bool ascii_;
    std::string lowered_;
};

}  // namespace quillmoor
