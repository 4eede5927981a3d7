// The console's built-in commands that need nothing above core; the ones
// that reach the Director, the scene graph and the GL view are in the
// director library (director/ConsoleCommands.cpp). Each runs on the console
// thread; what reads or changes engine state runs as a main-thread task whose
// answer is handed back to the console thread (see
// Console::replyFromMainThread).
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/AtomicFile.h"
#include "core/Base64.h"
#include "core/Configuration.h"
#include "core/Console.h"
#include "core/FileUtils.h"
#include "core/Version.h"

namespace ge {
namespace {

// Characters an uploaded file name may not hold.
const char kInvalidNameCharacters[] = ":/\\?%*<>\"|\r\n\t";
constexpr int kMaxUploadNameLength = 511;

Console::CommandInstaller g_engineCommands = nullptr;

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

}  // namespace

void Console::setEngineCommandInstaller(CommandInstaller installer) { g_engineCommands = installer; }

void Console::addBuiltInCommands() {
    auto bind = [this](void (Console::*member)(int, const std::string&)) {
        return [this, member](int fd, const std::string& args) { (this->*member)(fd, args); };
    };
    addCommand({"config", "Print the Configuration object", bind(&Console::commandConfig)});
    addCommand({"debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
                bind(&Console::commandDebugMsg)});
    addCommand({"exit", "Close connection to the console", bind(&Console::commandExit)});
    addCommand({"fileutils", "Flush or print the FileUtils info. Args: [flush | ] ", bind(&Console::commandFileUtils)});
    addCommand({"help", "Print this message", bind(&Console::commandHelp)});
    // Served by parseCommand, which hands the socket to commandUpload; the
    // entry lists it in "help".
    addCommand({"upload", "upload file. Args: [filename base64_encoded_data]", nullptr});
    addCommand({"version", "print version string ", bind(&Console::commandVersion)});
    // Then the commands that reach the Director, the scene graph and the GL
    // view, where the director library installed them.
    if (g_engineCommands) g_engineCommands(this);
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

    // Written whole or not at all (core/AtomicFile.h), so a broken upload,
    // a kill or a full disk never leaves a half file under the name.
    const std::string path = _writablePath + name;
    AtomicFileWriter file(path, 0666);
    if (!file.isOpen()) {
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
                !file.write(decoded, decodedLength)) {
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
    const bool succeeded = complete && written && file.commit();
    if (!connected) return false;
    if (succeeded) {
        sendFormatted(fd, "upload: %s written\n", name.c_str());
    } else {
        sendFormatted(fd, "upload: %s failed\n", name.c_str());
    }
    return true;
}

}  // namespace ge
