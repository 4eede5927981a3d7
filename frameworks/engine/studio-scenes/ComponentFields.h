#pragma once
// The fields every scene component description starts with, from a JSON
// object or from a studio binary attribute array read by position (each
// position checked against the attribute count).
#include <string>

#include "studio-nodes/ComponentDescription.h"

namespace studio {

struct ComponentFields {
    std::string className;
    std::string name;
    bool hasPath = false;
    std::string path;
    bool hasPlist = false;
    std::string plist;
    int resourceType = -1;
    std::string movement;  // the armature movement to play ("selectedactionname")

    // False when the description is null or lacks the class name or the
    // file data. `fileDataAt` is the file data's binary position (4 for
    // render components, 3 for attributes).
    bool read(const ComponentDescription* description, int fileDataAt);
};

}  // namespace studio
