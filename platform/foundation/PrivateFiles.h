#pragma once
// Files only their owner may read: the stand-in stores of credentials and
// device identity write through these.
#include <optional>
#include <string>

namespace platform::files {

// Creates the folder (and its parents) with mode 0700 when missing.
bool ensurePrivateFolder(const std::string& path);
// Replaces the file with `bytes`, mode 0600: written to a temporary file in
// the same folder, synced, then renamed over the old one. False (logged)
// when it could not be written; the old file is then left as it was.
bool writePrivateFile(const std::string& path, const std::string& bytes);
// The file's bytes, or nullopt when it cannot be read.
std::optional<std::string> readFile(const std::string& path);
bool removeFile(const std::string& path);
// The writable folder's private subfolder `name` ("<writable>/<name>/").
std::string privateFolder(const std::string& name);

}  // namespace platform::files
