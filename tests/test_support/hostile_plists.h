// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Property lists built to hurt a reader: binary lists of raw objects, and a set of hostile ones that
// each carry a plain "CFBundleIdentifier" beside the hostile value, so that a reader without limits
// would still find the identifier in them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillmoor::test {

inline void putBigEndian(std::string& out, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A binary property list from raw objects: each object is its marker and payload, references are
// 2-byte object numbers, offsets 4 bytes; object 0 is the top.
inline std::string binaryList(const std::vector<std::string>& objects) {
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    const std::uint64_t table = out.size();
    for (auto offset : offsets) putBigEndian(out, offset, 4);
    out += std::string(6, '\0');
    out += static_cast<char>(4);
    out += static_cast<char>(2);
    putBigEndian(out, objects.size(), 8);
    putBigEndian(out, 0, 8);
    putBigEndian(out, table, 8);
    return out;
}

// A container object (0xA array, 0xD dictionary: keys first, then values) of up to 14 references.
inline std::string containerOf(unsigned type, const std::vector<std::uint16_t>& refs) {
    const std::size_t count = type == 0xD ? refs.size() / 2 : refs.size();
    std::string object(1, static_cast<char>((type << 4) | count));
    for (auto ref : refs) putBigEndian(object, ref, 2);
    return object;
}

inline std::string arrayOf(const std::vector<std::uint16_t>& refs) {
    return containerOf(0xA, refs);
}

// An ASCII string object of up to 14 bytes.
inline std::string asciiString(const std::string& text) {
    return std::string(1, static_cast<char>(0x50 | text.size())) + text;
}

// A data object of `size` bytes of 'x'.
inline std::string dataObject(std::uint32_t size) {
    std::string data(1, static_cast<char>(0x4F));
    data += static_cast<char>(0x12);
    putBigEndian(data, size, 4);
    data += std::string(size, 'x');
    return data;
}

// {"CFBundleIdentifier": "org.example.x", <key>: <hostile>} as objects 0..4 followed by `rest`,
// where object 4 is the hostile value.
inline std::string bundleInfoWith(const std::string& key, std::vector<std::string> hostile) {
    std::vector<std::string> objects{containerOf(0xD, {1, 2, 3, 4}),
                                     std::string(1, '\x5F') + '\x10' + static_cast<char>(18) + "CFBundleIdentifier",
                                     asciiString(key), asciiString("org.example.x")};
    for (auto& o : hostile) objects.push_back(std::move(o));
    return binaryList(objects);
}

// Named hostile lists, each with a readable "CFBundleIdentifier" of "org.example.x".
inline std::vector<std::pair<std::string, std::string>> hostileBundleInfos() {
    std::vector<std::pair<std::string, std::string>> out;

    // A chain of 5,000 nested arrays: a recursive reader or freer runs out of stack.
    std::vector<std::string> chain;
    for (std::uint16_t i = 0; i < 5000; ++i) chain.push_back(arrayOf({static_cast<std::uint16_t>(i + 5)}));
    chain.push_back(arrayOf({}));
    out.emplace_back("deep binary", bundleInfoWith("Deep", chain));

    // One megabyte of data referred to 200 times: expanded per reference, 200 MB.
    std::string shared(1, static_cast<char>(0xAF));
    shared += static_cast<char>(0x11);
    putBigEndian(shared, 200, 2);
    for (int i = 0; i < 200; ++i) putBigEndian(shared, 5, 2);
    out.emplace_back("shared data", bundleInfoWith("Big", {shared, dataObject(1 << 20)}));

    // 21 levels of arrays that each refer twice to the next: 2^22 values once expanded.
    std::vector<std::string> doubling;
    for (std::uint16_t i = 0; i < 21; ++i)
        doubling.push_back(arrayOf({static_cast<std::uint16_t>(i + 5), static_cast<std::uint16_t>(i + 5)}));
    doubling.push_back(asciiString("x"));
    out.emplace_back("doubling", bundleInfoWith("Wide", doubling));

    // A key with a NUL inside: libplist aborts the process on it.
    out.emplace_back("NUL in a key", bundleInfoWith(std::string("a\0b", 3), {asciiString("v")}));

    // 300,000 nested XML arrays.
    std::string deep =
        "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>org.example.x</string><key>Deep</key>";
    for (int i = 0; i < 300000; ++i) deep += "<array>";
    for (int i = 0; i < 300000; ++i) deep += "</array>";
    out.emplace_back("deep XML", deep + "</dict></plist>");
    return out;
}

}  // namespace quillmoor::test
