/*
 * Replaces a file's content through a temporary file beside it, each step running only if the one
 * before succeeded.
 */
#include "network/AtomicFile.h"

#include <unistd.h>

#include <cstdio>

namespace ge::extension {

bool writeFileAtomically(const std::string& path, const std::string& bytes) {
    std::string temp = path + ".saving";
    FILE* file = std::fopen(temp.c_str(), "wb");
    bool ok = file != nullptr;
    if (ok) {
        // fflush comes before fsync, which reaches only bytes that have already left stdio's
        // buffer.
        ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
             fsync(fileno(file)) == 0;
        // Closed even after a failed write; `ok` comes last so fclose is not skipped.
        ok = std::fclose(file) == 0 && ok;
    }
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace ge::extension
