#pragma once
// Files replaced so that readers see either the old file or the whole new
// one, also across a crash or a power cut.
#include <string>

namespace ge {

// Writes `bytes` to `path` + ".tmp" (never through a link; created with
// `permissions`), syncs it, renames it over `path` and syncs the folder.
// False when a step failed, with the temporary file removed and errno
// telling why (the caller logs it).
bool writeFileAtomically(const std::string& path, const std::string& bytes, unsigned permissions = 0600);

}  // namespace ge
