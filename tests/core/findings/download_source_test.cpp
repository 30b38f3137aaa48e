// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/download_source.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <set>

#include "platform/where_froms.h"
#include "test_support/ci.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

// Checks how the origin of a downloaded file becomes a display name. URLs are scanned in order for
// a host covered by the service table; if none matches, the registrable domain of the last host is
// used, and input without a host gives no name. The fixture tests feed the same lookup from
// extended attributes on a temporary file, origin before referrer. They need a file system that
// accepts user attributes, so SetUp probes for that before a test body stores its own.
TEST(DownloadSource, NamesTheFirstHostThatMatchesARow) {
    struct Case {
        std::vector<std::string> urls;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{"https://objects.githubusercontent.com/x.zip", "https://files.slack.com/a"}, "GitHub"},
        {{"https://cdn.example.org/f.pdf", "https://mail.google.com/mail/u/0/"}, "Gmail"},
        {{"https://MAIL-ATTACHMENT.googleusercontent.com/a?b=c"}, "Gmail"},
        {{"https://drive.usercontent.google.com/download?id=1"}, "Google Drive"},
        {{"https://chatgpt.com/c/1"}, "ChatGPT"},
        {{"https://files.oaiusercontent.com/f"}, "ChatGPT"},
        {{"https://claude.ai/chat/1"}, "Claude"},
        {{"https://pbs.twimg.com/media/a.jpg"}, "X"},
        {{"https://outlook.office365.com/mail/"}, "Outlook"},
        {{"https://teams.microsoft.com/l/file"}, "Teams"},
        {{"https://media.discordapp.net/attachments/1"}, "Discord"},
        {{"https://web.telegram.org/k/"}, "Telegram"},
        {{"https://notgithub.com/x"}, "notgithub.com"},  // ends with the key but not after a dot
        {{"https://www.bbc.co.uk/a", "https://files.example.com.au/b"}, "example.com.au"},  // last host's domain
        {{"file:///home/u/a.pdf", "not a url at all"}, std::nullopt},
        {{}, std::nullopt},
        {{"https://a.b.example.co.uk/x"}, "example.co.uk"},
    };
    for (const auto& c : cases) {
        // front() on an empty vector is undefined, so the case without URLs prints a placeholder
        // instead.
        EXPECT_EQ(DownloadSource::name(c.urls), c.expected) << (c.urls.empty() ? "(none)" : c.urls.front());
    }
}

TEST(DownloadSource, ServiceTableHasThirtyThreeDistinctLowerCaseHosts) {
    const auto& table = DownloadSource::serviceTable();
    ASSERT_EQ(table.size(), 33u);
    std::set<std::string> keys;
    for (const auto& [key, service] : table) {
        EXPECT_EQ(key, QString::fromStdString(key).toLower().toStdString());
        // A row that captured another row's host for a different service would fail here. name()
        // also accepts a file path, so the vector type is spelled out to select the URL list.
        EXPECT_EQ(DownloadSource::name(std::vector<std::string>{"https://" + key + "/"}), service) << key;
        keys.insert(key);
    }
    // The set drops repeats, so a duplicated key would leave fewer than 33 entries even though the
    // table size is right.
    EXPECT_EQ(keys.size(), 33u);
}

TEST(DownloadSource, RegistrableDomain) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.b.news.co.uk", "news.co.uk"},
        {"www.example.co.uk", "example.co.uk"},
        {"www.example.uk", "example.uk"},
        {"shop.example.com", "example.com"},
        {"www.example.com.au", "example.com.au"},
        {"cdn.example.io", "example.io"},
        {"www.example.de", "example.de"},
        {"example.com", "example.com"},
        {"localhost", "localhost"},
        {"www.ab.example.co", "example.co"},
        {"www.exampled.ca", "exampled.ca"},
        {"a..example.com", "example.com"},
    };
    for (const auto& [host, expected] : cases) EXPECT_EQ(DownloadSource::domain(host), expected) << host;
}

class WhereFroms : public ::testing::Test {
protected:
    test::TempDir dir;
    // Must stay declared after dir: members are initialised in declaration order, and this
    // initialiser writes through dir.
    std::string file = dir.write("Downloads/report.pdf", "pdf");

    void SetUp() override {
        if (::setxattr(file.c_str(), "user.quillmoor.probe", "1", 1, 0) != 0) {
            QUILLMOOR_SKIP_OUTSIDE_CI("user extended attributes are not supported here (errno " << errno << ")");
        }
    }
    // Passes the string's own size, so NUL and non-text bytes are stored as given. A failed ASSERT
    // here leaves only this helper, not the calling test.
    void set(const char* name, const std::string& value) {
        ASSERT_EQ(::setxattr(file.c_str(), name, value.data(), value.size(), 0), 0) << name;
    }
};

TEST_F(WhereFroms, ReadsOriginThenReferrer) {
    EXPECT_TRUE(DownloadSource::whereFroms(file).empty());
    EXPECT_EQ(DownloadSource::name(file), std::nullopt);
    set(platform::referrerURLAttribute, "https://mail.google.com/mail/u/0/");
    set(platform::originURLAttribute, std::string("https://cdn.example.org/report.pdf\0", 35));
    // The origin was stored as 35 bytes, 34 of URL and a trailing NUL; the NUL must not show up in
    // the result.
    EXPECT_EQ(DownloadSource::whereFroms(file),
              (std::vector<std::string>{"https://cdn.example.org/report.pdf", "https://mail.google.com/mail/u/0/"}));
    // cdn.example.org has no row in the table, so the scan moves on to the referrer's host.
    EXPECT_EQ(DownloadSource::name(file), "Gmail");
}

TEST_F(WhereFroms, RefusesOversizedNonTextAndLinkedValues) {
    set(platform::originURLAttribute, "https://github.com/" + std::string(100, 'a'));
    set(platform::referrerURLAttribute, "https://bad.example.com/\xff\xfe");
    // Over the cap as a whole: ignored rather than cut.
    EXPECT_TRUE(platform::readWhereFroms(file, 50).empty());
    // The origin is 19 + 100 = 119 bytes and fits now. The referrer is only 26 bytes, so it is
    // refused for its invalid UTF-8, not its length.
    EXPECT_EQ(platform::readWhereFroms(file, 200),
              (std::vector<std::string>{"https://github.com/" + std::string(100, 'a')}));
    // The cap is inclusive: 119 bytes are refused at 118 and accepted at 119.
    EXPECT_EQ(platform::readAttribute(file, platform::originURLAttribute, 118), std::nullopt);
    EXPECT_TRUE(platform::readAttribute(file, platform::originURLAttribute, 119).has_value());

    // A symbolic link to the file is not followed.
    const std::string link = dir.path() + "/Downloads/link.pdf";
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    EXPECT_TRUE(DownloadSource::whereFroms(link).empty());
    // A missing file gives an empty list, the same answer as a file without the attributes.
    EXPECT_TRUE(DownloadSource::whereFroms(dir.path() + "/missing").empty());
}

}  // namespace
}  // namespace quillmoor
