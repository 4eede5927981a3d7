#include "AppDelegate.h"

#include "PmxModules.h"
#include "SdkViewOverlay.h"
#include "audio/AudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/FrameScope.h"
#include "core/ScriptEngine.h"
#include "platform-linux/GLView.h"
#include "platform-linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "runtime/RuntimeConfig.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace {

// The Lua engine becomes the script engine with its modules (the engine's
// module entries, the game's "pmx", then md5 and json: register_lua_modules)
// and the script key, then runs the entry script. A missing or failing
// script leaves the frame loop running with whatever it did; the Lua engine
// logs the error, and the shell hears of it through entryScriptError.
void registerGameModules(lua_State* L) { register_pmx_module(L); }

bool startScripts(const std::string& entryFile, std::string* error) {
    return ge::lua::launchLuaEngine(entryFile, registerGameModules, error);
}

void tellScripts(const char* chunk) {
    if (ge::ScriptEngineProtocol* engine = ge::ScriptEngineManager::getInstance()->getScriptEngine()) {
        engine->executeString(chunk);
    }
}

}  // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {
    // Both audio engines share one output, which closes with the last of them.
    simpleaudio::SimpleAudioEngine::end();
    ge::experimental::AudioEngine::end();
    RuntimeConfig::destroyInstance();
}

void AppDelegate::initGLContextAttrs() {
    ge::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    ge::GLView::setGLContextAttrs(attrs);
}

void AppDelegate::prepareScripts() { ge::lua::prepareLuaEngine(registerGameModules); }

bool AppDelegate::applicationDidFinishLaunching() {
    ge::Director* director = ge::Director::getInstance();
    RuntimeConfig* config = RuntimeConfig::getInstance();
    if (!director->getOpenGLView()) {
        const ge::Size& size = config->getInitViewSize();
        ge::GLView* view = ge::GLViewImpl::createWithRect(config->getViewName(), ge::Rect(0, 0, size.width, size.height));
        if (view) director->setOpenGLView(view);
    }

    // A frame of quads that differs from the last in a few places is drawn
    // only there (menus, text screens); any other frame is drawn whole.
    if (ge::Renderer* renderer = director->getRenderer()) renderer->setDrawingOnlyChanges(true);

    // Downloaded files override the bundle's.
    ge::FileUtils* files = ge::FileUtils::getInstance();
    files->addSearchPath(files->getWritablePath(), true);

    // The SDK's screens are drawn over the game and hear touches first.
    ge::SdkViewOverlay::install();

    _entryScriptFailed = !startScripts(config->getEntryFile(), &_entryScriptError);
    return true;
}

// The life-cycle handlers run scripts between frames: each opens the frame
// guard, so a script's frame entry from them is refused and an end it asks
// takes effect at the next main loop.
void AppDelegate::applicationDidEnterBackground() {
    ge::FrameScope scope(ge::FrameStage::Background, "Application::applicationDidEnterBackground");
    if (!scope.entered()) return;
    ge::Director* director = ge::Director::getInstance();
    // A touch held while the app leaves the foreground never gets its end;
    // cancelling it keeps the touch slots and the listeners' claims free.
    if (ge::GLView* view = director->getOpenGLView()) view->cancelAllTouches();
    director->stopAnimation();
    simpleaudio::SimpleAudioEngine::getInstance()->pauseBackgroundMusic();
    tellScripts(kEnterBackgroundChunk);
}

void AppDelegate::applicationWillEnterForeground() {
    ge::FrameScope scope(ge::FrameStage::Foreground, "Application::applicationWillEnterForeground");
    if (!scope.entered()) return;
    ge::Director::getInstance()->startAnimation();
    simpleaudio::SimpleAudioEngine::getInstance()->resumeBackgroundMusic();
    tellScripts(kEnterForegroundChunk);
}
