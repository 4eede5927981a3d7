// The one place where the top of the engine is handed to the layers below
// it. Core declares the Director, FileUtils and the console; what makes them
// concrete sits higher up (the Director's scenes and frame in this library,
// the Linux file utilities in platform-linux, the console's engine commands
// here). Before main this object installs, once:
//   - the Director's creator (a DisplayLinkDirector),
//   - the FileUtils creator (a FileUtilsLinux),
//   - the console's engine commands,
//   - the widget classes' creators in the object factory,
//   - the physics operations that nodes and scenes call.
// It is built as a library of its own (ge_director_registrar) that the
// ge_engine target links whole, so every executable has it even though no
// code names it.
#include "core/Console.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "physics/PhysicsSeamInstall.h"
#include "platform-linux/FileUtilsLinux.h"
#include "ui/WidgetTypes.h"

namespace ge {
namespace {

Director* createDirector() { return new DisplayLinkDirector(); }

FileUtils* createFileUtils() { return new FileUtilsLinux(); }

[[maybe_unused]] const bool g_registered = [] {
    Director::setCreator(&createDirector);
    FileUtils::setCreator(&createFileUtils);
    Console::setEngineCommandInstaller(&Console::addEngineCommands);
    ui::registerWidgetTypes();
    physics::installSceneHooks();
    return true;
}();

}  // namespace
}  // namespace ge
