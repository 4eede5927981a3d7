#pragma once
// Zip archives written by the tests themselves (minizip's writer): plain
// files, folder entries, symbolic-link entries and hostile names.
#include <minizip/zip.h>
#include <sys/stat.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace ge::test {

struct ZipEntry {
    std::string name;
    std::string data;
    bool link = false;     // a Unix symbolic link whose target is `data`
    bool stored = false;   // no compression
};

inline bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info = {};
        unsigned mode = entry.link ? (S_IFLNK | 0777) : entry.name.back() == '/' ? (S_IFDIR | 0755) : (S_IFREG | 0644);
        info.external_fa = static_cast<uLong>(mode) << 16;
        const uLong madeOnUnix = (3u << 8) | 20;
        int method = entry.stored || entry.link ? 0 : Z_DEFLATED;
        ok = ok && zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                           Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                           nullptr, 0, madeOnUnix, 0, 0) == ZIP_OK;
        if (ok && !entry.data.empty()) {
            ok = zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) == ZIP_OK;
        }
        if (ok) ok = zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace ge::test
