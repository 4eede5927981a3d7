// The Director's creation, frame, scene stack and purges. Its frame
// services that need nothing above core are in core/Director.cpp.
#include "core/Director.h"

#include <GLES2/gl2.h>

#include <cfloat>
#include <cmath>
#include <new>
#include <string>

#include "actions/AnimationCache.h"
#include "core/Configuration.h"
#include "core/Console.h"
#include "core/EventCustom.h"
#include "core/FileUtils.h"
#include "core/FrameScope.h"
#include "core/Log.h"
#include "core/LogLevel.h"
#include "core/PurgeHooks.h"
#include "core/Scheduler.h"
#include "core/UserDefault.h"
#include "core/Value.h"
#include "director/ScreenCapture.h"
#include "platform-linux/Application.h"
#include "platform-linux/GLView.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/ActionManager.h"
#include "scene/DrawPrimitives.h"
#include "scene/EventDispatcher.h"
#include "scene/Scene.h"
#include "scene/SpriteFrameCache.h"
#include "text/FontAtlasCache.h"
#include "text/FontFreeType.h"
#include "text/FontFNT.h"
#include "transitions/TransitionScene.h"

namespace ge {

namespace {

using SceneStack = std::vector<ForwardRefPtr<Scene>>;

Scene* topOf(const SceneStack& stack) { return stack.empty() ? nullptr : stack.back().get(); }

// Off the stack first, then let go: a scene's destructor may reach the stack.
void popTop(SceneStack& stack) {
    if (stack.empty()) return;
    ForwardRefPtr<Scene> scene = std::move(stack.back());
    stack.pop_back();
}

// Bottom to top, once the stack is empty.
void releaseAll(SceneStack& stack) {
    SceneStack scenes;
    scenes.swap(stack);
    for (ForwardRefPtr<Scene>& scene : scenes) scene = nullptr;
}

// A custom event named `name` carrying the Director.
RefPtr<EventCustom> directorEvent(const char* name, Director* director) {
    auto event = RefPtr<EventCustom>::adopt(new EventCustom(name));
    event->setUserData(director);
    return event;
}

void dispatchIfAny(EventDispatcher* dispatcher, EventCustom* event) {
    if (dispatcher && event) dispatcher->dispatchEvent(event);
}

Value setting(const char* key, const Value& defaultValue) {
    return Configuration::getInstance()->getValue(key, defaultValue);
}

}  // namespace

bool DisplayLinkDirector::init() {
    // A second init (a script's) would drop the running scene, the services
    // and the renderer without releasing them.
    if (_scheduler) {
        log("ge: Director::init: the Director is already initialised; refused");
        return false;
    }
    setDefaultValues();

    _scenesStack.reserve(15);
    _runningScene = nullptr;
    _nextScene = nullptr;
    _notificationNode = nullptr;
    _accumDt = 0.0f;
    _frameRate = 0.0f;
    _totalFrames = 0;
    _lastUpdate = 0;
    _paused = false;
    _purgeDirectorInNextLoop = false;
    _winSizeInPoints = Size::ZERO;
    _openGLView = nullptr;
    _contentScaleFactor = 1.0f;

    // What workers handed to an ended Director's scheduler goes now.
    Scheduler::releaseFunctionsOfClosedQueues();
    _scheduler = RefPtr<Scheduler>::adopt(new Scheduler());
    _actionManager = ForwardRefPtr<ActionManager>::adopt(new ActionManager());
    // Actions run before every other per-frame update.
    _scheduler->scheduleUpdate(_actionManager.get(), Scheduler::PRIORITY_SYSTEM, false);

    _eventDispatcher = ForwardRefPtr<EventDispatcher>::adopt(new EventDispatcher());
    _eventSink = _eventDispatcher.get();
    _eventAfterDraw = directorEvent(EVENT_AFTER_DRAW, this);
    _eventAfterVisit = directorEvent(EVENT_AFTER_VISIT, this);
    _eventAfterUpdate = directorEvent(EVENT_AFTER_UPDATE, this);
    _eventProjectionChanged = directorEvent(EVENT_PROJECTION_CHANGED, this);

    _textureCache = ForwardRefPtr<TextureCache>::adopt(new TextureCache());
    for (Ref* service : {static_cast<Ref*>(_scheduler.get()), static_cast<Ref*>(_actionManager.get()),
                         static_cast<Ref*>(_eventDispatcher.get()), static_cast<Ref*>(_textureCache.get())}) {
        service->setHeldByEngine(true);
    }

    resetMatrixStack();

    _renderer = new Renderer();

    // Nothing listens until a script asks the console to.
    _console = RefPtr<Console>::adopt(new (std::nothrow) Console());
    return true;
}

DisplayLinkDirector::~DisplayLinkDirector() {
    // First: the console thread queues work on the scheduler.
    _console = nullptr;
    releaseStatsLabels();
    _runningScene = nullptr;
    releaseAll(_scenesStack);
    _notificationNode = nullptr;
    _scheduler = nullptr;
    // Actions still running on nodes outside every scene hold those nodes,
    // and the nodes hold the managers: dropped here, they free each other.
    if (_actionManager) {
        _actionManager->removeAllActions();
        _actionManager = nullptr;
    }

    _eventAfterUpdate = nullptr;
    _eventAfterVisit = nullptr;
    _eventAfterDraw = nullptr;
    _eventProjectionChanged = nullptr;

    delete _renderer;
    destroyTextureCache();
    _eventSink = nullptr;
    _eventDispatcher = nullptr;
    Configuration::destroyInstance();
}

void Director::setDefaultValues() {
    int fps = setting("ge.fps", Value(60)).asInt();
    if (fps > 0) {
        _oldAnimationInterval = _animationInterval = 1.0 / fps;
    } else {
        log("ge: Director: ignoring the frame rate %d", fps);
    }
    _displayStats = setting("ge.display_fps", Value(false)).asBool();

    std::string projection = setting("ge.gl.projection", Value("3d")).asString();
    if (projection == "3d") {
        _projection = PROJECTION_3D;
    } else if (projection == "2d") {
        _projection = PROJECTION_2D;
    } else if (projection == "custom") {
        _projection = PROJECTION_CUSTOM;
    }

    std::string pixelFormat = setting("ge.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888") {
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA8888);
    } else if (pixelFormat == "rgba4444") {
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    } else if (pixelFormat == "rgba5551") {
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGB5A1);
    }
    Image::setPVRImagesHavePremultipliedAlpha(setting("ge.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

// ------------------------------------------------------------------ services

void Director::setActionManager(ActionManager* actionManager) {
    // Every node reaches its actions through the Director's manager.
    if (!actionManager) {
        log("ge: Director::setActionManager: the action manager is null");
        return;
    }
    if (_actionManager == actionManager) return;
    actionManager->setHeldByEngine(true);
    if (_actionManager) _actionManager->setHeldByEngine(false);
    _actionManager = actionManager;
}

void Director::setEventDispatcher(EventDispatcher* dispatcher) {
    // Every listener, node and input reaches the Director's dispatcher.
    if (!dispatcher) {
        log("ge: Director::setEventDispatcher: the event dispatcher is null");
        return;
    }
    if (_eventDispatcher == dispatcher) return;
    dispatcher->setHeldByEngine(true);
    if (_eventDispatcher) _eventDispatcher->setHeldByEngine(false);
    _eventSink = dispatcher;
    _eventDispatcher = dispatcher;
}

void Director::setNotificationNode(Node* node) { _notificationNode = node; }

// ------------------------------------------------------------------ GL view

void Director::setOpenGLView(GLView* view) {
    if (_openGLView == view) return;
    Configuration* configuration = Configuration::getInstance();
    configuration->gatherGPUInfo();
    std::string gpuInfo = configuration->getInfo();
    if (!gpuInfo.empty()) logDebug("%s\n", gpuInfo.c_str());

    _openGLView = view;
    if (!view) return;

    _winSizeInPoints = view->getDesignResolutionSize();
    createStatsLabel();
    setGLDefaultValues();
    if (_renderer) _renderer->initGLView();
    if (_eventDispatcher) _eventDispatcher->setEnabled(true);
}

Size DisplayLinkDirector::getVisibleSize() const { return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO; }

Vec2 DisplayLinkDirector::getVisibleOrigin() const { return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO; }

// ------------------------------------------------------------------ scenes

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        log("ge: Director::runWithScene: the scene is null");
        return;
    }
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene) {
    if (!scene) {
        log("ge: Director::pushScene: the scene is null");
        return;
    }
    _sendCleanupToScene = false;
    _scenesStack.emplace_back(scene);
    _nextScene = scene;
}

void DisplayLinkDirector::replaceScene(Scene* scene) {
    if (!scene) {
        log("ge: Director::replaceScene: the scene is null");
        return;
    }
    if (!_runningScene || _scenesStack.empty()) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene) return;

    if (_nextScene) {
        // A replacement that never ran: it leaves without becoming the running scene.
        if (_nextScene->isRunning()) _nextScene->onExit();
        _nextScene->cleanup();
        _nextScene = nullptr;
    }

    _sendCleanupToScene = true;
    _scenesStack.back() = scene;
    _nextScene = scene;
}

void Director::popScene() {
    popTop(_scenesStack);
    if (_scenesStack.empty()) {
        // A scene asked for before (a pop from the exit handler of the scene
        // another pop takes away) went with the stack: none comes next.
        _nextScene = nullptr;
        end();
    } else {
        _sendCleanupToScene = true;
        _nextScene = _scenesStack.back().get();
    }
}

void Director::popToRootScene() { popToSceneStackLevel(1); }

void Director::popToSceneStackLevel(int level) {
    if (level < 0) {
        log("ge: Director::popToSceneStackLevel: invalid level %d", level);
        return;
    }
    if (level == 0) {
        end();
        return;
    }
    ssize_t count = static_cast<ssize_t>(_scenesStack.size());
    if (level >= count) return;

    if (topOf(_scenesStack) == _runningScene) {
        popTop(_scenesStack);
        --count;
    }
    while (count > level) {
        Scene* current = _scenesStack.back().get();
        if (current->isRunning()) current->onExit();
        current->cleanup();
        popTop(_scenesStack);
        --count;
    }
    _nextScene = topOf(_scenesStack);
    _sendCleanupToScene = true;
}

void Director::setNextScene() {
    auto* runningTransition = dynamic_cast<TransitionScene*>(_runningScene.get());
    auto* nextTransition = dynamic_cast<TransitionScene*>(_nextScene);
    // A transition replaced by anything but its own incoming scene stops
    // where it is (a later hand-over would replace the new scene).
    if (runningTransition && _nextScene != runningTransition->getInScene()) runningTransition->cutShort();

    // A transition scene enters and leaves the scenes it joins itself: the
    // running scene is left to the next transition only when it is the one
    // that transition goes out of (not, say, a scene pushed over a running
    // transition and popped again).
    const bool leftToNext = nextTransition && nextTransition->getOutScene() == _runningScene.get();
    if (!leftToNext && _runningScene) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupToScene) _runningScene->cleanup();
    }
    _runningScene = _nextScene;
    _nextScene = nullptr;
    // Scene-graph listeners were ranked against the scene that was running
    // (a transition's incoming scene, say, heard contacts while the
    // transition ran): rank them again against the new one.
    if (_eventDispatcher) _eventDispatcher->runningSceneChanged();

    // Every new scene enters, except a transition's incoming scene, which
    // the transition entered itself.
    if (_runningScene && !_runningScene->isRunning()) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

// ------------------------------------------------------------------ the frame


void DisplayLinkDirector::drawScene() {
    FrameScope scope(FrameStage::Draw, "Director::drawScene");
    if (!scope.entered()) return;
    drawFrame();
    if (scope.outermost()) {
        scope.close();
        purgeCachesAskedInFrame();
    }
}

void DisplayLinkDirector::drawFrame() {
    calculateDeltaTime();
    // A frame without elapsed time (the first after a start) is skipped whole.
    if (_deltaTime < FLT_EPSILON) return;

    if (_openGLView) _openGLView->pollEvents();

    if (!_paused) {
        // A script may hand the Director another scheduler while this one
        // runs its updates.
        RefPtr<Scheduler> scheduler = _scheduler;
        scheduler->update(_deltaTime);
        dispatchIfAny(_eventDispatcher.get(), _eventAfterUpdate.get());
    }

    // Without a view there is no surface (and no GL context) to clear.
    if (_openGLView && _renderer) _renderer->startFrame();

    if (_nextScene) setNextScene();

    pushMatrix(MATRIX_STACK_MODELVIEW);

    if (_runningScene) {
        if (_renderer) _renderer->clearDrawStats();
        _runningScene->render(_renderer);
        dispatchIfAny(_eventDispatcher.get(), _eventAfterVisit.get());
    }
    if (_notificationNode) _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);
    if (_displayStats) showStats();
    if (_renderer) {
        utils::queueScreenCaptures(_renderer);
        _renderer->render();
    }
    if (_openGLView && _renderer) _renderer->finishFrame();
    dispatchIfAny(_eventDispatcher.get(), _eventAfterDraw.get());

    popMatrix(MATRIX_STACK_MODELVIEW);
    // Their callbacks run scripts, which may change the scene: only once the
    // frame is drawn.
    utils::finishScreenCaptures();

    _totalFrames++;
    if (_openGLView) _openGLView->swapBuffers();
    if (_displayStats) calculateMPF();
}

// ------------------------------------------------------------------ purging

void Director::purgeCachedData() {
    if (FrameScope::inFrame()) {
        _purgeCachesAfterFrame = true;
        return;
    }
    FontAtlasCache::purgeCachedData();
    FontFNT::purgeCachedData();
    if (_openGLView) {
        SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
        if (_textureCache) {
            _textureCache->removeUnusedTextures();
            log("%s\n", _textureCache->getCachedTextureInfo().c_str());
        }
    }
    FileUtils::getInstance()->purgeCachedEntries();
}

void Director::purgeCachesAskedInFrame() {
    if (!_purgeCachesAfterFrame) return;
    _purgeCachesAfterFrame = false;
    purgeCachedData();
}

void Director::destroyTextureCache() {
    if (!_textureCache) return;
    _textureCache->waitForQuit();  // the loader thread must be joined first
    _textureCache = nullptr;
}

void Director::purgeDirector() {
    _scheduler->unscheduleAll();
    if (_eventDispatcher) _eventDispatcher->setEnabled(false);

    if (_runningScene) {
        _runningScene->onExit();
        _runningScene->cleanup();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;
    releaseAll(_scenesStack);
    // The render queue holds what scripts visited since the last frame.
    if (_renderer) _renderer->clean();
    // What holds on to the services (the audio engines) ends once the scenes
    // have left, before the services go.
    runDirectorPurgeHooks();
    utils::dropScreenCaptures();

    stopAnimation();

    // The atlases' pages die with the GL context; labels are gone by now.
    FontAtlasCache::purgeCachedData();
    FontFNT::purgeCachedData();
    FontFreeType::shutdownFreeType();

    AnimationCache::destroyInstance();
    DrawPrimitives::releaseProgram();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    UserDefault::destroyInstance();
    FileUtils::destroyInstance();
    // Also resets the matrix stacks.
    GL::invalidateStateCache();
    releaseStatsLabels();
    destroyTextureCache();

    if (_openGLView) {
        _openGLView->end();
        _openGLView = nullptr;
    }
    // Work its joined workers handed back would never run: what it holds
    // (their queues' holds on the scheduler) goes now, with the Director.
    _scheduler->discardQueuedFunctions();

    release();
}

// ------------------------------------------------------------------ DisplayLinkDirector

void DisplayLinkDirector::mainLoop() {
    FrameScope scope(FrameStage::Loop, "Director::mainLoop");
    if (!scope.entered()) return;
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();  // frees this Director
        return;
    }
    if (_invalid) return;
    drawScene();
    PoolManager::getInstance()->getCurrentPool()->clear();
    scope.close();
    purgeCachesAskedInFrame();
}

void DisplayLinkDirector::setAnimationInterval(double interval) {
    if (!(interval >= 0) || !std::isfinite(interval)) {
        log("ge: Director::setAnimationInterval: the interval %g is not a number of seconds from 0", interval);
        return;
    }
    _animationInterval = interval;
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

void DisplayLinkDirector::startAnimation() {
    if (!readClock(&_lastUpdate)) log("ge: DisplayLinkDirector: Error on gettimeofday");
    _invalid = false;
    if (Application* application = Application::getInstance()) application->setAnimationInterval(_animationInterval);
    _nextDeltaTimeZero = true;
}

void DisplayLinkDirector::stopAnimation() { _invalid = true; }

}  // namespace ge
