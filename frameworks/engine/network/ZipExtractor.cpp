/*
 * Unpacks a zip archive in two separate steps, so that a bad archive does not touch the target
 * folder. extract empties a staging folder, surveys the sizes and byte ranges the archive
 * declares, then writes entry by entry and removes the staging folder if anything fails. moveInto
 * then takes that folder, checks each name against the target, and renames the files in while
 * keeping the replaced ones for a rollback. Both consume what they work on: after a failure the
 * staging folder is removed, and a retry starts from extract. Failures travel up as a Result, or
 * as text from moveInto.
 */
#include "network/ZipExtractor.h"

#include <dirent.h>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/EngineSettings.h"

namespace ge::network {
namespace {

constexpr size_t kCopyBufferSize = 8192;
constexpr int kHostUnix = 3;  // "version made by" host of archives made on Unix

// An empty folder stays empty rather than becoming "/", so makeRoot and moveInto can still
// recognise a missing argument.
std::string withSlash(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

// Strips every trailing slash but keeps a lone "/": "a/b//" gives "a/b".
std::string withoutSlash(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool isRealFolder(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes `root` + each prefix of `relative` ("a/b/" makes a and a/b). A name
// that exists must be a folder, not a link or a file. `made` hears of each
// folder created.
bool makeFolders(const std::string& root, const std::string& relative,
                 const std::function<void(const std::string&)>& made, std::string* failed) {
    // Only components followed by a slash are made, so a file entry can be passed whole:
    // "a/b/c.txt" makes "a/" and "a/b/", then find returns npos at "c.txt" and the loop ends.
    size_t start = 0;
    while (start < relative.size()) {
        size_t slash = relative.find('/', start);
        if (slash == std::string::npos) break;
        std::string prefix = relative.substr(0, slash + 1);
        start = slash + 1;
        // In "a//b/" the second slash closes nothing new; start has already moved past it, so the
        // loop goes on to "a//b/".
        if (slash == 0 || relative[slash - 1] == '/') continue;  // empty component
        std::string path = root + prefix;
        if (mkdir(path.c_str(), 0777) == 0) {
            if (made) made(prefix);
        } else if (errno != EEXIST || !isRealFolder(path)) {
            *failed = prefix;
            return false;
        }
    }
    return true;
}

// Makes the folder and its missing parents. An empty path is refused here, which is how extract
// reports an empty staging folder.
bool makeRoot(const std::string& folder) {
    std::string path = withSlash(folder);
    if (path.empty()) return false;
    std::string failed;
    // Leading '/' of an absolute path: the root exists.
    size_t from = path[0] == '/' ? 1 : 0;
    // mkdir on a parent can fail with something other than EEXIST, for instance on a read-only
    // parent, although the whole path is already there; the second test accepts that case.
    return makeFolders(path.substr(0, from), path.substr(from), nullptr, &failed) || isRealFolder(path);
}

// On Unix-made archives the upper 16 bits of the external attributes hold the file mode. For
// 0xA1FF0000 the shift gives 0xA1FF, octal 120777, whose type bits 120000 are S_IFLNK. Other hosts
// give those bits no such meaning, so they are not looked at.
bool isLinkEntry(const unz_file_info64& info) {
    if ((info.version >> 8) != kHostUnix) return false;
    return ((info.external_fa >> 16) & S_IFMT) == S_IFLNK;
}

// write may take fewer bytes than asked, so the loop advances by what was taken and retries after
// a signal. On false, errno still holds the cause, and copyEntry reads it straight away.
bool writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t written = write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

using Status = ZipExtractor::Status;
using Result = ZipExtractor::Result;

// `code` carries minizip's return value or an errno, depending on the status; 0 means there was
// none to report.
Result failure(Status status, const std::string& entry = "", int code = 0) {
    Result result;
    result.status = status;
    result.entry = entry;
    result.code = code;
    return result;
}

// Copies the current entry's data into `path`.
Result copyEntry(unzFile archive, const unz_file_info64& info, const std::string& name, const std::string& path,
                 uint64_t* total, uint64_t limit) {
    // From here on each way out must close the entry, and the descriptor once it is open. That is
    // why errors inside the loop break instead of returning. A partly written file stays behind;
    // extract removes it with the whole staging folder.
    int opened = unzOpenCurrentFile(archive);
    if (opened != UNZ_OK) return failure(Status::CANNOT_OPEN_ENTRY, name, opened);
    // O_NOFOLLOW makes the open fail when the last component of the path is a link, so the data
    // cannot land in the file it points to.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        unzCloseCurrentFile(archive);
        return failure(Status::CANNOT_CREATE_FILE, name);
    }
    Result result;
    std::vector<char> buffer(kCopyBufferSize);
    uint64_t written = 0;
    for (;;) {
        int read = unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (read < 0) {
            result = failure(Status::CANNOT_READ_DATA, name, read);
            break;
        }
        if (read == 0) break;
        written += static_cast<uint64_t>(read);
        *total += static_cast<uint64_t>(read);
        // More than the entry declared is damage, whatever the bound.
        if (written > info.uncompressed_size) {
            result = failure(Status::CANNOT_READ_DATA, name);
            break;
        }
        // `total` runs on across all entries, and both bounds are tested before the write, so no
        // byte past either reaches the disk. With a limit of 10000 and 9000 already counted, a
        // read of 8192 makes 17192 and stops the copy.
        if (*total > limit) {
            result = failure(Status::TOO_LARGE, name);
            break;
        }
        if (!writeAll(fd, buffer.data(), static_cast<size_t>(read))) {
            result = failure(Status::CANNOT_WRITE, name, errno);
            break;
        }
    }
    // close can report a write error that was held back. It counts only if nothing failed earlier,
    // so the first cause is the one returned.
    if (close(fd) != 0 && result.ok()) result = failure(Status::CANNOT_WRITE, name, errno);
    // After a whole read, closing the entry compares the CRC.
    int closed = unzCloseCurrentFile(archive);
    // Reading ended without an error but came up short of the declared size. This is tested before
    // the closing code because minizip compares the CRC only once all the data was read.
    if (result.ok() && written != info.uncompressed_size) result = failure(Status::CANNOT_READ_DATA, name);
    if (result.ok() && closed != UNZ_OK) result = failure(Status::CANNOT_READ_DATA, name, closed);
    return result;
}

// The information and the whole name of the current entry.
Result currentEntry(unzFile archive, unz_file_info64* info, std::string* name) {
    // The first call asks only for the sizes, the second fetches the name into a buffer made to
    // fit, with one byte more for the terminator.
    int rc = unzGetCurrentFileInfo64(archive, info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (rc != UNZ_OK) return failure(Status::CANNOT_READ_ENTRY, "", rc);
    // The name read whole: a cut name could mean another path.
    name->assign(info->size_filename + 1, '\0');
    rc = unzGetCurrentFileInfo64(archive, info, name->data(), static_cast<uLong>(name->size()), nullptr, 0, nullptr,
                                 0);
    if (rc != UNZ_OK) return failure(Status::CANNOT_READ_ENTRY, "", rc);
    // Drops the terminator but keeps zero bytes inside the name, which unpack looks for and
    // refuses.
    name->resize(info->size_filename);
    return {};
}

// What the central directory declares, weighed before anything is written:
// the entries' sizes together must stay within the bound, and no two
// entries may share bytes of the archive (many entries naming one deflated
// stream would each inflate it again).
Result survey(unzFile archive, uint64_t limit) {
    struct Span {
        uint64_t from;  // the entry's local header
        uint64_t to;    // the end of its data
        std::string name;
    };
    std::vector<Span> spans;
    uint64_t declared = 0;
    int rc = unzGoToFirstFile(archive);
    if (rc != UNZ_OK) return failure(Status::CANNOT_READ_ENTRY, "", rc);
    for (;;) {
        unz_file_info64 info;
        std::string name;
        Result read = currentEntry(archive, &info, &name);
        if (!read.ok()) return read;
        // `declared` never exceeds `limit`, so the subtraction cannot wrap, while adding first
        // could overflow on a huge declared size. With a limit of 100 and 70 declared, an entry of
        // 40 is more than the 30 left and is refused.
        if (info.uncompressed_size > limit - declared) return failure(Status::TOO_LARGE, name);
        declared += info.uncompressed_size;
        // Opening reads the local header: where the data starts.
        rc = unzOpenCurrentFile(archive);
        if (rc != UNZ_OK) return failure(Status::CANNOT_OPEN_ENTRY, name, rc);
        const uint64_t data = unzGetCurrentFileZStreamPos64(archive);
        const int extra = unzGetLocalExtrafield(archive, nullptr, 0);
        unzCloseCurrentFile(archive);
        // A local header is 30 fixed bytes, then the name and the extra field. With data at 1045,
        // a name of 5 and an extra field of 10, the header takes 45 and the span starts at 1000;
        // 200 compressed bytes end it at 1245.
        const uint64_t header = 30 + uint64_t(info.size_filename) + uint64_t(extra > 0 ? extra : 0);
        spans.push_back({data >= header ? data - header : 0, data + info.compressed_size, name});
        rc = unzGoToNextFile(archive);
        if (rc == UNZ_END_OF_LIST_OF_FILE) break;
        if (rc != UNZ_OK) return failure(Status::CANNOT_READ_NEXT, name, rc);
    }
    // Once sorted by start, comparing neighbours is enough: if each span starts at or after the
    // end of the one before, no two can overlap. Touching spans, one ending at 1245 and the next
    // starting there, are accepted.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    for (size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].from < spans[i - 1].to) return failure(Status::UNSAFE_ENTRY, spans[i].name);
    }
    return {};
}

// Survey and extraction are two full passes over the directory, so a refusal by the survey comes
// before any entry is written. The entry count is tested first, as it bounds the list of spans the
// survey builds. An archive without entries succeeds and leaves the root empty.
Result unpack(unzFile archive, const std::string& root, const ZipExtractor::Options& options) {
    unz_global_info64 global;
    int rc = unzGetGlobalInfo64(archive, &global);
    if (rc != UNZ_OK) return failure(Status::CANNOT_READ_GLOBAL, "", rc);
    if (global.number_entry > options.maxEntries) return failure(Status::TOO_LARGE);
    if (global.number_entry == 0) return {};
    Result surveyed = survey(archive, options.maxUnpackedBytes);
    if (!surveyed.ok()) return surveyed;

    uint64_t total = 0;
    rc = unzGoToFirstFile(archive);
    if (rc != UNZ_OK) return failure(Status::CANNOT_READ_ENTRY, "", rc);
    for (;;) {
        unz_file_info64 info;
        std::string name;
        Result read = currentEntry(archive, &info, &name);
        if (!read.ok()) return read;
        // Must come before the name is joined to `root`. It also refuses an empty name, on which
        // the name.back() below would be undefined.
        if (name.find('\0') != std::string::npos || !ZipExtractor::isSafeEntryName(name) || isLinkEntry(info)) {
            return failure(Status::UNSAFE_ENTRY, name);
        }

        std::string failed;
        if (!makeFolders(root, name, options.onFolderCreated, &failed)) {
            return failure(Status::CANNOT_CREATE_FOLDER, failed);
        }
        // A name ending in "/" is a folder, which makeFolders has just made; any data such an
        // entry carries is not read.
        if (name.back() != '/') {
            Result copied = copyEntry(archive, info, name, root + name, &total, options.maxUnpackedBytes);
            if (!copied.ok()) return copied;
        }

        rc = unzGoToNextFile(archive);
        if (rc == UNZ_END_OF_LIST_OF_FILE) break;
        if (rc != UNZ_OK) return failure(Status::CANNOT_READ_NEXT, name, rc);
    }
    return {};
}

// Every name under `root` (relative, folders ending in "/"), a folder before
// what it holds; links are listed as files, never followed.
bool listTree(const std::string& root, const std::string& relative, std::vector<std::string>* names) {
    // A folder that cannot be opened makes the result false, but the walk goes on with the rest.
    // removeTree makes use of the partial list, moveInto gives up on it.
    DIR* dir = opendir((root + relative).c_str());
    if (!dir) return false;
    bool ok = true;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string path = relative + name;
        if (isRealFolder(root + path)) {
            names->push_back(path + "/");
            ok = listTree(root, path + "/", names) && ok;
        } else {
            names->push_back(path);
        }
    }
    closedir(dir);
    return ok;
}

}  // namespace

ZipExtractor::Options ZipExtractor::defaultOptions() {
    Options options;
    EngineSettings& settings = EngineSettings::getInstance();
    options.maxUnpackedBytes = settings.getUnsigned(kMaxUnpackedBytesSetting, kDefaultMaxUnpackedBytes);
    options.maxEntries = settings.getUnsigned(kMaxArchiveEntriesSetting, kDefaultMaxArchiveEntries);
    return options;
}

// Accepts relative names with "/" as the only separator. Just a whole component equal to ".." is
// refused: "a/../b" fails at its second component, while "a..b" passes.
bool ZipExtractor::isSafeEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    if (name.find('\\') != std::string::npos || name.find(':') != std::string::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        size_t end = slash == std::string::npos ? name.size() : slash;
        if (name.compare(start, end - start, "..") == 0) return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

// A path that does not exist counts as removed; an empty one is refused. The slash is stripped
// because lstat would follow a link named with a trailing one; so a link is itself unlinked and
// what it points to stays.
bool ZipExtractor::removeTree(const std::string& path) {
    std::string target = withoutSlash(path);
    if (target.empty()) return false;
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlink(target.c_str()) == 0;
    std::vector<std::string> names;
    listTree(target + "/", "", &names);
    // Deepest first: a folder's contents go before the folder.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        std::string full = target + "/" + *it;
        if (it->back() == '/') {
            rmdir(withoutSlash(full).c_str());
        } else {
            unlink(full.c_str());
        }
    }
    // The removals above go unchecked because this one tells: rmdir fails while anything is left
    // in the folder.
    return rmdir(target.c_str()) == 0;
}

// Whatever the staging folder held is deleted first, so it must belong to this use alone and the
// archive must lie outside it. Parent folders made on the way stay, even after a failure.
ZipExtractor::Result ZipExtractor::extract(const std::string& zipPath, const std::string& stagingFolder,
                                           const Options& options) {
    std::string root = withSlash(stagingFolder);
    removeTree(root);
    if (!makeRoot(root)) return failure(Status::CANNOT_CREATE_FOLDER, root);

    Result result;
    unzFile archive = zipPath.empty() ? nullptr : unzOpen64(zipPath.c_str());
    if (!archive) {
        result = failure(Status::CANNOT_OPEN, zipPath);
    } else {
        result = unpack(archive, root, options);
        unzClose(archive);
    }
    if (!result.ok()) removeTree(root);
    return result;
}

// Moves by rename, which works only within one file system, so the staging and target folders must
// share one; otherwise the first file fails and is reported. Files of the target that the staging
// folder does not name are left alone.
bool ZipExtractor::moveInto(const std::string& stagingFolder, const std::string& targetFolder,
                            std::string* problem) {
    const std::string staging = withSlash(stagingFolder);
    const std::string target = withSlash(targetFolder);
    // Lies beside the staging folder, not in it, so listTree does not pick it up: "/d/s/" gives
    // "/d/s.replaced/".
    const std::string replaced = withoutSlash(staging) + ".replaced/";
    std::string failedFolder;
    auto fail = [&](const std::string& text) {
        if (problem) *problem = text;
        removeTree(staging);
        removeTree(replaced);
        return false;
    };

    std::vector<std::string> names;
    if (staging.empty() || target.empty() || !isRealFolder(withoutSlash(staging)) ||
        !listTree(staging, "", &names)) {
        return fail("the staging folder cannot be read");
    }
    // Check every name before anything changes.
    for (const std::string& name : names) {
        std::string path = target + name;
        // True when the entry's path is the staging folder or one of its parents, compared as
        // text. With target "/d/" and staging "/d/tmp/s/", an entry "tmp" gives "/d/tmp/", the
        // start of the staging path, and replacing it would move the staging folder away.
        if (staging.compare(0, withSlash(path).size(), withSlash(path)) == 0) {
            return fail("the staging folder lies in the way of " + name);
        }
        struct stat st;
        if (lstat(withoutSlash(path).c_str(), &st) != 0) continue;
        bool folder = name.back() == '/';
        if (folder && !S_ISDIR(st.st_mode)) return fail(name + " is in the way of a folder");
        if (!folder && S_ISDIR(st.st_mode)) return fail("a folder is in the way of " + name);
    }
    if (!makeRoot(target)) return fail("cannot create " + target);
    // listTree names a folder before its contents, so parents are made first. Folders made here
    // are not taken back if a later step fails.
    for (const std::string& name : names) {
        if (name.back() == '/' && !makeFolders(target, name, nullptr, &failedFolder)) {
            return fail("cannot create " + target + failedFolder);
        }
    }

    // Replace file by file; the replaced files wait in their own folder until
    // all are in, so a failed rename can put them back.
    if (!removeTree(replaced) || mkdir(replaced.c_str(), 0700) != 0) return fail("cannot create " + replaced);
    // One finished replacement, with what the rollback needs to undo it.
    struct Move {
        std::string path;
        std::string saved;  // empty when nothing was there before
    };
    std::vector<Move> done;
    for (const std::string& name : names) {
        if (name.back() == '/') continue;
        Move move{target + name, ""};
        int error = 0;
        struct stat st;
        if (lstat(move.path.c_str(), &st) == 0) {
            // Numbered by the moves done so far, which keeps the saved names unique and flat,
            // whatever folders the files came from.
            move.saved = replaced + std::to_string(done.size());
            if (rename(move.path.c_str(), move.saved.c_str()) != 0) {
                error = errno;
                move.saved.clear();
            }
        }
        if (error == 0 && rename((staging + name).c_str(), move.path.c_str()) != 0) {
            error = errno;
            // This file is not in `done` yet, so its old version is put back here and the loop
            // below handles only the earlier ones.
            if (!move.saved.empty()) rename(move.saved.c_str(), move.path.c_str());
        }
        if (error != 0) {
            // Undoes the finished moves, newest first. A file that replaced nothing is deleted;
            // otherwise renaming the saved one back overwrites the new one. `error` was kept aside
            // because these calls may change errno.
            for (auto it = done.rbegin(); it != done.rend(); ++it) {
                if (it->saved.empty()) {
                    unlink(it->path.c_str());
                } else {
                    rename(it->saved.c_str(), it->path.c_str());
                }
            }
            return fail("cannot move " + name + ": " + std::strerror(error));
        }
        done.push_back(move);
    }
    // Only empty folders are left in staging by now, and the replaced files are no longer needed.
    // The move is complete, so a failed clean-up does not change the result.
    removeTree(staging);
    removeTree(replaced);
    return true;
}

}  // namespace ge::network
