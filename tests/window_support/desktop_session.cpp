#include "desktop_session.h"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zifferon::window_support {

namespace {

std::string readWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The NUL-separated strings of a /proc file such as cmdline or environ.
std::vector<std::string> procStrings(const std::string& path) {
    std::vector<std::string> strings;
    const std::string whole = readWhole(path);
    for (std::size_t at = 0; at < whole.size();) {
        const std::size_t end = std::min(whole.find('\0', at), whole.size());
        strings.push_back(whole.substr(at, end - at));
        at = end + 1;
    }
    return strings;
}

// The process ids of this user's processes other than this one.
std::vector<pid_t> ownProcesses() {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        struct stat status {};
        const std::string path = "/proc/" + std::string(entry->d_name);
        if (pid <= 0 || pid == getpid() || stat(path.c_str(), &status) != 0 || status.st_uid != getuid()) continue;
        found.push_back(pid);
    }
    closedir(proc);
    return found;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Orca is in the accessibility registry: it has joined the bus as an application of the desktop.
const char* const ORCA_REGISTERED =
    "import sys, pyatspi\n"
    "desktop = pyatspi.Registry.getDesktop(0)\n"
    "sys.exit(0 if any(app is not None and app.name.lower() == 'orca' for app in desktop) else 1)\n";

}  // namespace

bool desktopKindNamed(const std::string& name, DesktopKind& kind) {
    for (const DesktopKind each : {DesktopKind::NoBus, DesktopKind::Bus, DesktopKind::BusWithOrca}) {
        if (name == desktopKindName(each)) {
            kind = each;
            return true;
        }
    }
    return false;
}

const char* desktopKindName(DesktopKind kind) {
    switch (kind) {
    case DesktopKind::NoBus: return "none";
    case DesktopKind::Bus: return "bus";
    case DesktopKind::BusWithOrca: return "orca";
    }
    return "none";
}

std::string whyNoOrca() {
    if (!onPath("orca")) return "Orca is not installed";
    for (const pid_t pid : ownProcesses()) {
        // Orca is a Python program: its name is argv[0] run as a program, or the script python3 runs.
        const std::vector<std::string> argv = procStrings("/proc/" + std::to_string(pid) + "/cmdline");
        for (std::size_t i = 0; i < argv.size() && i < 2; ++i) {
            const std::string& arg = argv[i];
            if (arg == "orca" || arg.ends_with("/orca")) {
                return "another Orca of this user runs (process " + std::to_string(pid) +
                       "), and Orca allows one a user";
            }
        }
    }
    return "";
}

std::vector<pid_t> processesWithEnvironment(const std::string& entry, const std::string& part) {
    std::vector<pid_t> found;
    for (const pid_t pid : ownProcesses()) {
        const std::string base = "/proc/" + std::to_string(pid);
        bool marked = false;
        for (const std::string& variable : procStrings(base + "/environ")) marked = marked || variable == entry;
        if (marked && readWhole(base + "/cmdline").find(part) != std::string::npos) found.push_back(pid);
    }
    return found;
}

void stopForeign(pid_t pid) {
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    if (!waitUntil([&] { return hasEnded(pid); }, milliseconds(2000))) kill(pid, SIGKILL);
    reap(pid, false);
}

DesktopSession::DesktopSession(const std::string& display, DesktopKind kind) {
    char folder[] = "/tmp/zifferon-desktop-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("cannot make the desktop session's folder");
    folder_ = folder;
    for (const char* sub : {"/run", "/config", "/home"}) mkdir((folder_ + sub).c_str(), 0700);
    environment_.unset = {"DISPLAY",      "HOME",     "XDG_",        "DBUS_",          "AT_SPI_",
                          "NO_AT_BRIDGE", "SPEECHD_", "GTK_MODULES", "WAYLAND_DISPLAY"};
    environment_.set = {"DISPLAY=" + display,
                        "HOME=" + folder_ + "/home",
                        "XDG_RUNTIME_DIR=" + folder_ + "/run",
                        "XDG_CONFIG_HOME=" + folder_ + "/config",
                        "XDG_DATA_HOME=" + folder_ + "/home/data",
                        "XDG_CACHE_HOME=" + folder_ + "/home/cache"};
    if (kind == DesktopKind::NoBus) return;
    try {
        // The session bus as a desktop runs it: the system's session configuration, whose service files
        // start at-spi2-core's launcher when a program first asks for the accessibility bus.
        const std::string address = "unix:path=" + folder_ + "/run/bus";
        Streams streams;
        streams.out = NEW_PIPE;
        Piped bus = spawnPiped(
            {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address, "--print-address=1"},
            environment_, streams);
        bus_ = bus.pid;
        const std::string printed = readUntil(bus.out, "\n", milliseconds(30000));
        closeFd(bus.out);
        if (printed.find('\n') == std::string::npos) throw std::runtime_error("the session bus did not start");
        environment_.set.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
        if (kind == DesktopKind::BusWithOrca) startOrca();
    } catch (...) {
        stopAll();
        throw;
    }
}

DesktopSession::~DesktopSession() { stopAll(); }

void DesktopSession::startOrca() {
    const std::string why = whyNoOrca();
    if (!why.empty()) throw std::runtime_error(why);
    // Orca with preferences of its own and no speech server: it still hears every event and key, which is
    // what the program under measure pays for. It turns accessibility on as it starts.
    Environment orca = environment_;
    orca.set.push_back("SPEECHD_CMD=/bin/false");
    Streams log;
    log.log = folder_ + "/orca.log";
    orca_ = spawn({"orca", "-u", folder_ + "/orca-prefs"}, orca, log);
    const bool registered = waitUntil(
        [&] {
            if (hasEnded(orca_)) return true;
            return runTool({"/usr/bin/python3", "-c", ORCA_REGISTERED}, milliseconds(30000), "", environment_).code ==
                   0;
        },
        milliseconds(60000));
    if (hasEnded(orca_)) {
        const std::string said = readWhole(folder_ + "/orca.log");
        throw std::runtime_error("Orca ended as it started: " +
                                 said.substr(said.size() - std::min<std::size_t>(said.size(), 400)));
    }
    if (!registered) throw std::runtime_error("Orca did not join the accessibility bus within 60 s");
}

void DesktopSession::stopAll() {
    terminate(orca_);
    orca_ = -1;
    for (const pid_t pid : processesWithEnvironment("XDG_RUNTIME_DIR=" + folder_ + "/run")) stopForeign(pid);
    terminate(bus_);
    bus_ = -1;
    if (!folder_.empty()) runTool({"rm", "-rf", folder_}, milliseconds(30000));
    folder_.clear();
}

}  // namespace zifferon::window_support
