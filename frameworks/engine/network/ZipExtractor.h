#pragma once
// Unpacking of zip archives that came over the network. Nothing is written
// outside the folder the archive is unpacked into: entry names that are
// absolute, hold a ".." component, a backslash or a drive letter, and
// symbolic-link entries are refused, and so is the whole archive. Sizes come
// from the archive and are not trusted: before anything is written, the
// sizes the central directory declares are summed against the bound and
// entries that share bytes of the archive are refused; while unpacking, no
// entry may inflate past what it declared, and the number of entries is
// bounded. An archive is unpacked into a staging
// folder of its own; `moveInto` then moves the staged files over the target
// folder, so a damaged or refused archive leaves the target as it was.
#include <cstdint>
#include <functional>
#include <string>

namespace ge::network {

// Setting keys (ge::EngineSettings).
// Upper bound of the bytes one archive unpacks to, all entries together.
inline constexpr const char* kMaxUnpackedBytesSetting = "network.maxUnpackedBytes";
// Upper bound of the number of entries of one archive.
inline constexpr const char* kMaxArchiveEntriesSetting = "network.maxArchiveEntries";

inline constexpr uint64_t kDefaultMaxUnpackedBytes = 2ull << 30;
inline constexpr uint64_t kDefaultMaxArchiveEntries = 100000;

class ZipExtractor {
public:
    enum class Status {
        OK,
        CANNOT_OPEN,           // the archive cannot be opened (missing, not a zip)
        CANNOT_READ_GLOBAL,    // its global information cannot be read
        CANNOT_READ_ENTRY,     // an entry's information cannot be read
        UNSAFE_ENTRY,          // an entry would leave the folder, is a link, or shares another's bytes
        TOO_LARGE,             // past the entry count, or the declared sizes past the unpacked-bytes bound
        CANNOT_CREATE_FOLDER,  // a folder cannot be made
        CANNOT_OPEN_ENTRY,     // an entry's data cannot be opened
        CANNOT_CREATE_FILE,    // an output file cannot be created
        CANNOT_READ_DATA,      // inflating failed, or the data does not match its sizes or CRC
        CANNOT_WRITE,          // an output file cannot be written
        CANNOT_READ_NEXT,      // the next entry cannot be reached
    };

    struct Result {
        Status status = Status::OK;
        std::string entry;  // the entry's name (or the folder) the failure is about
        int code = 0;       // minizip's result code where there is one
        bool ok() const { return status == Status::OK; }
    };

    struct Options {
        uint64_t maxUnpackedBytes = kDefaultMaxUnpackedBytes;
        uint64_t maxEntries = kDefaultMaxArchiveEntries;
        // Called with each folder made for the archive, relative to the
        // staging folder and ending in "/".
        std::function<void(const std::string& folder)> onFolderCreated;
    };

    // Options with the bounds of the engine settings.
    static Options defaultOptions();

    // Unpacks every entry of the archive at `zipPath` under `stagingFolder`,
    // which is emptied (or made) first. Folders of file entries are made even
    // when the archive has no entries for them. On failure the staging folder
    // is removed again.
    static Result extract(const std::string& zipPath, const std::string& stagingFolder,
                          const Options& options = defaultOptions());

    // Moves everything under `stagingFolder` into `targetFolder` (made when
    // missing), replacing files of the same name, and removes the staging
    // folder. A target that is a link, or a folder where a file goes (or the
    // other way round), fails the move before anything is replaced; a rename
    // that fails midway puts back the files already replaced. False (and
    // `problem` set) on failure; the staging folder is removed either way.
    static bool moveInto(const std::string& stagingFolder, const std::string& targetFolder,
                         std::string* problem = nullptr);

    // True for a relative entry name that stays inside the folder it is
    // unpacked into: no leading '/', no '\\', no ':' (drive letters and
    // streams), no ".." component, not empty.
    static bool isSafeEntryName(const std::string& name);

    // Removes a file or a folder with everything in it; links are removed,
    // never followed. True when nothing is left.
    static bool removeTree(const std::string& path);
};

}  // namespace ge::network
