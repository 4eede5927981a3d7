#include "core/Director.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <new>

#include "actions/ActionManager.h"
#include "core/Console.h"
#include "core/DirectorSeams.h"
#include "core/EventSeam.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"

namespace ge {

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";

namespace {

Director* s_sharedDirector = nullptr;

// The scene stack retains what it holds.
Scene* topOf(const std::vector<Scene*>& stack) { return stack.empty() ? nullptr : stack.back(); }

void popTop(std::vector<Scene*>& stack) {
    if (stack.empty()) return;
    Scene* scene = stack.back();
    stack.pop_back();
    scene->release();
}

void releaseAll(std::vector<Scene*>& stack) {
    std::vector<Scene*> scenes;
    scenes.swap(stack);
    for (Scene* scene : scenes) scene->release();
}

// Frame times come from a monotonic clock: changes of the wall clock must not
// turn into zero or huge frame deltas.
bool monotonicMicroseconds(int64_t* microseconds) {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    *microseconds = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    return true;
}

}  // namespace

Director* Director::getInstance() {
    if (!s_sharedDirector) {
        s_sharedDirector = new DisplayLinkDirector();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

Director::Director() = default;

bool Director::init() {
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

    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    // Actions run before every other per-frame update.
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);

    _eventDispatcher = eventseam::createDispatcher();
    _eventAfterDraw = eventseam::createCustomEvent(EVENT_AFTER_DRAW, this);
    _eventAfterVisit = eventseam::createCustomEvent(EVENT_AFTER_VISIT, this);
    _eventAfterUpdate = eventseam::createCustomEvent(EVENT_AFTER_UPDATE, this);
    _eventProjectionChanged = eventseam::createCustomEvent(EVENT_PROJECTION_CHANGED, this);

    _textureCache = new TextureCache();

    resetMatrixStack();

    _renderer = new Renderer();

    // Nothing listens until a script asks the console to.
    _console = new (std::nothrow) Console();
    return true;
}

Director::~Director() {
    // First: the console thread queues work on the scheduler.
    if (_console) _console->release();
    _console = nullptr;
    releaseStatsLabels();
    if (_runningScene) _runningScene->release();
    _runningScene = nullptr;
    releaseAll(_scenesStack);
    if (_notificationNode) _notificationNode->release();
    _notificationNode = nullptr;
    if (_scheduler) _scheduler->release();
    // Actions still running on nodes outside every scene hold those nodes,
    // and the nodes hold the managers: dropped here, they free each other.
    if (_actionManager) {
        _actionManager->removeAllActions();
        _actionManager->release();
    }

    eventseam::deleteCustomEvent(_eventAfterUpdate);
    eventseam::deleteCustomEvent(_eventAfterVisit);
    eventseam::deleteCustomEvent(_eventAfterDraw);
    eventseam::deleteCustomEvent(_eventProjectionChanged);

    delete _renderer;
    destroyTextureCache();
    if (_eventDispatcher) eventseam::releaseDispatcher(_eventDispatcher);
    directorseam::destroyConfiguration();

    if (s_sharedDirector == this) s_sharedDirector = nullptr;
}

void Director::setDefaultValues() {
    int fps = directorseam::configInt("ge.fps", 60);
    if (fps > 0) {
        _oldAnimationInterval = _animationInterval = 1.0 / fps;
    } else {
        log("ge: Director: ignoring the frame rate %d", fps);
    }
    _displayStats = directorseam::configBool("ge.display_fps", false);

    std::string projection = directorseam::configString("ge.gl.projection", "3d");
    if (projection == "3d") {
        _projection = PROJECTION_3D;
    } else if (projection == "2d") {
        _projection = PROJECTION_2D;
    } else if (projection == "custom") {
        _projection = PROJECTION_CUSTOM;
    }

    std::string pixelFormat = directorseam::configString("ge.texture.pixel_format_for_png", "rgba8888");
    directorseam::setDefaultAlphaPixelFormat(pixelFormat);
    directorseam::setPVRImagesHavePremultipliedAlpha(
        directorseam::configBool("ge.texture.pvrv2_has_alpha_premultiplied", false));
}

void Director::setFrameClock(FrameClock clock) { _frameClock = std::move(clock); }

bool Director::readClock(int64_t* microseconds) const {
    return _frameClock ? _frameClock(microseconds) : monotonicMicroseconds(microseconds);
}

// ------------------------------------------------------------------ services

void Director::setScheduler(Scheduler* scheduler) {
    // Every frame, node and timer reaches the scheduler through the Director.
    if (!scheduler) {
        log("ge: Director::setScheduler: the scheduler is null");
        return;
    }
    if (scheduler == _scheduler) return;
    if (scheduler) scheduler->retain();
    if (_scheduler) _scheduler->release();
    _scheduler = scheduler;
}

void Director::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) return;
    if (actionManager) actionManager->retain();
    if (_actionManager) _actionManager->release();
    _actionManager = actionManager;
}

void Director::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher) return;
    if (dispatcher) eventseam::retainDispatcher(dispatcher);
    if (_eventDispatcher) eventseam::releaseDispatcher(_eventDispatcher);
    _eventDispatcher = dispatcher;
}

void Director::setNotificationNode(Node* node) {
    if (node) node->retain();
    if (_notificationNode) _notificationNode->release();
    _notificationNode = node;
}

// ------------------------------------------------------------------ GL view

void Director::setOpenGLView(GLView* view) {
    if (view == _openGLView) return;
    std::string gpuInfo = directorseam::gatherGPUInfo();
    if (!gpuInfo.empty()) log("%s\n", gpuInfo.c_str());

    if (view) directorseam::retainView(view);
    if (_openGLView) directorseam::releaseView(_openGLView);
    _openGLView = view;
    if (!view) return;

    _winSizeInPoints = directorseam::viewDesignResolutionSize(view);
    createStatsLabel();
    setGLDefaultValues();
    if (_renderer) _renderer->initGLView();
    eventseam::setEnabled(_eventDispatcher, true);
}

Size Director::getWinSizeInPixels() const {
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const {
    return _openGLView ? directorseam::viewVisibleSize(_openGLView) : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const {
    return _openGLView ? directorseam::viewVisibleOrigin(_openGLView) : Vec2::ZERO;
}

void Director::setContentScaleFactor(float scaleFactor) {
    if (!(scaleFactor > 0) || !std::isfinite(scaleFactor)) {
        log("ge: Director::setContentScaleFactor: the scale %g is not a positive number", scaleFactor);
        return;
    }
    if (scaleFactor == _contentScaleFactor) return;
    _contentScaleFactor = scaleFactor;
    createStatsLabel();
}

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
    scene->retain();
    _scenesStack.push_back(scene);
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene) {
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
    scene->retain();
    Scene* replaced = _scenesStack.back();
    _scenesStack.back() = scene;
    replaced->release();
    _nextScene = scene;
}

void Director::popScene() {
    popTop(_scenesStack);
    if (_scenesStack.empty()) {
        end();
    } else {
        _sendCleanupToScene = true;
        _nextScene = _scenesStack.back();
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
        Scene* current = _scenesStack.back();
        if (current->isRunning()) current->onExit();
        current->cleanup();
        popTop(_scenesStack);
        --count;
    }
    _nextScene = topOf(_scenesStack);
    _sendCleanupToScene = true;
}

void Director::end() { _purgeDirectorInNextLoop = true; }

void Director::setNextScene() {
    bool runningIsTransition = directorseam::isTransitionScene(_runningScene);
    bool nextIsTransition = directorseam::isTransitionScene(_nextScene);

    // A transition scene enters and leaves the scenes it joins itself.
    if (!nextIsTransition && _runningScene) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupToScene) _runningScene->cleanup();
    }
    if (_runningScene) _runningScene->release();
    _runningScene = _nextScene;
    _nextScene->retain();
    _nextScene = nullptr;

    if (!runningIsTransition && _runningScene) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

// ------------------------------------------------------------------ timing

void Director::pause() {
    if (_paused) return;
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(1 / 4.0);
    _paused = true;
}

void Director::resume() {
    if (!_paused) return;
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    _deltaTime = 0;
    setNextDeltaTimeZero(true);
}

void Director::calculateDeltaTime() {
    int64_t now = 0;
    if (!readClock(&now)) {
        log("error in gettimeofday");
        _deltaTime = 0;
        return;
    }
    if (_nextDeltaTimeZero) {
        _deltaTime = 0;
        _nextDeltaTimeZero = false;
    } else {
        _deltaTime = std::max(0.0f, static_cast<float>(static_cast<double>(now - _lastUpdate) / 1000000.0));
    }
    _lastUpdate = now;
}

void Director::drawScene() {
    calculateDeltaTime();
    // A frame without elapsed time (the first after a start) is skipped whole.
    if (_deltaTime < FLT_EPSILON) return;

    if (_openGLView) directorseam::viewPollEvents(_openGLView);

    if (!_paused) {
        _scheduler->update(_deltaTime);
        eventseam::dispatchCustomEvent(_eventDispatcher, _eventAfterUpdate);
    }

    // Without a view there is no surface (and no GL context) to clear.
    if (_openGLView) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (_nextScene) setNextScene();

    pushMatrix(MATRIX_STACK_MODELVIEW);

    if (_runningScene) {
        if (_renderer) _renderer->clearDrawStats();
        _runningScene->render(_renderer);
        eventseam::dispatchCustomEvent(_eventDispatcher, _eventAfterVisit);
    }
    if (_notificationNode) _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);
    if (_displayStats) showStats();
    if (_renderer) _renderer->render();
    eventseam::dispatchCustomEvent(_eventDispatcher, _eventAfterDraw);

    popMatrix(MATRIX_STACK_MODELVIEW);

    _totalFrames++;
    if (_openGLView) directorseam::viewSwapBuffers(_openGLView);
    if (_displayStats) calculateMPF();
}

// ------------------------------------------------------------------ purging

void Director::purgeCachedData() {
    directorseam::purgeFontCaches();
    if (_openGLView) {
        directorseam::removeUnusedSpriteFrames();
        if (_textureCache) {
            _textureCache->removeUnusedTextures();
            log("%s\n", _textureCache->getCachedTextureInfo().c_str());
        }
    }
    directorseam::purgeFileCache();
}

void Director::destroyTextureCache() {
    if (!_textureCache) return;
    _textureCache->waitForQuit();  // the loader thread must be joined first
    _textureCache->release();
    _textureCache = nullptr;
}

void Director::purgeDirector() {
    _scheduler->unscheduleAll();
    eventseam::setEnabled(_eventDispatcher, false);

    if (_runningScene) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;
    releaseAll(_scenesStack);

    stopAnimation();

    directorseam::destroyCaches();
    releaseStatsLabels();
    destroyTextureCache();

    if (_openGLView) {
        directorseam::viewEnd(_openGLView);
        directorseam::releaseView(_openGLView);
        _openGLView = nullptr;
    }

    release();
}

// ------------------------------------------------------------------ DisplayLinkDirector

void DisplayLinkDirector::mainLoop() {
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();  // frees this Director
        return;
    }
    if (_invalid) return;
    drawScene();
    PoolManager::getInstance()->getCurrentPool()->clear();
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
    directorseam::setApplicationAnimationInterval(_animationInterval);
    _nextDeltaTimeZero = true;
}

void DisplayLinkDirector::stopAnimation() { _invalid = true; }

}  // namespace ge
