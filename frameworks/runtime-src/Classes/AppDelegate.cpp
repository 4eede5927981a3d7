#include "AppDelegate.h"

#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/GLView.h"
#include "core/ScriptEngine.h"
#include "platform-linux/GLViewImpl.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace {

// The run-time configuration ("config.json": view size, view name, entry
// file) is not part of this build yet; these are its defaults.
constexpr float kInitViewWidth = 1136;
constexpr float kInitViewHeight = 640;
constexpr const char* kViewName = "ge-client";

// The Lua engine becomes the script engine with its modules and the script
// key, then runs the entry script. A missing or failing script leaves the
// frame loop running with whatever it did; the Lua engine reports errors.
void startScripts(const char* entryFile) {
    ge::lua::launchLuaEngine(entryFile, [](lua_State*) {
        // MODULE SEAM: the game's "pmx" modules and the "json" module are
        // registered here as they become part of the build.
    });
}

void tellScripts(const char* chunk) {
    if (ge::ScriptEngineProtocol* engine = ge::ScriptEngineManager::getInstance()->getScriptEngine()) {
        engine->executeString(chunk);
    }
}

}  // namespace

AppDelegate::AppDelegate() = default;

// AUDIO SEAM: the audio engine ends here once it is part of the engine.
AppDelegate::~AppDelegate() = default;

void AppDelegate::initGLContextAttrs() {
    ge::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    ge::GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    ge::Director* director = ge::Director::getInstance();
    if (!director->getOpenGLView()) {
        ge::GLView* view =
            ge::GLViewImpl::createWithRect(kViewName, ge::Rect(0, 0, kInitViewWidth, kInitViewHeight));
        if (view) director->setOpenGLView(view);
    }

    // Downloaded files override the bundle's.
    ge::FileUtils* files = ge::FileUtils::getInstance();
    files->addSearchPath(files->getWritablePath(), true);

    startScripts(kEntryFile);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    ge::Director* director = ge::Director::getInstance();
    // A touch held while the app leaves the foreground never gets its end;
    // cancelling it keeps the touch slots and the listeners' claims free.
    if (ge::GLView* view = director->getOpenGLView()) view->cancelAllTouches();
    director->stopAnimation();
    // AUDIO SEAM: the background music pauses here.
    tellScripts(kEnterBackgroundChunk);
}

void AppDelegate::applicationWillEnterForeground() {
    ge::Director::getInstance()->startAnimation();
    // AUDIO SEAM: the background music resumes here.
    tellScripts(kEnterForegroundChunk);
}
