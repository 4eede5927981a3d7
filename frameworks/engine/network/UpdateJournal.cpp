/*
 * Moves a staged update into the storage folder so that an interrupted move can be finished later.
 * The calls go in order: plan lists and checks the moves, begin writes the journal, move renames
 * the files, end clears up. After a stop, pending and record tell the manager what was under way,
 * and a new plan finds just the files still staged. The object keeps only paths and the log name;
 * the progress itself is on disk.
 */
#include "network/UpdateJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "core/AtomicFile.h"
#include "core/FileUtils.h"
#include "core/Log.h"

namespace ge::network {

UpdateJournal::UpdateJournal(std::string storagePath, std::string stagingPath, std::string journalPath,
                             std::string owner)
    : _storagePath(std::move(storagePath)),
      _stagingPath(std::move(stagingPath)),
      _journalPath(std::move(journalPath)),
      _owner(std::move(owner)) {}

bool UpdateJournal::pending() const {
    std::error_code ec;
    return !_journalPath.empty() && std::filesystem::is_regular_file(_journalPath, ec);
}

// Appends to `moves` while it checks, so after false the list may be partly filled and must not be
// used.
bool UpdateJournal::plan(std::vector<Move>* moves) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path staging(_stagingPath);
    if (!fs::is_directory(fs::symlink_status(staging, ec))) return true;
    for (auto it = fs::recursive_directory_iterator(staging, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        fs::file_status status = it->symlink_status(ec);
        if (ec || !fs::is_regular_file(status)) continue;  // folders are made when moving; links never followed
        // With staging "/s/new/", the file "/s/new/a/b.png" becomes "a/b.png".
        const fs::path relative = it->path().lexically_relative(staging);
        // A link inside the storage folder must not carry the file out of it.
        if (FileUtils::checkedPathInFolder(_storagePath, relative.string()).empty()) {
            ge::log("%s : %s would land outside %s; the update is not applied\n", _owner.c_str(),
                    relative.string().c_str(), _storagePath.c_str());
            return false;
        }
        // A folder where the file goes, or a file where one of its folders
        // goes, would stop the move half done: refused before it begins.
        const fs::path target = fs::path(_storagePath) / relative;
        std::string blocked;
        // The target's own link is not followed: a link to a folder does not count as a folder
        // here, since a rename replaces the link itself.
        if (fs::is_directory(fs::symlink_status(target, ec))) blocked = "a folder is in the way of ";
        fs::path folder = fs::path(_storagePath);
        for (auto part = relative.begin(); blocked.empty() && part != relative.end(); ++part) {
            // The last part is the file, checked above. For "a/b/c.png" the loop looks at "a" and
            // "a/b"; here links are followed, so a link to a folder serves as one.
            if (std::next(part) == relative.end()) break;
            folder /= *part;
            const fs::file_status kind = fs::status(folder, ec);
            if (fs::exists(kind) && !fs::is_directory(kind)) blocked = "a file is in the way of a folder of ";
        }
        // A target that does not exist yet can leave an error in ec, which the loop would take for
        // a failed walk.
        ec.clear();
        if (!blocked.empty()) {
            ge::log("%s : %s%s; the update is not applied\n", _owner.c_str(), blocked.c_str(),
                    relative.string().c_str());
            return false;
        }
        moves->push_back({it->path().string(), target.string()});
    }
    if (ec) {
        ge::log("%s : can not read %s: %s\n", _owner.c_str(), _stagingPath.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

bool UpdateJournal::begin(const std::string& record) const {
    if (writeFileAtomically(_journalPath, record, 0666)) return true;
    ge::log("%s : can not write %s: %s\n", _owner.c_str(), _journalPath.c_str(), std::strerror(errno));
    return false;
}

std::optional<std::string> UpdateJournal::record() const {
    // A journal is a few lines the manager wrote; one past the bound is no
    // journal of ours.
    constexpr size_t kMaxJournalBytes = 16 * 1024 * 1024;
    const int fd = ::open(_journalPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    ssize_t count = 0;
    // Reading stops once the text passes the bound, so a huge file costs at most one buffer more
    // than the bound in memory. An empty journal gives an empty string, not nullopt.
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kMaxJournalBytes) {
        text.append(buffer, static_cast<size_t>(count));
    }
    ::close(fd);
    if (count < 0 || text.size() > kMaxJournalBytes) {
        ge::log("%s : can not read %s\n", _owner.c_str(), _journalPath.c_str());
        return std::nullopt;
    }
    return text;
}

bool UpdateJournal::move(const std::vector<Move>& moves) const {
    namespace fs = std::filesystem;
    bool ok = true;
    for (const Move& move : moves) {
        std::error_code ec;
        fs::create_directories(fs::path(move.to).parent_path(), ec);
        // Replaces an older file of that name in one step. It also sets ec anew, so a folder that
        // could not be made shows up as this rename's failure. The loop then goes on with the
        // other files, and the failed one stays staged.
        fs::rename(move.from, move.to, ec);
        if (ec) {
            ge::log("%s : can not move %s into place: %s\n", _owner.c_str(), move.to.c_str(), ec.message().c_str());
            ok = false;
        }
    }
    return ok;
}

// Call it only after every move succeeded, since files still staged are deleted here. With the
// journal removed last, a stop in between still leaves it pending, and the next plan simply finds
// less or nothing to move.
void UpdateJournal::end() const {
    std::error_code ec;
    std::filesystem::remove_all(_stagingPath, ec);
    std::remove(_journalPath.c_str());
}

}  // namespace ge::network
