// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/user_defaults.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "support/atomic_file.h"
#include "test_support/ci.h"
#include "test_support/log_capture.h"
#include "test_support/temp_dir.h"

namespace quillmoor::platform {
namespace {

using test::TempDir;

// The entries probe what a text format could lose: INT64_MAX, which a double cannot hold exactly;
// 0.1 + 0.2, which needs 17 digits; negative zero; an infinity, for which JSON has no number;
// bytes that are not UTF-8, in values and in a key; and a literal %00 that must not be read as an
// escape.
DefaultsValue::Dictionary sampleValues() {
    DefaultsValue::Dictionary nested{{"count", std::int64_t{3}}, {"list", std::vector<std::string>{"a", "b"}}};
    return {
        {"bool", true},
        {"integer", std::int64_t{INT64_MIN}},
        {"bigInteger", std::int64_t{INT64_MAX}},
        {"double", 0.1 + 0.2},
        {"negativeZero", -0.0},
        {"infinity", -HUGE_VAL},
        {"string", std::string("caf\xE9 \xFF%00")},
        {"emptyString", ""},
        {"stringList", std::vector<std::string>{"/home/ann/Movies", std::string("/home/ann/\xFF")}},
        {"date", Date::fromReference(712'345'678.123456)},
        {"data", DefaultsValue::data(std::string("{\"x\":1}\0\xFF", 10))},
        {"dictionary", nested},
        {"mixedArray", DefaultsValue::Array{true, std::int64_t{1}, "two", Date::fromReference(3)}},
        {std::string("odd key \xFE"), 1},
    };
}

TEST(UserDefaults, EveryTypeRoundTripsExactlyThroughTheFile) {
    TempDir dir;
    const std::string file = dir / "config/Quillmoor/defaults.json";
    const auto values = sampleValues();
    {
        // The store has to go out of scope before the file is reopened, because its destructor
        // writes what is still pending.
        const auto store = UserDefaults::open(file);
        for (const auto& [key, value] : values) store->set(key, value);
    }
    const auto reopened = UserDefaults::open(file);
    EXPECT_EQ(reopened->dictionaryRepresentation(), values);
    // -0.0 and 0.0 compare equal as doubles, so a lost sign needs its own check.
    EXPECT_TRUE(std::signbit(*reopened->doubleValue("negativeZero")));

    // NaN is unequal even to itself and would break the comparison above, so it is left out of the
    // samples and tested alone.
    reopened->set("nan", std::nan(""));
    reopened->flush();
    EXPECT_TRUE(std::isnan(*UserDefaults::open(file)->doubleValue("nan")));
}

TEST(UserDefaults, TypedReadsOfAnotherTypeAreAbsent) {
    const TempDir dir;
    // The same checks run on a file-backed and an in-memory store, which must agree on types.
    for (const auto& store : {UserDefaults::open(dir / "d.json"), UserDefaults::inMemory()}) {
        for (const auto& [key, value] : sampleValues()) store->set(key, value);
        EXPECT_EQ(store->boolValue("bool"), true);
        EXPECT_EQ(store->integerValue("integer"), INT64_MIN);
        EXPECT_EQ(store->doubleValue("double"), 0.1 + 0.2);
        EXPECT_EQ(store->stringValue("emptyString"), "");
        EXPECT_EQ(store->stringList("stringList")->size(), 2u);
        EXPECT_EQ(store->dateValue("date"), Date::fromReference(712'345'678.123456));
        // The literal is given an explicit length: 7 characters of JSON, the embedded NUL, 0xFF
        // and the terminating NUL make 10. Anything that treated the data as a C string would stop
        // at 7.
        EXPECT_EQ(store->dataValue("data")->size(), 10u);
        EXPECT_EQ(store->dictionaryValue("dictionary")->size(), 2u);

        // Typed reads never convert here: true is not 1, an integer is not a double, and data is
        // not a string. A list with a single string among other types is not a string list either.
        EXPECT_FALSE(store->integerValue("bool"));
        EXPECT_FALSE(store->boolValue("integer"));
        EXPECT_FALSE(store->integerValue("double"));
        EXPECT_FALSE(store->doubleValue("integer"));
        EXPECT_FALSE(store->stringValue("data"));
        EXPECT_FALSE(store->dataValue("string"));
        EXPECT_FALSE(store->stringList("string"));
        EXPECT_FALSE(store->stringList("mixedArray"));
        EXPECT_FALSE(store->dateValue("double"));
        EXPECT_FALSE(store->dictionaryValue("stringList"));
        EXPECT_FALSE(store->value("missing"));
    }
}

TEST(UserDefaults, SignalsEachWriteThatChangesAKey) {
    const auto store = UserDefaults::inMemory();
    std::vector<QString> seen;
    // A lambda connected without a context object runs directly in the emitting thread, so `seen`
    // needs no event loop.
    QObject::connect(store.get(), &UserDefaults::changed, [&](const QString& key) { seen.push_back(key); });
    store->set("a", 1);
    store->set("a", 1);    // same value
    store->set("a", 1.0);  // same number, other type
    store->set("b", "x");
    store->remove("a");
    store->remove("a");  // already gone
    // Six calls give four signals: the first 1, the change of type to 1.0, the write of "b" and
    // the first removal. Repeating an equal value or removing an absent key stays silent.
    EXPECT_EQ(seen, (std::vector<QString>{"a", "a", "b", "a"}));
    EXPECT_FALSE(store->value("a"));
}

TEST(UserDefaults, ACorruptFileIsMovedAsideAndAFreshStoreStarts) {
    TempDir dir;
    const std::string file = dir / "defaults.json";
    // The three texts fail differently: an object cut short, valid JSON whose root is an array,
    // and bytes that are not text at all.
    for (const char* text : {"{\"a\": {\"integer\": 1}", "[1, 2]", "\xFF\xFE"}) {
        ASSERT_TRUE(writeFileAtomically(file, text));
        const auto store = UserDefaults::open(file);
        EXPECT_TRUE(store->dictionaryRepresentation().empty()) << text;
        // Opening alone moves the bad file away; nothing takes its place until a value is written.
        EXPECT_FALSE(std::filesystem::exists(file)) << text;
        store->set("fresh", true);
        store->flush();
        EXPECT_EQ(UserDefaults::open(file)->boolValue("fresh"), true);
        // Clearing the fresh file leaves only the copies set aside, which the count of 3 below
        // relies on.
        std::filesystem::remove(file);
    }
    // Every bad file is kept, under its own name.
    std::vector<std::string> aside;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) aside.push_back(e.path().filename());
    ASSERT_EQ(aside.size(), 3u);
    for (const auto& name : aside) EXPECT_TRUE(name.starts_with("defaults.json.corrupt-")) << name;
}

TEST(UserDefaults, EntriesThatStillDecodeSurviveADamagedFile) {
    TempDir dir;
    const std::string file = dir / "defaults.json";
    // "bad" has a string where its tag promises an integer, and "odd" has a tag that is not known.
    // Only "keep" decodes, hence one entry.
    const std::string text = R"({"keep": {"string": "yes"}, "bad": {"integer": "1"}, "odd": {"colour": 1}})";
    ASSERT_TRUE(writeFileAtomically(file, text));
    const auto store = UserDefaults::open(file);
    EXPECT_EQ(store->dictionaryRepresentation().size(), 1u);
    EXPECT_EQ(store->stringValue("keep"), "yes");
    // A second store finds the survivor under the usual path without a flush, so setting the
    // original aside does not cost the good entries.
    EXPECT_EQ(UserDefaults::open(file)->stringValue("keep"), "yes");
    bool keptOriginal = false;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        if (e.path().filename().string().starts_with("defaults.json.corrupt-")) {
            // The copy must match the whole original text, so the entries that did not decode can
            // still be recovered by hand.
            keptOriginal = readSmallFile(e.path()) == text;
        }
    }
    EXPECT_TRUE(keptOriginal);
}

TEST(UserDefaults, AFolderThatCannotBeMadeKeepsValuesInMemoryOnlyAndIsLogged) {
    TempDir dir;
    const test::LogCapture log("quillmoor.settings");
    // A plain file standing where a parent folder is needed makes creation fail even for root,
    // whom permission bits would not stop.
    const std::string blocker = dir.write("plain-file", "x");
    const auto store = UserDefaults::open(blocker + "/Quillmoor/defaults.json");
    store->set("a", 1);
    store->flush();
    EXPECT_EQ(store->integerValue("a"), 1);
    EXPECT_EQ(readSmallFile(blocker), "x");
    // Both set() and flush() ran, yet the failure is logged once.
    EXPECT_EQ(log.count("Defaults not written"), 1u);
}

// The GUI thread sets values at will: the file is written on the store's queue, many changes in
// one write, and everything set is in the file after flush().
TEST(UserDefaults, WritesAreCoalescedOffTheCallerAndFlushed) {
    TempDir dir;
    const std::string file = dir / "defaults.json";
    // Non-blocking mode lets the read loop below end once the queue is empty. The watch is in
    // place before the store opens, so no write is missed.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CLOSE_WRITE), 0);
    constexpr int changes = 300;
    {
        const auto store = UserDefaults::open(file);
        for (int i = 0; i < changes; ++i) store->set("counter", i);
        store->flush();
        // A separate store reads the file while the first is still alive, so the 299 found here
        // was written by flush() and not by the destructor.
        EXPECT_EQ(UserDefaults::openReadOnly(file)->integerValue("counter"), changes - 1);
        store->set("last", true);
    }  // the destructor writes what is pending
    EXPECT_EQ(UserDefaults::openReadOnly(file)->boolValue("last"), true);

    // Each write closes its own temporary file.
    int writes = 0;
    // The events are read in place through a cast, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len && std::string_view(event->name).starts_with("defaults.json.tmp-")) ++writes;
            // Records vary in length: a fixed header is followed by `len` bytes of name, padding
            // included. Stepping by the header alone would land inside a name.
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    // flush() and the destructor each had something new to write, which makes at least two. Fewer
    // than 30 writes for 301 changes shows that they are merged.
    EXPECT_GE(writes, 2);
    EXPECT_LT(writes, changes / 10);
}

// A file nested deeper than any real settings (a damaged or hostile one) used to overflow the
// stack at every start; now the parse refuses it and it is moved aside like any file that does
// not decode, members after the deep value included: the store starts fresh.
TEST(UserDefaults, ADeeplyNestedFileIsMovedAsideNotACrash) {
    TempDir dir;
    const std::string file = dir / "defaults.json";
    constexpr int depth = 100'000;
    std::string tagged;
    // Each round opens an object and an array, so `tagged` is 200,000 levels deep with every level
    // properly tagged. `bare` instead nests 100,000 untagged arrays under a single tag.
    for (int i = 0; i < depth; ++i) tagged += R"({"array": [)";
    tagged += R"({"bool": true})";
    for (int i = 0; i < depth; ++i) tagged += "]}";
    const std::string bare = R"({"array": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
    std::size_t expectedAside = 0;
    for (const std::string& deep : {tagged, bare}) {
        ASSERT_TRUE(writeFileAtomically(file, R"({"k": )" + deep + R"(, "keep.me": {"integer": 5}})"));
        const auto store = UserDefaults::open(file);
        EXPECT_FALSE(store->value("keep.me"));
        EXPECT_FALSE(store->value("k"));
        store->flush();
        std::size_t aside = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            aside += e.path().filename().string().starts_with("defaults.json.corrupt-") ? 1 : 0;
        // Each round adds exactly one copy, so the second does not overwrite the first.
        EXPECT_EQ(aside, ++expectedAside);
    }

    std::string shallow = R"({"bool": true})";
    // Sixty rounds add two objects each; with the outer object and the innermost value that makes
    // 122 levels. This keeps the depth limit from being set so low that it refuses ordinary
    // nesting.
    for (int i = 0; i < 60; ++i) shallow = R"({"dictionary": {"x": )" + shallow + "}}";
    bool damaged = false;
    const auto values = UserDefaults::decodeEntries(R"({"ok": )" + shallow + "}", damaged);
    EXPECT_FALSE(damaged) << "real nesting still decodes";
    EXPECT_EQ(values.size(), 1u);
}

TEST(UserDefaults, AReadOnlyStoreNeverTouchesItsFile) {
    TempDir dir;
    // A missing file gives null, not an empty store, so callers must check before use.
    // LegacyMigration::migrateDefaults accepts that null as its source.
    EXPECT_EQ(UserDefaults::openReadOnly(dir / "missing.json"), nullptr);
    const std::string file = dir.write("old.json", "not json");
    const auto store = UserDefaults::openReadOnly(file);
    ASSERT_NE(store, nullptr);
    // Content that does not parse reads as empty, but unlike with open() the file is not moved
    // aside.
    EXPECT_TRUE(store->dictionaryRepresentation().empty());
    store->set("a", 1);
    EXPECT_EQ(readSmallFile(file), "not json");
}

TEST(UserDefaults, ALinkedFileIsFollowedAndStaysALink) {
    TempDir dir;
    const std::string target = dir.write("dotfiles/defaults.json", R"({"a": {"integer": 1}})");
    const std::string link = dir / "config/defaults.json";
    std::filesystem::create_directories(dir / "config");
    std::filesystem::create_symlink(target, link);
    auto store = UserDefaults::open(link);
    EXPECT_EQ(store->integerValue("a"), 1);
    store->set("b", std::int64_t{2});
    store->flush();
    // Renaming a temporary file over the link would turn it into a plain file and leave the target
    // stale, so the write has to go to the resolved path.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(UserDefaults::open(target)->integerValue("b"), 2);
}

// Root reads every file, so the unreadable case runs in a child as an ordinary user.
TEST(UserDefaults, AFileThatCannotBeReadIsNeverReplaced) {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || ::getuid() != 0) QUILLMOOR_SKIP_OUTSIDE_CI("needs root and the user nobody");
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    // The folder is open to everyone and only the file is closed. Renaming depends on the folder's
    // permissions, so the system would let the child move or replace the file; the store itself
    // has to hold back.
    const std::string file = dir.write("defaults.json", R"({"keep": {"integer": 7}})");
    ::chmod(file.c_str(), 0600);
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups and gid must change while the process is still root, so setuid comes last. Exit
        // code 2 marks a failed switch, apart from 1 for a wrong value.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(2);
        auto store = UserDefaults::open(file);
        store->set("other", std::int64_t{1});
        ::_exit(store->integerValue("other") == 1 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit code, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readSmallFile(file), R"({"keep": {"integer": 7}})");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u);  // nothing moved aside, nothing written beside it
}

}  // namespace
}  // namespace quillmoor::platform
