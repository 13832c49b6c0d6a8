// What an end-to-end test needs from the X server that xdotool and xprop do
// not give:
//
//   xprobe close <window>       ask the window to close the way a window
//                               manager does for its close button (a
//                               WM_DELETE_WINDOW message); 3 when the window
//                               does not take part in that protocol
//   xprobe clipboard            print the clipboard's text; 3 when nobody
//                               holds it
//   xprobe pixels <window> [<x> <y> <w> <h>]...
//                               print a digest of the window's pixels, the
//                               given rectangles left out
//
// Exit 0 on success, 2 on a usage or connection error.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Runs one small command against an X display and turns its outcome into the process's exit code.
// main opens the connection, matches the verb together with its argument count, and hands the
// connection to closeWindow, printClipboard or printPixels. Whatever that function returns becomes
// the exit code once the connection is closed. Results go to stdout and complaints to stderr, so a
// script can capture the result alone.
struct Rect {
    int x, y, w, h;
    // Half-open on both axes: "10 20 5 5" covers x 10 to 14 and y 20 to 24, and a width or height
    // of zero covers nothing.
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

Window windowArg(const char* s)
{
    return Window(std::strtoul(s, nullptr, 0));
}

int closeWindow(Display* d, Window w)
{
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    bool takesPart = false;
    Atom* list = nullptr;
    int count = 0;
    // A window without the WM_PROTOCOLS property makes this return zero, which leaves takesPart
    // false and ends in 3 like a list lacking the atom.
    if (XGetWMProtocols(d, w, &list, &count)) {
        for (int i = 0; i < count; ++i)
            takesPart = takesPart || list[i] == deleteWindow;
        XFree(list);
    }
    if (!takesPart) {
        std::fprintf(stderr, "xprobe: window 0x%lx does not take WM_DELETE_WINDOW\n", w);
        return 3;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = protocols;
    // 32 selects data.l, whose items are C longs even where a long has 64 bits.
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(deleteWindow);
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(d, w, False, NoEventMask, &e);
    // Waits until the server has handled the request, not until the window has closed; a caller
    // has to wait for that itself.
    XSync(d, False);
    return 0;
}

int printClipboard(Display* d)
{
    // The holder answers by writing a property on the asker's window, so one is needed; it is
    // never mapped.
    const Window me = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom into = XInternAtom(d, "XPROBE_SELECTION", False);
    XConvertSelection(d, clipboard, utf8, into, me, CurrentTime);
    XFlush(d);
    // time() counts whole seconds, so with "<=" below the wait lasts between five and six seconds.
    const std::time_t until = std::time(nullptr) + 5;
    while (std::time(nullptr) <= until) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != SelectionNotify)
                continue;
            // None also comes back when the holder cannot supply UTF8_STRING, so that case ends in
            // 3 too.
            if (e.xselection.property == None)
                return 3;
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* data = nullptr;
            // The length counts 32-bit units: 1 << 22 of them is 16 MiB.
            XGetWindowProperty(d, me, into, 0, 1 << 22, False, AnyPropertyType, &type, &format, &items, &after,
                               &data);
            if (data) {
                std::fwrite(data, 1, items, stdout);
                XFree(data);
            }
            return 0;
        }
        const timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
    std::fprintf(stderr, "xprobe: no answer from the clipboard's holder\n");
    return 3;
}

int printPixels(Display* d, Window w, const std::vector<Rect>& leftOut)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a))
        return 2;
    XImage* image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return 2;
    // FNV-1a over the pixels that count.
    std::uint64_t h = 14695981039346656037ull;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            bool skip = false;
            for (const Rect& r : leftOut)
                skip = skip || r.contains(x, y);
            // A left-out pixel is hashed as 0 instead of being passed over, so images differing
            // only inside the rectangles give equal digests.
            const unsigned long p = skip ? 0 : XGetPixel(image, x, y);
            // Lowest byte first: 0x00112233 feeds 33, 22, 11, 00, whatever the host's byte order.
            for (int i = 0; i < 4; ++i) {
                h ^= (p >> (8 * i)) & 0xff;
                h *= 1099511628211ull;
            }
        }
    XDestroyImage(image);
    std::printf("%dx%d %016llx\n", a.width, a.height, static_cast<unsigned long long>(h));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: xprobe close <window> | clipboard | pixels <window> [x y w h]...\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xprobe: no display\n");
        return 2;
    }
    // Stays 2 when no verb and argument count match below.
    int rc = 2;
    const char* verb = argv[1];
    if (!std::strcmp(verb, "close") && argc == 3) {
        rc = closeWindow(d, windowArg(argv[2]));
    } else if (!std::strcmp(verb, "clipboard") && argc == 2) {
        // argc counts the program, verb and window before the rectangles: 11 means two rectangles,
        // while 9 is refused because two numbers are left over.
        rc = printClipboard(d);
    } else if (!std::strcmp(verb, "pixels") && argc >= 3 && (argc - 3) % 4 == 0) {
        std::vector<Rect> leftOut;
        for (int i = 3; i + 3 < argc; i += 4)
            leftOut.push_back({std::atoi(argv[i]), std::atoi(argv[i + 1]), std::atoi(argv[i + 2]),
                               std::atoi(argv[i + 3])});
        rc = printPixels(d, windowArg(argv[2]), leftOut);
    } else {
        std::fprintf(stderr, "xprobe: bad arguments\n");
    }
    XCloseDisplay(d);
    return rc;
}
