#pragma once
// The game's own folder (its scripts and resources, read-only) as the
// process names it: the client's --resources or DIR, else
// $GE_RESOURCE_ROOT. The file access's resource root and the engine's
// settings file ("engine-settings.conf") both come from here, so every way
// of naming the folder names it for both.
#include <string>

namespace ge {

// The folder named for the whole process, else $GE_RESOURCE_ROOT; "" when
// neither names one (the file access then takes the current folder).
std::string gameFolder();

// Names the folder for the whole process (as given: the caller makes it
// absolute); "" gives the choice back to $GE_RESOURCE_ROOT. Settings read
// before from another folder are read again from this one's file, over
// what they hold.
void setGameFolder(const std::string& folder);

}  // namespace ge
