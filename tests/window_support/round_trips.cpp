// Counts a program's round trips to the X server, loaded into it with LD_PRELOAD: the times it had to wait
// for an answer that was not already on its way. It sits between the program and libxcb, under Xlib and
// XCB alike, and sees every request number given out and every wait for a reply. A wait starts a round trip
// only when the request waited for was sent after the last round trip began: answers to requests sent
// together come back together, so a batch of ten questions collected one after the other is one round trip.
// The count is the same on a fast or a slow machine, as it follows request numbers, not the clock.
//
// The trips are counted by stage: "open" inside XOpenDisplay, "start" from there to the first XCreateWindow,
// "map" from it to the first XMapWindow, "paint" from the map to the first XPutImage, "after" the rest. At the
// end of each stage it appends "<stage> <trips>" to the file named by ROUND_TRIPS_LOG, and for each trip
// "trip <stage> <request> <caller>...", the callers being the return addresses inside the program's own
// file, as offsets for addr2line. One connection is followed: the first one XOpenDisplay makes.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Stage { OPEN, START, MAP, PAINT, AFTER, STAGE_COUNT };
const char* const STAGE_NAMES[STAGE_COUNT] = {"open", "start", "map", "paint", "after"};

Stage stage = START;
bool opened = false;  // the first XOpenDisplay has returned
int trips[STAGE_COUNT];
xcb_connection_t* followed = nullptr;  // null until the first display is open: every connection counts
std::uint64_t issued = 0;              // the highest request number the connection has given out
std::uint64_t covered = 0;             // the highest one sent when the last round trip began

template <typename Function>
Function real(const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    if (!found) {
        std::fprintf(stderr, "round_trips: no %s to wrap\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

void logLine(const char* line) {
    const char* path = std::getenv("ROUND_TRIPS_LOG");
    if (!path || !*path) return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const ssize_t written = write(fd, line, std::strlen(line));
    static_cast<void>(written);
    close(fd);
}

// The program's own file's load address and extent, for the callers of a trip.
struct ProgramImage {
    std::uintptr_t base = 0, end = 0;
};
ProgramImage programImage() {
    ProgramImage image;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* found = static_cast<ProgramImage*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& header = info->dlpi_phdr[i];
                if (header.p_type != PT_LOAD) continue;
                found->base = info->dlpi_addr;
                found->end = std::max<std::uintptr_t>(found->end, info->dlpi_addr + header.p_vaddr + header.p_memsz);
            }
            return 1;  // the first object is the program itself
        },
        &image);
    return image;
}

void countTrip(std::uint64_t request) {
    ++trips[stage];
    char line[512];
    int length =
        std::snprintf(line, sizeof line, "trip %s %llu", STAGE_NAMES[stage], static_cast<unsigned long long>(request));
    void* frames[32];
    const int depth = backtrace(frames, 32);
    const ProgramImage image = programImage();
    for (int i = 0; i < depth && length < static_cast<int>(sizeof line) - 24; ++i) {
        const auto at = reinterpret_cast<std::uintptr_t>(frames[i]);
        if (at < image.base || at >= image.end) continue;
        length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), " 0x%lx",
                                static_cast<unsigned long>(at - image.base - 1));  // inside the call
    }
    std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), "\n");
    logLine(line);
}

void endStage(Stage next) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %d\n", STAGE_NAMES[stage], trips[stage]);
    logLine(line);
    stage = next;
}

bool isFollowed(xcb_connection_t* connection) { return !followed || connection == followed; }

void gaveOut(xcb_connection_t* connection, std::uint64_t request) {
    if (isFollowed(connection)) issued = std::max(issued, request);
}

constexpr std::uint64_t WRAP = std::uint64_t{1} << 32;

// A 32-bit request number waited for as the full one it stands for: the nearest at or below what was given
// out.
std::uint64_t widen(unsigned int request) {
    std::uint64_t full = (issued & ~(WRAP - 1)) | request;
    if (full > issued && full >= WRAP) full -= WRAP;
    return full;
}

// A 32-bit request number just given out as the full one: the nearest at or above what was given out (at:
// the 32-bit call goes through the 64-bit one, which has counted it already).
std::uint64_t widenNew(unsigned int request) {
    std::uint64_t full = (issued & ~(WRAP - 1)) | request;
    if (full < issued) full += WRAP;
    return full;
}

void waitsFor(xcb_connection_t* connection, std::uint64_t request) {
    if (!isFollowed(connection) || request == 0 || request <= covered) return;
    covered = std::max(issued, request);  // the wait sends everything queued
    countTrip(request);
}

struct AtExit {
    ~AtExit() {
        if (opened) endStage(AFTER);
    }
} atExit;

}  // namespace

extern "C" {

Display* XOpenDisplay(const char* name) {
    static const auto next = real<Display* (*)(const char*)>("XOpenDisplay");
    if (opened) return next(name);
    stage = OPEN;
    Display* display = next(name);
    if (display) followed = XGetXCBConnection(display);
    opened = true;
    endStage(START);
    return display;
}

Window XCreateWindow(Display* display, Window parent, int x, int y, unsigned int width, unsigned int height,
                     unsigned int border, int depth, unsigned int kind, Visual* visual, unsigned long mask,
                     XSetWindowAttributes* attributes) {
    static const auto next =
        real<Window (*)(Display*, Window, int, int, unsigned int, unsigned int, unsigned int, int, unsigned int,
                        Visual*, unsigned long, XSetWindowAttributes*)>("XCreateWindow");
    if (stage == START) endStage(MAP);
    return next(display, parent, x, y, width, height, border, depth, kind, visual, mask, attributes);
}

int XMapWindow(Display* display, Window window) {
    static const auto next = real<int (*)(Display*, Window)>("XMapWindow");
    if (stage == START || stage == MAP) endStage(PAINT);
    return next(display, window);
}

int XPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int sourceX, int sourceY, int x, int y,
              unsigned int width, unsigned int height) {
    static const auto next =
        real<int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int)>("XPutImage");
    if (stage == PAINT) endStage(AFTER);
    return next(display, drawable, gc, image, sourceX, sourceY, x, y, width, height);
}

unsigned int xcb_send_request(xcb_connection_t* c, int flags, struct iovec* vector, const xcb_protocol_request_t* r) {
    static const auto next =
        real<unsigned int (*)(xcb_connection_t*, int, struct iovec*, const xcb_protocol_request_t*)>(
            "xcb_send_request");
    const unsigned int request = next(c, flags, vector, r);
    if (request) gaveOut(c, widenNew(request));
    return request;
}

std::uint64_t xcb_send_request64(xcb_connection_t* c, int flags, struct iovec* vector,
                                 const xcb_protocol_request_t* r) {
    static const auto next =
        real<std::uint64_t (*)(xcb_connection_t*, int, struct iovec*, const xcb_protocol_request_t*)>(
            "xcb_send_request64");
    const std::uint64_t request = next(c, flags, vector, r);
    gaveOut(c, request);
    return request;
}

unsigned int xcb_send_request_with_fds(xcb_connection_t* c, int flags, struct iovec* vector,
                                       const xcb_protocol_request_t* r, unsigned int fdCount, int* fds) {
    static const auto next = real<unsigned int (*)(xcb_connection_t*, int, struct iovec*, const xcb_protocol_request_t*,
                                                   unsigned int, int*)>("xcb_send_request_with_fds");
    const unsigned int request = next(c, flags, vector, r, fdCount, fds);
    if (request) gaveOut(c, widenNew(request));
    return request;
}

std::uint64_t xcb_send_request_with_fds64(xcb_connection_t* c, int flags, struct iovec* vector,
                                          const xcb_protocol_request_t* r, unsigned int fdCount, int* fds) {
    static const auto next =
        real<std::uint64_t (*)(xcb_connection_t*, int, struct iovec*, const xcb_protocol_request_t*, unsigned int,
                               int*)>("xcb_send_request_with_fds64");
    const std::uint64_t request = next(c, flags, vector, r, fdCount, fds);
    gaveOut(c, request);
    return request;
}

// Xlib writes its own requests while it holds the socket: from the number take_socket says was sent last,
// each writev gives out as many more as it says it holds.
int xcb_take_socket(xcb_connection_t* c, void (*returnSocket)(void*), void* closure, int flags, std::uint64_t* sent) {
    static const auto next =
        real<int (*)(xcb_connection_t*, void (*)(void*), void*, int, std::uint64_t*)>("xcb_take_socket");
    const int taken = next(c, returnSocket, closure, flags, sent);
    if (taken) gaveOut(c, *sent);
    return taken;
}

int xcb_writev(xcb_connection_t* c, struct iovec* vector, int count, std::uint64_t requests) {
    static const auto next = real<int (*)(xcb_connection_t*, struct iovec*, int, std::uint64_t)>("xcb_writev");
    if (isFollowed(c)) issued += requests;
    return next(c, vector, count, requests);
}

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e) {
    static const auto next =
        real<void* (*)(xcb_connection_t*, unsigned int, xcb_generic_error_t**)>("xcb_wait_for_reply");
    waitsFor(c, widen(request));
    return next(c, request, e);
}

void* xcb_wait_for_reply64(xcb_connection_t* c, std::uint64_t request, xcb_generic_error_t** e) {
    static const auto next =
        real<void* (*)(xcb_connection_t*, std::uint64_t, xcb_generic_error_t**)>("xcb_wait_for_reply64");
    waitsFor(c, request);
    return next(c, request, e);
}

xcb_generic_error_t* xcb_request_check(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    static const auto next = real<xcb_generic_error_t* (*)(xcb_connection_t*, xcb_void_cookie_t)>("xcb_request_check");
    waitsFor(c, widen(cookie.sequence));
    return next(c, cookie);
}

}  // extern "C"
