#include "EngineReset.h"

#include "FakeGLView.h"
#include "3d/Sprite3D.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "core/ScriptEngine.h"
#include "platform-linux/GEAccelerometerDispatcher.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"

namespace ge::test {

void resetEngine() {
    // The touch table is process-wide: any view can empty it.
    auto* view = new FakeGLView();
    view->cancelAllTouches();
    view->release();

    PoolManager::getInstance()->getCurrentPool()->clear();
    ScriptEngineManager::getInstance()->removeScriptEngine();
    LuaEngine::destroyInstance();
    GEAccelerometerDispatcher::destroyInstance();
    Sprite3DCache::destroyInstance();  // its buffers belong to the test's GL context

    Director::getInstance()->end();
    Director::getInstance()->mainLoop();  // purges and frees the Director
    PoolManager::getInstance()->getCurrentPool()->clear();
    setLogToStdout(true);
}

}  // namespace ge::test
