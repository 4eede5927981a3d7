#pragma once
// How an asset manager puts a downloaded update in force without leaving a
// mix of two versions: the new files wait whole in a staging folder, every
// one of them is checked before the first moves, a journal is written and
// synced, the files are renamed into the storage folder one by one, and the
// journal goes last, once the manager has recorded what is now in force.
// A stop at any point (a quit, a kill) leaves the journal; the next manager
// that opens the storage finishes the move from it before anything reads
// the storage: a file already moved is no longer staged, so moving what is
// still staged finishes it, and doing so twice changes nothing.
// Plain file calls only, so a worker thread may run every step.
#include <optional>
#include <string>
#include <vector>

namespace ge::network {

class UpdateJournal {
public:
    // A staged file and its place in the storage folder.
    struct Move {
        std::string from;
        std::string to;
    };

    // `storagePath` and `stagingPath` end in '/'; `owner` starts the log lines.
    UpdateJournal(std::string storagePath, std::string stagingPath, std::string journalPath, std::string owner);

    const std::string& path() const { return _journalPath; }
    // Whether a move was begun and not ended.
    bool pending() const;
    // Every staged file with its place in the storage folder. False, with a
    // log line naming the file, when any of them would land outside the
    // folder (through a link in it) or the staging folder cannot be read:
    // then nothing may move. No staging folder plans no move.
    bool plan(std::vector<Move>* moves) const;
    // Writes the journal whole and synced, holding `record` (what the
    // manager must know to finish: the files to remove, the version). False,
    // with a log line, when it cannot be written: nothing moved.
    bool begin(const std::string& record) const;
    // The record of a pending journal; nullopt when there is none.
    std::optional<std::string> record() const;
    // Moves the planned files into place, making their folders. False, with
    // a log line per file, when one cannot move: the journal stays, so the
    // next manager tries again.
    bool move(const std::vector<Move>& moves) const;
    // The update is in force: drops the staging folder, then the journal.
    void end() const;

private:
    std::string _storagePath;
    std::string _stagingPath;
    std::string _journalPath;
    std::string _owner;
};

}  // namespace ge::network
