// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/app_bundle_scanner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoro/QCoroTask>

#include "app_fixture.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

using test::TempDir;

// Cuts the temporary folder and the slash after it, so each path must lie inside that folder: with
// /tmp/x, "/tmp/x/root/Foo.app" loses 7 characters and becomes "root/Foo.app".
std::vector<std::string> relative(const TempDir& dir, std::vector<std::string> paths) {
    for (auto& p : paths) p = p.substr(dir.path().size() + 1);
    return paths;
}

TEST(AppBundleScanner, FindsBundlesInTheRootAndOneFolderBelowOnly) {
    TempDir dir;
    dir.mkdir("root/Foo.app");
    dir.mkdir("root/Utilities/Bar.app");
    // Two folders below the root, one deeper than the search goes.
    dir.mkdir("root/A/B/Baz.app");
    dir.mkdir("root/Upper.APP");
    dir.write("root/File.app", "not a folder");
    dir.mkdir("root/..app");  // would be named ".": never an app
    dir.mkdir("elsewhere/Linked.app");
    // Were the link followed, Linked.app would sit one folder below the root and be found.
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "root/Link").c_str()), 0);

    auto found = relative(dir, AppBundleScanner::bundlePaths(dir / "root"));
    // Directory entries come in no fixed order, so the paths are sorted before the comparison.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"root/File.app", "root/Foo.app", "root/Utilities/Bar.app"}));
    EXPECT_TRUE(AppBundleScanner::bundlePaths(dir / "missing").empty());
}

TEST(AppBundleScanner, ReadsXmlAndBinaryListsAndSkipsUnusableIdentifiers) {
    TempDir dir;
    const auto xml = test::makeBundle(dir, "root/Xml.app", test::xmlInfo("tld.maker.Xml", "Xml Tool", "1.2"));
    const auto binary = test::makeBundle(dir, "root/Binary.app", test::binaryInfo());
    const auto array = test::makeBundle(dir, "root/Array.app", R"(<plist version="1.0"><array/></plist>)");
    const auto dot = test::makeBundle(dir, "root/Dot.app", test::xmlInfo(".."));
    // Starts like a binary property list but has no valid content after that; the bundle is still
    // described, just without an identifier.
    const auto garbage = test::makeBundle(dir, "root/Garbage.app", "bplist00\xff\xff\xff garbage");
    dir.mkdir("root/Bare.app");
    const auto linked = dir.mkdir("root/Linked.app/Contents");
    // The list behind this link is valid and lies outside the bundle. The missing identifier
    // expected below shows that it is not read through the link.
    ASSERT_EQ(
        ::symlink(dir.write("info.plist", test::xmlInfo("tld.maker.Linked")).c_str(), (linked + "/Info.plist").c_str()),
        0);

    // A tree with only the root and no children, so no bundle's size can be taken from it.
    const SizeNode none{dir / "root", 0, {}};
    struct Case {
        std::string path;
        std::optional<std::string> id;
        std::string name;
    };
    // The name is the folder's without ".app", not the one in the list: Xml.app stays "Xml"
    // although its list is made with "Xml Tool".
    for (const auto& c : std::vector<Case>{{xml, "tld.maker.Xml", "Xml"},
                                           {binary, "tld.Maker.Binary", "Binary"},
                                           {array, std::nullopt, "Array"},
                                           {dot, std::nullopt, "Dot"},
                                           {garbage, std::nullopt, "Garbage"},
                                           {dir / "root/Bare.app", std::nullopt, "Bare"},
                                           {dir / "root/Linked.app", std::nullopt, "Linked"}}) {
        const AppBundle b = AppBundleScanner::bundle(c.path, dir / "root", none);
        EXPECT_EQ(b.bundleID, c.id) << c.path;
        EXPECT_EQ(b.name, c.name) << c.path;
        EXPECT_GT(b.bytes, 0) << c.path;  // measured on its own: the tree has no node for it
    }
    EXPECT_EQ(AppBundleScanner::info(binary).string("CFBundleShortVersionString"), "3.0");
    // A bundle without an Info.plist yields a dictionary too, so keys can be looked up without a
    // separate check for a missing file.
    EXPECT_EQ(AppBundleScanner::info(dir / "root/Bare.app").kind, platform::PlistValue::Kind::dictionary);
}

TEST(AppBundleScanner, SizesFromTheTreeWhenItHoldsTheBundle) {
    TempDir dir;
    const auto path = test::makeBundle(dir, "root/Utilities/Tool.app", test::xmlInfo("tld.maker.Tool"));
    // The 7 bytes are made up and far below what the bundle's files hold, so this result can come
    // only from the node nested two levels down.
    const SizeNode tree{dir / "root", 10, {{dir / "root/Utilities", 10, {{path, 7, {}}}}}};
    EXPECT_EQ(AppBundleScanner::bundle(path, dir / "root", tree).bytes, 7);
    // A size of 0 in the tree is not taken as the answer; the bundle is then measured on disk.
    const SizeNode zero{dir / "root", 0, {{dir / "root/Utilities", 0, {{path, 0, {}}}}}};
    EXPECT_GT(AppBundleScanner::bundle(path, dir / "root", zero).bytes, 0);
}

TEST(AppBundleScanner, ScanListsBundlesAndFlatpakAppsLargestFirst) {
    TempDir dir;
    test::makeBundle(dir, "apps/Small.app", test::xmlInfo("tld.maker.Small"));
    test::makeBundle(dir, "apps/Same.app", test::xmlInfo("tld.maker.Same"));
    // 3 << 20 is 3,145,728 bytes against 1,048,576 for Mid.app, enough to fix the first two places
    // whatever the small bundles take up. Big.app has no Info.plist and is listed all the same.
    dir.write("apps/Big.app/Contents/Resources/data", std::string(3 << 20, 'x'));
    test::makeBundle(dir, "more/Group/Mid.app", test::xmlInfo("tld.maker.Mid"));
    dir.write("more/Group/Mid.app/Contents/data", std::string(1 << 20, 'x'));
    test::makeFlatpak(dir, "flatpak/app", "org.example.Paint", "[Desktop Entry]\nName=Paint\n");
    test::makeFlatpak(dir, "flatpak/app", "org.example.Nameless", "[Desktop Entry]\nName=\xff\xfe\n");
    dir.mkdir("flatpak/app/org.example.Removed");  // no "current": not installed
    dir.mkdir("flatpak/app/..bad");

    // The missing folder comes first to show that it does not stop the scan of the others.
    const auto bundles = QCoro::waitFor(AppBundleScanner::scan(std::make_shared<ScanQueues>(),
                                                               {dir / "missing", dir / "apps", dir / "more"},
                                                               QualityOfService::userInitiated, {dir / "flatpak/app"}));
    std::vector<std::string> paths;
    for (const auto& b : bundles) paths.push_back(b.path.substr(dir.path().size() + 1));
    // Four bundles and two Flatpak apps; Removed and ..bad are left out. The assertion ends the
    // test before the indexing below could run past a shorter list.
    ASSERT_EQ(bundles.size(), 6u) << ::testing::PrintToString(paths);
    EXPECT_EQ(paths[0], "apps/Big.app");
    EXPECT_EQ(paths[1], "more/Group/Mid.app");
    // Each neighbouring pair must fall in size or, at equal size, rise in path. The strict
    // comparison also rules out the same bundle listed twice in a row.
    for (std::size_t i = 1; i < bundles.size(); ++i) {
        EXPECT_TRUE(bundles[i - 1].bytes > bundles[i].bytes ||
                    (bundles[i - 1].bytes == bundles[i].bytes && bundles[i - 1].path < bundles[i].path));
    }
    const auto paint = std::find_if(bundles.begin(), bundles.end(),
                                    [](const AppBundle& b) { return b.path.ends_with("/org.example.Paint"); });
    // Stops here if the app was not found, since the end iterator must not be dereferenced.
    ASSERT_NE(paint, bundles.end());
    // The identifier matches the app's folder, while the shown name comes from its desktop entry.
    EXPECT_EQ(paint->bundleID, "org.example.Paint");
    EXPECT_EQ(paint->name, "Paint");
    EXPECT_GT(paint->bytes, 0);
    const auto nameless = std::find_if(bundles.begin(), bundles.end(),
                                       [](const AppBundle& b) { return b.path.ends_with("/org.example.Nameless"); });
    ASSERT_NE(nameless, bundles.end());
    EXPECT_EQ(nameless->name, "org.example.Nameless");  // a name that is not UTF-8 is not shown
}

}  // namespace
}  // namespace quillmoor
