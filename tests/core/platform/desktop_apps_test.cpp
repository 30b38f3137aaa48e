// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's apps on a fixture desktop: user and system applications folders, a dpkg
// database, a snap, Flatpak entries, an AppImage and user-local programs.
#include "platform/desktop_apps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/desktop_entry.h"
#include "platform/dpkg_database.h"
#include "platform/install_folder.h"
#include "platform/launch_runner.h"
#include "test_support/scoped_variable.h"
#include "test_support/temp_dir.h"

namespace quillmoor::platform {
namespace {

using test::ScopedVariable;
using test::TempDir;

// Checks the way from a desktop file to an app in the launcher's list: splitting and judging the
// Exec line, parsing the entry, then finding what installed the app, with its version, size,
// folder, icons and other copies. The first tests feed plain strings to the parsing functions. The
// later ones mostly build a home and a system in a Desktop fixture, write programs with this
// helper, which sets the executable bit, and entries with Desktop::entry(), and only then scan.
// Everything a scan should see has to be on disk before desktopApps(), leftLaunchers() or
// appImageCopies() is called.
std::string program(const TempDir& dir, const std::string& relative, const std::string& contents = "#!/bin/sh\n") {
    const std::string path = dir.write(relative, contents);
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(DesktopEntry, ExecArgumentsAndWhatTheyRun) {
    // The arguments are the command line split up, with field codes such as %U removed. The target
    // then holds at most one of a program, a Flatpak id or a snap name; the other fields stay
    // empty.
    struct Case {
        const char* exec;
        std::vector<std::string> arguments;
        LaunchTarget target;
    };
    // Quotes group words, a backslash inside them escapes, and %% becomes a single %, so --x="a b"
    // is the one argument "--x=a b". "env" is passed over together with its assignments and the
    // name after -u. For a snap command only the part before the dot counts: /snap/bin/tune.player
    // belongs to "tune". An unclosed quote voids the whole line.
    const std::vector<Case> cases{
        {"paint %U", {"paint"}, {"paint", "", ""}},
        {"paint --new-window %f", {"paint", "--new-window"}, {"paint", "", ""}},
        {R"("/opt/My Tool/run" --x="a b" %%)", {"/opt/My Tool/run", "--x=a b", "%"}, {"/opt/My Tool/run", "", ""}},
        {R"("/a/\"q\"/run")", {R"(/a/"q"/run)"}, {R"(/a/"q"/run)", "", ""}},
        {"env FOO=1 -u BAR BAR2=x /usr/bin/paint %F",
         {"env", "FOO=1", "-u", "BAR", "BAR2=x", "/usr/bin/paint"},
         {"/usr/bin/paint", "", ""}},
        {"/usr/bin/flatpak run --branch=stable --command=paint org.example.Paint @@u %U @@",
         {"/usr/bin/flatpak", "run", "--branch=stable", "--command=paint", "org.example.Paint", "@@u", "@@"},
         {"", "org.example.Paint", ""}},
        {"env BAMF_DESKTOP_FILE_HINT=/x.desktop /snap/bin/tune.player %U",
         {"env", "BAMF_DESKTOP_FILE_HINT=/x.desktop", "/snap/bin/tune.player"},
         {"", "", "tune"}},
        {"snap run tune", {"snap", "run", "tune"}, {"", "", "tune"}},
        {R"("unclosed %U)", {}, {"", "", ""}},
        {"%U", {}, {"", "", ""}},
    };
    for (const auto& c : cases) {
        const auto arguments = execArguments(c.exec);
        EXPECT_EQ(arguments, c.arguments) << c.exec;
        // Takes the split arguments and not the raw line, so quoting and field codes are already
        // dealt with here.
        const LaunchTarget target = launchTarget(arguments);
        EXPECT_EQ(target.program, c.target.program) << c.exec;
        EXPECT_EQ(target.flatpakID, c.target.flatpakID) << c.exec;
        EXPECT_EQ(target.snapName, c.target.snapName) << c.exec;
    }
}

// The program's name stands for the app only when the entry runs the program as itself.
TEST(DesktopEntry, RunsOwnProgramOrHandsAnAppToARunner) {
    const std::vector<std::pair<const char*, bool>> cases{
        {"paint %U", true},
        {"/opt/paint/paint --new-window %F", true},
        {"env GDK_BACKEND=x11 paint", true},
        {"google-chrome-stable %U", true},
        {"steam %U", true},
        {"steam -silent", true},
        {"gnome-terminal --window", true},
        {"/opt/google/chrome/google-chrome --profile-directory=Default --app-id=abcdefgh", false},
        {"chromium --app=https://mail.example.org", false},
        {"brave-browser --app-id=xyz %U", false},
        {"epiphany --application-mode --profile=/home/u/.local/share/x", false},
        {"firefox --kiosk https://example.org", false},
        {"steam steam://rungameid/620", false},
        {"xdg-open steam://rungameid/620", false},
        {"java -jar /opt/tool/tool.jar", false},
        {"/usr/lib/jvm/bin/java -Xmx1g -cp lib Main", false},
        {"sh -c \"cd /opt/x && ./x\"", false},
        {"bash /home/u/scripts/backup.sh", false},
        {"python3.11 -m tool", false},
        {"/usr/bin/python3 /home/u/app/main.py", false},
        {"electron25 /usr/lib/app/app.asar", false},
        {"node /opt/app/index.js", false},
        {"mono /opt/app/App.exe", false},
        {"wine64 C:\\\\Games\\\\game.exe", false},
        {"env WINEPREFIX=/x wine start /unix /x/game.exe", false},
        {"gnome-terminal -- htop", false},
        {"firejail --private paint", false},
        {"lutris lutris:rungameid/3", false},
        {"", false},
        {"%U", false},
    };
    for (const auto& [exec, own] : cases) EXPECT_EQ(runsOwnProgram(execArguments(exec)), own) << exec;
}

TEST(DesktopEntry, NameInTheBestLocaleAndEscapes) {
    // The name in the group [Other] comes first and must not be taken for the entry's.
    const std::string text =
        "[Other]\nName=Wrong\n[Desktop Entry]\nType=Application\nName=Paint\nName[de]=Malen\n"
        "Name[de_AT]=Malen (AT)\nName[fr]=Peindre\nExec=paint\\sx\nIcon=paint\n";
    // Locales are tried in the order given. Nothing is written for de_AT@euro, so de_AT wins with
    // "Malen (AT)" before plain "de" is reached; with no locales the plain Name is used.
    const auto at = parseDesktopEntry(text, {"de_AT@euro", "de_AT", "de@euro", "de"});
    ASSERT_TRUE(at);
    EXPECT_EQ(at->name, "Malen (AT)");
    // In a desktop file \s stands for a space, so "paint\sx" reads as "paint x".
    EXPECT_EQ(at->exec, "paint x");
    EXPECT_EQ(parseDesktopEntry(text, {"de"})->name, "Malen");
    EXPECT_EQ(parseDesktopEntry(text, {})->name, "Paint");
    EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Application\n", {}));  // no name
    EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nName=\xff\n", {}));         // not UTF-8
}

// A small machine in one TempDir. The members depend on their order: dir has to exist before the
// folders below are made in it.
struct Desktop {
    TempDir dir;
    std::string home = dir.mkdir("home");
    std::string user = dir.mkdir("home/.local/share/applications");
    std::string system = dir.mkdir("usr/share/applications");
    std::string snaps = dir.mkdir("var/lib/snapd/desktop/applications");
    std::string flatpaks = dir.mkdir("flatpak/exports/share/applications");
    std::string bin = dir.mkdir("usr/bin");

    DesktopPlaces places() const {
        DesktopPlaces p;
        // The order is the precedence: when two folders hold a file of the same name, the earlier
        // one counts, so the user's folder comes first.
        p.applicationFolders = {user, system, snaps, flatpaks};
        // Commands without a slash are looked up here. ~/.local/bin is not created by the fixture;
        // a test that needs it writes a program there.
        p.path = bin + ":" + home + "/.local/bin";
        p.home = home;
        p.dpkgRoot = dir / "dpkg";
        p.snapRoot = dir / "snap";
        p.snapFiles = dir / "snaps";
        return p;
    }
    // Writes the group header and Type line, so a body starts with its own keys. The folder must
    // be an absolute path inside dir, since the temp folder's prefix is cut off. Returns the full
    // path of the file, which tests use as the expected install path or list in a package.
    std::string entry(const std::string& folder, const std::string& name, const std::string& body) const {
        return dir.write(folder.substr(dir.path().size() + 1) + "/" + name,
                         "[Desktop Entry]\nType=Application\n" + body);
    }
};

TEST(DesktopApps, EveryVisibleEntryWithWhatInstalledIt) {
    Desktop d;
    const TempDir& dir = d.dir;
    program(dir, "usr/bin/paint");
    program(dir, "usr/bin/term");
    program(dir, "usr/bin/sh-tool");
    const std::string paintEntry = d.entry(d.system, "org.example.Paint.desktop", "Name=Paint\nExec=paint %U\n");
    const std::string termEntry = d.entry(d.system, "term.desktop", "Name=Terminal\nExec=term\n");
    const std::string shEntry = d.entry(d.system, "shell.desktop", "Name=Shell\nExec=sh-tool\n");
    d.entry(d.system, "hidden.desktop", "Name=Hidden\nExec=paint\nNoDisplay=true\n");
    d.entry(d.system, "gone.desktop", "Name=Gone\nExec=paint\nHidden=true\n");
    // The program in Exec exists; TryExec alone keeps this entry out.
    d.entry(d.system, "tryexec.desktop", "Name=Try\nExec=paint\nTryExec=/no/such/program\n");
    // The helper has already written Type=Application, so this file has two Type lines and no
    // Exec. It must not be listed.
    d.entry(d.system, "link.desktop", "Name=Link\nType=Link\nURL=https://example.org\n");
    d.entry(d.system, "masked.desktop", "Name=Masked\nExec=paint\n");
    // The user's file hides the system's file of the same name, and being Hidden itself it leaves
    // no "masked" app at all.
    d.entry(d.user, "masked.desktop", "Name=Masked\nExec=paint\nHidden=true\n");
    d.entry(d.system, "editor.desktop", "Name=System Editor\nExec=paint\n");
    d.entry(d.user, "editor.desktop", "Name=My Editor\nExec=paint --editor\n");
    // Entries that run a Flatpak app do not appear in the expected list, neither the user's own
    // nor the exported one below. The latter shares its file name with the Paint package's entry,
    // which still has to be listed.
    d.entry(d.user, "other.desktop", "Name=Other\nExec=flatpak run org.example.Other\n");
    d.entry(d.flatpaks, "org.example.Paint.desktop",
            "Name=Paint\nExec=flatpak run org.example.Paint\nX-Flatpak=org.example.Paint\n");
    // Installed-Size counts in KiB, so paint's 1024 is expected as 1 MiB. shellpkg gives no size,
    // which reads as 0, and being essential with required priority it makes its app a system one.
    // The last package is deinstalled with only its configuration left.
    dir.write("dpkg/status",
              "Package: paint\nStatus: install ok installed\nPriority: optional\nArchitecture: amd64\nVersion: 2.1-1\n"
              "Installed-Size: 1024\nDescription: paints\n more text\n\n"
              "Package: term\nStatus: install ok installed\nPriority: optional\nVersion: 1\nInstalled-Size: 5\n\n"
              "Package: shellpkg\nStatus: install ok installed\nPriority: required\nEssential: yes\nVersion: 9\n\n"
              "Package: removed\nStatus: deinstall ok config-files\nVersion: 1\n");
    // The list file may carry the architecture in its name, as here, or not, as for term. It names
    // the entry by its path in the temp folder but the program as /usr/bin/paint, which is not the
    // test's file, so ownership has to come from the entry.
    dir.write("dpkg/info/paint:amd64.list", "/.\n/usr\n" + paintEntry + "\n/usr/bin/paint\n");
    dir.write("dpkg/info/term.list", termEntry);  // the last line without its newline
    dir.write("dpkg/info/shellpkg.list", shEntry + "\n");
    dir.write("dpkg/info/removed.list", "/x\n");

    // A snap: its entry, its mount with "current" naming the revision, its packed file.
    d.entry(d.snaps, "tune_tune.desktop", "Name=Tune\nExec=env BAMF=1 /snap/bin/tune %U\nX-SnapInstanceName=tune\n");
    dir.write("snap/tune/12/meta/snap.yaml", "name: tune\nversion: '1.4'\n");
    // The link's text "12" is the revision. It leads to the version in meta/snap.yaml and also
    // picks the packed file tune_12.snap.
    ASSERT_EQ(::symlink("12", (dir / "snap/tune/current").c_str()), 0);
    // 10000 bytes fill three blocks of 4096, which gives the 12288 expected below: disk use and
    // not file length.
    dir.write("snaps/tune_12.snap", std::string(10000, 's'));

    // An AppImage (told by its header, whatever its name), a user-local app in a folder of its
    // own, one in a shared folder, and one whose program is gone.
    const std::string image = program(dir, "home/Apps/My Tool",
                                      std::string("\x7f"
                                                  "ELF\x02\x01\x01\x00"
                                                  "AI\x02",
                                                  11) +
                                          "rest");
    d.entry(d.user, "mytool.desktop", "Name=My Tool\nExec=\"" + image + "\" --x %U\nStartupWMClass=MyTool\n");
    // The program sits in the bin folder of a folder named after the app, so the whole of
    // tools/notes is taken as the install.
    const std::string notes = program(dir, "home/tools/notes/bin/notes");
    dir.write("home/tools/notes/lib/data", "x");
    d.entry(d.user, "notes.desktop", "Name=Notes\nExec=env A=1 " + notes + "\n");
    const std::string jot = program(dir, "home/.local/bin/jot");
    // No path is given; the program is found through ~/.local/bin in the fixture's search path.
    d.entry(d.user, "jot.desktop", "Name=Jot\nExec=jot\n");
    d.entry(d.user, "vanished.desktop", "Name=Vanished\nExec=" + d.home + "/Apps/Old.AppImage\n");

    const auto apps = desktopApps(d.places());
    struct Expected {
        std::string id;
        std::string name;
        DesktopAppSource source;
        std::string installPath;
        std::optional<std::string> version;
        // 4096 is a marker here and not an exact size: the loop then only asks for some measured
        // size. nullopt means that no size may be given, as for an app that is a whole folder.
        std::optional<std::int64_t> bytes;
        bool system;
    };
    // Compared position by position, so the order is checked too: by id and not by name, since "My
    // Editor" stands before "Jot".
    const std::vector<Expected> expected{
        {"editor", "My Editor", DesktopAppSource::other, d.user + "/editor.desktop", std::nullopt, 4096, false},
        {"jot", "Jot", DesktopAppSource::userLocal, jot, std::nullopt, 4096, false},
        {"mytool", "My Tool", DesktopAppSource::appImage, image, std::nullopt, 4096, false},
        {"notes", "Notes", DesktopAppSource::userLocal, dir / "home/tools/notes", std::nullopt, std::nullopt, false},
        {"org.example.Paint", "Paint", DesktopAppSource::package, paintEntry, "2.1-1", 1024 * 1024, false},
        {"shell", "Shell", DesktopAppSource::package, shEntry, "9", 0, true},
        {"term", "Terminal", DesktopAppSource::package, termEntry, "1", 5 * 1024, false},
        {"tune_tune", "Tune", DesktopAppSource::snap, dir / "snap/tune", "1.4", 12288, false},
    };
    // Must stop the test on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(apps.size(), expected.size());
    for (std::size_t i = 0; i < apps.size(); ++i) {
        const auto& e = expected[i];
        EXPECT_EQ(apps[i].entry.id, e.id) << i;
        EXPECT_EQ(apps[i].entry.name, e.name) << e.id;
        EXPECT_EQ(apps[i].source, e.source) << e.id;
        EXPECT_EQ(apps[i].installPath, e.installPath) << e.id;
        EXPECT_EQ(apps[i].version, e.version) << e.id;
        EXPECT_EQ(apps[i].system, e.system) << e.id;
        if (e.bytes && *e.bytes == 4096) {
            // A missing size turns into -1 and fails, while 0 passes, since a small file may take
            // no blocks of its own.
            EXPECT_GE(apps[i].bytes.value_or(-1), 0) << e.id;  // one small file: its blocks
        } else {
            EXPECT_EQ(apps[i].bytes, e.bytes) << e.id;
        }
    }
    // The indexes follow the table above: 2 is mytool, 4 is Paint and 7 is tune_tune.
    EXPECT_EQ(apps[2].executable, image);
    EXPECT_EQ(apps[2].entry.startupWMClass, "MyTool");
    EXPECT_EQ(apps[4].executable, dir / "usr/bin/paint");
    // The owner is the snap's name, not the entry id "tune_tune".
    EXPECT_EQ(apps[7].owner, "tune");
}

// A user-local app takes its folder only when that folder is plainly its own install; a folder
// it shares with a toolchain, the user's other files or a checkout leaves the program alone.
TEST(DesktopApps, AUserLocalAppTakesItsFolderOnlyWhenItIsItsOwn) {
    Desktop d;
    const TempDir& dir = d.dir;
    // A row sets taken or partOf, or neither. With taken the install path is that folder;
    // otherwise it is the program itself, and partOf, when set, is reported separately as
    // installFolder.
    struct Case {
        const char* id;
        const char* name;
        const char* program;                 // below the home
        std::vector<const char*> alongside;  // more files below the home
        const char* taken;                   // below the home: the folder taken, or nullptr for the program
        const char* partOf = nullptr;        // below the home: the larger install holding the program
    };
    // A folder is taken when its name fits the app: "bar-tool" fits "Bar Tool", "Quill-2.1" fits
    // "Quill" despite the version, and "sketch" fits the id org.example.Sketch. Apps/qux holds the
    // programs of two entries, so neither takes it and both only name it. Folders directly in the
    // home, in settings or in a checkout are named but not taken. In the last row the path
    // contains "..", and the program is left alone although its folder has the right name.
    const std::vector<Case> cases{
        {"cargo", "Alacritty", ".cargo/bin/alacritty", {".cargo/registry/index/x", ".cargo/bin/rg"}, nullptr},
        {"go", "X", "go/bin/x", {"go/pkg/mod/y"}, nullptr},
        {"scripts", "Backup", "scripts/backup.sh", {"scripts/notes.txt"}, nullptr},
        {"first-level", "Baz", "baz/baz", {"baz/lib/z"}, nullptr, "baz"},
        {"project",
         "Foo",
         "projects/foo/bin/run",
         {"projects/foo/.git/HEAD", "projects/foo/src/main.c"},
         nullptr,
         "projects/foo"},
        {"checkout-above", "Tool", "src/work/tool/tool", {"src/work/.hg/store"}, nullptr, "src/work/tool"},
        {"toolbox",
         "JetBrains Toolbox",
         ".local/share/JetBrains/Toolbox/bin/jetbrains-toolbox",
         {".local/share/JetBrains/Toolbox/apps/idea/bin/idea.sh"},
         nullptr},
        {"pipx", "Black", ".local/share/pipx/venvs/black/bin/black", {}, nullptr},
        {"settings", "Zed", ".config/zed/bin/zed", {".config/zed/settings.json"}, nullptr, ".config/zed"},
        {"local-bin", "Jot", ".local/bin/jot", {}, nullptr},
        {"unnamed", "Helper", "Apps/misc/helper", {"Apps/misc/other"}, nullptr},
        {"shared-bin-a", "Qux", "Apps/qux/bin/qux", {}, nullptr, "Apps/qux"},
        {"shared-bin-b", "Quux", "Apps/qux/bin/quux", {}, nullptr, "Apps/qux"},
        {"clean", "Foo", "Applications/Foo/foo", {"Applications/Foo/lib/libfoo.so"}, "Applications/Foo"},
        {"opt", "Bar Tool", ".local/opt/bar-tool/bin/bar", {".local/opt/bar-tool/share/x"}, ".local/opt/bar-tool"},
        {"versioned", "Quill", "Apps/Quill-2.1/quill", {"Apps/Quill-2.1/data/y"}, "Apps/Quill-2.1"},
        {"org.example.Sketch", "Sketchpad", "Apps/sketch/run.sh", {}, "Apps/sketch"},
        {"dotted", "Tool", "Apps/misc/../tool/tool", {}, nullptr},
    };
    // The rows share one home, and the scan runs only after the last one is written. The two
    // shared-bin rows need this, since each is judged with the other's program in place.
    for (const auto& c : cases) {
        const std::string path = program(dir, std::string("home/") + c.program);
        for (const char* file : c.alongside) dir.write(std::string("home/") + file, "x");
        // The path is quoted in the Exec line, so it stays one argument whatever characters it
        // holds.
        d.entry(d.user, std::string(c.id) + ".desktop", std::string("Name=") + c.name + "\nExec=\"" + path + "\"\n");
    }
    const auto apps = desktopApps(d.places());
    // One app per row, so no entry is lost or merged, not even the two that share a folder.
    ASSERT_EQ(apps.size(), cases.size());
    for (const auto& c : cases) {
        const auto app =
            std::find_if(apps.begin(), apps.end(), [&](const DesktopApp& a) { return a.entry.id == c.id; });
        ASSERT_NE(app, apps.end()) << c.id;
        EXPECT_EQ(app->source, DesktopAppSource::userLocal) << c.id;
        // Without a folder to take, the install path falls back to the program's own path.
        const std::string taken = c.taken ? d.home + "/" + c.taken : d.home + "/" + c.program;
        EXPECT_EQ(app->installPath, taken) << c.id;
        EXPECT_EQ(app->installFolder, c.partOf ? d.home + "/" + c.partOf : "") << c.id;
        // A folder is measured by the caller.
        EXPECT_EQ(app->bytes.has_value(), c.taken == nullptr && c.partOf == nullptr) << c.id;
    }
}

// A program that is part of a larger install never moves alone: the install is named (with the
// tool that manages it) and offered only when it lies in the home, named after the app. A single
// program in a folder of programs is the whole app.
TEST(DesktopApps, InstallLayouts) {
    TempDir dir;
    const std::string home = dir.mkdir("home");
    dir.mkdir("home/Documents");
    // Marks ~/work as a checkout. Its program is still part of that folder, but the folder is not
    // offered, although its name matches the app.
    dir.mkdir("home/work/.git");
    // The kind says whether the program stands alone, has a folder of its own or belongs to a
    // larger install. For a lone program the folder stays empty; the other two kinds name it.
    struct Case {
        const char* what;
        const char* name;
        const char* program;                 // below the home
        std::vector<const char*> alongside;  // more files below the home
        InstallKind kind;
        const char* folder;  // below the home
        const char* manager;
        // True for just two rows, the tarballs unpacked directly into the home under the app's
        // name, such as idea-IC-2024.1 for IntelliJ IDEA. The Toolbox install has a manager,
        // "stuff" does not fit "Editor", "work" is a checkout, and a folder of its own is not
        // offered here either.
        bool offered;
    };
    const std::vector<Case> cases{
        {"Toolbox IDE",
         "IntelliJ IDEA",
         ".local/share/JetBrains/Toolbox/apps/IDEA/bin/idea.sh",
         {".local/share/JetBrains/Toolbox/apps/IDEA/lib/app.jar"},
         InstallKind::partOf,
         ".local/share/JetBrains/Toolbox/apps/IDEA",
         "JetBrains Toolbox",
         false},
        {"first-level tarball in bin",
         "IntelliJ IDEA Community Edition",
         "idea-IC-2024.1/bin/idea.sh",
         {"idea-IC-2024.1/lib/app.jar"},
         InstallKind::partOf,
         "idea-IC-2024.1",
         "",
         true},
        {"first-level tarball",
         "Firefox",
         "firefox/firefox",
         {"firefox/libxul.so"},
         InstallKind::partOf,
         "firefox",
         "",
         true},
        {"first-level, not named", "Editor", "stuff/bin/ed", {"stuff/lib/x"}, InstallKind::partOf, "stuff", "", false},
        {"first-level checkout", "Work", "work/bin/work", {"work/src/main.c"}, InstallKind::partOf, "work", "", false},
        {"a user folder's program",
         "Tool",
         "Documents/tool",
         {"Documents/letter.txt"},
         InstallKind::program,
         "",
         "",
         false},
        {"single binary in ~/.local/bin",
         "Jot",
         ".local/bin/jot",
         {".local/bin/other"},
         InstallKind::program,
         "",
         "",
         false},
        {"single binary in ~/bin", "Jot", "bin/jot", {}, InstallKind::program, "", "", false},
        {"in the home", "Jot", "jot", {}, InstallKind::program, "", "", false},
        {"toolchain bin", "Ripgrep", ".cargo/bin/rg", {".cargo/bin/fd"}, InstallKind::program, "", "", false},
        {"folder of scripts", "Backup", "scripts/backup.sh", {"scripts/sync.sh"}, InstallKind::program, "", "", false},
        {"own folder",
         "Foo",
         "Applications/Foo/foo",
         {"Applications/Foo/lib/x"},
         InstallKind::ownFolder,
         "Applications/Foo",
         "",
         false},
    };
    for (const auto& c : cases) {
        const std::string path = program(dir, std::string("home/") + c.program);
        for (const char* file : c.alongside) dir.write(std::string("home/") + file, "x");
        // The names are what a folder's name is compared with. The last list holds the user's own
        // folders: Documents contains a program and another file, yet must not be taken for an
        // install.
        const InstallPlace place = installPlace({path, home, {c.name, "app"}, {}, {home + "/Documents"}});
        EXPECT_EQ(place.kind, c.kind) << c.what;
        // An empty text in the table means that no folder is expected, not the home itself.
        EXPECT_EQ(place.folder, *c.folder ? home + "/" + c.folder : "") << c.what;
        EXPECT_EQ(place.manager, c.manager) << c.what;
        EXPECT_EQ(place.offered, c.offered) << c.what;
    }
}

// An AppImage's or user-local app's entry in the home brings the icon files of its own, as a
// shortcut's does; an icon another entry shows too, and a program inside a larger install, none.
TEST(DesktopApps, TheUsersOwnAppsBringTheirOwnIcons) {
    Desktop d;
    const TempDir& dir = d.dir;
    const std::string inkpot = program(dir, "home/Applications/Inkpot-1.0-x86_64.AppImage");
    const std::string quill = program(dir, "home/Applications/Quill.AppImage");
    const std::string tool = program(dir, "home/.local/bin/tool");
    const std::string idea = program(dir, "home/idea-IC-2024.1/bin/idea.sh");
    program(dir, "home/idea-IC-2024.1/bin/format.sh");
    const std::string inkpotIcon = dir.write("home/.local/share/icons/hicolor/256x256/apps/inkpot.png", "png");
    // Lies outside any theme folder, and the entry names it by its full path instead of by an icon
    // name.
    const std::string toolIcon = dir.write("home/.local/share/icons/tool.svg", "svg");
    dir.write("home/.local/share/icons/hicolor/48x48/apps/shared.png", "png");
    // Only the idea entry shows this icon, so it is the program's place inside a larger install
    // that keeps it off the list.
    dir.write("home/.local/share/icons/hicolor/48x48/apps/idea.png", "png");
    const struct {
        const char* id;
        std::string body;
        DesktopAppSource source;
        std::vector<std::string> icons;
    } cases[] = {
        {"inkpot", "Name=Inkpot\nExec=" + inkpot + " %U\nIcon=inkpot\n", DesktopAppSource::appImage, {inkpotIcon}},
        {"quill", "Name=Quill\nExec=" + quill + "\nIcon=shared\n", DesktopAppSource::appImage, {}},
        {"tool", "Name=Tool\nExec=" + tool + "\nIcon=" + toolIcon + "\n", DesktopAppSource::userLocal, {toolIcon}},
        {"idea", "Name=IDEA\nExec=" + idea + "\nIcon=idea\n", DesktopAppSource::userLocal, {}},
    };
    for (const auto& c : cases) d.entry(d.user, std::string(c.id) + ".desktop", c.body);
    // This entry shows the icon "shared" as well, so it cannot be counted as Quill's own.
    d.entry(d.system, "other.desktop", "Name=Other\nExec=true\nIcon=shared\n");
    program(dir, "usr/bin/true");

    const auto apps = desktopApps(d.places());
    for (const auto& c : cases) {
        const auto app =
            std::find_if(apps.begin(), apps.end(), [&](const DesktopApp& a) { return a.entry.id == c.id; });
        ASSERT_NE(app, apps.end()) << c.id;
        EXPECT_EQ(app->source, c.source) << c.id;
        std::vector<std::string> icons;
        // Only the paths are compared here, since the table holds no sizes.
        for (const auto& icon : app->icons) icons.push_back(icon.path);
        EXPECT_EQ(icons, c.icons) << c.id;
    }
}

// An AppImage's name is its file name less version, architecture and ".AppImage".
TEST(DesktopApps, AnAppImagesNameAndVersionComeFromItsFileName) {
    // The suffix is matched in any case, and the architectures x86_64, amd64, aarch64 and x64 are
    // cut off. The version begins at a part that starts with a digit, or v and a digit, and keeps
    // what follows: "1.4-beta2". The first part is always the name, so "2048-1.0" is the app 2048
    // in version 1.0, and the digit in "Tool2" starts no version.
    const struct {
        const char* file;
        AppImageName named;
    } cases[] = {
        {"Inkpot-2.2-x86_64.AppImage", {"Inkpot", "2.2"}},
        {"Inkpot-2.1.AppImage", {"Inkpot", "2.1"}},
        {"Inkpot.AppImage", {"Inkpot", std::nullopt}},
        {"inkpot_v3.0.1_amd64.appimage", {"inkpot", "v3.0.1"}},
        {"Sea Chart-1.4-beta2-aarch64.AppImage", {"Sea Chart", "1.4-beta2"}},
        {"Tool2-x86_64.AppImage", {"Tool2", std::nullopt}},
        {"2048-1.0.AppImage", {"2048", "1.0"}},
        {"Etcher-1.18-x64.AppImage", {"Etcher", "1.18"}},
        {"inkpot", {"inkpot", std::nullopt}},
    };
    for (const auto& c : cases) EXPECT_EQ(appImageName(c.file), c.named) << c.file;
}

// Copies of one app: the AppImages of its name in its own folder, in every folder of the home that
// holds programs and in the desktop's Downloads and Desktop folders, whichever has an entry; one
// file is one copy, whatever leads to it.
TEST(DesktopApps, CopiesOfAnAppImageAreTheOthersOfItsNameWhereverHomeProgramsLive) {
    Desktop d;
    const TempDir& dir = d.dir;
    // These files hold only a shell line and no AppImage header, so here the ".AppImage" ending is
    // what counts.
    const std::string old = program(dir, "home/Applications/Inkpot-2.1.AppImage");
    const std::string newer = program(dir, "home/Applications/Inkpot-2.2-x86_64.AppImage");
    const std::string inBin = program(dir, "home/bin/Inkpot.AppImage");
    // Written in lower case, it is still a copy: names are compared without regard to case.
    const std::string inLocalBin = program(dir, "home/.local/bin/inkpot-3.0-x86_64.AppImage");
    const std::string inHome = program(dir, "home/Inkpot-1.0.AppImage");
    // An ordinary folder of the home that is not searched by itself, so this copy is missing from
    // most lists below.
    const std::string ownFolder = program(dir, "home/Tools/Inkpot-0.9.AppImage");
    // Begins with the same letters but is another app; the whole name has to match.
    program(dir, "home/Applications/Inkpotter-1.0.AppImage");
    const std::string inDownloads = program(dir, "home/Downloads/Inkpot-2.3.AppImage");
    program(dir, "home/Documents/Inkpot-2.4.AppImage");  // not where programs are kept
    program(dir, "home/bin/inkpot");                     // a script of that name is no AppImage
    dir.write("home/Applications/Inkpot-notes.txt", "not an app");
    // A folder, and one whose name goes on after ".AppImage", so it is no copy.
    dir.mkdir("home/Applications/Inkpot-3.0.AppImage.d");
    d.entry(d.user, "inkpot.desktop", "Name=Inkpot\nExec=" + old + " %U\n");

    const auto apps = desktopApps(d.places());
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].version, std::optional<std::string>("2.1"));
    // The lists are in byte order of the full paths: .local, Applications, Downloads, the file
    // directly in the home, then bin. The app's own file, version 2.1, is not among its copies.
    EXPECT_EQ(apps[0].copies, (std::vector<std::string>{inLocalBin, newer, inDownloads, inHome, inBin}));
    // Asked from another copy, the list now contains the 2.1 file and leaves out the one asked
    // about.
    EXPECT_EQ(appImageCopies(inBin, d.home), (std::vector<std::string>{inLocalBin, old, newer, inDownloads, inHome}));
    // A copy in a folder of its own finds those of the program folders, and they find it only
    // from there, or once a scan saw an AppImage in its folder.
    EXPECT_EQ(appImageCopies(ownFolder, d.home),
              (std::vector<std::string>{inLocalBin, old, newer, inDownloads, inHome, inBin}));
    EXPECT_EQ(appImageCopies(inBin, d.home, {d.home + "/Tools"}),
              (std::vector<std::string>{inLocalBin, old, newer, inDownloads, inHome, ownFolder}));
    // Gone from its folder, a copy still finds the others.
    ASSERT_EQ(::unlink(old.c_str()), 0);
    // The path is gone from disk, so the name to look for can only come from the path itself.
    EXPECT_EQ(appImageCopies(old, d.home), (std::vector<std::string>{inLocalBin, newer, inDownloads, inHome, inBin}));
}

// "~/bin" a link to "~/.local/bin": the program is not its own copy, and a file with two names is
// one copy.
TEST(DesktopApps, AnAppImageThroughALinkedFolderIsOneCopy) {
    Desktop d;
    const TempDir& dir = d.dir;
    const std::string image = program(dir, "home/.local/bin/Inkpot.AppImage");
    ASSERT_EQ(::symlink((d.home + "/.local/bin").c_str(), (d.home + "/bin").c_str()), 0);
    // Both folders show the very file that was asked about, so nothing is left to report.
    // Comparing paths would list the one in ~/.local/bin as a copy.
    EXPECT_TRUE(appImageCopies(d.home + "/bin/Inkpot.AppImage", d.home).empty());
    EXPECT_TRUE(appImageCopies(image, d.home).empty());
    const std::string other = program(dir, "home/Applications/Inkpot-2.0.AppImage");
    // A hard link: two paths in two searched folders, but one inode.
    ASSERT_EQ(::link(other.c_str(), (d.home + "/Inkpot-2.0.AppImage").c_str()), 0);
    // Only the count is checked, so either of the two paths may stand for the file.
    EXPECT_EQ(appImageCopies(image, d.home).size(), 1u);
}

// The folders named for programs (the program's own, "~/Applications", Downloads, Desktop) hold
// copies wherever a link of the user's leads them, to a data disk say; a folder only a scan saw is
// searched inside the home alone.
TEST(DesktopApps, CopiesLieWhereverTheUsersLinksLeadTheirFolders) {
    Desktop d;
    const TempDir& dir = d.dir;
    // Keeps the host user's configuration out of the test. The folder named here is not created,
    // so no settings in it can move Downloads or Desktop elsewhere.
    const ScopedVariable configHome("XDG_CONFIG_HOME", d.home + "/.config");
    // Each real folder is made below disk, outside the home, and the home gets only a link to it
    // under the same name.
    for (const char* folder : {"Portable", "Applications", "Downloads", "Desktop", "Tools"})
        ASSERT_EQ(::symlink(dir.mkdir(std::string("disk/") + folder).c_str(), (d.home + "/" + folder).c_str()), 0);
    program(dir, "disk/Portable/Inkpot.AppImage");
    program(dir, "disk/Portable/Inkpot-2.1.AppImage");
    program(dir, "disk/Applications/Inkpot-2.2.AppImage");
    program(dir, "disk/Downloads/Inkpot-2.3-x86_64.AppImage");
    program(dir, "disk/Desktop/Inkpot-2.4.AppImage");
    program(dir, "disk/Tools/Inkpot-2.5.AppImage");
    // Tools is passed as a folder a scan saw, and its link leads out of the home, so version 2.5
    // is not expected. The other copies are reported by their paths in the home and not by those
    // on the disk.
    EXPECT_EQ(appImageCopies(d.home + "/Portable/Inkpot.AppImage", d.home, {d.home + "/Tools"}),
              (std::vector<std::string>{
                  d.home + "/Applications/Inkpot-2.2.AppImage", d.home + "/Desktop/Inkpot-2.4.AppImage",
                  d.home + "/Downloads/Inkpot-2.3-x86_64.AppImage", d.home + "/Portable/Inkpot-2.1.AppImage"}));
}

// The user's own entry that hands an app id, a URL or a script to a runner is a shortcut: the
// entry is the app, with icons of its own; the runner is only what it opens.
TEST(DesktopApps, ShortcutsAreTheirEntries) {
    Desktop d;
    const TempDir& dir = d.dir;
    const std::string chromium = program(dir, "usr/bin/chromium");
    const std::string chrome = program(dir, "usr/bin/google-chrome");
    const std::string sh = program(dir, "usr/bin/sh");
    program(dir, "usr/bin/paint");
    const std::string browser = program(dir, "home/Apps/browser/browser");
    const std::string icon48 = dir.write("home/.local/share/icons/hicolor/48x48/apps/chrome-abc-Default.png", "png");
    // The same icon in a second size. Both belong to the entry, and the expected order is that of
    // the paths as text, where "128x128" comes before "48x48".
    const std::string icon128 = dir.write("home/.local/share/icons/hicolor/128x128/apps/chrome-abc-Default.png", "png");
    // Shown by webmail, webmail2 and my-paint, so it is no entry's own icon and none of them may
    // list it.
    dir.write("home/.local/share/icons/hicolor/48x48/apps/shared.png", "png");
    const std::string ownIcon = dir.write("home/.local/share/icons/proj.svg", "svg");
    // For a shortcut the executable is the runner it opens. It is nullopt for the entry run
    // through a snap, which has no program path of its own to give.
    struct Case {
        const char* id;
        std::string body;
        DesktopAppSource source;
        std::optional<std::string> executable;
        std::vector<std::string> icons;
    };
    // A runner makes a shortcut wherever it lives: on the search path, as a snap or in the home.
    // my-paint is the counterexample: it only gives a program an option, so it is not a shortcut.
    const std::vector<Case> cases{
        {"chrome-abc-Default",
         "Name=Mail\nExec=google-chrome --profile-directory=Default --app-id=abc\nIcon=chrome-abc-Default\n",
         DesktopAppSource::shortcut,
         chrome,
         {icon128, icon48}},
        {"webmail",
         "Name=Webmail\nExec=chromium --app=https://mail.example.org\nIcon=shared\n",
         DesktopAppSource::shortcut,
         chromium,
         {}},
        {"webmail2",
         "Name=Webmail 2\nExec=chromium --app=https://mail2.example.org\nIcon=shared\n",
         DesktopAppSource::shortcut,
         chromium,
         {}},
        {"proj-runner",
         "Name=Proj Runner\nExec=sh -c \"cd ~/proj && ./run\"\nIcon=" + ownIcon + "\n",
         DesktopAppSource::shortcut,
         sh,
         {ownIcon}},
        {"snap-web",
         "Name=Snap Web\nExec=/snap/bin/chromium --app-id=xyz\n",
         DesktopAppSource::shortcut,
         std::nullopt,
         {}},
        {"home-browser",
         "Name=Home Web\nExec=" + browser + " --app=https://example.org\n",
         DesktopAppSource::shortcut,
         browser,
         {}},
        {"my-paint",
         "Name=My Paint\nExec=paint --new\nIcon=shared\n",
         DesktopAppSource::other,
         dir / "usr/bin/paint",
         {}},
    };
    for (const auto& c : cases) d.entry(d.user, std::string(c.id) + ".desktop", c.body);
    // Handing a game to a runner from a system folder is not the user's own file.
    d.entry(d.system, "game.desktop", "Name=Game\nExec=steam steam://rungameid/620\n");
    program(dir, "usr/bin/steam");

    const auto apps = desktopApps(d.places());
    for (const auto& c : cases) {
        const auto app =
            std::find_if(apps.begin(), apps.end(), [&](const DesktopApp& a) { return a.entry.id == c.id; });
        ASSERT_NE(app, apps.end()) << c.id;
        EXPECT_EQ(app->source, c.source) << c.id;
        EXPECT_EQ(app->executable, c.executable) << c.id;
        std::vector<std::string> icons;
        for (const auto& icon : app->icons) {
            icons.push_back(icon.path);
            EXPECT_GT(icon.bytes, 0) << icon.path;
        }
        EXPECT_EQ(icons, c.icons) << c.id;
        // What follows holds for shortcuts alone, whose install path is the entry's file.
        if (c.source != DesktopAppSource::shortcut) continue;
        EXPECT_EQ(app->installPath, d.user + "/" + c.id + ".desktop") << c.id;
        EXPECT_GT(app->bytes.value_or(0), 0) << c.id;  // the entry's own blocks, never the runner's
        EXPECT_LT(app->bytes.value_or(0), 64 * 1024) << c.id;
    }
    const auto game = std::find_if(apps.begin(), apps.end(), [](const DesktopApp& a) { return a.entry.id == "game"; });
    ASSERT_NE(game, apps.end());
    // The same kind of command is a shortcut only in the user's own folder; from the system folder
    // its source is "other".
    EXPECT_EQ(game->source, DesktopAppSource::other);
}

// What a program gone from the home folder left in the launcher: its entries (shown or not) and
// the icons only they use. Nothing of an entry whose program is there, runs elsewhere, or is
// handed to a runner, nor of an entry outside the home or one masking a namesake.
TEST(DesktopApps, LauncherEntriesLeftByGonePrograms) {
    Desktop d;
    const TempDir& dir = d.dir;
    // The path is only named in entries and never written, which makes it a program that is gone.
    const std::string gone = d.home + "/Applications/Inkpot-1.0-x86_64.AppImage";
    const std::string there = program(dir, "home/Applications/Sketch.AppImage");
    program(dir, "usr/bin/chromium");
    const std::string icon48 = dir.write("home/.local/share/icons/hicolor/48x48/apps/inkpot.png", "png");
    const std::string iconSvg = dir.write("home/.local/share/icons/hicolor/scalable/apps/inkpot.svg", "svg");
    dir.write("home/.local/share/icons/hicolor/48x48/apps/shared.png", "png");
    // Belongs to the entry in the system folder below and so must not turn up as left behind.
    dir.write("usr/share/icons/hicolor/48x48/apps/inkpot-system.png", "png");
    struct Case {
        const char* id;
        std::string body;
        bool left;
        std::vector<std::string> icons;
    };
    // An entry with NoDisplay=true still counts as left, while one with Hidden=true does not,
    // since that already marks it as deleted. Three kinds of command say nothing about a program
    // gone from the home: one that hands a web address to a browser, one outside the home and one
    // with no path. The icon "shared" is also used by sketch, whose program is still there, so
    // none of the entries left may claim it.
    const std::vector<Case> cases{
        {"inkpot", "Name=Inkpot\nExec=" + gone + " %U\nIcon=inkpot\nTryExec=" + gone + "\n", true, {icon48, iconSvg}},
        {"inkpot-handler", "Name=Inkpot URL\nNoDisplay=true\nExec=" + gone + " --open %u\nIcon=shared\n", true, {}},
        {"gone-tool", "Name=Tool\nExec=" + d.home + "/bin/tool\nIcon=shared\n", true, {}},
        {"sketch", "Name=Sketch\nExec=" + there + "\nIcon=shared\n", false, {}},
        {"web", "Name=Web\nExec=" + d.home + "/gone/chromium --app=https://example.org\n", false, {}},
        {"usr-tool", "Name=Usr\nExec=/opt/gone/tool\n", false, {}},
        {"path-tool", "Name=Path\nExec=gone-tool\n", false, {}},
        {"masked", "Name=Masked\nExec=" + d.home + "/gone/masked\n", false, {}},
        {"deleted", "Name=Deleted\nHidden=true\nExec=" + d.home + "/gone/deleted\n", false, {}},
    };
    for (const auto& c : cases) d.entry(d.user, std::string(c.id) + ".desktop", c.body);
    // The user's file of this name hides this entry. Without that file this one would show up in
    // the launcher, so the user's is not reported as left.
    d.entry(d.system, "masked.desktop", "Name=Masked\nExec=/usr/bin/chromium\n");
    // Its program is gone from the home too, but the entry's file lies outside it.
    d.entry(d.system, "system-gone.desktop", "Name=Sys\nExec=" + d.home + "/gone/sys\nIcon=inkpot-system\n");

    const auto left = leftLaunchers(d.places());
    for (const auto& c : cases) {
        const auto found =
            std::find_if(left.begin(), left.end(), [&](const LeftLauncher& l) { return l.entry.id == c.id; });
        EXPECT_EQ(found != left.end(), c.left) << c.id;
        // Rows that expect nothing end here; the checks below need a found launcher.
        if (found == left.end()) continue;
        EXPECT_EQ(found->entry.file, d.user + "/" + c.id + ".desktop");
        std::vector<std::string> icons;
        for (const auto& icon : found->icons) icons.push_back(icon.path);
        // Sorted first, so the order in which icons are returned is not part of the check.
        std::sort(icons.begin(), icons.end());
        EXPECT_EQ(icons, c.icons) << c.id;
    }
    // The count also covers the system entries, which are not in the table and would go unnoticed
    // in the loop.
    EXPECT_EQ(left.size(), 3u);
    // The launcher itself lists none of them.
    for (const auto& app : desktopApps(d.places())) EXPECT_NE(app.entry.id, "inkpot");
}

// Version and size are those of the package owning the program the entry runs, through the
// alternatives' links; the desktop file's package when the program is no package's, or when the
// entry hands a script to a runner.
TEST(DesktopApps, APackageAppIsSizedByItsProgramsPackage) {
    Desktop d;
    const TempDir& dir = d.dir;
    const std::string vimBasic = program(dir, "usr/bin/vim.basic");
    dir.mkdir("etc/alternatives");
    ASSERT_EQ(::symlink(vimBasic.c_str(), (dir / "etc/alternatives/vim").c_str()), 0);
    // The chain runs from usr/bin/vim to etc/alternatives/vim and on to vim.basic. Only vim.basic
    // is in a package's list, so the owner is found only when every link is followed.
    ASSERT_EQ(::symlink("../../etc/alternatives/vim", (dir / "usr/bin/vim").c_str()), 0);
    // No package lists this program, so the owner has to come from the desktop file, which
    // loose-data lists.
    program(dir, "usr/bin/loose");
    const std::string python = program(dir, "usr/bin/python3");
    struct Case {
        const char* id;
        const char* exec;
        const char* owner;
        const char* version;
        std::int64_t kib;
    };
    // The vim entry's file belongs to vim-common with 251 KiB, but its program belongs to vim, so
    // 3700 KiB, or 3788800 bytes, are expected. For the script the program is python3, a mere
    // runner; the app must not get that package's 900 KiB but script-app's 20.
    const std::vector<Case> cases{
        {"vim", "vim %F", "vim", "2:9.0.1378-2", 3700},
        {"loose", "loose", "loose-data", "1.0", 10},
        {"script", "python3 /usr/share/script/main.py", "script-app", "0.5", 20},
    };
    std::string lists;
    for (const auto& c : cases)
        d.entry(d.system, std::string(c.id) + ".desktop", std::string("Name=X\nExec=") + c.exec + "\n");
    dir.write("dpkg/status",
              "Package: vim-common\nStatus: install ok installed\nVersion: 2:9.0.1378-2\nInstalled-Size: 251\n\n"
              "Package: vim\nStatus: install ok installed\nVersion: 2:9.0.1378-2\nInstalled-Size: 3700\n\n"
              "Package: loose-data\nStatus: install ok installed\nVersion: 1.0\nInstalled-Size: 10\n\n"
              "Package: script-app\nStatus: install ok installed\nVersion: 0.5\nInstalled-Size: 20\n\n"
              "Package: python3\nStatus: install ok installed\nPriority: important\nVersion: 3.11\n"
              "Installed-Size: 900\n");
    dir.write("dpkg/info/vim-common.list", "/usr/share\n" + d.system + "/vim.desktop\n");
    dir.write("dpkg/info/vim.list", "/usr/bin\n" + vimBasic + "\n");
    dir.write("dpkg/info/loose-data.list", d.system + "/loose.desktop\n");
    dir.write("dpkg/info/script-app.list", d.system + "/script.desktop\n/usr/share/script/main.py\n");
    dir.write("dpkg/info/python3.list", python + "\n");

    const auto apps = desktopApps(d.places());
    ASSERT_EQ(apps.size(), cases.size());
    for (const auto& c : cases) {
        const auto app =
            std::find_if(apps.begin(), apps.end(), [&](const DesktopApp& a) { return a.entry.id == c.id; });
        ASSERT_NE(app, apps.end()) << c.id;
        EXPECT_EQ(app->source, DesktopAppSource::package) << c.id;
        EXPECT_EQ(app->owner, c.owner) << c.id;
        EXPECT_EQ(app->version, c.version) << c.id;
        EXPECT_EQ(app->bytes, c.kib * 1024) << c.id;
        // Even when version and size come from the program's package, the install path stays the
        // desktop file.
        EXPECT_EQ(app->installPath, d.system + "/" + c.id + ".desktop") << c.id;
    }
}

TEST(DesktopApps, AMissingOrBrokenDatabaseOwnsNothing) {
    TempDir dir;
    // Reading a folder that is not there gives a database that knows no owner, and no error.
    EXPECT_EQ(DpkgDatabase::read(dir / "none", {"/a.desktop"}).owner("/a.desktop"), nullptr);
    // The number is about 10 to the 20th, more than 64 bits can hold. The package must still be
    // known as the owner, only its size falls to 0.
    dir.write("db/status", "Package: a\nStatus: install ok installed\nInstalled-Size: 99999999999999999999\n");
    dir.write("db/info/a.list", "/a.desktop\n");
    // The paths to look up are passed to read() and not just to owner(), so every path of interest
    // has to be known before the database is read.
    const auto db = DpkgDatabase::read(dir / "db", {"/a.desktop"});
    ASSERT_NE(db.owner("/a.desktop"), nullptr);
    EXPECT_EQ(db.owner("/a.desktop")->installedBytes, 0);  // an absurd size is not believed
    EXPECT_EQ(db.owner("/b.desktop"), nullptr);            // not asked about
}

}  // namespace
}  // namespace quillmoor::platform
