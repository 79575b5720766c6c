// The yardstick of the X11 benchmarks: the least an Xlib program with a picture does. It opens a window of
// WIDTH x HEIGHT (125 x 147, the face, unless given), names its process in _NET_WM_PID so that the probes
// find it, makes two pictures in the screen's pixel format before mapping, paints one on each Expose and
// answers each key press with one XPutImage of the other. It reads no resources and translates no keys.
// Usage: raw_window [WIDTH HEIGHT]. Runs until killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Fills image with stripes of two colours, in the visual's own layout, so that the two pictures differ in
// every row as a changed display would.
void fillStripes(XImage* image, Visual* visual, int phase) {
    const unsigned long green = visual->green_mask, dark = visual->blue_mask & (visual->blue_mask >> 2);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = ((x / 4 + y / 4 + phase) & 1) ? green : dark;
            if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
                reinterpret_cast<std::uint32_t*>(image->data + y * image->bytes_per_line)[x] =
                    static_cast<std::uint32_t>(pixel);
            } else {
                XPutPixel(image, x, y, pixel);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int width = argc == 3 ? std::atoi(argv[1]) : 125, height = argc == 3 ? std::atoi(argv[2]) : 147;
    Display* display = XOpenDisplay(nullptr);
    if (!display || width <= 0 || height <= 0) {
        std::fprintf(stderr, "raw_window: cannot open the display, or a bad size\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const unsigned depth = static_cast<unsigned>(DefaultDepth(display, screen));
    XImage* images[2];
    for (int i = 0; i < 2; ++i) {
        images[i] = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 32, 0);
        if (!images[i]) return 1;
        images[i]->data = static_cast<char*>(
            std::malloc(static_cast<std::size_t>(images[i]->bytes_per_line) * static_cast<std::size_t>(height)));
        if (!images[i]->data) return 1;
        fillStripes(images[i], visual, i);
    }
    XSetWindowAttributes attributes{};
    attributes.event_mask = ExposureMask | KeyPressMask;
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, visual, CWEventMask, &attributes);
    const long pid = getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(display, window);
    const GC gc = DefaultGC(display, screen);
    int shown = 0;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);  // sends what the last turn queued, then waits
        if (event.type == Expose && event.xexpose.count == 0) {
            XPutImage(display, window, gc, images[shown], 0, 0, 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
        } else if (event.type == KeyPress) {
            shown ^= 1;
            XPutImage(display, window, gc, images[shown], 0, 0, 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
        }
    }
}
