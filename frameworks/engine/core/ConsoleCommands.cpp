// The console's built-in commands. Each runs on the console thread; what
// reads or changes engine state runs as a main-thread task whose answer is
// handed back to the console thread (see Console::replyFromMainThread).
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "core/Base64.h"
#include "core/Configuration.h"
#include "core/Console.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/GLView.h"
#include "core/StringUtils.h"
#include "core/Utils.h"
#include "core/Version.h"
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

// Characters an uploaded file name may not hold.
const char kInvalidNameCharacters[] = ":/\\?%*<>\"|\r\n\t";
constexpr int kMaxUploadNameLength = 511;

// A swipe queues one move per step; longer swipes take longer steps.
constexpr float kMaxSwipeSteps = 1000.0f;

// Sends a text without its terminating zero.
template <size_t N>
void sendText(int fd, const char (&text)[N]) {
    Console::sendFormatted(fd, "%s", text);
}

// Sends the text with its terminating zero byte.
template <size_t N>
void sendTextWithZero(int fd, const char (&text)[N]) {
    size_t left = N;
    const char* data = text;
    while (left > 0) {
        ssize_t sent = ::send(fd, data, left, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return;
        data += sent;
        left -= static_cast<size_t>(sent);
    }
}

// A plain file name: no folder separators, no leading dot, not empty.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find_first_of(kInvalidNameCharacters) == std::string::npos;
}

GLView* openGLView() { return Director::getInstance()->getOpenGLView(); }

void deliverTouch(void (GLView::*handler)(int, intptr_t[], float[], float[]), intptr_t id, float x, float y) {
    GLView* view = openGLView();
    if (!view) return;
    intptr_t ids[1] = {id};
    float xs[1] = {x};
    float ys[1] = {y};
    (view->*handler)(1, ids, xs, ys);
}

float stepSign(float from, float to) { return from < to ? 1.0f : (from > to ? -1.0f : 0.0f); }

}  // namespace

void Console::addBuiltInCommands() {
    auto bind = [this](void (Console::*member)(int, const std::string&)) {
        return [this, member](int fd, const std::string& args) { (this->*member)(fd, args); };
    };
    addCommand({"config", "Print the Configuration object", bind(&Console::commandConfig)});
    addCommand({"debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
                bind(&Console::commandDebugMsg)});
    addCommand({"director", "director commands, type -h or [director help] to list supported directives",
                bind(&Console::commandDirector)});
    addCommand({"exit", "Close connection to the console", bind(&Console::commandExit)});
    addCommand({"fileutils", "Flush or print the FileUtils info. Args: [flush | ] ", bind(&Console::commandFileUtils)});
    addCommand({"fps", "Turn on / off the FPS. Args: [on | off] ", bind(&Console::commandFps)});
    addCommand({"help", "Print this message", bind(&Console::commandHelp)});
    addCommand({"projection", "Change or print the current projection. Args: [2d | 3d]",
                bind(&Console::commandProjection)});
    addCommand({"resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]",
                bind(&Console::commandResolution)});
    addCommand({"scenegraph", "Print the scene graph", bind(&Console::commandSceneGraph)});
    addCommand({"texture", "Flush or print the TextureCache info. Args: [flush | ] ", bind(&Console::commandTextures)});
    addCommand({"touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
                bind(&Console::commandTouch)});
    // Served by parseCommand, which hands the socket to commandUpload; the
    // entry lists it in "help".
    addCommand({"upload", "upload file. Args: [filename base64_encoded_data]", nullptr});
    addCommand({"version", "print version string ", bind(&Console::commandVersion)});
}

void Console::commandConfig(int fd, const std::string&) {
    replyFromMainThread(fd, [] { return Configuration::getInstance()->getInfo(); });
}

void Console::commandDebugMsg(int fd, const std::string& args) {
    if (args == "on" || args == "off") {
        _forwardDebug = (args == "on");
    } else {
        sendFormatted(fd, "Debug message is: %s\n", _forwardDebug.load() ? "on" : "off");
    }
}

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

void Console::commandExit(int fd, const std::string&) {
    // Closed once the current scan is over, so the scan never meets a
    // closed socket number.
    if (!isExitRequested(fd)) _exitedClients.push_back(fd);
}

void Console::commandFileUtils(int fd, const std::string& args) {
    if (args == "flush") {
        runOnMainThread([] {
            if (FileUtils* fileUtils = FileUtils::getInstance()) fileUtils->purgeCachedEntries();
        });
    } else if (!args.empty()) {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    } else {
        replyFromMainThread(fd, [] {
            std::string text;
            FileUtils* fileUtils = FileUtils::getInstance();
            if (!fileUtils) return text;
            text += "\nSearch Paths:\n";
            for (const std::string& path : fileUtils->getSearchPaths()) text += path + "\n";
            text += "\nResolution Order:\n";
            for (const std::string& order : fileUtils->getSearchResolutionsOrder()) text += order + "\n";
            text += "\nWriteble Path:\n";
            text += fileUtils->getWritablePath() + "\n";
            text += "\nFull Path Cache:\n";
            // Seam: FileUtils keeps its resolved paths private and offers no
            // way to list them yet, so the heading stands alone.
            return text;
        });
    }
}

void Console::commandFps(int fd, const std::string& args) {
    if (args == "on" || args == "off") {
        const bool on = (args == "on");
        runOnMainThread([on] { Director::getInstance()->setDisplayStats(on); });
    } else {
        // The Director's fields belong to the main thread: read them there.
        replyFromMainThread(fd, [] {
            return StringUtils::format("FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off");
        });
    }
}

void Console::commandHelp(int fd, const std::string&) {
    sendTextWithZero(fd, "\nAvailable commands:\n");
    std::map<std::string, Command> commands;
    {
        std::lock_guard<std::mutex> lock(_commandsMutex);
        commands = _commands;
    }
    for (const auto& entry : commands) {
        const std::string& name = entry.first;
        sendFormatted(fd, "\t%s", name.c_str());
        if (name.size() <= 23) {
            for (size_t tabs = 3 - name.size() / 8; tabs > 0; --tabs) sendFormatted(fd, "\t");
        }
        sendFormatted(fd, "%s\n", entry.second.help.c_str());
    }
}

void Console::commandProjection(int fd, const std::string& args) {
    if (args == "2d" || args == "3d") {
        const int projection = args == "2d" ? Director::PROJECTION_2D : Director::PROJECTION_3D;
        runOnMainThread([projection] { Director::getInstance()->setProjection(projection); });
    } else if (!args.empty()) {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str());
    } else {
        replyFromMainThread(fd, [] {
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

void Console::commandResolution(int fd, const std::string& args) {
    if (!args.empty()) {
        // Missing or unreadable values count as 0.
        std::istringstream stream(args);
        int values[3] = {0, 0, 0};
        for (int& value : values) {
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

void Console::takeNewTouchId() {
    // splitmix64: a generator of the console's own.
    uint64_t z = (_touchRandomState += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    _shared->touchId = static_cast<int64_t>(z & 0x7fffffff);
}

void Console::queueTap(float x, float y) {
    takeNewTouchId();
    std::shared_ptr<SharedState> shared = _shared;
    runOnMainThread([shared, x, y] {
        const auto id = static_cast<intptr_t>(shared->touchId.load());
        deliverTouch(&GLView::handleTouchesBegin, id, x, y);
        deliverTouch(&GLView::handleTouchesEnd, id, x, y);
    });
}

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
    dx /= unit;
    dy /= unit;
    const float signX = stepSign(x1, x2);
    const float signY = stepSign(y1, y2);
    float x = x1;
    float y = y1;
    if (dx > dy) {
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
    queueTouch(&GLView::handleTouchesEnd, x2, y2);
}

void Console::commandTouch(int fd, const std::string& args) {
    if (args == "help" || args == "-h") {
        sendText(fd, kTouchHelp);
        return;
    }
    const std::vector<std::string> pieces = splitBySpace(args);
    if (pieces.empty()) return;
    auto number = [&pieces](size_t i) { return static_cast<float>(utils::atof(pieces[i].c_str())); };
    auto allFloats = [&pieces](size_t from) {
        for (size_t i = from; i < pieces.size(); ++i) {
            if (!isFloatText(pieces[i])) return false;
        }
        return true;
    };
    if (pieces[0] == "tap") {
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

void Console::commandVersion(int fd, const std::string&) { sendFormatted(fd, "%s\n", geVersion()); }

bool Console::commandUpload(int fd) {
    // The name, up to a space.
    std::string name;
    bool nameEnded = false;
    for (int i = 0; i < kMaxUploadNameLength; ++i) {
        char byte = 0;
        ssize_t got = recv(fd, &byte, 1, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // the connection broke before the data
        if (byte == ' ') {
            nameEnded = true;
            break;
        }
        if (std::strchr(kInvalidNameCharacters, byte) || byte == '\0') {
            sendTextWithZero(fd, "upload: invalid file name!\n");
            return true;
        }
        name += byte;
    }
    if (!nameEnded || !isPlainFileName(name) || name == "..") {
        sendTextWithZero(fd, "upload: invalid file name!\n");
        return true;
    }

    // Written next to its destination and renamed once complete, so a
    // broken upload never leaves a half file under the name.
    const std::string path = _writablePath + name;
    std::string temporary = _writablePath + ".upload-XXXXXX";
    int tempFd = mkstemp(temporary.data());
    FILE* file = tempFd >= 0 ? fdopen(tempFd, "wb") : nullptr;
    if (!file) {
        if (tempFd >= 0) {
            close(tempFd);
            unlink(temporary.c_str());
        }
        sendTextWithZero(fd, "can't create file!\n");
        return true;
    }

    // The body: base64 in groups of four characters, ended by a newline.
    bool complete = false;
    bool connected = true;
    bool written = true;
    while (true) {
        char group[4];
        int count = 0;
        ReadResult result = readBytes(fd, group, 4, &count);
        if (result == ReadResult::Full) {
            unsigned char decoded[4];
            size_t decodedLength = 0;
            if (base64DecodeToBuffer(reinterpret_cast<unsigned char*>(group), 4, decoded, &decodedLength) != 0 ||
                fwrite(decoded, 1, decodedLength, file) != decodedLength) {
                written = false;
            }
            continue;
        }
        if (result == ReadResult::Newline) {
            // Only whole groups count; a "\r" before the newline is allowed.
            complete = count == 1 || (count == 2 && group[0] == '\r');
        } else {
            connected = false;  // closed, failed or stalled past the timeout
        }
        break;
    }
    if (fclose(file) != 0) written = false;

    const bool succeeded = complete && written && rename(temporary.c_str(), path.c_str()) == 0;
    if (!succeeded) unlink(temporary.c_str());
    if (!connected) return false;
    if (succeeded) {
        sendFormatted(fd, "upload: %s written\n", name.c_str());
    } else {
        sendFormatted(fd, "upload: %s failed\n", name.c_str());
    }
    return true;
}

}  // namespace ge
