#pragma once
// Files written so that a crash never leaves a cut one behind.
#include <string>

namespace ge::extension {

// Writes `bytes` to `path` + ".saving", syncs it and renames it over `path`.
// False when any step failed; the temporary file is then removed.
bool writeFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace ge::extension
