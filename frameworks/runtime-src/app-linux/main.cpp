// The client executable: launches the engine on a headless GL surface (or,
// with --window, in a desktop window) and runs the frame loop, in stepped
// mode (a fixed number of frames, as fast as GL goes) or in real time,
// optionally writing frames as PNG files, replaying recorded input and
// timing the frames.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "AppController.h"
#include "AppDelegate.h"
#include "FrameCapture.h"
#include "FrameStats.h"
#include "InputReplay.h"
#include "core/FileUtils.h"
#include "core/UserDefault.h"
#include "core/Log.h"
#include "platform-linux/DesktopWindow.h"
#include "platform-linux/EglView.h"
#include "platform-linux/FileUtilsLinux.h"
#include "platform-linux/GEDirectorCaller.h"
#include "platform-linux/GLView.h"

namespace {

// Three seconds at 60 frames per second.
constexpr int kDefaultFrames = 180;
constexpr int kDefaultCaptureEvery = 60;
constexpr int kMaxSurfaceSide = 16384;

constexpr const char* kUsage =
    "usage: ge-client [options]\n"
    "  --resources DIR     read-only resource folder (default: $GE_RESOURCE_ROOT or .)\n"
    "  --writable DIR      writable folder (default: $GE_WRITABLE_PATH)\n"
    "  --width N           screen width in points (default 640)\n"
    "  --height N          screen height in points (default 1136)\n"
    "  --frames N          frames to run (default 180 in stepped mode; none in real time)\n"
    "  --realtime          run at 60 Hz on the wall clock instead of stepping\n"
    "  --window            show the game in a desktop window (real time; needs a display)\n"
    "  --scale F           the window's pixels per point (default 1, at most 8)\n"
    "  --capture-dir DIR   write frames there as frame-NNNNN.png\n"
    "  --capture-every K   write every K-th frame, and always the last (default 60)\n"
    "  --open-url URL      hand URL to the app after launch, as another app opening it would\n"
    "  --update-manifest URL  the manifest a game's update check reads; scripts see it as\n"
    "                      os.getenv(\"GE_UPDATE_MANIFEST\") (without it the check is skipped)\n"
    "  --input FILE        replay touches and keys, one per line (blank lines and # comments skipped):\n"
    "                        FRAME touch began|moved|ended|cancelled X Y [ID]\n"
    "                        FRAME key pressed|released CODE\n"
    "                      delivered before frame FRAME (from 1), lines in frame order; X and Y in\n"
    "                      screen points from the top left (mapped to the game's design size as a\n"
    "                      real touch is), ID the finger (default 0), CODE the key code scripts\n"
    "                      receive; a bad line is refused with its number\n"
    "  --stats             print the milliseconds per frame at the end: median and worst\n"
    "  --help              show this text\n";

struct ClientOptions {
    std::string resources;
    std::string writable;
    std::string captureDir;
    std::string openURL;
    std::string updateManifest;
    std::string inputFile;
    bool stats = false;
    int captureEvery = kDefaultCaptureEvery;
    int frames = 0;  // 0: the mode's default
    bool realtime = false;
    bool window = false;
    float scale = 1.0f;
    AppController::Options screen;
};

constexpr const char* kDisplayLost = "ge-client: the connection to the window's display was lost\n";

volatile std::sig_atomic_t g_quitRequested = 0;

volatile std::sig_atomic_t g_stopRequested = 0;

void requestQuit(int) { g_quitRequested = 1; }
// A terminal's stop (Ctrl-Z) sends the app to the background first.
void requestStop(int) { g_stopRequested = 1; }

// Between frames: leave the foreground, stop until continued, come back.
void stopIfRequested(AppController& controller) {
    if (!g_stopRequested) return;
    g_stopRequested = 0;
    controller.applicationWillResignActive();
    controller.applicationDidEnterBackground();
    std::raise(SIGSTOP);
    controller.applicationWillEnterForeground();
    controller.applicationDidBecomeActive();
}

bool parseScale(const char* text, float* value) {
    char* end = nullptr;
    const float parsed = std::strtof(text, &end);
    if (end == text || *end != '\0' || !(parsed > 0.0f) || parsed > 8.0f) return false;
    *value = parsed;
    return true;
}

bool parseCount(const char* text, int max, int* value) {
    char* end = nullptr;
    long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 1 || parsed > max) return false;
    *value = static_cast<int>(parsed);
    return true;
}

// 0: run; 1: help shown; 2: bad arguments (reported).
int parseArguments(int argc, char** argv, ClientOptions* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 1;
        }
        if (arg == "--realtime") {
            options->realtime = true;
            continue;
        }
        if (arg == "--stats") {
            options->stats = true;
            continue;
        }
        if (arg == "--window") {
            options->window = true;
            options->realtime = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "ge-client: %s needs a value\n%s", arg.c_str(), kUsage);
            return 2;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (arg == "--resources") {
            options->resources = value;
        } else if (arg == "--writable") {
            options->writable = value;
        } else if (arg == "--open-url") {
            options->openURL = value;
        } else if (arg == "--update-manifest") {
            options->updateManifest = value;
        } else if (arg == "--input") {
            options->inputFile = value;
        } else if (arg == "--capture-dir") {
            options->captureDir = value;
        } else if (arg == "--capture-every") {
            ok = parseCount(value, 1 << 30, &options->captureEvery);
        } else if (arg == "--scale") {
            if (!parseScale(value, &options->scale)) {
                std::fprintf(stderr, "ge-client: --scale wants a number above 0 and at most 8, not \"%s\"\n", value);
                return 2;
            }
        } else if (arg == "--frames") {
            ok = parseCount(value, 1 << 30, &options->frames);
        } else if (arg == "--width") {
            ok = parseCount(value, kMaxSurfaceSide, &options->screen.width);
        } else if (arg == "--height") {
            ok = parseCount(value, kMaxSurfaceSide, &options->screen.height);
        } else {
            std::fprintf(stderr, "ge-client: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "ge-client: %s wants a whole number from 1, not \"%s\"\n", arg.c_str(), value);
            return 2;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ClientOptions options;
    if (int parsed = parseArguments(argc, argv, &options)) return parsed == 1 ? 0 : 2;
    InputReplay replay;
    if (!options.inputFile.empty()) {
        std::string error;
        if (!replay.load(options.inputFile, &error)) {
            std::fprintf(stderr, "ge-client: --input %s: %s\n", options.inputFile.c_str(), error.c_str());
            return 2;
        }
    }
    // Before the launch: the entry script reads it.
    if (!options.updateManifest.empty()) ::setenv("GE_UPDATE_MANIFEST", options.updateManifest.c_str(), 1);

    // Before the launch, so that a signal during it waits for the first frame.
    std::signal(SIGINT, requestQuit);
    std::signal(SIGTERM, requestQuit);
    std::signal(SIGTSTP, requestStop);

    // Declared before the application so that it ends after it: the
    // engine's GL surface draws into the window's context until the end.
    std::unique_ptr<ge::DesktopWindow> window;
    AppDelegate application;

    if (options.window) {
        // The window's formats come from the context attributes.
        application.initGLContextAttrs();
        ge::EglSurface::Config bits;
        const ge::GLContextAttrs attrs = ge::GLView::getGLContextAttrs();
        bits.redBits = attrs.redBits;
        bits.greenBits = attrs.greenBits;
        bits.blueBits = attrs.blueBits;
        bits.alphaBits = attrs.alphaBits;
        bits.depthBits = attrs.depthBits;
        bits.stencilBits = attrs.stencilBits;
        std::string error;
        window = ge::DesktopWindow::open(static_cast<int>(static_cast<float>(options.screen.width) * options.scale),
                                         static_cast<int>(static_cast<float>(options.screen.height) * options.scale),
                                         "ge-client", bits, &error);
        if (!window) {
            std::fprintf(stderr, "ge-client: --window: %s\n", error.c_str());
            return 1;
        }
        const ge::EglSurface::WindowTarget target = window->getTarget();
        ge::EglSurface::setWindowTarget(&target);
    }

    // For the whole process, so that a file-access object a script destroys
    // and recreates finds the same folders.
    ge::FileUtilsLinux::setDefaultResourceRoot(options.resources);
    ge::FileUtilsLinux::setDefaultWritablePath(options.writable);
    if (!ge::FileUtils::getInstance()) return 1;

    AppController controller(&application);
    if (!controller.launch(options.screen)) return 1;

    FrameCapture capture(controller.getView(), options.captureDir, options.captureEvery);
    if (!capture.prepare()) return 1;
    if (window) {
        window->attach(controller.getView(), options.scale);
        // A display that goes away ends the run (below), unless the driver
        // hangs in presenting to it: then the watch ends the process.
        window->watchDisplay(
            [] {
                std::fputs(kDisplayLost, stderr);
                std::_Exit(1);
            },
            std::chrono::seconds(2));
        // Minimising and restoring: as a terminal's stop and continue.
        window->setIconifyHandler([&controller](bool iconified) {
            if (iconified) {
                controller.applicationWillResignActive();
                controller.applicationDidEnterBackground();
            } else {
                controller.applicationWillEnterForeground();
                controller.applicationDidBecomeActive();
            }
        });
    }
    FrameStats stats;
    auto afterFrame = [&capture, &controller, &window, &stats, &replay](int frame) {
        stats.frameDrawn(frame);
        capture.frameDone(frame);
        stopIfRequested(controller);
        if (window) window->pollEvents();
        replay.deliverUpTo(frame + 1);
        stats.start();
        return true;
    };
    auto contextLost = [&controller] {
        ge::EglView* view = controller.getView();
        return view && view->getSurface() && view->getSurface()->isContextLost();
    };

    controller.applicationDidBecomeActive();
    if (!options.openURL.empty()) {
        // The URL itself is not logged: such URLs often carry tokens.
        ge::log("ge: the URL given at launch was %s",
                controller.openURL(options.openURL) ? "taken" : "not taken by any receiver");
    }
    replay.deliverUpTo(1);
    int frames = 0;
    stats.start();
    if (options.realtime) {
        frames = ge::GEDirectorCaller::runRealTime(options.frames, afterFrame, [&window, &contextLost] {
            return g_quitRequested != 0 ||
                   (window && (window->shouldClose() || window->isDisplayLost() || contextLost()));
        });
    } else {
        frames = ge::GEDirectorCaller::runStepped(options.frames > 0 ? options.frames : kDefaultFrames, 0, afterFrame);
    }
    controller.applicationWillResignActive();
    controller.applicationWillTerminate();
    // Closing the window ends the game as the phone's terminate does: what
    // the game stored is written before the process goes.
    if (window) ge::UserDefault::getInstance()->flush();
    capture.finish(frames);
    ge::log("ge: %d frames run", frames);
    if (options.stats) ge::log("ge: ms per frame over %s", stats.summary().c_str());
    if (contextLost()) {
        std::fprintf(stderr, "ge-client: the window's OpenGL ES context was lost\n");
        return 1;
    }
    if (window && window->isDisplayLost()) {
        // The window's libraries cannot end cleanly on a broken connection.
        std::fputs(kDisplayLost, stderr);
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return capture.failed() ? 1 : 0;
}
