#pragma once
// The engine's small persistent key-value store for settings and flags:
// bools, integers (kept as 64 bits; the int getters saturate), floats,
// doubles and UTF-8 strings under string keys.
//
// The values live in one file in the writable folder ("user-defaults.xml",
// see STORE_FILE_NAME), read when the singleton is created and written by
// flush(). Two processes of one game may share the file: a write takes the
// store's lock, reads the file as it is now, applies this process's own
// sets and deletions since its last write and replaces the file whole
// (core/SharedStore.h), so neither drops the other's keys, and a write cut
// short leaves the previous store whole. A write that finds the store locked
// (another process stopped in its write) leaves its changes beside it in
// "<store>.pending", which readers apply and the next write takes in; the
// write at exit says so in the log. A process keeps its waiting changes in
// one file, replaced by each busy flush whatever another process holds, and
// the store records what it took in (the files, and for each process the
// number of its latest file taken), so that a change a later file carries
// on is never applied again over a newer value; the store keeps, for each
// key, the time of the flush whose value (or deletion) it holds, and a
// waiting change counts only when it was flushed later, so the last flush
// of a key wins whichever process made it and whenever a stopped writer
// resumes. A store that cannot be read or parsed loads as empty, kept aside
// as "<store>.damaged-<n>" so that the next write throws nothing away (one
// line names both).
//
// Settings of earlier versions sit in a legacy file, "UserDefault.xml" in
// the cache folder ($XDG_CACHE_HOME/ge-client, or ~/.cache/ge-client): a
// root element with one child per key holding the value as text. The first
// time a key is read its legacy entry moves into the store: the value is
// stored under the key and the store written, and only then does the entry
// leave the legacy file, so a run ended at any step, or a store that cannot
// be written, keeps the value in one file or the other. A key set or deleted
// leaves the legacy file once the store is written. The store answers for
// any key it holds; a file left without entries is deleted. The legacy file
// is read once per process (again only when a key it held is asked for and
// the file changed since), so reads cost the same with or without it.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Value.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace ge {

class UserDefault {
public:
    static constexpr const char* STORE_FILE_NAME = "user-defaults.xml";
    static constexpr const char* LEGACY_FILE_NAME = "UserDefault.xml";

    // The singleton: on creation computes the legacy file path and loads the
    // store from the writable folder of FileUtils.
    static UserDefault* getInstance();
    // Deletes the singleton; values set since the last flush are written
    // first (beside the store when another process holds it: logged).
    static void destroyInstance();
    // The legacy file's path; empty until the first getInstance.
    static const std::string& getXMLFilePath();
    // Whether the legacy file can be opened for reading.
    static bool isXMLFileExist();

    // Getters: the stored value converted to the kind asked for, or the
    // default when the key is absent (strings: also when the stored value is
    // not a string).
    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key);
    int getIntegerForKey(const char* key, int defaultValue);
    float getFloatForKey(const char* key);
    float getFloatForKey(const char* key, float defaultValue);
    double getDoubleForKey(const char* key);
    double getDoubleForKey(const char* key, double defaultValue);
    std::string getStringForKey(const char* key);
    std::string getStringForKey(const char* key, const std::string& defaultValue);

    // Setters change the values in memory; flush() makes them durable.
    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    // An integer past 32 bits, kept whole (read back with getValueForKey).
    void setInteger64ForKey(const char* key, int64_t value);
    void setFloatForKey(const char* key, float value);
    void setDoubleForKey(const char* key, double value);
    void setStringForKey(const char* key, const std::string& value);

    // The stored value whatever its kind, or a Value of type NONE when the
    // key is absent (a legacy entry reads as a string).
    Value getValueForKey(const char* key);
    // Removes the key; flush() makes it durable.
    void deleteValueForKey(const char* key);

    // Writes this process's changes since its last write into the store as
    // the file holds it now (keys other processes wrote are kept and become
    // visible here). It never waits for the store's lock: when another
    // process holds it, the changes go to a file beside the store that every
    // reader applies and the next write of any process takes in (logged
    // once), and the flush returns at once. False (logged) when neither
    // could be written; the values and changes stay in memory.
    bool flush();

    // The store file's full path.
    const std::string& getStorePath() const { return _storePath; }

    // A change waiting beside the store: the time of the flush that made
    // it, the value (none for a deletion), and the number of the waiting
    // file it was first written to (a process's later files carry it on).
    struct WaitingChange {
        std::string stamp;
        std::optional<Value> value;
        uint64_t origin = 0;
    };
    using WaitingChanges = std::map<std::string, WaitingChange>;

    ~UserDefault();
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

private:
    explicit UserDefault(std::string storePath);

    // Where a write ended: in the store, in a file of changes beside it (the
    // store was locked by another process), or nowhere (logged).
    enum class Written { Store, Pending, Failed };
    Written write();
    // Writes `_changes`, stamped `stamp` (the write's time), to this
    // process's file of waiting changes in `folder`: a new file that
    // supersedes this process's previous one, holding what the store did
    // not take in of it too, whatever another process holds (a write that
    // read the previous file names it in the store, and readers skip what
    // it took in wherever it is carried on). Logged the first time the
    // store is busy.
    bool writePending(const std::string& folder, const std::string& stamp);
    // Drops from `_waiting` what the store took in: everything when it took
    // in `_waitingFile` (gone, or named by it), else the changes first
    // written to a file it took in; keeps everything when the store cannot
    // be read.
    void dropWaitingTakenIn(const std::string& folder);

    void load();
    // The stored value, or null when the key is absent.
    const Value* find(const char* key) const;
    void store(const char* key, Value value);

    // The key's legacy text when the store holds nothing for it and the
    // legacy file has an entry with a value; the entry stays in the file.
    bool legacyText(const char* key, std::string* text);
    // Removes the keys' entries from the legacy file (no file work for keys
    // it has no entry for).
    void removeLegacyEntries(const std::set<std::string>& keys);
    void loadLegacyEntries();
    bool hasLegacyEntry(const std::string& key);

    std::string _storePath;
    // What this process sees: the store as last read or written, with its
    // own changes since.
    std::map<std::string, Value> _values;
    // This process's own sets (a value) and deletions (none) since its last
    // write: what the next write applies to the file, and whose legacy
    // entries leave the legacy file after it.
    std::map<std::string, std::optional<Value>> _changes;
    // Keys whose legacy entries could not leave the legacy file yet (busy):
    // the store answers for them, and the next write tries again.
    std::set<std::string> _legacyUnremoved;
    // This process's file of changes waiting beside the store (its name in
    // "<store>.pending", empty when none) and what it holds.
    std::string _waitingFile;
    WaitingChanges _waiting;
    // This process's earlier files, which `_waitingFile` supersedes or the
    // store took in: removed together once there are this many.
    std::vector<std::string> _supersededFiles;
    static constexpr size_t kSupersededFilesKept = 16;
    // The bytes of a store that could not be read and was kept aside
    // already (a store damaged again is kept aside again).
    std::string _damagedStore;
    // Whether the busy store was logged since the last write into it.
    bool _storeBusyLogged = false;
    // The legacy file's entries (the first of each name: its text, or none
    // for an entry without a value), read once, with the file's stamp then.
    bool _legacyLoaded = false;
    std::string _legacyStamp;
    std::map<std::string, std::optional<std::string>> _legacyEntries;
};

}  // namespace ge
