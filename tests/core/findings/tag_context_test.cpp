// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/findings/tag_context.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <filesystem>

#include "platform/app_registry.h"
#include "platform/property_list.h"
#include "test_support/fake_app_registry.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

// Checks how the facts that tagging relies on are gathered from a home folder: aerial video ids
// from the wallpaper store, toolchain folders from version managers' files and project pins, and
// app answers from a registry. Most tests lay out a throwaway home, call one of TagContext's
// readers on it and compare the returned set with the expected one. Small builders produce the
// store contents, including nested and oversized ones. An unreadable source shows up as an empty
// set, and where a test rewrites the same file, each step starts from what the step before left
// behind.
const std::string storePath = "Library/Application Support/com.apple.wallpaper/Store/Index.plist";
const std::string uuidA = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
const std::string uuidB = "abcdefab-cdef-abcd-efab-cdefabcdefab";
const std::string uuidC = "11111111-2222-3333-4444-555555555555";
const std::string uuidD = "99999999-8888-7777-6666-555555555555";

// The body goes in unescaped, so callers pass ready-made elements. Base64 text and UUIDs hold no
// character that XML would need escaped.
std::string plist(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           R"(<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">)"
           R"(<plist version="1.0">)" +
           body + "</plist>";
}

std::string base64(const std::string& bytes) {
    return QByteArray::fromStdString(bytes).toBase64().toStdString();
}

// Each UUID sits behind a different wrapping, so a missing one tells which route broke: A is a
// plain string deep inside dictionaries, B is in a property list held as data, C is in a property
// list encoded as base64 in a string, and D is part of free text in a data value. The D followed
// by an x and the key starting with D's first eight characters add nothing to the set.
TEST(TagContextAerials, GathersFromEveryNestingTheStoreUses) {
    const std::string nested = plist("<dict><key>asset</key><string>" + uuidB + "</string></dict>");
    const std::string index = plist(
        "<dict>"
        "<key>AllSpacesAndDisplays</key><dict><key>Desktop</key><dict>"
        "<key>Content</key><dict><key>Choices</key><array><dict>"
        "<key>Configuration</key><data>" +
        base64(nested) +
        "</data>"
        "<key>Files</key><array><string>" +
        uuidA +
        "</string><string>not-a-uuid</string></array>"
        "</dict></array></dict></dict></dict>"
        "<key>Encoded</key><string>" +
        base64(plist("<array><string>" + uuidC + "</string></array>")) +
        "</string>"
        "<key>Text</key><data>" +
        base64("provider=aerials;id=" + uuidD + ";" + uuidD + "x") +
        "</data>"
        "<key>Number</key><integer>7</integer>"
        "<key>" +
        uuidD.substr(0, 8) +
        "-key-is-ignored</key><true/>"
        "</dict>");
    // The byte 0xFF cannot occur in UTF-8, so this data value is not text and the UUID behind it
    // must not be picked out. "!!!" is not base64 and has to be passed over too.
    const std::string bad = plist("<array><data>" + base64("\xff\xfe" + uuidA) + "</data><string>!!!</string></array>");

    test::TempDir home;
    home.write(storePath, index);
    EXPECT_EQ(TagContext::readAerialsInUse(home.path()), (std::set<std::string>{uuidA, uuidB, uuidC, uuidD}));

    std::set<std::string> none;
    TagContext::gatherAerials(*platform::parsePropertyList(bad), none);
    EXPECT_TRUE(none.empty());
}

// A binary property list: an array that refers `count` times to one data value holding `payload`.
std::string sharedData(const std::string& payload, int count) {
    // Appends the low width bytes of value, highest first: 1000 in two bytes becomes 0x03 0xE8.
    const auto bigEndian = [](std::string& out, std::uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    std::string out = "bplist00";
    // Offset of the data object: 8 bytes of header, 4 bytes of array head and 2 bytes for each
    // reference. For a count of 1000 that is 2012. It must match what is written below, or the
    // offset table points into the wrong place.
    const std::uint64_t data = 8 + 4 + 2 * static_cast<std::uint64_t>(count);
    // An array whose length follows as a two-byte integer, so count has to stay below 65536.
    out += static_cast<char>(0xAF);
    out += static_cast<char>(0x11);
    bigEndian(out, static_cast<std::uint64_t>(count), 2);
    // Object 0 is the array itself and object 1 the data, so each reference is the number 1.
    // Repeating it costs two bytes a time, however large the payload is.
    for (int i = 0; i < count; ++i) bigEndian(out, 1, 2);
    out += static_cast<char>(0x4F);
    out += static_cast<char>(0x12);
    bigEndian(out, payload.size(), 4);
    out += payload;
    const std::uint64_t table = out.size();
    // The offset table holds one four-byte entry per object, in object order: the array right
    // after the header, then the data.
    bigEndian(out, 8, 4);
    bigEndian(out, data, 4);
    // The trailer is 32 bytes: six zeros, the size of an offset, the size of a reference, the
    // object count, the root object and the position of the table. The two sizes must agree with
    // the widths used above.
    out += std::string(6, '\0');
    out += static_cast<char>(4);
    out += static_cast<char>(2);
    bigEndian(out, 2, 8);
    bigEndian(out, 0, 8);
    bigEndian(out, table, 8);
    return out;
}

TEST(TagContextAerials, NestedListsThatMultiplyTheirContentsEndTheWalk) {
    // Six levels, each a thousand references to the level below: a few kilobytes that unfold into
    // 10^18 values.
    std::string level = "no property list here, nor a UUID";
    // Each pass makes the previous list the payload of the next. The wrapping adds 2058 bytes a
    // level, so the result is about 12 KB.
    for (int i = 0; i < 6; ++i) level = sharedData(level, 1000);
    platform::PlistValue store;
    store.kind = platform::PlistValue::Kind::array;
    store.items.resize(2);
    // A good UUID comes first so that the walk can meet it before the costly value. If the walk
    // merely stopped early, this id would remain in the set and the check below would fail.
    store.items[0].kind = platform::PlistValue::Kind::string;
    store.items[0].bytes = uuidA;
    store.items[1].kind = platform::PlistValue::Kind::data;
    store.items[1].bytes = level;

    // The walk ends, and since it could not see everything, the set in use stays unknown (empty)
    // rather than partial, which would call a video in use "Not in use".
    std::set<std::string> found;
    TagContext::gatherAerials(store, found);
    EXPECT_TRUE(found.empty());
}

TEST(TagContextAerials, UnreadableStoresGiveAnEmptySet) {
    test::TempDir home;
    // This has to come before the first write, while the store does not exist yet.
    EXPECT_TRUE(TagContext::readAerialsInUse(home.path()).empty());  // missing

    home.write(storePath, "<plist><dict><key>a</key><string>" + uuidA);  // corrupt
    EXPECT_TRUE(TagContext::readAerialsInUse(home.path()).empty());

    // The list itself is well formed and trailing spaces do not spoil it, so its size of just over
    // 17 MiB is what must turn it away.
    home.write(storePath,
               plist("<array><string>" + uuidA + "</string></array>") + std::string(17u << 20, ' '));  // huge
    EXPECT_TRUE(TagContext::readAerialsInUse(home.path()).empty());

    // A link to a readable store is not followed.
    test::TempDir elsewhere;
    const std::string real = elsewhere.write("Index.plist", plist("<array><string>" + uuidA + "</string></array>"));
    ::unlink((home.path() + "/" + storePath).c_str());
    // The old file is removed first because symlink fails when the name is taken. The target would
    // yield an id if it were followed.
    ASSERT_EQ(::symlink(real.c_str(), (home.path() + "/" + storePath).c_str()), 0);
    EXPECT_TRUE(TagContext::readAerialsInUse(home.path()).empty());

    // Deep nesting is cut off instead of exhausting the stack.
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<array>";
    for (int i = 0; i < 5000; ++i) deep += "</array>";
    ::unlink((home.path() + "/" + storePath).c_str());
    // The link was removed above; otherwise this write could go through it to the file in the
    // other folder.
    home.write(storePath, plist(deep));
    EXPECT_TRUE(TagContext::readAerialsInUse(home.path()).empty());
}

// The version managers' own files say which toolchain is in use; its folder's age says nothing.
TEST(TagContextToolchains, ReadsTheVersionManagersSelections) {
    test::TempDir home;
    for (const char* folder :
         {".pyenv/versions/3.11.4", ".pyenv/versions/3.8.10", ".pyenv/versions/2.7.18",
          ".rustup/toolchains/stable-x86_64-unknown-linux-gnu", ".rustup/toolchains/nightly-x86_64-unknown-linux-gnu",
          ".rustup/toolchains/1.70.0-x86_64-unknown-linux-gnu", ".rustup/toolchains/beta-x86_64-unknown-linux-gnu",
          ".nvm/versions/node/v18.20.1", ".nvm/versions/node/v20.9.0", ".nvm/versions/node/v20.11.1",
          ".nvm/versions/node/v21.0.0"}) {
        home.mkdir(folder);
    }
    // pyenv-virtualenv: "myenv" links to the environment inside the version it was made from; a
    // link leading out of the versions folder names nothing more.
    home.mkdir(".pyenv/versions/2.7.18/envs/myenv");
    std::filesystem::create_directory_symlink("2.7.18/envs/myenv", home / ".pyenv/versions/myenv");
    std::filesystem::create_directory_symlink(home.path(), home / ".pyenv/versions/away");
    // Expected word by word: the comment, "system" and the path leading upwards give nothing;
    // "3.8.10/envs/tools" counts for its base version 3.8.10; "myenv" gives both the link and
    // 2.7.18, which it points into; "away" gives just the link. One line may carry several names.
    home.write(".pyenv/version", "# comment\n3.11.4\n3.8.10/envs/tools\nsystem\n../../etc\nmyenv away\n");
    // "stable" is written without the host part and must still find the folder that has it. The
    // override names its folder in full. Nightly and beta are installed but mentioned nowhere, so
    // they must not appear.
    home.write(".rustup/settings.toml",
               "version = \"12\"\ndefault_toolchain = \"stable\"\nprofile = \"default\"\n\n"
               "[overrides]\n\"/home/u/old\" = \"1.70.0-x86_64-unknown-linux-gnu\"\n");
    // The default is followed through two files, lts/iron and then v20, to the newest matching
    // folder. That is v20.11.1, although v20.9.0 sorts later as text.
    home.write(".nvm/alias/default", "lts/iron\n");
    home.write(".nvm/alias/lts/iron", "v20\n");
    const auto path = [&](const char* relative) { return home / relative; };
    EXPECT_EQ(TagContext::readToolchainsInUse(home.path()),
              (std::set<std::string>{
                  path(".pyenv/versions/3.11.4"), path(".pyenv/versions/3.8.10"), path(".pyenv/versions/myenv"),
                  path(".pyenv/versions/2.7.18"), path(".pyenv/versions/away"),
                  path(".rustup/toolchains/stable-x86_64-unknown-linux-gnu"),
                  path(".rustup/toolchains/1.70.0-x86_64-unknown-linux-gnu"), path(".nvm/versions/node/v20.11.1")}));

    // nvm's other forms; aliases that loop or leave the folder name nothing.
    const std::pair<const char*, const char*> nvm[] = {
        {"v18.20.1", ".nvm/versions/node/v18.20.1"},
        {"18", ".nvm/versions/node/v18.20.1"},
        {"node", ".nvm/versions/node/v21.0.0"},
        {"v20.9", ".nvm/versions/node/v20.9.0"},
        {"default", nullptr},
        {"../../x", nullptr},
        {"v19", nullptr},
    };
    // With the other two managers gone, the result depends on nvm alone, so each case expects one
    // folder or none.
    std::filesystem::remove_all(home / ".pyenv");
    std::filesystem::remove_all(home / ".rustup");
    // "default" names the very file it is written in, so following it must end. "node" means the
    // highest version installed, "v20.9" is completed to v20.9.0, and v19 matches no folder.
    for (const auto& [alias, expected] : nvm) {
        home.write(".nvm/alias/default", alias);
        const auto found = TagContext::readToolchainsInUse(home.path());
        EXPECT_EQ(found, expected ? std::set<std::string>{path(expected)} : std::set<std::string>{}) << alias;
    }
    EXPECT_TRUE(TagContext::readToolchainsInUse(home / "missing").empty());
}

// Projects choose versions of their own; what their pin files name is in use as well, and a pin
// that is hostile, a link or not a name chooses nothing.
TEST(TagContextToolchains, ProjectPinFilesChooseVersionsToo) {
    test::TempDir home;
    const std::string host = "-x86_64-unknown-linux-gnu";
    // 3.12.1 and 1.65.0 are installed on purpose although no acceptable pin names them. The
    // rejected pins mention them, so a pin wrongly accepted would show up as an extra path in the
    // result.
    for (const std::string& folder :
         std::vector<std::string>{".pyenv/versions/3.11.4/envs/web", ".pyenv/versions/3.8.10", ".pyenv/versions/3.12.1",
                                  ".rustup/toolchains/stable" + host, ".rustup/toolchains/1.70.0" + host,
                                  ".rustup/toolchains/nightly-2023-01-01" + host, ".rustup/toolchains/1.65.0" + host}) {
        home.mkdir(folder);
    }
    std::filesystem::create_directory_symlink("3.11.4/envs/web", home / ".pyenv/versions/web");
    // The content would be a good pin for an installed version. It is reached below through a
    // link, and that alone must rule it out.
    const std::string elsewhere = home.write("notes/v.txt", "3.12.1\n");

    struct Pin {
        const char* file;
        std::string text;
    };
    // The first five must each name a folder; the older rust-toolchain file may hold a bare name
    // or a TOML table. In the rest, the channel sits under the wrong table, two words stand where
    // one is allowed, a path climbs out of the folder, or the version lies beyond 70 KiB of
    // padding.
    const Pin pins[] = {
        {"code/a/.python-version", "3.8.10\n"},
        {"code/b/.python-version", "web  # the site\n"},  // a virtualenv: its base version too
        {"code/c/rust-toolchain.toml", "[toolchain]\nchannel = \"1.70.0\"\ncomponents = [\"clippy\"]\n"},
        {"code/d/rust-toolchain", "nightly-2023-01-01\n"},
        {"code/e/rust-toolchain", "[toolchain]\nchannel = \"stable\"  # short form\n"},
        // Nothing below names a folder.
        {"code/f/.python-version", "../../../etc\n/usr\n"},
        {"code/g/rust-toolchain.toml", "[toolchain]\nchannel = \"../toolchains/1.65.0" + host + "\"\n"},
        {"code/h/rust-toolchain.toml", "[other]\nchannel = \"1.65.0\"\n"},
        {"code/i/rust-toolchain", "1.65.0 beta\n"},
        {"code/j/.python-version", "\xff\xfe" + std::string(70 * 1024, ' ') + "3.12.1\n"},  // over the cap
    };
    std::vector<std::string> paths;
    for (const auto& [file, text] : pins) paths.push_back(home.write(file, text));
    home.mkdir("code/k");
    std::filesystem::create_symlink(elsewhere, home / "code/k/.python-version");
    paths.push_back(home / "code/k/.python-version");
    // This project is never created, so a listed pin file that has vanished must be passed over
    // without spoiling the others.
    paths.push_back(home / "code/missing/.python-version");

    const auto path = [&](const std::string& relative) { return home / relative; };
    EXPECT_EQ(TagContext::readPinnedToolchains(home.path(), paths),
              (std::set<std::string>{path(".pyenv/versions/3.8.10"), path(".pyenv/versions/web"),
                                     path(".pyenv/versions/3.11.4"), path(".rustup/toolchains/1.70.0" + host),
                                     path(".rustup/toolchains/nightly-2023-01-01" + host),
                                     path(".rustup/toolchains/stable" + host)}));
    EXPECT_TRUE(TagContext::readPinnedToolchains(home.path(), {}).empty());
}

TEST(TagContextLive, UsesTheAppRegistry) {
    auto apps = std::make_shared<platform::FakeAppRegistry>(std::vector<platform::FakeAppRegistry::App>{
        {"com.example.notes", "/Applications/Notes.app", "Notes.app", true},
        {"org.example.Viewer", "/var/lib/flatpak/app/org.example.Viewer", "Viewer", false},
    });
    test::TempDir home;
    // Taken before the context is built, so that its own time can be compared without knowing it
    // exactly.
    const Date before = Date::now();
    const TagContext context = TagContext::live(home.path(), apps);
    EXPECT_GE(context.now, before);
    EXPECT_EQ(context.idleDays, 60);
    EXPECT_EQ(context.staleDays, 90);
    EXPECT_TRUE(context.aerialsInUse.empty());
    EXPECT_EQ(context.appName("com.example.notes"), "Notes");
    EXPECT_EQ(context.appName("org.example.Viewer"), "Viewer");
    EXPECT_EQ(context.appName("com.example.missing"), std::nullopt);
    EXPECT_TRUE(context.isAppRunning("com.example.notes"));
    EXPECT_FALSE(context.isAppRunning("org.example.Viewer"));
    // The change is made after the context was built. The answer must follow it, so the context
    // has to ask the registry at the time of the call and not keep an earlier answer.
    apps->setRunning("org.example.Viewer", true);
    EXPECT_TRUE(context.isAppRunning("org.example.Viewer"));
}

}  // namespace
}  // namespace quillmoor
