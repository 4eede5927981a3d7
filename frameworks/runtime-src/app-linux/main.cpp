// The client executable: launches the engine on a headless GL surface (or,
// with --window, in a desktop window) and runs the frame loop, in stepped
// mode (a fixed number of frames, as fast as GL goes) or in real time,
// optionally writing frames as PNG files, replaying recorded input and
// timing the frames.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <signal.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define GE_LEAK_CHECK_AT_END 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GE_LEAK_CHECK_AT_END 1
#endif
#endif
#ifdef GE_LEAK_CHECK_AT_END
#include <sanitizer/lsan_interface.h>
#endif

#include "AppController.h"
#include "AppDelegate.h"
#include "ErrorScreen.h"
#include "FatalSignals.h"
#include "FrameCapture.h"
#include "FrameStats.h"
#include "InputReplay.h"
#include "runtime/RuntimeConfig.h"
#include "core/AtomicFile.h"
#include "core/FileUtils.h"
#include "core/UserDefault.h"
#include "core/Log.h"
#include "core/LogLevel.h"
#include "operations/core/SdkSettings.h"
#include "platform-linux/DesktopWindow.h"
#include "platform-linux/EglView.h"
#include "platform-linux/FileUtilsLinux.h"
#include "platform-linux/GEDirectorCaller.h"
#include "platform-linux/GLView.h"
#include "scripting/lua-bindings/manual/LuaCStack.h"

namespace {

// Three seconds at 60 frames per second.
constexpr int kDefaultFrames = 180;
constexpr int kDefaultCaptureEvery = 60;
constexpr int kMaxSurfaceSide = 16384;
constexpr int kMaxCount = 1 << 30;

constexpr const char* kUsage =
    "usage: ge-client [options] [DIR]\n"
    "  DIR, --resources DIR  the game's folder, read-only (default: $GE_RESOURCE_ROOT or .)\n"
    "  --writable DIR      writable folder (default: $GE_WRITABLE_PATH, else the game's own\n"
    "                      ~/.local/share/ge-client/NAME/, NAME from config.json or the folder)\n"
    "  --width N           screen width in points (default 640)\n"
    "  --height N          screen height in points (default 1136)\n"
    "  --frames N          frames to run (default 180 in stepped mode; none in real time)\n"
    "  --realtime          run at 60 Hz on the wall clock instead of stepping\n"
    "  --window            show the game in a desktop window (real time; needs a display)\n"
    "  --scale F           the window's pixels per point (at most 8; by default 1, or less\n"
    "                      when the window would not fit the screen)\n"
    "  --capture-dir DIR   write frames there as frame-NNNNN.png\n"
    "  --capture-every K   write every K-th frame, and always the last (default 60)\n"
    "  --open-url URL      hand URL to the app after launch, as another app opening it would\n"
    "  --update-manifest URL  the manifest a game's update check reads; scripts see it as\n"
    "                      os.getenv(\"GE_UPDATE_MANIFEST\") (without it the check is skipped)\n"
    "  --sdk-server URL    the operations SDK's server (http:// or https://), in place of the\n"
    "                      ServerURL of Info.plist's OperationsSDK settings\n"
    "  --input FILE        replay touches, keys and the mouse, one per line (blank lines and\n"
    "                      # comments skipped):\n"
    "                        FRAME touch began|moved|ended|cancelled X Y [ID]\n"
    "                        FRAME key pressed|released CODE\n"
    "                        FRAME mouse move X Y\n"
    "                        FRAME mouse down|up BUTTON X Y\n"
    "                        FRAME mouse scroll STEPS_X STEPS_Y\n"
    "                      delivered before frame FRAME (from 1), lines in frame order, to what a\n"
    "                      real one reaches then (the SDK's windows over the game included; nothing\n"
    "                      while a scene transition has input off); those due before anything is\n"
    "                      shown (a scene or an SDK window: frames 1 and 2 when the entry script\n"
    "                      runs a scene at once) go together before the first frame after it was;\n"
    "                      X and Y in screen points from the top left (mapped to the game's design\n"
    "                      size as a real touch is), ID the finger (default 0), CODE the key code\n"
    "                      scripts receive (while a text is edited a key that types types into it,\n"
    "                      as KEY_A 124 \"a\" and KEY_CAPITAL_A 93 \"A\"; KEY_ENTER 164 is Return;\n"
    "                      Escape 6 and the back key 7 end the editing: docs/demo.md), BUTTON 0\n"
    "                      left (also a touch), 1 right, 2 middle, a\n"
    "                      scroll in wheel steps at the cursor (up positive); a bad line is refused\n"
    "                      with its number; a line that reached no listener, and lines the run\n"
    "                      ended before, are logged with their line and frame\n"
    "  --stats             print the start-up time (to the end of frame 2, the first drawn) and the\n"
    "                      milliseconds per frame from frame 3 at the end: median and worst\n"
    "  --verbose           show the engine's debug lines too (by default: warnings, errors, the\n"
    "                      client's status and the game's own output)\n"
    "  --help              show this text\n"
    "The game's own output (Lua's print) goes to standard output; the client's and the engine's\n"
    "lines go to standard error.\n"
    "Exit codes: 0 when the run ended normally, 1 when the game could not run (its entry\n"
    "script failed, no OpenGL ES, a lost display), 2 for bad arguments.\n";

struct ClientOptions {
    std::string resources;
    std::string writable;
    std::string captureDir;
    std::string openURL;
    std::string updateManifest;
    std::string sdkServer;
    std::string inputFile;
    bool stats = false;
    bool verbose = false;
    int captureEvery = kDefaultCaptureEvery;
    int frames = 0;  // 0: the mode's default
    bool realtime = false;
    bool window = false;
    float scale = 1.0f;
    bool scaleGiven = false;
    AppController::Options screen;
};

constexpr const char* kDisplayLost = "ge-client: the connection to the window's display was lost";

// Set by the signal handlers, which run on whichever thread the signal
// reaches (the main thread, while the frame loop runs on the script
// stack's thread): lock-free atomics, safe in a handler and across threads.
std::atomic<int> g_quitRequested{0};
std::atomic<int> g_stopRequested{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handlers need a lock-free flag");

// The first SIGINT or SIGTERM asks the frame loop to end the run cleanly;
// a second one, when a frame hangs and the loop never looks, ends the
// process at once (by the signal's own default action).
void requestQuit(int signal) {
    if (g_quitRequested.exchange(1) != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}
// A terminal's stop (Ctrl-Z) sends the app to the background first.
void requestStop(int) { g_stopRequested.store(1); }

// Between frames: leave the foreground, stop until continued, come back.
void stopIfRequested(AppController& controller) {
    if (g_stopRequested.exchange(0) == 0) return;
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
    errno = 0;
    long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || parsed < 1 || parsed > max) return false;
    *value = static_cast<int>(parsed);
    return true;
}

// Options that stand alone, and those that take a value.
constexpr const char* kFlags[] = {"--help", "--realtime", "--stats", "--verbose", "--window"};
constexpr const char* kValueOptions[] = {"--resources", "--writable", "--open-url", "--update-manifest", "--sdk-server",
                                         "--input", "--capture-dir", "--capture-every", "--scale",
                                         "--frames", "--width", "--height"};

template <size_t N>
bool listed(const std::string& arg, const char* const (&names)[N]) {
    for (const char* name : names) {
        if (arg == name) return true;
    }
    return false;
}

int badArgument(const std::string& message) {
    ge::logError("ge-client: %s\n(ge-client --help lists the options)", message.c_str());
    return 2;
}

// 0: run; 1: help shown; 2: bad arguments (reported).
int parseArguments(int argc, char** argv, ClientOptions* options) {
    bool folderGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A word that is no option is the game's folder, as --resources
        // (which, like every option, the last one given decides).
        if (!arg.empty() && arg[0] != '-') {
            if (folderGiven) return badArgument("one game folder at a time, not \"" + arg + "\" too");
            folderGiven = true;
            options->resources = arg;
            continue;
        }
        if (!listed(arg, kFlags) && !listed(arg, kValueOptions)) return badArgument("unknown option " + arg);
        if (arg == "--help") {
            // The usage text ends in a line break, which the log adds.
            ge::logOutput("%.*s", static_cast<int>(std::strlen(kUsage)) - 1, kUsage);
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
        if (arg == "--verbose") {
            options->verbose = true;
            continue;
        }
        if (arg == "--window") {
            options->window = true;
            options->realtime = true;
            continue;
        }
        if (i + 1 >= argc) return badArgument(arg + " needs a value");
        const char* value = argv[++i];
        int bound = 0;
        int* count = nullptr;
        if (arg == "--resources") {
            options->resources = value;
        } else if (arg == "--writable") {
            options->writable = value;
        } else if (arg == "--open-url") {
            options->openURL = value;
        } else if (arg == "--update-manifest") {
            options->updateManifest = value;
        } else if (arg == "--sdk-server") {
            options->sdkServer = value;
            while (!options->sdkServer.empty() && options->sdkServer.back() == '/') options->sdkServer.pop_back();
            if (options->sdkServer.rfind("http://", 0) != 0 && options->sdkServer.rfind("https://", 0) != 0) {
                return badArgument(arg + " wants an http:// or https:// address, not \"" + value + "\"");
            }
        } else if (arg == "--input") {
            options->inputFile = value;
        } else if (arg == "--capture-dir") {
            options->captureDir = value;
        } else if (arg == "--scale") {
            options->scaleGiven = true;
            if (!parseScale(value, &options->scale)) {
                return badArgument(arg + " wants a number above 0 and at most 8, not \"" + value + "\"");
            }
        } else if (arg == "--capture-every") {
            count = &options->captureEvery, bound = kMaxCount;
        } else if (arg == "--frames") {
            count = &options->frames, bound = kMaxCount;
        } else if (arg == "--width") {
            count = &options->screen.width, bound = kMaxSurfaceSide;
        } else if (arg == "--height") {
            count = &options->screen.height, bound = kMaxSurfaceSide;
        }
        if (count && !parseCount(value, bound, count)) {
            return badArgument(arg + " wants a whole number from 1 to " + std::to_string(bound) + ", not \"" + value +
                               "\"");
        }
    }
    return 0;
}

// Without --scale, a window taller or wider than the screen's work area
// (the phone's 640 x 1136 points are taller than a 1080-line screen) shows
// its points smaller: the game keeps its screen size, design size and
// policy, the window presents them scaled down.
void fitToScreen(ClientOptions* options) {
    int width = 0, height = 0;
    std::string error;
    if (!ge::DesktopWindow::screenWorkArea(&width, &height, &error)) return;
    // Room for the window's frame and title.
    constexpr float kUsable = 0.92f;
    const float fit = std::min(kUsable * static_cast<float>(width) / static_cast<float>(options->screen.width),
                               kUsable * static_cast<float>(height) / static_cast<float>(options->screen.height));
    if (fit >= 1.0f) return;
    options->scale = std::max(0.05f, std::floor(fit * 100.0f) / 100.0f);
    ge::log("ge: the window shows %d x %d points at %.2f pixels per point to fit the screen (--scale to choose)",
            options->screen.width, options->screen.height, static_cast<double>(options->scale));
}

// The resource folder, checked before anything starts. 0 or 2 (reported).
int checkResources(ClientOptions* options) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (options->resources.empty()) {
        const char* fromEnvironment = std::getenv("GE_RESOURCE_ROOT");
        options->resources = fromEnvironment && *fromEnvironment ? fromEnvironment : ".";
    }
    if (!fs::is_directory(options->resources, error)) {
        ge::logError("ge-client: the resource folder %s %s", options->resources.c_str(),
                     fs::exists(options->resources, error) ? "is not a folder" : "does not exist");
        return 2;
    }
    return 0;
}

// The game's name: config.json's "name", else the resource folder's.
std::string gameName(const std::string& resources) {
    const std::string& configured = RuntimeConfig::getInstance()->getViewName();
    if (configured != RuntimeConfig::kDefaultViewName) return configured;
    std::error_code error;
    std::filesystem::path folder = std::filesystem::weakly_canonical(resources, error);
    if (error) folder = std::filesystem::absolute(resources);
    return folder.filename().string();
}

// The writable folder, made when missing. Without --writable (and
// $GE_WRITABLE_PATH) each game gets a folder of its own under the data
// home, so one game's stored data never meets another's. 0 or 2 (reported).
int prepareWritable(ClientOptions* options) {
    namespace fs = std::filesystem;
    if (options->writable.empty()) {
        const char* fromEnvironment = std::getenv("GE_WRITABLE_PATH");
        options->writable = fromEnvironment && *fromEnvironment
                                ? fromEnvironment
                                : ge::FileUtilsLinux::defaultWritablePathFor(gameName(options->resources));
    }
    // Named once, as every file-access object names it ("../saves" is the
    // folder beside the current one): the folder check compares this name.
    const std::string given = options->writable;
    options->writable = ge::FileUtilsLinux::writableFolderName(given);
    std::error_code error;
    fs::create_directories(options->writable, error);
    if (!fs::is_directory(options->writable)) {
        ge::logError("ge-client: the writable folder %s cannot be made (%s)", given.c_str(),
                     error ? error.message().c_str() : "something else is in its place");
        return 2;
    }
    ge::FileUtilsLinux::setDefaultWritablePath(options->writable);
    if (auto* files = dynamic_cast<ge::FileUtilsLinux*>(ge::FileUtils::getInstance())) {
        files->setWritablePath(options->writable);
    }
    // What a write killed at its rename left there or in a folder below
    // (the settings store's, the update storage's) goes now, even if the
    // game writes nothing this time.
    ge::removeAbandonedTemporariesBelow(options->writable);
    return 0;
}

int runClient(int argc, char** argv) {
    FrameStats stats;  // the start-up is timed from here
    reportFatalSignals();
    ClientOptions options;
    if (int parsed = parseArguments(argc, argv, &options)) return parsed == 1 ? 0 : 2;
    if (options.verbose) ge::setLogLevel(ge::LogLevel::Debug);
    InputReplay replay;
    if (!options.inputFile.empty()) {
        std::string error;
        if (!replay.load(options.inputFile, &error)) {
            ge::logError("ge-client: --input %s: %s", options.inputFile.c_str(), error.c_str());
            return 2;
        }
        replay.setName(options.inputFile);
    }
    if (int checked = checkResources(&options)) return checked;
    // For the whole process, so that a file-access object a script destroys
    // and recreates finds the same folders.
    ge::FileUtilsLinux::setDefaultResourceRoot(options.resources);
    ge::FileUtilsLinux::setDefaultWritablePath(options.writable);
    if (!ge::FileUtils::getInstance()) return 1;
    if (int prepared = prepareWritable(&options)) return prepared;
    // Before the launch: the entry script reads it.
    if (!options.updateManifest.empty()) ::setenv("GE_UPDATE_MANIFEST", options.updateManifest.c_str(), 1);
    if (!options.sdkServer.empty()) {
        SdkSettings settings = SdkSettings::current();
        settings.serverURL = options.sdkServer;
        SdkSettings::set(settings);
    }

    // Before the launch, so that a signal during it waits for the first frame.
    std::signal(SIGINT, requestQuit);
    std::signal(SIGTERM, requestQuit);
    std::signal(SIGTSTP, requestStop);

    // Declared before the application so that it ends after it: the
    // engine's GL surface draws into the window's context until the end.
    std::unique_ptr<ge::DesktopWindow> window;
    AppDelegate application;
    // The surface's formats come from the context attributes.
    application.initGLContextAttrs();
    ge::EglSurface::Config bits;
    const ge::GLContextAttrs attrs = ge::GLView::getGLContextAttrs();
    bits.redBits = attrs.redBits;
    bits.greenBits = attrs.greenBits;
    bits.blueBits = attrs.blueBits;
    bits.alphaBits = attrs.alphaBits;
    bits.depthBits = attrs.depthBits;
    bits.stencilBits = attrs.stencilBits;
    // Headless, the GL driver loads while the launch goes on (a window's
    // display loads its own); the view's surface waits for it.
    std::optional<ge::EglSurface::DriverLoader> driverLoader;
    if (!options.window) driverLoader.emplace(bits);
    // Meanwhile: the script engine and its modules.
    application.prepareScripts();

    if (options.window) {
        std::string error;
        if (!options.scaleGiven) fitToScreen(&options);
        window = ge::DesktopWindow::open(static_cast<int>(static_cast<float>(options.screen.width) * options.scale),
                                         static_cast<int>(static_cast<float>(options.screen.height) * options.scale),
                                         gameName(options.resources), bits, &error);
        if (!window) {
            ge::logError("ge-client: --window: %s", error.c_str());
            return 1;
        }
        const ge::EglSurface::WindowTarget target = window->getTarget();
        ge::EglSurface::setWindowTarget(&target);
    }

    AppController controller(&application);
    if (!controller.launch(options.screen)) return 1;
    replay.setView(controller.getView());
    // A game whose entry script failed cannot be played: headless the run
    // ends at once; a window shows the error until the player closes it.
    // Either way the exit code says so.
    const bool entryFailed = application.entryScriptFailed();
    if (entryFailed) {
        ge::logError("ge-client: the game's entry script failed (the error is above)");
        if (!window) {
            controller.applicationWillTerminate();
            return 1;
        }
        showErrorScreen(application.entryScriptError());
    }

    FrameCapture capture(controller.getView(), options.captureDir, options.captureEvery);
    if (!capture.prepare()) return 1;
    if (!window && options.captureDir.empty()) ge::log("ge: no --capture-dir: the frames are not written");
    if (window) {
        window->attach(controller.getView(), options.scale);
        // A display that goes away ends the run (below), unless the driver
        // hangs in presenting to it: then the watch ends the process.
        window->watchDisplay(
            [] {
                ge::logError("%s", kDisplayLost);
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
    auto afterFrame = [&capture, &controller, &window, &stats, &replay](int frame) {
        stats.frameDrawn(frame);
        capture.frameDone(frame);
        if (g_quitRequested.load() != 0) return false;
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
        // The address itself is not logged: such addresses often carry tokens.
        const bool taken = controller.openURL(options.openURL);
        ge::log("ge: the URL given at launch was %s", taken ? "taken" : "not taken by any receiver");
    }
    replay.deliverUpTo(1);
    int frames = 0;
    stats.start();
    if (options.realtime) {
        frames = ge::GEDirectorCaller::runRealTime(options.frames, afterFrame, [&window, &contextLost] {
            return g_quitRequested.load() != 0 ||
                   (window && (window->shouldClose() || window->isDisplayLost() || contextLost()));
        });
    } else {
        frames = ge::GEDirectorCaller::runStepped(options.frames > 0 ? options.frames : kDefaultFrames, 0, afterFrame);
    }
    replay.finish(frames);
    controller.applicationWillResignActive();
    controller.applicationWillTerminate();
    // Every normal end (the frames run out, the game quits or ends the
    // Director, the window closes, SIGINT or SIGTERM) ends the game as the
    // phone's terminate does: what the game stored is written before the
    // process goes.
    ge::UserDefault::getInstance()->flush();
    capture.finish(frames);
    ge::log("ge: %d frames run", frames);
    if (options.stats) ge::log("ge: %s", stats.summary().c_str());
    if (contextLost()) {
        ge::logError("ge-client: the window's OpenGL ES context was lost");
        return 1;
    }
    if (window && window->isDisplayLost()) {
        // The window's libraries cannot end cleanly on a broken connection.
        ge::logError("%s", kDisplayLost);
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return capture.failed() || entryFailed ? 1 : 0;
}

// Work a quit does not wait for (an update's file moves, a stopped page's
// transfer) may still run on its worker when the game has ended: the
// process ends without destroying the statics such a worker uses, as a
// return from main would while it runs. What the game stored is written by
// now; libraries' releases registered with at_quick_exit run, then the
// sanitizer build's leak check, registered first.
[[noreturn]] void endProcess(int status) {
    std::fflush(nullptr);
    std::quick_exit(status);
}

}  // namespace

// The client runs on a thread with the stack scripts need: LuaJIT's own
// "stack overflow" ends a script's runaway recursion through the library
// only on a stack that holds it (scripting/lua-bindings/manual/LuaCStack.h).
int main(int argc, char** argv) {
#ifdef GE_LEAK_CHECK_AT_END
    // Registered first, run last.
    std::at_quick_exit([] { __lsan_do_leak_check(); });
#endif
    const int result = ge::lua::runOnScriptStack([argc, argv] { return runClient(argc, argv); });
    if (result < 0) {
        ge::log("ge-client: cannot start the thread scripts run on");
        return 1;
    }
    endProcess(result);
}
