// A small X client of the tests', for tests that count from another process: the shared support's bell
// and paint counts of the display in DISPLAY. Driven by lines on standard input: "watch <window>" starts
// counting the window's drawing requests, "count" prints "<bells> <paints>" once every event the server
// sent before the request has been read. Prints "ready" when it listens.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "x_client.h"

int main() {
    zifferon::window_support::XClient client;
    if (!client.connected()) {
        std::fprintf(stderr, "x_watch: cannot open display\n");
        return 1;
    }
    client.bells();
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("watch ", 0) == 0) {
            std::printf(client.watchPaints(std::strtoul(line.c_str() + 6, nullptr, 0)) ? "ok\n" : "failed\n");
        } else if (line == "count") {
            const int bells = client.bells();
            std::printf("%d %ld\n", bells, client.paints());
        }
        std::fflush(stdout);
    }
    return 0;
}
