// The program's start as a user sees it: the real executable started on a
// virtual display of this benchmark's own, on a new, empty data folder (the
// library is made by this start), until its window's first frame is on the
// screen. Nothing inside the program marks the moment: the benchmark reads
// the screen. Before each start it keeps a row and a column of pixels across
// the middle of the screen, where the centred window will stand; the first
// frame is there once any of them changed. The program is ended after each
// start.
//
// FIGURE startup_first_paint_ms: the median over the starts, from just before
// the program is started to its first frame. FERROW_STARTUP_PROGRAM names
// another build of the program to start instead (an older one, to compare).

#include "bench/BenchFolder.h"
#include "tests/ChildProcess.h"
#include "tests/app/QuietSettings.h"
#include "tests/ui/VirtualDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kStarts = 7;
constexpr int kGiveUpMs = 30000;

// The pixels of a row and a column through the middle of the screen.
std::vector<unsigned long> middleCross(Display* display)
{
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    std::vector<unsigned long> pixels;
    if (XImage* row = XGetImage(display, root, 0, height / 2, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap)) {
        for (int x = 0; x < width; ++x)
            pixels.push_back(XGetPixel(row, x, 0));
        XDestroyImage(row);
    }
    if (XImage* column = XGetImage(display, root, width / 2, 0, 1, static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
        for (int y = 0; y < height; ++y)
            pixels.push_back(XGetPixel(column, 0, y));
        XDestroyImage(column);
    }
    return pixels;
}

// One start: the time to the first frame in ms, or a negative value when
// none came.
double firstPaint(Display* display, const std::string& displayName, const std::string& program,
                  const std::filesystem::path& data, const std::filesystem::path& log)
{
    std::filesystem::remove_all(data);
    test::writeQuietSettings(data);
    // The screen as it is before the start: nothing of the last one is left.
    std::vector<unsigned long> before = middleCross(display);
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto now = middleCross(display);
        if (now == before)
            break;
        before = now;
    }

    test::ChildProcess running;
    const auto started = std::chrono::steady_clock::now();
    if (!running.start({ "env", "DISPLAY=" + displayName, "FERROW_DATA_DIR=" + data.native(), program }, log.native()))
        return -1.0;
    double ms = -1.0;
    while (running.running()) {
        const auto now = std::chrono::steady_clock::now();
        if (middleCross(display) != before) {
            ms = std::chrono::duration<double, std::milli>(now - started).count();
            break;
        }
        if (now - started > std::chrono::milliseconds(kGiveUpMs))
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Let the start finish (the library made, the device opened) before it ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    running.stop();
    return ms;
}

} // namespace

int main()
{
    test::ui::VirtualDisplay virtualDisplay;
    if (!virtualDisplay.running()) {
        std::fprintf(stderr, "%s\n", virtualDisplay.error().c_str());
        return 1;
    }
    Display* display = XOpenDisplay(virtualDisplay.name().c_str());
    if (display == nullptr) {
        std::fprintf(stderr, "cannot connect to %s\n", virtualDisplay.name().c_str());
        return 1;
    }
    const char* other = std::getenv("FERROW_STARTUP_PROGRAM");
    const std::string program = other != nullptr && *other != '\0' ? other : FERROW_APP_BINARY;
    const auto folder = benchsupport::benchFolder("startup_bench");
    std::vector<double> times;
    for (int i = 0; i < kStarts; ++i) {
        const double ms = firstPaint(display, virtualDisplay.name(), program, folder / "data", folder / "program.log");
        if (ms < 0.0) {
            std::fprintf(stderr, "start %d: no frame within %d ms (see %s)\n", i + 1, kGiveUpMs,
                         (folder / "program.log").c_str());
            XCloseDisplay(display);
            return 1;
        }
        std::printf("start %d: first frame after %.1f ms\n", i + 1, ms);
        std::fflush(stdout);
        times.push_back(ms);
    }
    XCloseDisplay(display);
    std::sort(times.begin(), times.end());
    std::printf("fastest %.1f ms, slowest %.1f ms\n", times.front(), times.back());
    std::printf("FIGURE startup_first_paint_ms %.1f\n", times[times.size() / 2]);
    return 0;
}
