#pragma once
// The debug console: a line-oriented TCP text console a developer connects
// to (nc, telnet) to inspect and drive the running game. Nothing listens
// until listenOnTCP or listenOnFileDescriptor is called; the console then
// serves its clients on a thread of its own. Work that touches engine state
// is queued to the main thread through the Director's scheduler, and its
// answer is handed back to the console thread to send.
//
// Console.cpp holds the server and the line protocol; core/ConsoleCommands.cpp
// the built-in commands that need nothing above core, and
// director/ConsoleCommands.cpp (the director library) the ones that reach
// the Director, the scene graph and the GL view.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/Ref.h"

namespace ge {

class Node;

class Console : public Ref {
public:
    struct Command {
        std::string name;
        std::string help;
        // Called on the console thread with the client socket and the
        // argument text (the pieces after the name, trimmed, joined by spaces).
        std::function<void(int fd, const std::string& args)> callback;
    };

    // Fills the command table with the built-in commands and takes the
    // writable folder. Any thread may log; the console forwards log lines
    // to its clients after "debugmsg on".
    Console();
    ~Console() override;

    // Listens on the port of the configured address (the engine setting
    // "console.listenAddress", loopback by default) and starts the console
    // thread. Port 0 picks a free port (logged). False on failure.
    bool listenOnTCP(int port);
    // Serves an already listening socket, which the console then owns.
    // False (socket untouched) when the console is already running.
    bool listenOnFileDescriptor(int fd);
    // Ends the console thread and closes every socket; waits for the thread.
    void stop();
    bool isRunning() const { return _running.load(); }

    // Stores a copy under the command's name, replacing any command of that
    // name. Call it before listening or from the console thread itself.
    void addCommand(const Command& command);
    // Like addCommand, but the callback runs on the main thread (at the
    // scheduler's next update) instead of the console thread: the form for
    // callbacks that reach the scene graph or a script state.
    void addCommandOnMainThread(const Command& command);

    // Every console adds the commands that reach the Director, the scene
    // graph and the GL view ("director", "fps", "projection", "resolution",
    // "scenegraph", "texture", "touch") through this installer after its
    // core commands. The director library installs addEngineCommands (its
    // registrar, linked into every executable); without it a console has
    // only the core commands.
    using CommandInstaller = void (*)(Console* console);
    static void setEngineCommandInstaller(CommandInstaller installer);
    // Defined in the director library.
    static void addEngineCommands(Console* console);

    // Queues a copy of the text for the clients when forwarding is on.
    // Callable from any thread.
    void log(const char* text);

    // Sends text to one client: no terminating zero, never SIGPIPE, at most
    // 16385 characters of formatted text.
    static void sendFormatted(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void sendPrompt(int fd);

    // The line helpers of the protocol, public for the commands.
    static std::vector<std::string> splitBySpace(const std::string& text);
    static std::string trimWhitespace(const std::string& text);
    // True when the whole text reads as one float (no blanks allowed).
    static bool isFloatText(const std::string& text);

private:
    struct Client {
        int fd;
        uint64_t serial;  // tells a reused socket number from the client that had it
    };
    struct Reply {
        int fd;
        uint64_t serial;
        std::string text;
    };
    // State that main-thread tasks reach; they hold it by shared pointer, so
    // a task that runs after the console has gone touches nothing freed.
    struct SharedState {
        std::mutex repliesMutex;
        std::vector<Reply> replies;
        std::atomic<int64_t> touchId{0};
    };

    enum class ReadResult { Newline, Full, Closed, Failed };

    void loop();
    void addClient();
    void dropClient(int fd);
    bool parseCommand(int fd);
    void sendQueuedReplies();
    void sendDebugLines();
    void queueDebugLine(std::string_view line);
    bool isExitRequested(int fd) const;

    // Reads one byte at a time into buffer, at most size bytes, stopping
    // after a newline; *count gets the bytes read (the newline included).
    static ReadResult readBytes(int fd, char* buffer, int size, int* count);

    // Runs `produce` on the main thread and sends its text, then a prompt,
    // to the client (if it is still connected).
    void replyFromMainThread(int fd, std::function<std::string()> produce);
    // Queues `task` on the Director's scheduler.
    static void runOnMainThread(std::function<void()> task);

    void addBuiltInCommands();
    void commandConfig(int fd, const std::string& args);
    void commandDebugMsg(int fd, const std::string& args);
    void commandDirector(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandFps(int fd, const std::string& args);
    void commandHelp(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandTextures(int fd, const std::string& args);
    void commandTouch(int fd, const std::string& args);
    void commandVersion(int fd, const std::string& args);
    // Reads the rest of an "upload" line from the socket; false when the
    // connection broke (the client is then dropped).
    bool commandUpload(int fd);
    void queueTap(float x, float y);
    void queueSwipe(float x1, float y1, float x2, float y2);
    void takeNewTouchId();

    static int printSceneGraph(std::string* out, Node* node, int level);

    int _listenfd = -1;
    std::vector<Client> _clients;
    uint64_t _nextClientSerial = 1;
    // Clients that ran "exit" during the current scan; closed after it.
    std::vector<int> _exitedClients;
    std::thread _thread;
    std::atomic<bool> _running{false};
    std::atomic<bool> _endRequested{false};
    std::string _writablePath;
    // Scripts may add commands while the console thread reads the table.
    mutable std::mutex _commandsMutex;
    std::map<std::string, Command> _commands;
    std::atomic<bool> _forwardDebug{false};
    std::mutex _debugMutex;
    std::vector<std::string> _debugLines;
    std::shared_ptr<SharedState> _shared;
    uint64_t _touchRandomState;  // private generator: the C library's rand() stays untouched
    int _logSinkId = 0;
};

}  // namespace ge
