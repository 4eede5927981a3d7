#pragma once
// The engine's built-in settings (keys, salts, limits) in one place. Every
// value has a default compiled in here; a flat "key = value" text file may
// override them. Values are secrets as often as not: never log them.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace ge {

class EngineSettings {
public:
    // Keys of the values the engine reads.
    static constexpr const char* kResourceKey1 = "resource.key1";
    static constexpr const char* kResourceKey2 = "resource.key2";
    static constexpr const char* kResourceCheck1 = "resource.check1";  // a 64-bit number, 0x-prefixed hex
    static constexpr const char* kResourceCheck2 = "resource.check2";
    static constexpr const char* kMaxInflatedSize = "zip.maxInflatedSize";  // bytes
    static constexpr const char* kMaxImageBytes = "image.maxDecodedBytes";   // bytes of one decoded image
    static constexpr const char* kConsoleListenAddress = "console.listenAddress";  // IPv4 address text
    static constexpr const char* kScriptKey = "lua.scriptKey";    // key of signed scripts
    static constexpr const char* kScriptSign = "lua.scriptSign";  // signature that marks them

    // The process-wide store. On first use it loads the file named by the
    // environment variable GE_SETTINGS, or else "engine-settings.conf" in the
    // game's folder (core/GameFolder.h: the client's --resources or DIR, or
    // GE_RESOURCE_ROOT), when such a file exists.
    static EngineSettings& getInstance();
    // The game's folder was named (setGameFolder): a store that read its
    // file already, from another folder, reads this folder's file over what
    // it holds. Nothing when GE_SETTINGS names the file.
    static void gameFolderNamed();
    // The settings file of the process: GE_SETTINGS, else the game's folder's
    // "engine-settings.conf"; "" when neither names one that exists.
    static std::string settingsFile();

    // Reads "key = value" lines ('#' starts a comment line; blanks around key
    // and value are trimmed) over the current values. False when the file
    // cannot be read; malformed lines are logged by number and skipped.
    bool loadFromFile(const std::string& path);
    void loadFromString(std::string_view text);

    // The value for `key`, or `fallback` when neither the file nor the
    // defaults have one.
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    // Decimal or 0x-prefixed hex; `fallback` when absent or not a number.
    uint64_t getUnsigned(const std::string& key, uint64_t fallback = 0) const;

    void setString(const std::string& key, const std::string& value);
    // Back to the compiled-in defaults.
    void resetToDefaults();

private:
    EngineSettings();

    mutable std::mutex _mutex;
    std::map<std::string, std::string, std::less<>> _values;
    std::string _readFrom;  // the settings file read last, under _mutex
};

}  // namespace ge
