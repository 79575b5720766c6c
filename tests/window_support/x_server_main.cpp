// x_server: the tests' X server for scripts. "x_server [options] --ready FILE" starts it, writes
// "DISPLAY=:N" to FILE once the window manager takes requests and keeps it up until SIGTERM or SIGINT;
// "x_server [options] -- COMMAND..." runs the command on it and exits with the command's code. Options:
// --depth N (bits a pixel, 24 unless given), --no-window-manager. Exits 1 with a line when it cannot start.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "x_server.h"

using namespace zifferon::window_support;

int main(int argc, char** argv) {
    ServerOptions options;
    std::string ready;
    std::vector<std::string> command;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--depth" && i + 1 < argc) {
            options.depth = std::atoi(argv[++i]);
        } else if (arg == "--no-window-manager") {
            options.windowManager = false;
        } else if (arg == "--ready" && i + 1 < argc) {
            ready = argv[++i];
        } else if (arg == "--") {
            command.assign(argv + i + 1, argv + argc);
            break;
        } else {
            std::fprintf(stderr, "usage: x_server [--depth N] [--no-window-manager] (--ready FILE | -- COMMAND...)\n");
            return 2;
        }
    }
    if (ready.empty() == command.empty()) {
        std::fprintf(stderr, "x_server: give either --ready FILE or -- COMMAND\n");
        return 2;
    }
    // Blocked before the server starts, so a stop that comes early still ends the session cleanly.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    try {
        XServer server(options);
        if (!command.empty()) {
            Environment environment;
            environment.set = {"DISPLAY=" + server.display()};
            const pid_t pid = spawn(command, environment, onPipes(0, 1, 2));
            const std::optional<int> code = reap(pid, true);
            return code.value_or(1);
        }
        std::ofstream(ready + ".part") << "DISPLAY=" << server.display() << "\n";
        std::rename((ready + ".part").c_str(), ready.c_str());
        int stop = 0;
        sigwait(&stops, &stop);
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "x_server: %s\n", failure.what());
        return 1;
    }
}
