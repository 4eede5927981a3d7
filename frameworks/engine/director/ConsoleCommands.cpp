// The console's built-in commands that reach the Director, the scene graph,
// the texture cache and the GL view; the director library's registrar makes
// every console add them (Console::setEngineCommandInstaller). Each runs on
// the console thread; what reads or changes engine state runs as a
// main-thread task whose answer is handed back to the console thread (see
// Console::replyFromMainThread).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>

#include "core/Console.h"
#include "core/Director.h"
#include "core/StringUtils.h"
#include "core/Utils.h"
#include "platform-linux/GLView.h"
#include "renderer/TextureCache.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace ge {
namespace {

const char kDirectorHelp[] =
    "available director directives:\n"
    "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
    "\tend, exit this app.\n"
    "\tresume, resume all scheduled timers\n"
    "\tstop, Stops the animation. Nothing will be drawn.\n"
    "\tstart, Restart the animation again, Call this function only if [director stop] was called earlier\n";

const char kTouchHelp[] =
    "available touch directives:\n"
    "\ttap x y: simulate touch tap at (x,y)\n"
    "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";

const char kTouchInvalid[] = "touch: invalid arguments.\n";

// A swipe queues one move per step; longer swipes take longer steps.
constexpr float kMaxSwipeSteps = 1000.0f;

// Sends a text without its terminating zero.
template <size_t N>
void sendText(int fd, const char (&text)[N]) {
    // Passing the text through "%s" keeps a percent sign in it from being read as a format
    // directive.
    Console::sendFormatted(fd, "%s", text);
}

// Called only from inside main-thread tasks, since it reads the Director. The result can be null,
// so callers test it.
GLView* openGLView() { return Director::getInstance()->getOpenGLView(); }

// Calls one GLView touch handler with a single touch, packed into arrays of length one because the
// handlers take a count and parallel arrays. The view is looked up when the task runs, not when
// the command was typed, so a touch that finds no view is dropped.
void deliverTouch(void (GLView::*handler)(int, intptr_t[], float[], float[]), intptr_t id, float x, float y) {
    GLView* view = openGLView();
    if (!view) return;
    intptr_t ids[1] = {id};
    float xs[1] = {x};
    float ys[1] = {y};
    (view->*handler)(1, ids, xs, ys);
}

// Direction of travel along one axis: from 10 to 4 gives -1, and equal ends give 0, which keeps
// that axis still.
float stepSign(float from, float to) { return from < to ? 1.0f : (from > to ? -1.0f : 0.0f); }

}  // namespace

// Each command is a Console member function wrapped by bind into a plain callable. The wrapper
// holds the bare console pointer and takes no ownership, so the console has to outlive every call
// of its commands.
void Console::addEngineCommands(Console* console) {
    auto bind = [console](void (Console::*member)(int, const std::string&)) {
        return [console, member](int fd, const std::string& args) { (console->*member)(fd, args); };
    };
    console->addCommand({"director", "director commands, type -h or [director help] to list supported directives",
                bind(&Console::commandDirector)});
    console->addCommand({"fps", "Turn on / off the FPS. Args: [on | off] ", bind(&Console::commandFps)});
    console->addCommand({"projection", "Change or print the current projection. Args: [2d | 3d]",
                bind(&Console::commandProjection)});
    console->addCommand({"resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]",
                bind(&Console::commandResolution)});
    console->addCommand({"scenegraph", "Print the scene graph", bind(&Console::commandSceneGraph)});
    console->addCommand({"texture", "Flush or print the TextureCache info. Args: [flush | ] ", bind(&Console::commandTextures)});
    console->addCommand({"touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
                bind(&Console::commandTouch)});
}

// The whole argument text has to match a directive exactly; anything else, an empty text included,
// is ignored without a reply. The Director calls are handed to the main thread, so this method
// returns without reporting their outcome.
void Console::commandDirector(int fd, const std::string& args) {
    if (args == "help" || args == "-h") {
        sendText(fd, kDirectorHelp);
    } else if (args == "pause") {
        runOnMainThread([] { Director::getInstance()->pause(); });
    } else if (args == "resume") {
        runOnMainThread([] { Director::getInstance()->resume(); });
    } else if (args == "stop") {
        runOnMainThread([] { Director::getInstance()->stopAnimation(); });
    } else if (args == "start") {
        runOnMainThread([] { Director::getInstance()->startAnimation(); });
    } else if (args == "end") {
        runOnMainThread([] { Director::getInstance()->end(); });
    }
}

// Only "on" and "off" change the setting. Any other text, not just an empty one, is answered with
// the current state.
void Console::commandFps(int fd, const std::string& args) {
    if (args == "on" || args == "off") {
        const bool on = (args == "on");
        // The flag is captured by value because args is only a reference, which the task must not
        // depend on when it runs later.
        runOnMainThread([on] { Director::getInstance()->setDisplayStats(on); });
    } else {
        // The Director's fields belong to the main thread: read them there.
        replyFromMainThread(fd, [] {
            return StringUtils::format("FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off");
        });
    }
}

// Sets, rejects or reports, depending on the argument. A custom projection can be reported here
// but not chosen, as only "2d" and "3d" are accepted.
void Console::commandProjection(int fd, const std::string& args) {
    if (args == "2d" || args == "3d") {
        const int projection = args == "2d" ? Director::PROJECTION_2D : Director::PROJECTION_3D;
        runOnMainThread([projection] { Director::getInstance()->setProjection(projection); });
    } else if (!args.empty()) {
        // This answer needs no engine state, so it is sent straight from the console thread.
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str());
    } else {
        replyFromMainThread(fd, [] {
            // Stays in place for a value outside the three named projections, so the reply always
            // has a name to print.
            const char* name = "unknown";
            switch (Director::getInstance()->getProjection()) {
                case Director::PROJECTION_2D: name = "2d"; break;
                case Director::PROJECTION_3D: name = "3d"; break;
                case Director::PROJECTION_CUSTOM: name = "custom"; break;
                default: break;
            }
            return StringUtils::format("Current projection: %s\n", name);
        });
    }
}

// Any argument text means "set", and only an empty one means "print". For example, "960 640 2"
// asks for a 960 by 640 design size with policy number 2, while "960" alone passes height 0 and
// policy 0.
void Console::commandResolution(int fd, const std::string& args) {
    if (!args.empty()) {
        // Missing or unreadable values count as 0.
        std::istringstream stream(args);
        int values[3] = {0, 0, 0};
        for (int& value : values) {
            // The explicit reset matters for a number too large for an int: the failed read leaves
            // the nearest int limit in value, not 0. Reading stops there, so in "960 abc 2" the
            // height and the policy both stay 0.
            if (!(stream >> value)) {
                value = 0;
                break;
            }
        }
        const float width = static_cast<float>(values[0]);
        const float height = static_cast<float>(values[1]);
        const int policy = values[2];
        runOnMainThread([width, height, policy] {
            if (GLView* view = openGLView()) {
                view->setDesignResolutionSize(width, height, static_cast<ResolutionPolicy>(policy));
            }
        });
        return;
    }
    // All the figures are collected in one main-thread task, so they describe the same moment.
    // Without a view, the design size, policy and visible rectangle print as zeros, and fractions
    // are cut off: 1136.5 shows as 1136.
    replyFromMainThread(fd, [] {
        Director* director = Director::getInstance();
        GLView* view = director->getOpenGLView();
        const Size points = director->getWinSize();
        const Size pixels = director->getWinSizeInPixels();
        const Size design = view ? view->getDesignResolutionSize() : Size::ZERO;
        const int policy = view ? static_cast<int>(view->getResolutionPolicy()) : 0;
        const Rect visible = view ? view->getVisibleRect() : Rect::ZERO;
        return StringUtils::format(
            "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
            "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
            static_cast<int>(points.width), static_cast<int>(points.height), static_cast<int>(pixels.width),
            static_cast<int>(pixels.height), static_cast<int>(design.width), static_cast<int>(design.height), policy,
            static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
            static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
    });
}

// Appends one line per node, parent before children, with one dash per level, and returns the size
// of the subtree. A scene with two children, one of which has a child of its own, gives four lines
// and returns 4. The node must not be null, and the walk belongs on the main thread.
int Console::printSceneGraph(std::string* out, Node* node, int level) {
    out->append(static_cast<size_t>(level), '-');
    *out += " " + node->getDescription() + "\n";
    int total = 1;
    for (Node* child : node->getChildren()) total += printSceneGraph(out, child, level + 1);
    return total;
}

void Console::commandSceneGraph(int fd, const std::string&) {
    replyFromMainThread(fd, [] {
        std::string text = "\n";
        // Without a running scene the listing is empty.
        Scene* scene = Director::getInstance()->getRunningScene();
        const int total = scene ? printSceneGraph(&text, scene, 0) : 0;
        text += StringUtils::format("Total Nodes: %d\n", total);
        return text;
    });
}

// "flush" empties the cache and an empty argument prints its contents. Both look the cache up
// inside the task and allow for a Director that has none.
void Console::commandTextures(int fd, const std::string& args) {
    if (args == "flush") {
        runOnMainThread([] {
            if (TextureCache* cache = Director::getInstance()->getTextureCache()) cache->removeAllTextures();
        });
    } else if (!args.empty()) {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    } else {
        replyFromMainThread(fd, [] {
            TextureCache* cache = Director::getInstance()->getTextureCache();
            return cache ? cache->getCachedTextureInfo() : std::string();
        });
    }
}

// Picks the id that the touches of the next tap or swipe share. It is called before any of them is
// queued, since the tasks read the id from the shared state when they run.
void Console::takeNewTouchId() {
    // splitmix64: a generator of the console's own.
    uint64_t z = (_touchRandomState += 0x9e3779b97f4a7c15ULL);
    // The mixing steps rely on unsigned 64-bit arithmetic, which wraps on overflow instead of
    // being undefined.
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    // The mask keeps the low 31 bits, so ids run from 0 to 2147483647: never negative, and small
    // enough to survive the later cast to intptr_t.
    _shared->touchId = static_cast<int64_t>(z & 0x7fffffff);
}

void Console::queueTap(float x, float y) {
    takeNewTouchId();
    // The task holds its own reference to the shared state, so it can still read the id if the
    // console is gone by then.
    std::shared_ptr<SharedState> shared = _shared;
    // Begin and end go into one task with an id read once, so they match and no other queued task
    // runs between them.
    runOnMainThread([shared, x, y] {
        const auto id = static_cast<intptr_t>(shared->touchId.load());
        deliverTouch(&GLView::handleTouchesBegin, id, x, y);
        deliverTouch(&GLView::handleTouchesEnd, id, x, y);
    });
}

// Queues a begin, a series of moves and an end, each as its own task. From (0,0) to (3,0) that is
// a begin at x 0, moves to 1 and 2, and an end at 3. When both points are equal there are no moves
// at all.
void Console::queueSwipe(float x1, float y1, float x2, float y2) {
    takeNewTouchId();
    std::shared_ptr<SharedState> shared = _shared;
    auto queueTouch = [shared](void (GLView::*handler)(int, intptr_t[], float[], float[]), float x, float y) {
        runOnMainThread([shared, handler, x, y] {
            deliverTouch(handler, static_cast<intptr_t>(shared->touchId.load()), x, y);
        });
    };

    queueTouch(&GLView::handleTouchesBegin, x1, y1);
    float dx = std::fabs(x1 - x2);
    float dy = std::fabs(y1 - y2);
    // Swipes longer than the step bound move by more than one unit a step.
    const float unit = std::max(1.0f, std::max(dx, dy) / kMaxSwipeSteps);
    // From here dx and dy count steps, not distance. A swipe 5000 long has a unit of 5 and so 1000
    // steps, which yields 999 moves and the end.
    dx /= unit;
    dy /= unit;
    const float signX = stepSign(x1, x2);
    const float signY = stepSign(y1, y2);
    float x = x1;
    float y = y1;
    // The axis with more steps drives the loop and advances one unit each time; a tie goes to the
    // vertical branch.
    if (dx > dy) {
        // Stopping at 1 leaves the last step to the end touch, and also means the division by dx
        // below never meets zero.
        while (dx > 1) {
            x += signX * unit;
            y += signY * (dy / dx) * unit;
            queueTouch(&GLView::handleTouchesMove, x, y);
            dx -= 1;
        }
    } else {
        while (dy > 1) {
            x += signX * (dx / dy) * unit;
            y += signY * unit;
            queueTouch(&GLView::handleTouchesMove, x, y);
            dy -= 1;
        }
    }
    // Uses the given end point instead of the accumulated x and y, so rounding in the steps cannot
    // shift where the swipe finishes.
    queueTouch(&GLView::handleTouchesEnd, x2, y2);
}

// Checks the arguments on the console thread and queues touches only when all of them are valid. A
// wrong count or a non-number gets the error text, while an unknown directive gets no reply.
void Console::commandTouch(int fd, const std::string& args) {
    if (args == "help" || args == "-h") {
        sendText(fd, kTouchHelp);
        return;
    }
    const std::vector<std::string> pieces = splitBySpace(args);
    if (pieces.empty()) return;
    auto number = [&pieces](size_t i) { return static_cast<float>(utils::atof(pieces[i].c_str())); };
    // Starts at a given index so that the directive word in front is not tested as a number.
    auto allFloats = [&pieces](size_t from) {
        for (size_t i = from; i < pieces.size(); ++i) {
            if (!isFloatText(pieces[i])) return false;
        }
        return true;
    };
    if (pieces[0] == "tap") {
        // The count is tested before number() indexes the pieces: "tap 100 200" splits into
        // exactly three, a swipe into five.
        if (pieces.size() == 3 && allFloats(1)) {
            queueTap(number(1), number(2));
        } else {
            sendText(fd, kTouchInvalid);
        }
    } else if (pieces[0] == "swipe") {
        if (pieces.size() == 5 && allFloats(1)) {
            queueSwipe(number(1), number(2), number(3), number(4));
        } else {
            sendText(fd, kTouchInvalid);
        }
    }
}

}  // namespace ge
