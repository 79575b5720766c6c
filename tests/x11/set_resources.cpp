// Sets the root window's RESOURCE_MANAGER (what xrdb would) to filler lines of the size given as the first
// argument, followed by standard input, so a test can give the server a resource text of many megabytes
// with its one interesting line at the end. Exits 0 once the server has the text.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::size_t fillerSize = std::strtoul(argv[1], nullptr, 10);
    std::string text;
    text.reserve(fillerSize + 4096);
    for (unsigned long line = 0; text.size() < fillerSize; ++line) {
        text += "Tests.filler.line" + std::to_string(line) + ".resource:\tsome value of no meaning\n";
    }
    text.append(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    // In pieces of 256 KiB, well inside the largest request a server takes.
    constexpr std::size_t PIECE = 256 * 1024;
    for (std::size_t at = 0; at == 0 || at < text.size(); at += PIECE) {
        const std::size_t length = std::min(PIECE, text.size() - at);
        XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        at == 0 ? PropModeReplace : PropModeAppend,
                        reinterpret_cast<const unsigned char*>(text.data() + at), static_cast<int>(length));
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
