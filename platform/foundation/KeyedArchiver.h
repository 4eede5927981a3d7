#pragma once
// The platform's keyed archiver as the SDK code uses it: a record of named
// values to bytes and back. The stand-in writes JSON; nothing outside this
// program reads the archives.
#include <optional>
#include <string>

#include "core/Value.h"

namespace platform::archiver {

std::string archive(const ge::ValueMap& record);
// The record, or nullopt with the reason when the bytes are not an archive.
std::optional<ge::ValueMap> unarchive(const std::string& bytes, std::string* reason = nullptr);

// The archive written to a file of mode 0600 (replacing it), and read back.
bool archiveRootObjectToFile(const ge::ValueMap& record, const std::string& path);
std::optional<ge::ValueMap> unarchiveObjectWithFile(const std::string& path);

}  // namespace platform::archiver
