#pragma once
// The one name of a file that every cache and every per-load read-once table
// keys on. Content can spell one file many ways ("s.plist", "./s.plist",
// "dir/../s.plist", "dir//s.plist", a link to it); keyed on the spelling, each
// would be read, decoded and kept once per spelling. The identity is the full
// path (FileUtils' search paths applied) with links, ".", ".." and repeated
// slashes resolved; for a file that does not exist, the full path with ".",
// ".." and repeated slashes folded by their text.
#include <string>

namespace ge {

// "" for "".
std::string fileIdentity(const std::string& name);

}  // namespace ge
