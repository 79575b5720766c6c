/*
 * Joins a Wine session by copying its settings into this process's environment, then starts, waits
 * for and stops programs, and captures and compares window pixels. The process and X work is
 * delegated to the shared window support, whose failures to start are turned into plain results
 * instead of exceptions. A Program carries its pid and exit code from call to call, and a stored
 * exit code means the pid is finished with.
 */
#include "wine_session.h"

#include <cstdlib>
#include <fstream>

#include "reference_face.h"

namespace wine_test {

namespace support = zifferon::window_support;

bool joinSession(const std::string& sessionDir, std::string& why) {
    std::ifstream env(sessionDir + "/session.env");
    if (!env) {
        why = "no Wine session in " + sessionDir + " (Wine or Xvfb missing, see the wine_session_start test)";
        return false;
    }
    std::string line;
    while (std::getline(env, line)) {
        const auto equals = line.find('=');
        // Splits at the first equals sign, so A=b=c sets A to b=c; the final 1 replaces a value
        // already set.
        if (equals != std::string::npos) setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), 1);
    }
    return true;
}

Program startProgram(const std::vector<std::string>& argv, const std::string& logPath) {
    Program program;
    support::Streams streams;
    streams.log = logPath;
    try {
        program.pid = support::spawn(argv, {}, streams);
    } catch (const std::exception&) {
        // A pid of -1 makes the later wait return nothing at once and the later stop do nothing.
        program.pid = -1;
    }
    return program;
}

std::optional<int> waitForExit(Program& program, milliseconds deadline) {
    // The code is kept, so a second call returns it without waiting on a pid that has already
    // ended.
    if (!program.exitCode && program.pid > 0) program.exitCode = support::waitForExit(program.pid, deadline);
    return program.exitCode;
}

void stopProgram(Program& program) {
    if (program.pid <= 0 || program.exitCode) return;
    support::terminate(program.pid);
    // Marks the program as ended, so later calls leave alone a pid the system may have reused.
    program.exitCode = -1;
}

ToolResult runTool(const std::vector<std::string>& argv, milliseconds deadline) {
    ToolResult result;
    try {
        const support::Finished finished = support::runTool(argv, deadline);
        result.exitCode = finished.exited ? finished.code : -1;
        // If the support throws, the result keeps its defaults: -1 and no output.
        result.output = finished.out;
    } catch (const std::exception&) {}
    return result;
}

namespace {
zifferon::reference::Picture cut(const Picture& picture, int width, int height) {
    zifferon::reference::Picture part;
    part.width = width;
    part.height = height;
    // Rows are repacked to the new width: cutting 2x2 from a picture 5 wide moves pixel (0,1) from
    // index 5 to index 2.
    part.pixels.resize(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) part.pixels[static_cast<std::size_t>(y * width + x)] = picture.at(x, y);
    }
    return part;
}
}  // namespace

std::string firstDifference(const Picture& got, const Picture& expected, int width, int height) {
    // Must precede the cuts, since at() checks no bounds.
    if (got.width < width || got.height < height || expected.width < width || expected.height < height) {
        return "pictures of " + std::to_string(got.width) + "x" + std::to_string(got.height) + " and " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height) + " are smaller than " +
               std::to_string(width) + "x" + std::to_string(height);
    }
    return zifferon::reference::describeDifference(cut(expected, width, height), cut(got, width, height));
}

XSession::XSession() : client(std::make_unique<support::XClient>()) {}

Picture XSession::capture(Window window) {
    const support::Shot shot = client->capture(window);
    Picture picture;
    // A failed capture is a 0x0 picture, which firstDifference reports as too small for any
    // positive size.
    if (!shot.ok) return picture;
    picture.width = shot.picture.width;
    picture.height = shot.picture.height;
    picture.pixels = shot.picture.pixels;
    return picture;
}

}  // namespace wine_test
