#pragma once
// The Director runs the game: it owns the scheduler, the action manager, the
// event dispatcher and the renderer, holds the GL view, keeps the stack of
// scenes with the running scene, and performs one frame per main-loop call.
//
// Every layer reaches the Director, so it is declared here in core with
// forward declarations only. Core defines the frame services that need
// nothing above it (core/Director.cpp: the instance, the frame clock and
// timing, the matrix stacks, the window size in points) and the class's
// virtual table; the director library defines the rest (director/
// Director.cpp: creation, the frame, the scene stack and the purges;
// DirectorProjection.cpp: projection, viewport, GL defaults and coordinate
// conversion; DirectorStats.cpp: the statistics overlay). Members that
// layers below the director library call but that need scenes, the
// renderer or the GL view are pure virtual here and implemented by
// DisplayLinkDirector in the director library, so those layers reference no
// symbol of it.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Vector.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"

namespace ge {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class EventSink;
class GLView;
class LabelAtlas;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

class Director : public Ref {
public:
    // Names of the custom events the Director dispatches, each carrying the
    // Director as user data.
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_AFTER_UPDATE;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_DRAW;

    // Projection kinds (setProjection).
    enum Projection : int {
        PROJECTION_2D = 0,
        PROJECTION_3D = 1,
        PROJECTION_CUSTOM = 2,
        PROJECTION_DEFAULT = PROJECTION_3D,
    };

    // Matrix stacks; other numbers make push, pop, load and multiply do
    // nothing and getMatrix read the model-view stack.
    enum MatrixStackType : int {
        MATRIX_STACK_MODELVIEW = 0,
        MATRIX_STACK_PROJECTION = 1,
        MATRIX_STACK_TEXTURE = 2,
    };

    // The current time in microseconds, false when the clock fails. The
    // Director reads a monotonic clock unless a test installs its own.
    using FrameClock = std::function<bool(int64_t* microseconds)>;

    // The singleton, created (as a DisplayLinkDirector) and initialised on
    // first use. After end() and the next main-loop call it is destroyed and
    // the next call creates a fresh one. Null, with a log line, while no
    // creator is installed.
    static Director* getInstance();

    // What getInstance calls to allocate the Director (getInstance then
    // calls init): a new Director, or null. The director library installs it before main
    // (director/EngineRegistrar.cpp, linked into every executable).
    using Creator = Director* (*)();
    static void setCreator(Creator creator);

    ~Director() override;
    // Makes the owned services (DisplayLinkDirector::init).
    virtual bool init() = 0;

    // --- animation (the frame clock) ---------------------------------------
    // Seconds from one frame to the next; a negative or non-finite interval
    // is refused with a log line.
    virtual void setAnimationInterval(double interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    // One frame: purge when end() asked for it; otherwise, unless the
    // animation is stopped, draw a scene and clear the autorelease pool.
    virtual void mainLoop() = 0;

    virtual void drawScene() = 0;
    // Pausing stops the scheduler (actions, timers, queued functions) and
    // slows the clock to 4 frames per second; scenes still render.
    void pause();
    void resume();
    bool isPaused() const { return _paused; }
    // Asks for the purge, which runs at the start of the next main loop.
    void end();
    // Asked inside a frame (a script's), it runs once the frame is drawn:
    // the frame's queued commands may draw what it frees.
    void purgeCachedData();
    // Reads the engine settings: frame rate, statistics, projection.
    void setDefaultValues();

    double getAnimationInterval() const { return _animationInterval; }
    float getDeltaTime() const { return _deltaTime; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }
    unsigned int getTotalFrames() const { return _totalFrames; }
    float getFrameRate() const { return _frameRate; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    bool isDisplayStats() const { return _displayStats; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }

    // Null restores the monotonic clock.
    void setFrameClock(FrameClock clock);

    // --- scenes ------------------------------------------------------------
    Scene* getRunningScene() const { return _runningScene.get(); }
    // The first scene: pushScene, then startAnimation.
    void runWithScene(Scene* scene);
    // Keeps the running scene on the stack; the new one runs from the next frame.
    void pushScene(Scene* scene);
    // Replaces the top of the stack; the outgoing scene gets cleanup.
    // Virtual so that the transitions, below the director library, hand over.
    virtual void replaceScene(Scene* scene) = 0;
    // Ends the Director when the stack becomes empty.
    void popScene();
    void popToRootScene();
    // Level 0 ends the Director; a level at or above the stack size does nothing.
    void popToSceneStackLevel(int level);
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }

    // Visited after the running scene each frame; part of no scene.
    Node* getNotificationNode() const { return _notificationNode.get(); }
    void setNotificationNode(Node* node);

    // --- owned services ----------------------------------------------------
    Scheduler* getScheduler() const { return _scheduler.get(); }
    // Null is refused with a log line: the Director always has a scheduler.
    // The action manager and the event dispatcher may be null.
    void setScheduler(Scheduler* scheduler);
    ActionManager* getActionManager() const { return _actionManager.get(); }
    void setActionManager(ActionManager* actionManager);
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher.get(); }
    void setEventDispatcher(EventDispatcher* dispatcher);
    // The same dispatcher seen as what the layers below the scene graph
    // need of it (core/EventSink.h): the platform hands it touches and
    // acceleration samples. Null when the dispatcher is.
    EventSink* getEventSink() const { return _eventSink; }
    Renderer* getRenderer() const { return _renderer; }
    TextureCache* getTextureCache() const { return _textureCache.get(); }
    Console* getConsole() const { return _console.get(); }

    // --- GL view and window ------------------------------------------------
    GLView* getOpenGLView() const { return _openGLView.get(); }
    void setOpenGLView(GLView* view);
    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    virtual Size getVisibleSize() const = 0;
    virtual Vec2 getVisibleOrigin() const = 0;
    float getContentScaleFactor() const { return _contentScaleFactor; }
    // Only a finite scale above 0 is taken; others are refused with a log line.
    void setContentScaleFactor(float scaleFactor);

    // --- matrix stacks (DirectorProjection.cpp) ------------------------------
    void pushMatrix(int type);
    // Refuses to remove the last matrix of a stack.
    void popMatrix(int type);
    void loadIdentityMatrix(int type);
    void loadMatrix(int type, const Mat4& mat);
    // top = top × mat
    void multiplyMatrix(int type, const Mat4& mat);
    const Mat4& getMatrix(int type) const;
    // One identity on each stack.
    void resetMatrixStack();

    // --- projection and GL defaults (DirectorProjection.cpp) -----------------
    int getProjection() const { return _projection; }
    virtual void setProjection(int projection) = 0;
    // Eye distance at which one world unit of the z = 0 plane covers one point.
    float getZEye() const;
    virtual void setViewport() = 0;
    virtual void setGLDefaultValues() = 0;
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    // View coordinates (origin top-left) to GL coordinates (origin
    // bottom-left), and back.
    virtual Vec2 convertToGL(const Vec2& point) const = 0;
    virtual Vec2 convertToUI(const Vec2& point) const = 0;

protected:
    // Applying a resolution policy resizes the window and reapplies the GL defaults.
    friend class GLView;

    Director();

    // The instance getInstance returns; the destructor forgets it.
    static Director* s_sharedDirector;

    // Statistics overlay (DirectorStats.cpp).
    virtual void createStatsLabel() = 0;
    void showStats();
    void calculateMPF();
    void releaseStatsLabels();

    void purgeDirector();
    // Stops the texture cache's loader thread and releases the cache.
    void destroyTextureCache();
    void setNextScene();
    // Computes the frame's delta time from the frame clock.
    void calculateDeltaTime();
    bool readClock(int64_t* microseconds) const;

    bool _purgeDirectorInNextLoop = false;
    // purgeCachedData was asked inside a frame.
    bool _purgeCachesAfterFrame = false;
    // Runs a purge of cached data asked inside the frame that just ended.
    void purgeCachesAskedInFrame();

    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _projectionMatrixStack;
    std::vector<Mat4> _textureMatrixStack;

    // Members of classes above core are ForwardRefPtr: this declaration
    // sees only their names. DisplayLinkDirector (director library) lets
    // them go in a set order at its destruction and at purge.
    RefPtr<Scheduler> _scheduler;
    ForwardRefPtr<ActionManager> _actionManager;
    ForwardRefPtr<EventDispatcher> _eventDispatcher;
    EventSink* _eventSink = nullptr;  // _eventDispatcher as a sink
    RefPtr<EventCustom> _eventProjectionChanged;
    RefPtr<EventCustom> _eventAfterDraw;
    RefPtr<EventCustom> _eventAfterVisit;
    RefPtr<EventCustom> _eventAfterUpdate;

    float _deltaTime = 0.0f;
    ForwardRefPtr<GLView> _openGLView;
    ForwardRefPtr<TextureCache> _textureCache;

    double _animationInterval = 1.0 / 60;
    double _oldAnimationInterval = 1.0 / 60;

    bool _displayStats = false;
    float _accumDt = 0.0f;
    float _frameRate = 0.0f;
    LabelAtlas* _FPSLabel = nullptr;
    LabelAtlas* _drawnBatchesLabel = nullptr;
    LabelAtlas* _drawnVerticesLabel = nullptr;
    // Set when the labels could not be made, so a frame does not try again.
    bool _statsLabelsFailed = false;

    bool _paused = false;
    unsigned int _totalFrames = 0;
    float _secondsPerFrame = 0.0f;

    ForwardRefPtr<Scene> _runningScene;
    // The scene to switch to at the next frame; held through the stack.
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    std::vector<ForwardRefPtr<Scene>> _scenesStack;

    int64_t _lastUpdate = 0;  // microseconds of the frame clock
    FrameClock _frameClock;
    bool _nextDeltaTimeZero = false;

    int _projection = PROJECTION_DEFAULT;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;
    ForwardRefPtr<Node> _notificationNode;
    Renderer* _renderer = nullptr;
    RefPtr<Console> _console;
};

// The Director driven by the platform's frame clock, with the members that
// need the layers above core; defined in the director library.
class DisplayLinkDirector : public Director {
public:
    DisplayLinkDirector() = default;
    // Releases the scenes, the services and the caches the Director holds.
    ~DisplayLinkDirector() override;

    bool init() override;
    void mainLoop() override;
    void setAnimationInterval(double interval) override;
    void startAnimation() override;
    void stopAnimation() override;
    void drawScene() override;
    void replaceScene(Scene* scene) override;

    Size getVisibleSize() const override;
    Vec2 getVisibleOrigin() const override;
    void setProjection(int projection) override;
    void setViewport() override;
    void setGLDefaultValues() override;
    Vec2 convertToGL(const Vec2& point) const override;
    Vec2 convertToUI(const Vec2& point) const override;

    // True while the animation is stopped: frames are skipped.
    bool isInvalid() const { return _invalid; }

protected:
    void createStatsLabel() override;
    // The frame's work, inside drawScene's FrameScope.
    void drawFrame();

    bool _invalid = false;
};

}  // namespace ge
