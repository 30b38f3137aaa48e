// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/property_list.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include "test_support/hostile_plists.h"
#include "test_support/temp_dir.h"

namespace quillmoor::platform {
namespace {

using test::arrayOf;
using test::asciiString;
using test::binaryList;
using test::putBigEndian;

TEST(PropertyList, ReadsXMLAndBinary) {
    const auto xml = parsePropertyList(
        R"(<?xml version="1.0"?><plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.example.tool</string>)"
        R"(<key>Blob</key><data>AAEC</data><key>List</key><array><integer>1</integer><array/></array></dict></plist>)");
    ASSERT_TRUE(xml.has_value());
    EXPECT_EQ(xml->string("CFBundleIdentifier"), "com.example.tool");
    EXPECT_EQ(xml->value("Blob")->bytes, std::string("\0\1\2", 3));
    EXPECT_EQ(xml->value("List")->items.size(), 2u);
    EXPECT_EQ(xml->string("List"), std::nullopt);

    const auto binary = parsePropertyList(binaryList({arrayOf({1, 1}), asciiString("shared")}));
    ASSERT_TRUE(binary.has_value());
    ASSERT_EQ(binary->kind, PlistValue::Kind::array);
    ASSERT_EQ(binary->items.size(), 2u);
    EXPECT_EQ(binary->items[1].bytes, "shared");
}

TEST(PropertyList, RefusesHostileShapesInsteadOfCrashing) {
    // 40 levels of arrays that each refer twice to the next: 150 bytes, 2^40 values once expanded.
    std::vector<std::string> objects;
    for (std::uint16_t i = 0; i < 40; ++i)
        objects.push_back(arrayOf({static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + 1)}));
    objects.push_back(asciiString("x"));
    EXPECT_EQ(parsePropertyList(binaryList(objects)), std::nullopt);

    // One megabyte of data referred to 200 times: libplist would copy it for each reference.
    std::string shared(1, static_cast<char>(0xAF));
    shared += static_cast<char>(0x11);
    putBigEndian(shared, 200, 2);
    for (int i = 0; i < 200; ++i) putBigEndian(shared, 1, 2);
    std::string data(1, static_cast<char>(0x4F));
    data += static_cast<char>(0x12);
    putBigEndian(data, 1 << 20, 4);
    data += std::string(1 << 20, 'x');
    EXPECT_EQ(parsePropertyList(binaryList({shared, data})), std::nullopt);
    // Referred to twice, it is read.
    const auto twice = parsePropertyList(binaryList({arrayOf({1, 1}), data}));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->items.size(), 2u);

    // A cycle, and a reference past the object table.
    EXPECT_EQ(parsePropertyList(binaryList({arrayOf({1}), arrayOf({0})})), std::nullopt);
    EXPECT_EQ(parsePropertyList(binaryList({arrayOf({5})})), std::nullopt);

    // A long chain of nested arrays, binary and XML.
    std::vector<std::string> chain;
    for (std::uint16_t i = 0; i < 5000; ++i) chain.push_back(arrayOf({static_cast<std::uint16_t>(i + 1)}));
    chain.push_back(arrayOf({}));
    EXPECT_EQ(parsePropertyList(binaryList(chain)), std::nullopt);
    std::string deep = "<plist version=\"1.0\">";
    for (int i = 0; i < 300000; ++i) deep += "<array>";
    for (int i = 0; i < 300000; ++i) deep += "</array>";
    EXPECT_EQ(parsePropertyList(deep + "</plist>"), std::nullopt);

    for (const std::string& junk :
         {std::string(), std::string("bplist00"), std::string("<plist><dict>"), std::string(100, '\xff')}) {
        EXPECT_EQ(parsePropertyList(junk), std::nullopt);
    }
}

// Each hostile list hides a readable identifier; the reader gives none of them back.
TEST(PropertyList, RefusesEveryHostileBundleInfo) {
    for (const auto& [name, bytes] : test::hostileBundleInfos())
        EXPECT_EQ(parsePropertyList(bytes), std::nullopt) << name;
    // The same dictionary with a plain value is read.
    const auto plain = parsePropertyList(test::bundleInfoWith("Plain", {asciiString("v")}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->string("CFBundleIdentifier"), "org.example.x");
}

// libplist's string getter asserts (aborting the process) that a text's length is its C string
// length; a NUL inside a string value must not reach it. The text reads up to the NUL.
TEST(PropertyList, ANulInsideAStringValueDoesNotAbort) {
    const auto list = parsePropertyList(binaryList({arrayOf({1}), asciiString(std::string("a\0b", 3))}));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->items.size(), 1u);
    EXPECT_EQ(list->items[0].bytes, "a");
}

// Parses on a thread with a small stack, as a worker queue's thread may have.
std::optional<PlistValue> parseOnSmallStack(const std::string& bytes) {
    struct Job {
        const std::string* bytes;
        std::optional<PlistValue> result;
    } job{&bytes, std::nullopt};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1024 * 1024);
    pthread_t thread;
    const auto run = [](void* arg) -> void* {
        auto* j = static_cast<Job*>(arg);
        j->result = parsePropertyList(*j->bytes);
        return nullptr;
    };
    EXPECT_EQ(pthread_create(&thread, &attr, run, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return std::move(job.result);
}

TEST(PropertyList, ClosingTagsHiddenFromTheReaderDoNotHideDepth) {
    // Each level opens an array and shows a closing tag that the reader skips: inside a comment,
    // a processing instruction, a DOCTYPE subset, a quoted attribute, or character data.
    for (const std::string level : {"<array><!--</array>-->", "<array><?x </array>?>", "<array><!DOCTYPE x [</array>]>",
                                    "<array x=\"</array>\">", "<array><string><![CDATA[</array>]]></string>"}) {
        std::string deep = "<plist version=\"1.0\">";
        for (int i = 0; i < 50000; ++i) deep += level;
        for (int i = 0; i < 50000; ++i) deep += "</array>";
        EXPECT_EQ(parseOnSmallStack(deep + "</plist>"), std::nullopt) << level;
    }

    // The same constructs in an ordinary list are read.
    const auto plain = parseOnSmallStack(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\"><!-- a note, and a key left out: <key>B</key><array> "
        "--><dict><key>A</key><array><string><![CDATA[x]]></string>"
        "<dict/><array/></array></dict></plist>");
    ASSERT_TRUE(plain);
    ASSERT_NE(plain->value("A"), nullptr);
    EXPECT_EQ(plain->value("A")->items.size(), 3u);
    EXPECT_EQ(plain->value("A")->items[0].bytes, "x");
}

TEST(PropertyList, SmallFileReaderRefusesLinksFoldersAndLargeFiles) {
    test::TempDir dir;
    const std::string file = dir.write("a.plist", "0123456789");
    EXPECT_EQ(readSmallFile(file, 10), "0123456789");
    EXPECT_EQ(readSmallFile(file, 9), std::nullopt);
    EXPECT_EQ(readSmallFile(dir.write("empty"), 10), "");
    EXPECT_EQ(readSmallFile(dir.mkdir("folder"), 10), std::nullopt);
    EXPECT_EQ(readSmallFile(dir / "missing", 10), std::nullopt);
    ASSERT_EQ(::symlink(file.c_str(), (dir / "link").c_str()), 0);
    EXPECT_EQ(readSmallFile(dir / "link", 10), std::nullopt);
    const std::string big = dir.write("big", std::string(200000, 'x'));
    EXPECT_EQ(readSmallFile(big, 200000)->size(), 200000u);
}

}  // namespace
}  // namespace quillmoor::platform
