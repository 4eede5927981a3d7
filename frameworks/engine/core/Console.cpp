/*
 * Serves a text console over TCP from a thread of its own. The thread polls the listening socket
 * and the clients, reads one command line at a time, runs the matching callback and sends a
 * prompt. Work for the engine thread goes through the scheduler, and its answers come back through
 * a locked queue that the console thread empties, as it does with forwarded log lines. The client
 * list and its sockets are handled on the console thread without a lock, while commands, replies
 * and log lines each have a mutex.
 */
#include "core/Console.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "core/Director.h"
#include "core/EngineSettings.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/LogLevel.h"

namespace ge {
namespace {

// Also the longest an idle console waits before it notices a stop request, a queued reply or a log
// line.
constexpr int kPollTimeoutMs = 16;
constexpr int kListenBacklog = 50;
// One command line, including a closing zero place that is left unused by the reader: at most 511
// bytes are taken.
constexpr size_t kLineBufferSize = 512;
constexpr int kFirstRead = 6;  // long enough to tell "upload" lines apart
// A client that stops sending in the middle of a line (or stops reading)
// must not hold up the others for long.
constexpr int kClientIoTimeoutSeconds = 2;

const char kUnknownCommand[] = "Unknown command. Type 'help' for options\n";
const char kUnknownError[] = "Unknown error!\n";
const char kUploadInvalidArgs[] = "upload: invalid args! Type 'help' for options\n";

// Sends every byte; a peer that has gone never raises SIGPIPE.
void sendAll(int fd, const char* data, size_t size) {
    // send may accept only part of the data, so the loop goes on from where it stopped.
    while (size > 0) {
        ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        // Gives up without a report when the peer has gone or the send timeout has passed; the
        // rest of the data is dropped.
        if (sent <= 0) return;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
}

// Sends the text with its terminating zero byte.
template <size_t N>
void sendWithZero(int fd, const char (&text)[N]) {
    // N counts the terminator of the literal, so "Unknown error!\n" goes out as 15 characters and
    // a zero, 16 bytes.
    sendAll(fd, text, N);
}

void setIoTimeouts(int fd) {
    timeval timeout{kClientIoTimeoutSeconds, 0};
    // When this expires in the middle of a line, recv fails and readBytes answers Failed, which
    // makes parseCommand drop the client.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
}

}  // namespace

Console::Console() : _shared(std::make_shared<SharedState>()) {
    if (FileUtils* fileUtils = FileUtils::getInstance()) _writablePath = fileUtils->getWritablePath();
    // Clock ticks mixed with the object's address, so two consoles made at the same tick still
    // start from different states.
    _touchRandomState = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        reinterpret_cast<uintptr_t>(this);
    addBuiltInCommands();
    // The sink holds a bare pointer to this console, so it has to be removed before the console
    // goes.
    _logSinkId = addLogSink([this](std::string_view line) { queueDebugLine(line); });
}

Console::~Console() {
    // The sink goes first, then the thread is joined. The join must happen before the members are
    // destroyed, since the loop uses them and destroying a joinable std::thread ends the process.
    removeLogSink(_logSinkId);
    stop();
}

// ---------------------------------------------------------------- listening

bool Console::listenOnTCP(int port) {
    char portText[16];
    snprintf(portText, sizeof(portText), "%d", port);
    // Without the setting only this machine can connect. An empty setting becomes a null host
    // below, which together with AI_PASSIVE means all local IPv4 interfaces.
    const std::string address =
        EngineSettings::getInstance().getString(EngineSettings::kConsoleListenAddress, "127.0.0.1");

    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    int status = getaddrinfo(address.empty() ? nullptr : address.c_str(), portText, &hints, &results);
    if (status != 0) {
        ge::logError("net_listen error for %s: %s", portText, gai_strerror(status));
        return false;
    }

    int listenfd = -1;
    // Takes the first address that can be bound. A failed one is closed and the descriptor set
    // back to -1, which after the loop means that none worked.
    for (addrinfo* entry = results; entry; entry = entry->ai_next) {
        listenfd = socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (listenfd < 0) continue;
        int on = 1;
        // Lets the port be bound again soon after a restart, while old connections still linger in
        // TIME_WAIT.
        setsockopt(listenfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (bind(listenfd, entry->ai_addr, entry->ai_addrlen) == 0) break;
        close(listenfd);
        listenfd = -1;
    }
    freeaddrinfo(results);
    if (listenfd < 0) {
        ge::logError("net_listen: %s", std::strerror(errno));
        return false;
    }
    if (::listen(listenfd, kListenBacklog) != 0) {
        ge::logError("net_listen: %s", std::strerror(errno));
        close(listenfd);
        return false;
    }

    // Report the bound address: with port 0 the system picked the port.
    sockaddr_in bound{};
    socklen_t boundLength = sizeof(bound);
    char addressText[INET_ADDRSTRLEN];
    if (getsockname(listenfd, reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0 &&
        inet_ntop(AF_INET, &bound.sin_addr, addressText, sizeof(addressText))) {
        ge::log("Console: listening on  %s : %d", addressText, ntohs(bound.sin_port));
    } else {
        ge::logError("inet_ntop: %s", std::strerror(errno));
    }

    // On success the console thread owns the socket and closes it when it ends; on refusal it
    // still belongs to this method.
    if (!listenOnFileDescriptor(listenfd)) {
        close(listenfd);
        return false;
    }
    return true;
}

bool Console::listenOnFileDescriptor(int fd) {
    if (_running.load()) {
        ge::log("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    // Assigning a new thread over a joinable one would end the process, so the old one is joined
    // first.
    if (_thread.joinable()) _thread.join();  // a thread that ended on its own
    _listenfd = fd;
    _running = true;
    // Cleared before the thread starts; a request left from the last stop would end the new loop
    // at once.
    _endRequested = false;
    _thread = std::thread(&Console::loop, this);
    return true;
}

void Console::stop() {
    // Only asks; the loop sees the flag at the start of its next round and closes the sockets
    // itself. The join then waits for it, so this must be called from another thread: a thread
    // cannot join itself.
    if (_running.load()) _endRequested = true;
    if (_thread.joinable()) _thread.join();
}

// ---------------------------------------------------------------- commands and log

void Console::addCommand(const Command& command) {
    std::lock_guard<std::mutex> lock(_commandsMutex);
    // A command with the same name is replaced. The lock is needed because the console thread
    // looks names up while other threads may add them.
    _commands[command.name] = command;
}

void Console::addCommandOnMainThread(const Command& command) {
    Command queued = command;
    auto callback = command.callback;
    // The wrapper runs on the console thread, only queues the real callback and does not wait for
    // it. The prompt may therefore reach the client before the command's own output.
    queued.callback = [callback](int fd, const std::string& args) {
        if (!callback) return;
        runOnMainThread([callback, fd, args] { callback(fd, args); });
    };
    addCommand(queued);
}

void Console::log(const char* text) {
    if (text) queueDebugLine(text);
}

void Console::queueDebugLine(std::string_view line) {
    // Tested before the lock, so logging stays cheap while no forwarding is wanted. Relaxed order
    // is enough, as the mutex guards the lines themselves.
    if (!_forwardDebug.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(_debugMutex);
    _debugLines.emplace_back(line);
}

// ---------------------------------------------------------------- sending

void Console::sendFormatted(int fd, const char* format, ...) {
    char buffer[16386];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n <= 0) return;
    // vsnprintf returns the length the full text would have had. A text of 20000 characters is
    // thus cut to the 16385 that fit beside the terminator.
    sendAll(fd, buffer, std::min(static_cast<size_t>(n), sizeof(buffer) - 1));
}

void Console::sendPrompt(int fd) { sendAll(fd, "> ", 2); }

// ---------------------------------------------------------------- the console thread

void Console::loop() {
    std::vector<pollfd> watched;
    while (!_endRequested.load()) {
        watched.clear();
        // The listener is always entry 0, so the clients start at 1 below. The list is rebuilt
        // each round because clients come and go.
        watched.push_back({_listenfd, POLLIN, 0});
        for (const Client& client : _clients) watched.push_back({client.fd, POLLIN, 0});

        int ready = poll(watched.data(), watched.size(), kPollTimeoutMs);
        if (ready < 0) {
            if (errno != EINTR) log("Abnormal error in select()\n");
            continue;
        }
        if (ready > 0) {
            // Accepting before the scan means the new client cannot be given a descriptor number
            // freed by the drops below, which would make an old event look like its own. It is
            // polled from the next round on.
            if (watched[0].revents & POLLIN) addClient();
            for (size_t i = 1; i < watched.size(); ++i) {
                const int fd = watched[i].fd;
                const short events = watched[i].revents;
                if (events == 0) continue;
                bool keep = false;
                int pending = 0;
                // A peer that sent a command and then hung up still has it read, because the
                // pending bytes count even with POLLHUP. Each client gets one command per round;
                // what is left makes the next poll return at once.
                if ((events & (POLLIN | POLLHUP)) && ioctl(fd, FIONREAD, &pending) == 0 && pending > 0) {
                    keep = parseCommand(fd);
                }
                // Readable with nothing pending is a peer that has gone.
                if (!keep) dropClient(fd);
            }
            // Clients that asked to leave are closed only now, so their descriptor numbers stay
            // valid throughout the scan. One already dropped there is ignored by dropClient.
            for (int fd : _exitedClients) dropClient(fd);
            _exitedClients.clear();
        }
        // Also reached when poll times out, so replies and log lines go out even if no client
        // sends anything.
        sendQueuedReplies();
        sendDebugLines();
    }

    for (const Client& client : _clients) close(client.fd);
    _clients.clear();
    close(_listenfd);
    _listenfd = -1;
    // Last, so that listenOnFileDescriptor refuses a new start until the old sockets are closed.
    _running = false;
}

void Console::addClient() {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    int fd = accept4(_listenfd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (fd < 0) return;
    setIoTimeouts(fd);
    // The system reuses descriptor numbers, so the serial is what tells a new client from an
    // earlier one with the same number.
    _clients.push_back({fd, _nextClientSerial++});
    sendPrompt(fd);
}

void Console::dropClient(int fd) {
    auto it = std::find_if(_clients.begin(), _clients.end(), [fd](const Client& c) { return c.fd == fd; });
    // A descriptor that is not in the list is left alone, which prevents closing it twice.
    if (it == _clients.end()) return;
    _clients.erase(it);
    close(fd);
}

bool Console::isExitRequested(int fd) const {
    return std::find(_exitedClients.begin(), _exitedClients.end(), fd) != _exitedClients.end();
}

void Console::sendQueuedReplies() {
    std::vector<Reply> replies;
    {
        std::lock_guard<std::mutex> lock(_shared->repliesMutex);
        // The queue is emptied under the lock and sent after it, so a slow client does not hold up
        // the engine thread that adds replies.
        replies.swap(_shared->replies);
    }
    for (const Reply& reply : replies) {
        // If the client with descriptor 9 and serial 3 has left and a new one has descriptor 9
        // with serial 8, the reply made for serial 3 is dropped instead of reaching a stranger.
        bool stillThere = std::any_of(_clients.begin(), _clients.end(), [&reply](const Client& c) {
            return c.fd == reply.fd && c.serial == reply.serial;
        });
        if (stillThere) sendAll(reply.fd, reply.text.data(), reply.text.size());
    }
}

void Console::sendDebugLines() {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(_debugMutex);
        // Swapped out so that threads that log do not wait for the network. Lines taken while no
        // client is connected are discarded.
        lines.swap(_debugLines);
    }
    for (const std::string& line : lines) {
        for (const Client& client : _clients) sendAll(client.fd, line.data(), line.size());
    }
}

// ---------------------------------------------------------------- the line protocol

Console::ReadResult Console::readBytes(int fd, char* buffer, int size, int* count) {
    *count = 0;
    for (int i = 0; i < size; ++i) {
        char byte = 0;
        // One byte at a time, so nothing after the newline is taken from the socket; the next
        // command stays there for the next round. The newline itself is stored and counted.
        ssize_t got = recv(fd, &byte, 1, 0);
        if (got == 1) {
            buffer[(*count)++] = byte;
            if (byte == '\n') return ReadResult::Newline;
        } else if (got == 0) {
            return ReadResult::Closed;
        } else if (errno != EINTR) {
            return ReadResult::Failed;  // including the receive timeout
        }
    }
    return ReadResult::Full;
}

bool Console::parseCommand(int fd) {
    char buffer[kLineBufferSize];
    int count = 0;
    // Reads up to six bytes first, because an upload is followed by data that must not be
    // swallowed as a line. A short command such as "help" ends here at its newline. Returning
    // false from this method makes the loop drop the client.
    ReadResult first = readBytes(fd, buffer, kFirstRead, &count);
    if (first == ReadResult::Failed) return false;
    if (first == ReadResult::Closed && count == 0) return false;

    // Only a full read guarantees that six bytes are there to compare.
    if (first == ReadResult::Full && std::memcmp(buffer, "upload", 6) == 0) {
        char next = 0;
        ssize_t got;
        do {
            got = recv(fd, &next, 1, 0);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return false;
        // The byte after the word decides, and the space is already consumed when commandUpload
        // takes over the socket.
        if (next == ' ') {
            if (!commandUpload(fd)) return false;
        } else {
            sendWithZero(fd, kUploadInvalidArgs);
        }
        sendPrompt(fd);
        return true;
    }

    if (first == ReadResult::Full) {
        // The rest of the line, newline kept: at most 511 characters in all;
        // a longer line's remainder is read as the next line.
        int more = 0;
        // With 6 bytes already read, at most 512 - 1 - 6 = 505 more are taken.
        ReadResult rest = readBytes(fd, buffer + count, static_cast<int>(kLineBufferSize) - 1 - count, &more);
        if (rest == ReadResult::Failed) {
            sendPrompt(fd);
            sendWithZero(fd, kUnknownError);
            return false;
        }
        count += more;
    } else if (first == ReadResult::Newline) {
        // "help" and its newline count 5, so the text is 4 long. In a longer line the newline
        // stays and is removed when the pieces are trimmed.
        --count;  // the text ends before the newline
    }
    const std::string line(buffer, static_cast<size_t>(count));

    std::vector<std::string> pieces = splitBySpace(line);
    bool handled = false;
    if (!pieces.empty()) {
        // A copy, taken under the lock: the callback may replace its own entry.
        Command command;
        {
            std::lock_guard<std::mutex> lock(_commandsMutex);
            // Trimming also removes a carriage return, so a line ended by "\r\n" still finds its
            // command.
            auto it = _commands.find(trimWhitespace(pieces[0]));
            if (it != _commands.end()) {
                command = it->second;
                handled = true;
            }
        }
        if (handled) {
            std::string args;
            // Pieces are joined with one space each, and a doubled space has produced an empty
            // piece, so runs of spaces inside the arguments survive.
            for (size_t i = 1; i < pieces.size(); ++i) {
                if (i > 1) args += ' ';
                args += trimWhitespace(pieces[i]);
            }
            if (command.callback) command.callback(fd, args);
        }
    }
    // An empty line has no pieces and gets this answer too.
    if (!handled) sendWithZero(fd, kUnknownCommand);

    // True keeps the scan from dropping the client here; the loop closes it from _exitedClients,
    // and no prompt is sent.
    if (isExitRequested(fd)) return true;  // the client is gone; closed after the scan
    sendPrompt(fd);
    return true;
}

std::vector<std::string> Console::splitBySpace(const std::string& text) {
    // Cuts at every single space: two spaces between a and b give "a", "" and "b". A space at the
    // very end adds no empty piece.
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        size_t space = text.find(' ', start);
        if (space == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, space - start));
        start = space + 1;
    }
    return pieces;
}

std::string Console::trimWhitespace(const std::string& text) {
    // Text of whitespace only gives an empty string, as both ends stop where they meet.
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

bool Console::isFloatText(const std::string& text) {
    std::istringstream stream(text);
    float value = 0;
    // Leading blanks are not skipped, and the whole text must be used up: "1.5" passes, while "
    // 1.5", "1.5x" and an empty text do not.
    stream >> std::noskipws >> value;
    return !stream.fail() && stream.eof();
}

// ---------------------------------------------------------------- main-thread work

void Console::runOnMainThread(std::function<void()> task) {
    // The Director owns the console, so it exists while the console runs.
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Without a scheduler the task is dropped silently, and a client waiting for its reply gets
    // none.
    if (scheduler) scheduler->performFunctionInEngineThread(task);
}

void Console::replyFromMainThread(int fd, std::function<std::string()> produce) {
    // Reads the client list without a lock, so it must be called on the console thread, as a
    // command callback is.
    uint64_t serial = 0;
    for (const Client& client : _clients) {
        if (client.fd == fd) serial = client.serial;
    }
    // The task holds the shared state and not the console, so it can still run after the console
    // has been destroyed.
    std::shared_ptr<SharedState> shared = _shared;
    runOnMainThread([shared, fd, serial, produce = std::move(produce)] {
        // Runs on the engine thread before the lock is taken, so a slow producer does not block
        // the console thread.
        std::string text = produce();
        // The prompt sent after the command went out before this text, so the reply brings a new
        // one.
        text += "> ";
        std::lock_guard<std::mutex> lock(shared->repliesMutex);
        shared->replies.push_back({fd, serial, std::move(text)});
    });
}

}  // namespace ge
