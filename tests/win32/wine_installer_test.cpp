// The Windows installer and uninstaller as a person and a script meet them under Wine: a silent install,
// the Start-menu shortcut resolved and started as Explorer starts it, a complete Add/Remove Programs entry,
// a custom folder and a second install over it, a folder that cannot be made, and an upgrade and an
// uninstall while the program runs; afterwards no entry names a missing file and no key is left. The
// portable archive's contents too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "reference_face.h"
#include "wine_program.h"

namespace {

using namespace wine_test;
namespace support = zifferon::window_support;

constexpr char UNINSTALL_KEY[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zifferon";
constexpr char SHORTCUT[] = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Zifferon\\Zifferon.lnk";
constexpr char PROGRAM_FILES[] = "C:\\Program Files\\Zifferon";

// Whatever is left of an install after every test: the folders a test installs into.
const char* const FOLDERS[] = {PROGRAM_FILES, "C:\\Zif", "C:\\Zif2"};

class Installer : public WineProgram {
protected:
    void SetUp() override {
        WineProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(fileExists(INSTALLER))
            << INSTALLER << " is missing: run cpack in the windows build (tools/run-tests does)";
        for (const char* folder : FOLDERS) ASSERT_FALSE(fileExists(unixPath(folder))) << folder << " before the test";
        ASSERT_TRUE(entry().empty()) << "an entry before the test";
    }

    void TearDown() override {
        WineProgram::TearDown();  // the programs end before their files go
        // Whatever failed, the suite's prefix is left without the program: the uninstallers, then by hand
        // whatever they left.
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

    // The uninstaller started as Add/Remove Programs or a script starts it runs on from a copy of itself
    // in the temporary folder, so its end is that of the folder.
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
        EXPECT_EQ(values["QuietUninstallString"], "\"" + folder + "\\Uninstall.exe\" /S");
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
};

TEST_F(Installer, InstallsStartsFromTheShortcutAndUninstallsSilently) {
    ASSERT_EQ(install({"/S"}).code, 0);
    for (const char* file : {"zifferon.exe", "zifferon-keys.exe", "LICENSE", "README.md", "Uninstall.exe"}) {
        EXPECT_TRUE(fileExists(unixPath(std::string(PROGRAM_FILES) + "\\" + file))) << file << " was not installed";
    }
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
    for (const char* file : {"zifferon.exe", "zifferon-keys.exe", "LICENSE", "README.md", "Uninstall.exe"}) {
        EXPECT_TRUE(fileExists(unixPath(std::string("C:\\Zif\\") + file))) << file << " was removed";
    }
    expectEntryFor("C:\\Zif");
    endKeys(keys);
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
