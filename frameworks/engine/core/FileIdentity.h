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

// What the system makes of a path (a relative one from the working
// folder), for names that must be compared (a folder and a path said to lie
// in it): the real path of the part that exists, links followed, and the
// components past it that do not exist yet folded by their text ("."
// dropped, ".." taking off the component before it, as a folder made along
// the way would). No '/' at the end but for "/". "" when it cannot be told:
// a link that leads nowhere (writing through it would make its target), a
// file used as a folder, a component that cannot be read, a zero byte, "".
std::string resolvedPath(const std::string& name);

// Whether one of the path's '/'-separated components is "..".
bool hasParentComponent(const std::string& path);

}  // namespace ge
