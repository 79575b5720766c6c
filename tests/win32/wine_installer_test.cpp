// The Windows installer and uninstaller as a person and a script meet them under Wine: a silent install,
// the Start-menu shortcut resolved and started as Explorer starts it, a complete Add/Remove Programs entry,
// a custom folder and a second install over it, folders named in other ways, and an upgrade and an
// uninstall while the programs run; and where something is in the way (a folder that cannot be made or
// written, one too long for Windows, a file held open, a file that cannot be written, an uninstaller that
// cannot start), exit code 2 with the reason and the copy the user had still whole. Afterwards no entry
// names a missing file and no key is left. The portable archive's contents too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "reference_face.h"
#include "wine_program.h"

namespace {

using namespace wine_test;
namespace support = zifferon::window_support;

constexpr char UNINSTALL_KEY[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zifferon";
constexpr char SHORTCUT[] = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Zifferon\\Zifferon.lnk";
constexpr char PROGRAM_FILES[] = "C:\\Program Files\\Zifferon";

// The files an install puts in its folder: the portable archive's and the uninstaller.
const char* const INSTALLED[] = {"zifferon.exe", "zifferon-keys.exe", "LICENSE", "README.md", "Uninstall.exe"};

// The longest folder Windows can open the installed files in and start the programs from: with a
// backslash and the longest installed name, 259 characters, MAX_PATH less its NUL.
constexpr std::size_t LONGEST_FOLDER = 259 - 1 - std::string_view("zifferon-keys.exe").size();
// A folder of that many characters under C:\Long.
std::string longFolder(std::size_t length) { return "C:\\Long\\" + std::string(length - 8, 'z'); }

// Whatever is left of an install after every test: the folders a test installs into.
const char* const FOLDERS[] = {PROGRAM_FILES, "C:\\Zif", "C:\\Zif2", "C:\\A", "C:\\B", "C:\\P", "C:\\Fwd", "C:\\RO2"};

class Installer : public WineProgram {
protected:
    bool inSession = false;  // the session's prefix is the one to clean: never the user's own

    void SetUp() override {
        WineProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        inSession = true;
        ASSERT_TRUE(fileExists(INSTALLER))
            << INSTALLER << " is missing: run cpack in the windows build (tools/run-tests does)";
        for (const char* folder : FOLDERS) ASSERT_FALSE(fileExists(unixPath(folder))) << folder << " before the test";
        ASSERT_TRUE(entry().empty()) << "an entry before the test";
    }

    void TearDown() override {
        WineProgram::TearDown();  // the programs end before their files go
        if (!inSession) return;
        // Whatever failed, the suite's prefix is left without the program: the uninstallers, then by hand
        // whatever they left.
        std::filesystem::remove_all(unixPath("C:\\Long"));
        for (const char* folder : FOLDERS) {
            const std::string uninstaller = std::string(folder) + "\\Uninstall.exe";
            if (fileExists(unixPath(uninstaller))) {
                runTool({"wine", uninstaller, "/S"}, TOOL_WAIT);
                waitUntilGone(folder);
            }
            std::filesystem::remove_all(unixPath(folder));
        }
        std::filesystem::remove_all(unixPath(SHORTCUT).substr(0, unixPath(SHORTCUT).rfind('/')));
        runTool({"wine", "reg", "delete", UNINSTALL_KEY, "/f"}, TOOL_WAIT);
    }

    // The Unix path of C:\...
    static std::string unixPath(std::string windowsPath) {
        std::replace(windowsPath.begin(), windowsPath.end(), '\\', '/');
        return prefixPath(windowsPath.substr(3));
    }

    // Runs the installer (or any program under wine) with args to its end: exit code and what it said.
    static support::Finished run(std::vector<std::string> argv) {
        argv.insert(argv.begin(), "wine");
        return support::runTool(argv, TOOL_WAIT);
    }
    static support::Finished install(const std::vector<std::string>& args) {
        std::vector<std::string> argv{INSTALLER};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv);
    }

    // The uninstaller runs from a copy of itself in the temporary folder, which removes the folder once the
    // uninstaller that was started has ended (at once, as Add/Remove Programs starts it, or once the
    // uninstall is done, run in its folder as the entry's QuietUninstallString).
    static bool waitUntilGone(const std::string& folder) {
        return support::waitUntil([&] { return !fileExists(unixPath(folder)); }, WINDOW_WAIT);
    }

    // The Add/Remove Programs entry's values by name; empty without an entry.
    static std::map<std::string, std::string> entry() {
        std::map<std::string, std::string> values;
        const ToolResult query = runTool({"wine", "reg", "query", UNINSTALL_KEY}, TOOL_WAIT);
        if (query.exitCode != 0) return values;
        std::istringstream lines(query.output);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::istringstream words(line);
            std::string name, type;
            if (words >> name >> type && type.rfind("REG_", 0) == 0) {
                std::string value;
                std::getline(words >> std::ws, value);
                values[name] = value;
            }
        }
        return values;
    }

    // An entry for the copy in folder, whose every path names a file that is there.
    void expectEntryFor(const std::string& folder) {
        std::map<std::string, std::string> values = entry();
        if (values.empty()) {
            const support::Finished query = run({"reg", "query", UNINSTALL_KEY});
            FAIL() << "no entry under " << UNINSTALL_KEY << ": reg query ended with " << query.code << ", said "
                   << query.out << query.err;
        }
        EXPECT_EQ(values["InstallLocation"], folder);
        EXPECT_EQ(values["UninstallString"], "\"" + folder + "\\Uninstall.exe\"");
        EXPECT_EQ(values["QuietUninstallString"], "\"" + folder + "\\Uninstall.exe\" /S _?=" + folder);
        EXPECT_EQ(values["DisplayIcon"], folder + "\\zifferon.exe");
        for (const char* file : {"\\Uninstall.exe", "\\zifferon.exe"}) {
            EXPECT_TRUE(fileExists(unixPath(folder + file))) << "the entry names " << folder << file;
        }
    }

    // The Start-menu shortcut resolves to the program in folder; started as Explorer starts it, that
    // program shows its face; then it is closed.
    void startsThroughTheShortcut(const std::string& folder) {
        Facts facts = probe({"shortcut", SHORTCUT});
        EXPECT_EQ(facts["shortcut.target"], folder + "\\zifferon.exe");
        EXPECT_EQ(facts["shortcut.targetExists"], "1") << "the shortcut names a missing file";
        ASSERT_EQ(facts["shortcut.started"], "1");
        ASSERT_EQ(facts["shortcut.window"], "1") << "no window after starting the shortcut";
        EXPECT_EQ(facts["shortcut.program"], folder + "\\zifferon.exe");
        const Window window = windowNamed("Zifferon");
        ASSERT_NE(window, None);
        EXPECT_EQ(differenceWhenShown(window, zifferon::reference::face()), "");
        EXPECT_TRUE(closeOthers(window)) << "the program started through the shortcut did not close";
    }

    // The program in folder, started by the test, its window up.
    Program& startInstalled(const std::string& folder) {
        Program& program = start({"wine", folder + "\\zifferon.exe"});
        EXPECT_NE(windowOf(program), None);
        return program;
    }

    // zifferon-keys.exe from folder, running until its input ends: a key is typed and its trace read back.
    support::Piped startKeysFrom(const std::string& folder) {
        support::Piped keys = support::spawnPiped({"wine", folder + "\\zifferon-keys.exe", "--trace"}, {},
                                                  support::onPipes(support::NEW_PIPE, support::NEW_PIPE, -1));
        others.push_back(keys.pid);  // ended by TearDown should the test stop early
        support::writeAll(keys.in, "5");
        EXPECT_NE(support::readUntil(keys.out, "\n", WINDOW_WAIT).find("\"key\""), std::string::npos)
            << "zifferon-keys.exe did not start";
        return keys;
    }
    static void endKeys(support::Piped& keys) {
        support::closeFd(keys.in);
        EXPECT_TRUE(support::waitForExit(keys.pid, EXIT_WAIT).has_value());
        support::closeFd(keys.out);
    }

    // A folder's files by name, each with its bytes (a link with where it points), to compare before and after.
    static std::map<std::string, std::string> filesIn(const std::string& folder) {
        std::map<std::string, std::string> files;
        std::error_code ignored;
        for (const auto& file : std::filesystem::directory_iterator(unixPath(folder), ignored)) {
            const std::string name = file.path().filename().string();
            files[name] = file.is_symlink() ? "-> " + std::filesystem::read_symlink(file.path()).string()
                                            : readFile(file.path().string());
        }
        return files;
    }

    // The entry's QuietUninstallString started as deployment tools start it, a command line to CreateProcess,
    // and waited for: its exit code, or -1 when it did not start.
    long quietUninstall() {
        Facts facts = probe({"run", entry()["QuietUninstallString"]});
        return facts["started"] == "1" ? std::stol(facts["exit"]) : -1;
    }

    // Another program holding file open and sharing it with nobody, until the test ends.
    void holdOpen(const std::string& file) {
        Program& holder = start({"wine", PROGRAM_PROBE, "hold-file", file});
        ASSERT_TRUE(support::waitUntil([&] { return factsOf(readFile(logPath()))["held"] == "1"; }, WINDOW_WAIT))
            << "the probe does not hold " << file << " (PID " << holder.pid << ")";
    }

    // A file setup cannot write: a link in its place to where nothing can be made, even by root.
    static void unwritableAt(const std::string& file) {
        std::filesystem::remove(unixPath(file));
        std::filesystem::create_symlink("/proc/sys/zifferon-cannot-be-here", unixPath(file));
    }
};

TEST_F(Installer, InstallsStartsFromTheShortcutAndUninstallsSilently) {
    ASSERT_EQ(install({"/S"}).code, 0);
    std::vector<std::string> installed;
    for (const auto& [name, bytes] : filesIn(PROGRAM_FILES)) installed.push_back(name);
    std::vector<std::string> expected(std::begin(INSTALLED), std::end(INSTALLED));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(installed, expected);
    EXPECT_EQ(readFile(unixPath(std::string(PROGRAM_FILES) + "\\LICENSE")), readFile(LICENSE_FILE));

    expectEntryFor(PROGRAM_FILES);
    std::map<std::string, std::string> values = entry();
    EXPECT_EQ(values["DisplayName"], "Zifferon");
    EXPECT_EQ(values["DisplayVersion"], PROJECT_VERSION);
    EXPECT_EQ(values["Publisher"], "The Zifferon developers");
    // In KiB, what Add/Remove Programs shows: the folder's files, rounded.
    std::uintmax_t bytes = 0;
    for (const auto& file : std::filesystem::directory_iterator(unixPath(PROGRAM_FILES))) bytes += file.file_size();
    const unsigned long kib = values.count("EstimatedSize") ? std::stoul(values["EstimatedSize"], nullptr, 0) : 0;
    EXPECT_NEAR(static_cast<double>(kib), static_cast<double>(bytes) / 1024, 8.0) << "EstimatedSize";
    // The uninstaller carries the installer's version record.
    Facts uninstaller = probe({"version", std::string(PROGRAM_FILES) + "\\Uninstall.exe"});
    EXPECT_EQ(uninstaller["version.ProductVersion"], PROJECT_VERSION);
    EXPECT_EQ(uninstaller["version.ProductName"], "Zifferon");

    startsThroughTheShortcut(PROGRAM_FILES);

    ASSERT_EQ(run({std::string(PROGRAM_FILES) + "\\Uninstall.exe", "/S"}).code, 0);
    EXPECT_TRUE(waitUntilGone(PROGRAM_FILES)) << "files are left in Program Files";
    EXPECT_FALSE(fileExists(unixPath(SHORTCUT).substr(0, unixPath(SHORTCUT).rfind('/'))))
        << "the Start-menu folder is left";
    EXPECT_TRUE(entry().empty()) << "the Add/Remove Programs entry is left";
    EXPECT_NE(runTool({"wine", "reg", "query", "HKLM\\Software\\The Zifferon developers"}, TOOL_WAIT).exitCode, 0)
        << "a vendor key is left";
}

// /D= names the folder; a second plain install finds that folder through the entry and upgrades the copy
// there; an install into yet another folder moves the one copy there.
TEST_F(Installer, KeepsOneCopyWhereTheFirstInstallPutIt) {
    ASSERT_EQ(install({"/S", "/D=C:\\Zif"}).code, 0);
    EXPECT_TRUE(fileExists(unixPath("C:\\Zif\\zifferon.exe")));
    EXPECT_FALSE(fileExists(unixPath(PROGRAM_FILES)));
    expectEntryFor("C:\\Zif");
    startsThroughTheShortcut("C:\\Zif");

    ASSERT_EQ(install({"/S"}).code, 0);
    EXPECT_FALSE(fileExists(unixPath(PROGRAM_FILES))) << "a second copy in Program Files";
    EXPECT_TRUE(fileExists(unixPath("C:\\Zif\\zifferon.exe")));
    expectEntryFor("C:\\Zif");
    startsThroughTheShortcut("C:\\Zif");

    ASSERT_EQ(install({"/S", "/D=C:\\Zif2"}).code, 0);
    EXPECT_FALSE(fileExists(unixPath("C:\\Zif"))) << "the first copy is left beside the second";
    expectEntryFor("C:\\Zif2");
    startsThroughTheShortcut("C:\\Zif2");
}

// A folder that cannot be made ends the install with exit code 2, saying why, and installs nothing
// anywhere (NSIS itself would take Program Files in place of a drive that does not exist).
TEST_F(Installer, AFolderThatCannotBeMadeFailsAndInstallsNothing) {
    std::ofstream(unixPath("C:\\zif-file")) << "a file where the folder would go";
    for (const std::string folder : {"Q:\\Zif", "C:\\zif-file\\Zifferon"}) {
        SCOPED_TRACE(folder);
        const support::Finished result = install({"/S", "/D=" + folder});
        EXPECT_EQ(result.code, 2);
        EXPECT_NE(result.err.find("Zifferon setup: cannot install into " + folder + ": no folder can be made there"),
                  std::string::npos)
            << result.err;
        EXPECT_FALSE(fileExists(unixPath(PROGRAM_FILES))) << "installed into Program Files instead";
        EXPECT_TRUE(entry().empty()) << "an entry for a failed install";
    }
    std::filesystem::remove(unixPath("C:\\zif-file"));
}

// An upgrade while the window runs asks it to close, as its own Close does, and replaces its files: the
// program ends with exit code 0 and the installed file is the new one.
TEST_F(Installer, UpgradeWhileTheWindowRunsClosesItAndReplacesItsFiles) {
    ASSERT_EQ(install({"/S"}).code, 0);
    const std::string installed = unixPath(std::string(PROGRAM_FILES) + "\\zifferon.exe");
    const std::string fresh = readFile(installed);
    // The older program: the same one with bytes behind it, which Windows does not read.
    std::ofstream(installed, std::ios::app | std::ios::binary) << "an older zifferon.exe";
    Program& program = startInstalled(PROGRAM_FILES);

    const support::Finished upgrade = install({"/S"});
    EXPECT_EQ(upgrade.code, 0) << upgrade.err;
    EXPECT_EQ(waitForExit(program, EXIT_WAIT), std::optional<int>(0)) << "the window was not closed";
    EXPECT_TRUE(readFile(installed) == fresh) << "the old zifferon.exe is still installed";
    expectEntryFor(PROGRAM_FILES);
}

// zifferon-keys.exe cannot be asked to close: the upgrade fails with exit code 2, naming it, and leaves the
// copy as it was; once it has ended, the same upgrade goes through.
TEST_F(Installer, UpgradeWhileZifferonKeysRunsFailsSayingWhy) {
    ASSERT_EQ(install({"/S"}).code, 0);
    const std::string installed = unixPath(std::string(PROGRAM_FILES) + "\\zifferon.exe");
    const std::string fresh = readFile(installed);
    std::ofstream(installed, std::ios::app | std::ios::binary) << "an older zifferon.exe";
    const std::string older = readFile(installed);
    support::Piped keys = startKeysFrom(PROGRAM_FILES);

    const support::Finished refused = install({"/S"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("Zifferon setup: C:\\Program Files\\Zifferon\\zifferon-keys.exe is running"),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(readFile(installed) == older) << "a failed upgrade changed the copy";
    expectEntryFor(PROGRAM_FILES);

    endKeys(keys);
    EXPECT_EQ(install({"/S"}).code, 0);
    EXPECT_TRUE(readFile(installed) == fresh);
}

// The uninstall, as Add/Remove Programs starts it, while the window runs: the window is asked to close
// and everything goes.
TEST_F(Installer, UninstallWhileTheWindowRunsClosesItAndRemovesEverything) {
    ASSERT_EQ(install({"/S"}).code, 0);
    Program& program = startInstalled(PROGRAM_FILES);
    ASSERT_EQ(run({std::string(PROGRAM_FILES) + "\\Uninstall.exe", "/S"}).code, 0);
    EXPECT_EQ(waitForExit(program, EXIT_WAIT), std::optional<int>(0)) << "the window was not closed";
    EXPECT_TRUE(waitUntilGone(PROGRAM_FILES)) << "files are left";
    EXPECT_TRUE(entry().empty()) << "the entry is left";
}

// The uninstall run in its folder (_?=, which a script uses for its exit code) while zifferon-keys.exe
// runs: exit code 2 naming it, and the copy and its entry stay whole, so the entry names no missing file.
TEST_F(Installer, UninstallWhileZifferonKeysRunsFailsAndKeepsTheCopyWhole) {
    // A folder without spaces, since _?= takes the rest of the command line unquoted.
    ASSERT_EQ(install({"/S", "/D=C:\\Zif"}).code, 0);
    support::Piped keys = startKeysFrom("C:\\Zif");
    const support::Finished refused = run({"C:\\Zif\\Uninstall.exe", "/S", "_?=C:\\Zif"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("Zifferon uninstall: C:\\Zif\\zifferon-keys.exe is running"), std::string::npos)
        << refused.err;
    for (const char* file : INSTALLED) {
        EXPECT_TRUE(fileExists(unixPath(std::string("C:\\Zif\\") + file))) << file << " was removed";
    }
    expectEntryFor("C:\\Zif");
    endKeys(keys);
}

// Setup checks the folder before it changes anything: into a folder that cannot be written (as a full disk
// or a write-protected stick) or one too long for Windows to start the programs from, it fails with exit
// code 2 and the reason, makes no folder and leaves the copy installed before as it was.
TEST_F(Installer, AFolderThatCannotTakeTheFilesChangesNothing) {
    ASSERT_EQ(install({"/S"}).code, 0);
    std::ofstream(unixPath(std::string(PROGRAM_FILES) + "\\zifferon.exe"), std::ios::app | std::ios::binary)
        << "an older zifferon.exe";
    const auto before = filesIn(PROGRAM_FILES);
    const auto entryBefore = entry();
    std::filesystem::create_directory_symlink("/proc/sys", unixPath("C:\\RO2"));
    const std::string tooLong = longFolder(248);
    const struct {
        std::string folder, reason;
    } rows[] = {
        {"C:\\RO2", "cannot install into C:\\RO2: files cannot be written there"},
        {tooLong, "cannot install into " + tooLong + ": Windows opens no file and starts no program from a folder " +
                      "longer than " + std::to_string(LONGEST_FOLDER) + " characters"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder);
        const support::Finished result = install({"/S", "/D=" + row.folder});
        EXPECT_EQ(result.code, 2);
        EXPECT_NE(result.err.find("Zifferon setup: " + row.reason + "\r\n"), std::string::npos) << result.err;
        EXPECT_TRUE(filesIn(PROGRAM_FILES) == before) << "the installed copy changed";
        EXPECT_EQ(entry(), entryBefore);
    }
    EXPECT_FALSE(fileExists(unixPath("C:\\Long"))) << "a folder was made for the long path";
    startsThroughTheShortcut(PROGRAM_FILES);
}

// The longest folder that fits installs, and its uninstaller starts and removes it; one more character is
// refused.
TEST_F(Installer, TheLongestFolderThatFitsInstallsAndUninstalls) {
    EXPECT_EQ(install({"/S", "/D=" + longFolder(LONGEST_FOLDER + 1)}).code, 2);
    const std::string folder = longFolder(LONGEST_FOLDER);
    ASSERT_EQ(install({"/S", "/D=" + folder}).code, 0);
    expectEntryFor(folder);
    EXPECT_EQ(quietUninstall(), 0);
    EXPECT_TRUE(entry().empty());
    EXPECT_TRUE(waitUntilGone(folder)) << "files are left";
}

// The entry's QuietUninstallString is what deployment tools run and wait for: its exit code is the
// uninstall's. Refused while zifferon-keys.exe runs, it ends with 2 and changes nothing; once that has
// ended, it ends with 0 and the copy, its entry and its shortcuts are gone when it returns.
TEST_F(Installer, QuietUninstallStringEndsWithTheUninstallsOwnCode) {
    ASSERT_EQ(install({"/S"}).code, 0);
    const auto before = filesIn(PROGRAM_FILES);
    support::Piped keys = startKeysFrom(PROGRAM_FILES);
    EXPECT_EQ(quietUninstall(), 2);
    EXPECT_TRUE(filesIn(PROGRAM_FILES) == before) << "a refused uninstall changed the copy";
    expectEntryFor(PROGRAM_FILES);
    endKeys(keys);
    EXPECT_EQ(quietUninstall(), 0);
    // Done when it returns; the uninstaller's own file and the folder go as soon as it has ended.
    EXPECT_TRUE(entry().empty()) << "the entry is left";
    EXPECT_FALSE(fileExists(unixPath(SHORTCUT))) << "the shortcut is left";
    EXPECT_TRUE(waitUntilGone(PROGRAM_FILES)) << "files are left";
}

// A file another program holds open without sharing it can be neither replaced nor removed: an upgrade and
// an uninstall both end with 2 naming it, before either changes anything, and the shortcut still starts
// the program.
TEST_F(Installer, AFileHeldOpenKeepsTheCopyWhole) {
    // A folder without spaces, since _?= takes the rest of the command line unquoted.
    ASSERT_EQ(install({"/S", "/D=C:\\Zif"}).code, 0);
    const auto before = filesIn("C:\\Zif");
    holdOpen("C:\\Zif\\README.md");
    if (HasFatalFailure()) return;
    const std::string reason = "C:\\Zif\\README.md is in use by another program: close it, then run this again";
    const support::Finished upgrade = install({"/S"});
    EXPECT_EQ(upgrade.code, 2);
    EXPECT_NE(upgrade.err.find("Zifferon setup: " + reason), std::string::npos) << upgrade.err;
    const support::Finished uninstall = run({"C:\\Zif\\Uninstall.exe", "/S", "_?=C:\\Zif"});
    EXPECT_EQ(uninstall.code, 2);
    EXPECT_NE(uninstall.err.find("Zifferon uninstall: " + reason), std::string::npos) << uninstall.err;
    EXPECT_TRUE(filesIn("C:\\Zif") == before) << "the copy changed";
    expectEntryFor("C:\\Zif");
    startsThroughTheShortcut("C:\\Zif");
}

// A file that cannot be written after setup began to replace the copy: every file it replaced is put back
// and those it added go, in the same folder and in another; exit code 2 names the file, and the copy the
// user had still starts from its shortcut.
TEST_F(Installer, AWriteThatFailsPutsBackWhatWasThere) {
    ASSERT_EQ(install({"/S"}).code, 0);
    std::ofstream(unixPath(std::string(PROGRAM_FILES) + "\\zifferon.exe"), std::ios::app | std::ios::binary)
        << "an older zifferon.exe";
    // LICENSE is written last: the programs and the README are replaced by then.
    unwritableAt(std::string(PROGRAM_FILES) + "\\LICENSE");
    const auto before = filesIn(PROGRAM_FILES);
    const support::Finished upgrade = install({"/S"});
    EXPECT_EQ(upgrade.code, 2);
    EXPECT_NE(upgrade.err.find("Zifferon setup: cannot install into " + std::string(PROGRAM_FILES) + ": " +
                               PROGRAM_FILES + "\\LICENSE cannot be written"),
              std::string::npos)
        << upgrade.err;
    EXPECT_TRUE(filesIn(PROGRAM_FILES) == before) << "the copy was not put back as it was";

    std::filesystem::create_directories(unixPath("C:\\Zif2"));
    unwritableAt("C:\\Zif2\\LICENSE");
    const support::Finished elsewhere = install({"/S", "/D=C:\\Zif2"});
    EXPECT_EQ(elsewhere.code, 2);
    EXPECT_EQ(filesIn("C:\\Zif2").size(), 1u) << "files of the failed install are left";
    EXPECT_TRUE(filesIn(PROGRAM_FILES) == before) << "the copy in Program Files changed";
    expectEntryFor(PROGRAM_FILES);
    std::filesystem::remove(unixPath(std::string(PROGRAM_FILES) + "\\LICENSE"));
    startsThroughTheShortcut(PROGRAM_FILES);
}

// A copy registered elsewhere whose uninstaller cannot be started: the new copy is installed and registered,
// and setup ends with 2 saying that the earlier copy stays because its uninstaller cannot be started (not a
// number left over from something else).
TEST_F(Installer, AnUninstallerThatCannotStartIsNamed) {
    ASSERT_EQ(install({"/S", "/D=C:\\Zif"}).code, 0);
    std::ofstream(unixPath("C:\\Zif\\Uninstall.exe"), std::ios::trunc) << "no program";
    const support::Finished result = install({"/S", "/D=C:\\Zif2"});
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find("Zifferon setup: Zifferon is installed in C:\\Zif2, but the copy in C:\\Zif stays: its "
                              "uninstaller cannot be started\r\n"),
              std::string::npos)
        << result.err;
    expectEntryFor("C:\\Zif2");
    EXPECT_TRUE(fileExists(unixPath("C:\\Zif\\zifferon.exe")));
    std::filesystem::remove_all(unixPath("C:\\Zif"));  // which no uninstaller can remove now
}

// A folder named another way than Windows names it is installed under Windows's name, which the entry keeps:
// a second install knows the window running from it as its own and closes it, and no folder is made that
// the install does not use.
TEST_F(Installer, AFolderIsKnownByWindowsName) {
    const struct {
        const char* given;
        const char* folder;
    } rows[] = {{"C:\\A\\..\\B", "C:\\B"}, {"\\\\?\\C:\\P", "C:\\P"}, {"C:/Fwd/Slash/", "C:\\Fwd\\Slash"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.given);
        const support::Finished first = install({"/S", std::string("/D=") + row.given});
        ASSERT_EQ(first.code, 0) << first.err;
        expectEntryFor(row.folder);
        Program& program = startInstalled(row.folder);
        const support::Finished again = install({"/S"});
        EXPECT_EQ(again.code, 0) << again.err;
        EXPECT_EQ(waitForExit(program, EXIT_WAIT), std::optional<int>(0)) << "the window was not closed";
        expectEntryFor(row.folder);
        EXPECT_EQ(quietUninstall(), 0);
        EXPECT_TRUE(waitUntilGone(row.folder));
    }
    EXPECT_FALSE(fileExists(unixPath("C:\\A"))) << "a folder the install did not use was made";
}

// The portable archive holds the same files as the installer, in one folder, less the uninstaller.
TEST(PortableArchive, HoldsBothProgramsTheReadmeAndTheLicence) {
    ASSERT_TRUE(fileExists(ARCHIVE)) << ARCHIVE << " is missing: run cpack in the windows build (tools/run-tests does)";
    const ToolResult listing = runTool({CMAKE_COMMAND, "-E", "tar", "tf", ARCHIVE}, TOOL_WAIT);
    ASSERT_EQ(listing.exitCode, 0);
    std::vector<std::string> names;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    std::sort(names.begin(), names.end());
    const std::string folder = "zifferon-" + std::string(PROJECT_VERSION) + "-win64/";
    EXPECT_EQ(names, (std::vector<std::string>{folder + "LICENSE", folder + "README.md", folder + "zifferon-keys.exe",
                                               folder + "zifferon.exe"}));
}

}  // namespace
