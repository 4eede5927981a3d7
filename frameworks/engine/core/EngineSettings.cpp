/*
 * Holds the engine's settings as a map of text, filled from compiled-in defaults and then overlaid
 * by a settings file and by setString. The store is built on first use; naming the game folder
 * later can overlay a second file. One mutex guards the map and the path last read, and numbers
 * are parsed from the text at each request.
 */
#include "core/EngineSettings.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "core/GameFolder.h"
#include "core/Log.h"

namespace ge {
namespace {

// The values the packaging tools of the game were built with.
const std::map<std::string, std::string, std::less<>>& defaults() {
    static const std::map<std::string, std::string, std::less<>> values = {
        {EngineSettings::kResourceKey1, "r8Kq2mVz5TnW1xLp"},
        {EngineSettings::kResourceKey2, "G4hYc7DsJ0fBu3Qe"},
        {EngineSettings::kResourceCheck1, "0x5a17c3e99b04d268"},
        {EngineSettings::kResourceCheck2, "0x3e8f21b7c6d5094a"},
        {EngineSettings::kMaxInflatedSize, "536870912"},
        // 256 MiB, all mipmap levels of one image together.
        {EngineSettings::kMaxImageBytes, "268435456"},
        // The debug console is reachable from this machine only.
        {EngineSettings::kConsoleListenAddress, "127.0.0.1"},
        {EngineSettings::kScriptKey, "7qbWeh"},
        {EngineSettings::kScriptSign, "XXTEA"},
    };
    return values;
}

// The result is a view into the argument, so it lives no longer than the text passed in.
std::string_view trim(std::string_view text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

EngineSettings::EngineSettings() : _values(defaults()) {}

namespace {
// Lets gameFolderNamed see whether the store exists without creating it, which getInstance would
// do.
std::atomic<EngineSettings*> g_instance{nullptr};
}  // namespace

std::string EngineSettings::settingsFile() {
    const char* explicitPath = getenv("GE_SETTINGS");
    // An explicit path is returned without checking that it exists; loadFromFile logs it if it
    // cannot be opened. An empty variable counts as unset.
    if (explicitPath && *explicitPath) return explicitPath;
    const std::string folder = gameFolder();
    if (folder.empty()) return "";
    std::string path = folder + "/engine-settings.conf";
    return isRegularFile(path) ? path : "";
}

EngineSettings& EngineSettings::getInstance() {
    // The static initialiser runs once even when several threads make the first call together.
    static EngineSettings* instance = [] {
        auto* settings = new EngineSettings();  // never destroyed: readers may run during exit
        const std::string path = settingsFile();
        if (!path.empty() && settings->loadFromFile(path)) {
            std::lock_guard<std::mutex> lock(settings->_mutex);
            settings->_readFrom = path;
        }
        // Published only after the file is read, so gameFolderNamed never picks up a half-filled
        // store.
        g_instance = settings;
        return settings;
    }();
    return *instance;
}

void EngineSettings::gameFolderNamed() {
    EngineSettings* settings = g_instance.load();
    const char* explicitPath = getenv("GE_SETTINGS");
    // Not read yet: the first use reads the folder's file.
    if (!settings || (explicitPath && *explicitPath)) return;
    const std::string path = settingsFile();
    {
        // The lock ends with this block because loadFromString takes the same mutex, which is not
        // recursive; holding it across the load would deadlock.
        std::lock_guard<std::mutex> lock(settings->_mutex);
        if (path.empty() || path == settings->_readFrom) return;
        // Recorded before loading, so naming the same folder again does not reread the file and
        // undo later setString calls.
        settings->_readFrom = path;
    }
    settings->loadFromFile(path);
}

bool EngineSettings::loadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log("EngineSettings: cannot read %s", path.c_str());
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    loadFromString(text.str());
    return true;
}

void EngineSettings::loadFromString(std::string_view text) {
    std::lock_guard<std::mutex> lock(_mutex);
    int lineNumber = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // A last line without a newline empties the text and ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        size_t equals = line.find('=');
        // Splits at the first '=', so "a = b=c" stores "b=c" under "a". A line without '=' or with
        // nothing before it gets an empty key and is skipped.
        std::string_view key = equals == std::string_view::npos ? std::string_view{} : trim(line.substr(0, equals));
        if (key.empty()) {
            log("EngineSettings: line %d is not \"key = value\"", lineNumber);
            continue;
        }
        // A repeated key keeps its last value, and "key =" stores an empty text that replaces the
        // default.
        _values[std::string(key)] = std::string(trim(line.substr(equals + 1)));
    }
}

// Returns a copy made under the lock, so later changes to the store do not affect it. The fallback
// is for absent keys only; a key stored empty gives "".
std::string EngineSettings::getString(const std::string& key, const std::string& fallback) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _values.find(key);
    return it == _values.end() ? fallback : it->second;
}

uint64_t EngineSettings::getUnsigned(const std::string& key, uint64_t fallback) const {
    std::string text = getString(key);
    // strtoull would accept "-1" and wrap it to a huge number, so a leading minus is refused
    // first.
    if (text.empty() || text.front() == '-') return fallback;
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose: "0x10" gives 16, "10" gives 10 and "010" gives 8.
    unsigned long long value = strtoull(text.c_str(), &end, 0);
    // Overflow sets errno, and trailing characters leave end short of the terminator, so "12MB"
    // gives the fallback, not 12.
    if (errno != 0 || end == text.c_str() || *end != '\0') return fallback;
    return value;
}

void EngineSettings::setString(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values[key] = value;
}

void EngineSettings::resetToDefaults() {
    std::lock_guard<std::mutex> lock(_mutex);
    // Replaces the whole map, so keys that only a file or setString added disappear too.
    _values = defaults();
}

}  // namespace ge
