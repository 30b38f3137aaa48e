// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/backend/device_info.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <regex>

#include "core/backend/machine_id.h"
#include "platform/device_sources.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

// Checks how device details are gathered and normalized: the app version, the OS name and version,
// the hardware model, the JSON form and the hashed machine id. Parsers get literal text and file
// readers get paths in a temporary directory, so exact results can be expected. Calls that read
// the real machine are checked for their form or for giving the same answer twice.
TEST(DeviceInfo, CleansTheAppVersion) {
    // Reading stops at the first character that is neither an ASCII digit nor a dot, empty parts
    // are dropped and at most four parts are kept. So "1..2" gives "1.2", "2.1.0.7.9" loses its 9,
    // and "v1.2" stops at once and falls back to "0".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0.2.0-dev", "0.2.0"},
        {"1.4 (57)", "1.4"},
        {"2.1.0.7.9", "2.1.0.7"},
        {"10.0.0.1.2", "10.0.0.1"},
        {"..3", "3"},
        {"1..2", "1.2"},
        {"v1.2", "0"},
        {"", "0"},
        {"...", "0"},
        {"\xEF\xBC\x91.2", "0"} /* full-width one */,
        {"7", "7"},
        {"3.", "3"},
    };
    for (const auto& [raw, cleaned] : cases) EXPECT_EQ(DeviceInfo::cleanVersion(raw), cleaned) << raw;
}

TEST(DeviceInfo, ReadsTheOsVersionFromOsRelease) {
    using platform::OsVersion;
    // Parts are read as numbers, so "22.04" gives minor version 4. Absent parts become 0 and a
    // fourth part is dropped. A value that does not start with a number gives no version at all.
    const std::vector<std::pair<std::string, std::optional<OsVersion>>> cases = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", OsVersion{12, 0, 0}},
        {"VERSION_ID=22.04\n", OsVersion{22, 4, 0}},
        {"ID=fedora\nVERSION_ID='40.1.3.9'\n", OsVersion{40, 1, 3}},
        {"VERSION_ID=\"15.0\"", OsVersion{15, 0, 0}},
        {"ID=arch\nBUILD_ID=rolling\n", std::nullopt},
        {"VERSION_ID=\"rolling\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, version] : cases) EXPECT_EQ(platform::osVersionFromOsRelease(text), version) << text;

    // PRETTY_NAME comes first in the first row to show that the whole key must match, not just its
    // ending. An empty name counts as absent.
    const std::vector<std::pair<std::string, std::optional<std::string>>> names{
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n", "Debian GNU/Linux"},
        {"NAME=Fedora Linux\n", "Fedora Linux"},
        {"NAME='Arch Linux'", "Arch Linux"},
        {"NAME=\"\"\n", std::nullopt},
        {"ID=debian\n", std::nullopt},
    };
    for (const auto& [text, name] : names) EXPECT_EQ(platform::osNameFromOsRelease(text), name) << text;

    const DeviceInfo info = DeviceInfo::current("1.0");
    EXPECT_TRUE(std::regex_match(info.osVersion, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << info.osVersion;
    EXPECT_FALSE(info.model.empty());
    EXPECT_EQ(info.appVersion, "1.0");
}

TEST(DeviceInfo, ReadsTheFirstUsableModelAndMachineId) {
    const test::TempDir dir;
    const std::string blank = dir.write("blank", " \n");
    const std::string dmi = dir.write("product_name", "ThinkPad X1 Carbon\n");
    // The length is explicit because the text holds a NUL: 14 characters, the NUL and 4 more make
    // 19. Without it the string would end at the NUL and the reader's cut there would go untested.
    const std::string tree = dir.write("model", std::string("Raspberry Pi 4\0junk", 19));
    const std::string missing = dir / "missing";
    EXPECT_EQ(platform::hardwareModel({missing, blank, dmi, tree}), "ThinkPad X1 Carbon");
    EXPECT_EQ(platform::hardwareModel({missing, tree}), "Raspberry Pi 4");
    EXPECT_EQ(platform::hardwareModel({missing, blank}), std::nullopt);

    const std::string id = "0123456789abcdef0123456789abcdef";
    const std::string uninitialized = dir.write("uninitialized", "uninitialized\n");
    const std::string valid = dir.write("machine-id", id + "\n");
    // Candidates are tried in order, and unreadable, placeholder or blank files are passed over
    // until one holds a well-formed id.
    EXPECT_EQ(platform::machineId({missing, uninitialized, blank, valid}), id);
    EXPECT_EQ(platform::machineId({uninitialized, dir.write("short", "0123\n")}), std::nullopt);
}

TEST(DeviceInfo, RoundTripsThroughJson) {
    const DeviceInfo info{"1.2", "12.0.0", "unknown"};
    EXPECT_EQ(json::dump(info.toJson()), R"({"appVersion":"1.2","osVersion":"12.0.0","model":"unknown"})");
    EXPECT_EQ(DeviceInfo::fromJson(info.toJson()), info);
    // The model is missing here; decoding must throw instead of filling in a default.
    EXPECT_THROW(DeviceInfo::fromJson(json::parse(R"({"appVersion":"1.2","osVersion":"12.0.0"})")), DecodingError);
}

TEST(MachineID, IsTheSha256OfTheIdAndLabel) {
    const std::string uuid = "0123456789abcdef0123456789abcdef";
    // The label follows the id with no separator. Changing either the label or the order changes
    // the hash of every device.
    const std::string message = uuid + "quillmoor-device";
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest);
    char hex[2 * SHA256_DIGEST_LENGTH + 1];
    // Each pass writes two digits and a NUL at 2 * i, and the next pass overwrites that NUL. The
    // last one lands in the extra byte of the buffer.
    for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_EQ(MachineID::hash(uuid), std::string(hex));
    EXPECT_NE(MachineID::hash("unknown"), MachineID::hash("Unknown"));

    const std::string onThisMachine = MachineID::hash();
    EXPECT_EQ(onThisMachine, MachineID::hash());
    EXPECT_TRUE(std::regex_match(onThisMachine, std::regex("[0-9a-f]{64}")));
    // The hash must not contain the raw id it was made from.
    EXPECT_EQ(onThisMachine.find(MachineID::platformUUID()), std::string::npos);
}

}  // namespace
}  // namespace quillmoor
