// A desktop session of the accessibility tests' own: the shared support's Xvfb and openbox, a folder that is
// the session's runtime, config and home, its own D-Bus session bus, at-spi2-core's bus launcher (which
// starts the accessibility bus, and on it the registry when the program registers), and on request
// speech-dispatcher with espeak-ng writing its audio to a file and Orca with its debug log on a terminal, so
// that it is written line by line. Everything is started by this session and stopped by process id when it
// ends, also what the bus and the launcher started for it (found by the runtime folder in their environment).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "x_server.h"

namespace zifferon::atspi {

using std::chrono::milliseconds;
using window_support::Environment;
using window_support::Finished;

struct SessionOptions {
    bool sessionBus = true;
    bool accessibilityBus = true;  // the launcher; it needs the session bus
    // What the launcher's org.a11y.Status says at the start: accessibility asked for (as a desktop's
    // setting, or a screen reader, does), or not. Orca turns it on when it starts.
    bool accessibilityEnabled = true;
};

class AtspiSession {
public:
    explicit AtspiSession(const SessionOptions& options = {});
    ~AtspiSession();
    AtspiSession(const AtspiSession&) = delete;
    AtspiSession& operator=(const AtspiSession&) = delete;

    const std::string& display() const { return server_->display(); }
    const std::string& folder() const { return folder_; }
    // DISPLAY, HOME, XDG_RUNTIME_DIR, XDG_CONFIG_HOME, the session bus; nothing of the caller's session.
    Environment environment() const;

    // argv with the session's environment; stopped when the session ends.
    pid_t start(const std::vector<std::string>& argv);
    // Zifferon with the session's environment and extra (NAME=value) on top; stopped when the session ends.
    pid_t startZifferon(const std::vector<std::string>& extra = {});
    // Waits for a Zifferon started here to end; its exit code, or nothing while it still runs.
    std::optional<int> waitForExit(pid_t pid, milliseconds deadline);
    // The accessibility client script (atspi_client.py) with its arguments, run to its end.
    Finished client(const std::vector<std::string>& arguments, milliseconds deadline = milliseconds(120000));

    // speech-dispatcher, then Orca; true once Orca has said it is on. Without its debug log (which costs Orca
    // calls of its own, to name what it writes) nothing Orca says can be waited for: it is on once its
    // speech has reached the audio file.
    bool startOrca(bool debugLog = true);
    // Reads Orca's debug log until it has spoken want (a "SPEECH OUTPUT" line saying it, or it and more
    // after a blank or a full stop) since the last call; false at the deadline. spoken() is everything it said, in
    // order.
    // exact: that line and nothing more ("5", not Orca's echo of the key 5, "5 ").
    bool waitForSpeech(const std::string& want, milliseconds deadline = milliseconds(60000), bool exact = false);
    const std::vector<std::string>& spoken() const { return spoken_; }
    // How often Orca's debug log holds mark so far.
    int orcaLogCount(const std::string& mark);
    // Bytes of audio espeak-ng has written so far.
    long audioBytes() const;

    // Ends the launcher and the buses it started, as a desktop's accessibility bus going away.
    void stopAccessibilityBus();
    // Sets org.a11y.Status's IsEnabled through the session bus, as a desktop's setting does; true once set.
    bool setAccessibilityEnabled(bool enabled);
    // The accessibility bus's address, from the launcher.
    std::string accessibilityBusAddress();
    // The processes of the session whose command line holds part (the registry, the launcher...).
    std::vector<pid_t> sessionProcesses(const std::string& part);

    // Another Orca of this user, outside every test session: Orca allows one a user, and a test must not
    // disturb the user's own. Its pid, or -1.
    static pid_t otherOrca();

private:
    void stopAll();
    void printLogTails();
    std::unique_ptr<window_support::XServer> server_;
    std::string folder_, sessionBus_;
    pid_t sessionDaemon_ = -1, launcher_ = -1, speech_ = -1, orca_ = -1;
    std::vector<pid_t> started_;
    void readOrcaLog();
    int orcaLog_ = -1, orcaTerminal_ = -1;  // the terminal's two sides
    std::thread orcaReader_;
    std::atomic<bool> stopping_{false};
    std::mutex orcaMutex_;
    std::condition_variable orcaWrote_;
    std::string orcaText_;      // under orcaMutex_
    std::size_t orcaRead_ = 0;  // how far waitForSpeech has looked
    std::vector<std::string> spoken_;
};

// Whether the process has libdbus mapped.
bool mapsLibdbus(pid_t pid);

}  // namespace zifferon::atspi
