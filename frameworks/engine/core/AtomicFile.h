#pragma once
// Files replaced so that readers see either the old file or the whole new
// one, also across a crash, a kill or a full disk.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace ge {

// Writes a file whole or not at all. The bytes go to an unnamed file in the
// target's folder (O_TMPFILE; where the file system has none, to a
// uniquely named one beside the target, `<target>.ge-tmp-XXXXXXXX`), so that
// a process killed while writing leaves nothing behind. `commit` checks
// every write, flushes and syncs the file, checks its close, gives it a
// temporary name (`<target>.ge-tmp`), renames it over the target (never
// following a link there) and syncs the folder. A writer destroyed before
// its commit, or whose commit failed, leaves the old file as it was and no
// temporary file. A process killed between the temporary name and the
// rename leaves the temporary: the client's start (removeAbandonedTemporariesBelow),
// the first writer into that folder in a process and the next write of that
// target remove it. Writers hold their temporary locked (flock) from before
// it has a name until the rename, so a temporary whose lock can be taken is
// a dead writer's, whatever its age: only files of our naming that no live
// writer holds are removed, and only the current user's regular files.
class AtomicFileWriter {
public:
    // The new file gets `permissions`, less the process's umask.
    explicit AtomicFileWriter(std::string path, unsigned permissions = 0600);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool isOpen() const { return _fd >= 0; }
    // False once any write failed (the commit then fails too).
    bool write(const void* bytes, size_t size);
    // A stdio stream over the file for libraries that write to one (made on
    // the first call; use either it or `write`). Its errors fail the commit.
    FILE* stream();
    // True when the target now holds exactly what was written. On failure
    // errno tells why (the caller logs it).
    bool commit();
    // The same, but the file never replaces another: it takes the first of
    // `candidate(0)`, `candidate(1)`, ... (`attempts` names in the target's
    // folder) that nothing holds at that moment, taken atomically (a rename
    // that refuses an existing name, or a link), so a name another process
    // takes meanwhile is passed over. `*taken` gets the name. On failure
    // errno tells why: EEXIST when every name was held.
    bool commitUnderFreeName(const std::function<std::string(unsigned)>& candidate, unsigned attempts,
                             std::string* taken);

private:
    void discard();
    void releaseLock();
    bool linkUnderTemporaryName(std::string* temporary);
    // The commit's steps before the file gets its name: the file synced,
    // closed and linked under `*temporary`, its lock kept. False (and the
    // writer discarded, errno set) when one failed.
    bool prepareToName(std::string* temporary);
    bool failCommit();
    void syncFolder();

    std::string _path;
    std::string _namedTemporary;  // set only when the file system has no unnamed files
    int _fd = -1;
    int _lockFd = -1;  // holds the temporary's lock from the close to the rename
    FILE* _stream = nullptr;
    int _error = 0;
};

// Removes from `folder` (not from the folders below it) the temporaries of
// our naming that writers killed before their rename left there, as the
// first writer into a folder does; a folder already swept in this process is
// not read again.
void removeAbandonedTemporaries(const std::string& folder);

// The same in `folder` and every folder below it (16 levels deep at most,
// never through a link), each marked as swept: the client's start sweeps
// the folders the game writes into (the writable folder, the update's
// storage inside it).
void removeAbandonedTemporariesBelow(const std::string& folder);

// Tests only: with true, writers take named temporaries, as on a file
// system without unnamed files (O_TMPFILE).
void useNamedTemporariesOnlyForTesting(bool namedOnly);

// Writes `bytes` to `path` with an AtomicFileWriter. False when a step
// failed, with the old file left whole and errno telling why.
bool writeFileAtomically(const std::string& path, const std::string& bytes, unsigned permissions = 0600);

}  // namespace ge
