// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/telemetry/report_cleaning.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "support/path_text.h"

namespace quillmoor::report {

namespace {

// Decides what text may go out in a crash report or in feedback. For crash reports,
// redactionMarkers joins this list with the caller's home folders, and redacted then walks a JSON
// tree and replaces strings that contain a marker. For feedback, three independent filters handle
// the message, the diagnostics and the folder names; they shorten or drop input without reporting
// an error. Lengths are measured at Qt's grapheme boundaries, so UTF-8 is converted to UTF-16
// first. The functions share no mutable state.
const char* const fixedMarkers[] = {
    "/Users/",     "/Volumes/",  "/private/var/folders/",  // macOS layouts
    "/home/",      "/root/",     "/media/",
    "/run/media/", "/mnt/",      "/tmp/",  // Linux layouts
    "/var/tmp/",   "/run/user/",
};

// The UTF-16 position after the first `limit` characters (grapheme clusters); the whole size when
// the text has fewer.
std::size_t cutAfter(const QString& text, std::size_t limit) {
    // The finder starts at position 0 and gives -1 once past the end. With limit 1, "e" plus a
    // combining accent plus "x" gives 2, so the accent stays with its letter.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    std::size_t count = 0;
    qsizetype position = 0;
    while (count < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) return static_cast<std::size_t>(text.size());
        position = next;
        ++count;
    }
    return static_cast<std::size_t>(position);
}

bool isDiagnosticsKey(std::string_view key) {
    if (key.empty() || key.size() > 50) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

bool hasControlOrFormat(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        // Characters beyond U+FFFF take two UTF-16 units. They are joined here because half a pair
        // has the category surrogate, and a format character such as U+E0001 would slip through.
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const auto category = QChar::category(code);
        // The zero-width joiner is a format character, so a folder name with a joined emoji is
        // rejected.
        if (category == QChar::Other_Control || category == QChar::Other_Format) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> redactionMarkers(const std::vector<std::string>& homes) {
    std::vector<std::string> markers(std::begin(fixedMarkers), std::end(fixedMarkers));
    for (std::string home : homes) {
        while (home.size() > 1 && home.back() == '/') home.pop_back();
        // After the loop above, "/" and "" are still shorter than 2, while "/srv/u1//" has become
        // "/srv/u1", which also matches the folder named without a slash behind it.
        if (home.size() < 2) continue;
        if (std::find(markers.begin(), markers.end(), home) == markers.end()) markers.push_back(home);
    }
    return markers;
}

JSONValue redacted(const JSONValue& value, const std::vector<std::string>& markers) {
    if (value.is_object()) {
        JSONValue copy = JSONValue::object();
        for (const auto& [key, member] : value.items()) copy[key] = redacted(member, markers);
        return copy;
    }
    if (value.is_array()) {
        JSONValue copy = JSONValue::array();
        for (const auto& element : value) copy.push_back(redacted(element, markers));
        return copy;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        for (const auto& marker : markers) {
            // The whole string goes, because the path continues after the marker: "open /tmp/a
            // failed" becomes "<redacted>".
            if (text.find(marker) != std::string::npos) return "<redacted>";
        }
    }
    return value;
}

std::optional<std::string> feedbackMessage(std::string_view message) {
    // Invalid UTF-8 becomes U+FFFD here instead of failing. Trimming comes before the cut so that
    // leading white space uses up none of the limit.
    const QString trimmed = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QString cut = trimmed.left(static_cast<qsizetype>(cutAfter(trimmed, messageLimit)));
    return cut.toStdString();
}

std::map<std::string, std::string> feedbackDiagnostics(const std::map<std::string, std::string>& diagnostics) {
    std::map<std::string, std::string> kept;  // ordered by key: ASCII keys sort by code point
    for (const auto& [key, value] : diagnostics) {
        // Counts accepted entries: of 25 entries whose first 3 fail the checks, numbers 4 to 23
        // are kept.
        if (kept.size() == diagnosticsLimit) break;
        // UTF-8 validity is checked before characterCount, which expects valid text.
        if (!isDiagnosticsKey(key) || !isValidUtf8(value) || value.find('/') != std::string::npos) continue;
        if (characterCount(value) > 200) continue;
        kept.emplace(key, value);
    }
    return kept;
}

std::vector<std::string> feedbackFolders(const std::vector<std::string>& folders) {
    std::vector<std::string> kept;
    for (const auto& name : folders) {
        if (kept.size() == foldersLimit) break;
        if (!isValidUtf8(name) || name.find('/') != std::string::npos) continue;
        const std::size_t length = characterCount(name);
        if (length < 1 || length > 100) continue;
        if (hasControlOrFormat(QString::fromStdString(name))) continue;
        kept.push_back(name);
    }
    return kept;
}

std::size_t characterCount(std::string_view utf8) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    std::size_t count = 0;
    while (finder.toNextBoundary() >= 0) ++count;
    return count;
}

}  // namespace quillmoor::report
