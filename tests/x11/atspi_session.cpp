#include <gtest/gtest.h>

#include "atspi_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "x_client.h"

namespace zifferon::atspi {

using window_support::NEW_PIPE;
using window_support::Streams;
using window_support::waitUntil;

namespace {

// A file that cannot be opened reads as empty text, which the /proc callers depend on: a process
// may end, or belong to another user, between listing and reading.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

Streams logTo(const std::string& path) {
    Streams streams;
    streams.log = path;
    return streams;
}

// Every process but this one whose environment names the runtime folder: what a bus or a launcher of the
// session started on its behalf.
std::vector<pid_t> processesOf(const std::string& runtime, const std::string& commandPart) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    const std::string mark = "XDG_RUNTIME_DIR=" + runtime;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        // atoi gives 0 for names that are not numbers, such as "self" or "net", so only process
        // folders get past this.
        if (pid <= 0 || pid == getpid()) continue;
        const std::string base = "/proc/" + std::string(entry->d_name);
        const std::string environ = readFile(base + "/environ");
        bool ours = false;
        // The environment is a run of NAME=value entries, each ended by a NUL byte. Whole entries
        // are compared, so a runtime folder whose name merely begins like this one does not match.
        // For "A=1\0B=2\0" the entries start at 0 and 4, and the loop ends at 8.
        for (std::size_t at = 0; at < environ.size();) {
            const std::size_t end = environ.find('\0', at);
            if (environ.compare(at, (end == std::string::npos ? environ.size() : end) - at, mark) == 0) ours = true;
            if (end == std::string::npos) break;
            at = end + 1;
        }
        // An empty commandPart is found in any command line, so it selects by the runtime folder
        // alone.
        if (ours && readFile(base + "/cmdline").find(commandPart) != std::string::npos) found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// Stops a process that is not this one's child: SIGTERM, then SIGKILL if it is still there after two seconds.
void stopForeign(pid_t pid) {
    // A stopped process would keep SIGTERM pending, so it is continued first to be able to act on
    // it.
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    if (!waitUntil([&] { return window_support::hasEnded(pid); }, milliseconds(2000))) kill(pid, SIGKILL);
    window_support::reap(pid, false);
}

}  // namespace

AtspiSession::AtspiSession(const SessionOptions& options) : server_(std::make_unique<window_support::XServer>()) {
    char folder[] = "/tmp/zifferon-atspi-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("cannot make the session's folder");
    folder_ = folder;
    for (const char* sub : {"/run", "/config", "/home"}) mkdir((folder_ + sub).c_str(), 0700);
    if (!options.sessionBus) return;

    sessionBus_ = "unix:path=" + folder_ + "/run/bus";
    Streams streams = logTo(folder_ + "/session-bus.log");
    streams.log.clear();
    streams.out = NEW_PIPE;
    window_support::Piped bus = window_support::spawnPiped(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + sessionBus_, "--print-address=1"},
        environment(), streams);
    sessionDaemon_ = bus.pid;
    const std::string printed = window_support::readUntil(bus.out, "\n", milliseconds(30000));
    window_support::closeFd(bus.out);
    if (printed.find('\n') == std::string::npos) throw std::runtime_error("the session bus did not start");
    if (!options.accessibilityBus) return;

    // The launcher starts the accessibility bus at once and names it on the root window: that is the sign.
    launcher_ = window_support::spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately",
                                       options.accessibilityEnabled ? "--a11y=1" : "--a11y=0", "--screen-reader=0"},
                                      environment(), logTo(folder_ + "/launcher.log"));
    window_support::XClient x(display());
    const bool announced = waitUntil([&] { return !x.textProperty(DefaultRootWindow(x.raw()), "AT_SPI_BUS").empty(); },
                                     milliseconds(30000));
    if (!announced) throw std::runtime_error("the accessibility bus launcher never named its bus");
}

AtspiSession::~AtspiSession() {
    const bool failed = ::testing::Test::HasFailure();
    if (failed) printLogTails();
    stopAll();
    if (failed) {
        std::fprintf(stderr, "the session's logs are kept in %s\n", folder_.c_str());
    } else {
        window_support::runTool({"rm", "-rf", folder_}, milliseconds(30000));
    }
}

// A failed test's session leaves the last lines of each of its logs in the test's output, since the folder
// goes with the session.
void AtspiSession::printLogTails() {
    std::string text;
    {
        std::lock_guard lock(orcaMutex_);
        text = orcaText_;
    }
    writeFile(folder_ + "/orca-debug.log", text);
    for (const char* log : {"zifferon.log", "launcher.log", "session-bus.log", "orca.out", "orca-debug.log"}) {
        const std::string all = readFile(folder_ + "/" + log);
        if (all.empty()) continue;
        std::size_t from = all.size(), lines = 0;
        while (from > 0 && lines <= 40) {
            if (all[--from] == '\n') ++lines;
        }
        std::fprintf(stderr, "---- the last lines of %s ----\n%s\n", log, all.c_str() + from);
    }
}

Environment AtspiSession::environment() const {
    Environment environment;
    environment.unset = {"DISPLAY",      "HOME",     "XDG_",        "DBUS_",          "AT_SPI_",
                         "NO_AT_BRIDGE", "SPEECHD_", "GTK_MODULES", "WAYLAND_DISPLAY"};
    environment.set = {"DISPLAY=" + display(),
                       "HOME=" + folder_ + "/home",
                       "XDG_RUNTIME_DIR=" + folder_ + "/run",
                       "XDG_CONFIG_HOME=" + folder_ + "/config",
                       "XDG_DATA_HOME=" + folder_ + "/home/data",
                       "XDG_CACHE_HOME=" + folder_ + "/home/cache",
                       "GSETTINGS_BACKEND=memory"};  // the launcher's and Orca's settings live and die with them
    if (!sessionBus_.empty()) environment.set.push_back("DBUS_SESSION_BUS_ADDRESS=" + sessionBus_);
    return environment;
}

// argv[0] also names the log file in the session's folder ("xlogo" logs to xlogo.log), so it must
// be a plain command name without a slash.
pid_t AtspiSession::start(const std::vector<std::string>& argv) {
    const pid_t pid = window_support::spawn(argv, environment(), logTo(folder_ + "/" + argv[0] + ".log"));
    started_.push_back(pid);
    return pid;
}

pid_t AtspiSession::startZifferon(const std::vector<std::string>& extra) {
    Environment environment = this->environment();
    environment.set.insert(environment.set.end(), extra.begin(), extra.end());
    const pid_t pid = window_support::spawn({ZIFFERON}, environment, logTo(folder_ + "/zifferon.log"));
    started_.push_back(pid);
    return pid;
}

// While the program still runs, its id stays in started_, so stopAll will end it.
std::optional<int> AtspiSession::waitForExit(pid_t pid, milliseconds deadline) {
    const std::optional<int> code = window_support::waitForExit(pid, deadline);
    if (code) std::erase(started_, pid);  // reaped: the session must not stop its number again
    return code;
}

Finished AtspiSession::client(const std::vector<std::string>& arguments, milliseconds deadline) {
    std::vector<std::string> argv = {"/usr/bin/python3", ATSPI_CLIENT};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return window_support::runTool(argv, deadline, "", environment());
}

bool AtspiSession::startOrca(bool debugLog) {
    // speech-dispatcher as a desktop has it (espeak-ng, the symbol tables that say punctuation), its sound
    // going through ALSA's file plugin into a file.
    const std::string speechd = folder_ + "/speechd";
    mkdir(speechd.c_str(), 0700);
    mkdir((speechd + "/modules").c_str(), 0700);
    writeFile(speechd + "/speechd.conf",
              "LogLevel 2\n"
              "AudioOutputMethod \"alsa\"\n"
              "SymbolsPreproc \"char\"\n"
              "SymbolsPreprocFile \"symbols.dic\"\n"
              "SymbolsPreprocFile \"orca.dic\"\n"
              "SymbolsPreprocFile \"orca-chars.dic\"\n"
              "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
              "DefaultModule espeak-ng\n");
    writeFile(speechd + "/modules/espeak-ng.conf", "");
    writeFile(folder_ + "/home/.asoundrc",
              "pcm.!default { type file slave.pcm \"null\" file \"" + folder_ + "/speech.raw\" format \"raw\" }\n");
    const std::string socket = folder_ + "/speechd.sock";
    speech_ = window_support::spawn(
        {"speech-dispatcher", "-s", "-t", "0", "-c", "unix_socket", "-S", socket, "-C", speechd, "-L", folder_},
        environment(), logTo(folder_ + "/speechd.out"));
    struct stat status {};
    if (!waitUntil([&] { return stat(socket.c_str(), &status) == 0; }, milliseconds(30000))) return false;

    Environment environment = this->environment();
    environment.set.push_back("SPEECHD_ADDRESS=unix_socket:" + socket);
    environment.set.push_back("SPEECHD_CMD=/bin/false");  // never a speech server of its own
    if (!debugLog) {
        orca_ =
            window_support::spawn({"orca", "-u", folder_ + "/orca-prefs"}, environment, logTo(folder_ + "/orca.out"));
        return waitUntil([&] { return audioBytes() > 0; }, milliseconds(60000));
    }
    // Orca's debug log goes to a terminal, which Python writes line by line; a thread of its own keeps
    // reading it, so that Orca never waits on a full terminal.
    orcaLog_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (orcaLog_ < 0 || grantpt(orcaLog_) != 0 || unlockpt(orcaLog_) != 0) return false;
    const std::string terminal = ptsname(orcaLog_);
    orcaTerminal_ = open(terminal.c_str(), O_RDWR | O_NOCTTY);  // held open, so the log never hangs up
    if (orcaTerminal_ < 0) return false;
    orcaReader_ = std::thread([this] { readOrcaLog(); });
    orca_ = window_support::spawn({"orca", "--debug-file", terminal, "-u", folder_ + "/orca-prefs"}, environment,
                                  logTo(folder_ + "/orca.out"));
    return waitForSpeech("Screen reader on.");
}

void AtspiSession::readOrcaLog() {
    while (!stopping_) {
        pollfd ready{orcaLog_, POLLIN, 0};
        // The 100 ms limit lets the loop notice stopping_ even when Orca writes nothing.
        if (poll(&ready, 1, 100) <= 0) continue;
        char block[65536];
        const ssize_t got = read(orcaLog_, block, sizeof block);
        if (got <= 0) continue;
        std::lock_guard lock(orcaMutex_);
        orcaText_.append(block, static_cast<std::size_t>(got));
        orcaWrote_.notify_all();
    }
}

bool AtspiSession::waitForSpeech(const std::string& want, milliseconds deadline, bool exact) {
    const auto end = window_support::Clock::now() + deadline;
    std::unique_lock lock(orcaMutex_);
    for (;;) {
        // Lines are read as far as they are complete; what each spoke is between its first two quotes.
        std::size_t newline;
        while ((newline = orcaText_.find('\n', orcaRead_)) != std::string::npos) {
            const std::string line = orcaText_.substr(orcaRead_, newline - orcaRead_);
            orcaRead_ = newline + 1;
            const std::size_t mark = line.find("SPEECH OUTPUT: '");
            if (mark == std::string::npos) continue;
            const std::size_t from = mark + 16, to = line.find('\'', from);
            spoken_.push_back(line.substr(from, to == std::string::npos ? std::string::npos : to - from));
            // "7" is said as "7", a line as "Zifferon frame." or "blank statusbar.": the words, then an end.
            const std::string& said = spoken_.back();
            if (said.rfind(want, 0) == 0 &&
                (said.size() == want.size() || (!exact && (said[want.size()] == ' ' || said[want.size()] == '.')))) {
                return true;
            }
        }
        if (window_support::Clock::now() >= end || window_support::hasEnded(orca_)) return false;
        orcaWrote_.wait_for(lock, milliseconds(200));
    }
}

int AtspiSession::orcaLogCount(const std::string& mark) {
    std::lock_guard lock(orcaMutex_);
    int count = 0;
    for (std::size_t at = orcaText_.find(mark); at != std::string::npos; at = orcaText_.find(mark, at + 1)) ++count;
    return count;
}

long AtspiSession::audioBytes() const {
    struct stat status {};
    return stat((folder_ + "/speech.raw").c_str(), &status) == 0 ? static_cast<long>(status.st_size) : 0;
}

// The launcher goes first, so that it cannot start the bus again. The "at-spi" filter spares the
// calculator, which has the same runtime folder in its environment.
void AtspiSession::stopAccessibilityBus() {
    window_support::terminate(launcher_);
    launcher_ = -1;
    for (const pid_t pid : processesOf(folder_ + "/run", "at-spi")) stopForeign(pid);
}

bool AtspiSession::setAccessibilityEnabled(bool enabled) {
    const Finished set =
        window_support::runTool({"dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
                                 "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                                 std::string("variant:boolean:") + (enabled ? "true" : "false")},
                                milliseconds(30000), "", environment());
    return set.exited && set.code == 0;
}

std::string AtspiSession::accessibilityBusAddress() {
    const Finished asked =
        window_support::runTool({"dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply=literal",
                                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                                milliseconds(30000), "", environment());
    std::string address = asked.out;
    address.erase(0, address.find_first_not_of(" \n"));
    address.erase(address.find_last_not_of(" \n") + 1);
    return address;
}

std::vector<pid_t> AtspiSession::sessionProcesses(const std::string& part) {
    return processesOf(folder_ + "/run", part);
}

pid_t AtspiSession::otherOrca() {
    DIR* proc = opendir("/proc");
    if (!proc) return -1;
    pid_t found = -1;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        const std::string base = "/proc/" + std::string(entry->d_name);
        struct stat owner {};
        if (pid <= 0 || stat(base.c_str(), &owner) != 0 || owner.st_uid != getuid()) continue;
        // Orca is a Python program: "python3 /usr/bin/orca ..." or "orca ...", with NULs between the words.
        const std::string command = readFile(base + "/cmdline");
        const std::size_t first = command.find('\0');
        const std::string program = command.substr(0, first);
        const std::string script =
            first == std::string::npos ? "" : command.substr(first + 1, command.find('\0', first + 1) - first - 1);
        const auto isOrca = [](const std::string& path) {
            return path == "orca" || (path.size() > 5 && path.compare(path.size() - 5, 5, "/orca") == 0);
        };
        if (isOrca(program) || (program.find("python") != std::string::npos && isOrca(script))) {
            found = pid;
            break;
        }
    }
    closedir(proc);
    return found;
}

void AtspiSession::stopAll() {
    for (const pid_t pid : {orca_, speech_}) window_support::terminate(pid);
    for (const pid_t pid : started_) window_support::terminate(pid);
    window_support::terminate(launcher_);
    for (const pid_t pid : processesOf(folder_ + "/run", "")) stopForeign(pid);
    window_support::terminate(sessionDaemon_);
    stopping_ = true;
    if (orcaReader_.joinable()) orcaReader_.join();
    window_support::closeFd(orcaLog_);
    window_support::closeFd(orcaTerminal_);
    server_.reset();
}

// maps lists mapped files by path, so a versioned name such as libdbus-1.so.3 matches too. A
// process that has ended also gives false, so the caller must know that it still runs.
bool mapsLibdbus(pid_t pid) {
    return readFile("/proc/" + std::to_string(pid) + "/maps").find("libdbus-1.so") != std::string::npos;
}

}  // namespace zifferon::atspi
