// The Director's frame services that need nothing above core: the instance
// and its creator, the frame clock and timing, the owned scheduler, the
// window size and the matrix stacks. The rest of the Director is defined in
// the director library (director/Director.cpp).
#include "core/Director.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/Console.h"
#include "core/EventCustom.h"
#include "core/Log.h"
#include "core/Scheduler.h"

namespace ge {

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";

Director* Director::s_sharedDirector = nullptr;

namespace {

Director::Creator g_creator = nullptr;

// Frame times come from a monotonic clock: changes of the wall clock must not
// turn into zero or huge frame deltas.
bool monotonicMicroseconds(int64_t* microseconds) {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    *microseconds = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    return true;
}

// Eye distance factor: at h / 1.1566 a 60-degree field of view spans h points.
const float kZEyeDivisor = 1.1566f;

std::vector<Mat4>* stackOf(int type, std::vector<Mat4>& modelView, std::vector<Mat4>& projection,
                           std::vector<Mat4>& texture) {
    switch (type) {
        case Director::MATRIX_STACK_MODELVIEW:
            return &modelView;
        case Director::MATRIX_STACK_PROJECTION:
            return &projection;
        case Director::MATRIX_STACK_TEXTURE:
            return &texture;
        default:
            return nullptr;
    }
}

}  // namespace

Director* Director::getInstance() {
    if (!s_sharedDirector) {
        if (!g_creator) {
            log("ge: Director::getInstance: no Director creator is installed (link the director library's "
                "registrar)");
            return nullptr;
        }
        // Set before init, which may reach the Director through getInstance.
        s_sharedDirector = g_creator();
        if (s_sharedDirector) {
            s_sharedDirector->setHeldByEngine(true);
            s_sharedDirector->init();
        }
    }
    return s_sharedDirector;
}

void Director::setCreator(Creator creator) { g_creator = creator; }

// The key function: the class's virtual table and type information are
// emitted here, in core, so layers below the director library name no
// symbol of it.
Director::Director() = default;

Director::~Director() {
    if (s_sharedDirector == this) s_sharedDirector = nullptr;
}

// ------------------------------------------------------------------ timing

void Director::setFrameClock(FrameClock clock) { _frameClock = std::move(clock); }

bool Director::readClock(int64_t* microseconds) const {
    return _frameClock ? _frameClock(microseconds) : monotonicMicroseconds(microseconds);
}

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

void Director::end() { _purgeDirectorInNextLoop = true; }

// ------------------------------------------------------------------ services

void Director::setScheduler(Scheduler* scheduler) {
    // Every frame, node and timer reaches the scheduler through the Director.
    if (!scheduler) {
        log("ge: Director::setScheduler: the scheduler is null");
        return;
    }
    if (scheduler == _scheduler.get()) return;
    if (_scheduler) _scheduler->setHeldByEngine(false);
    scheduler->setHeldByEngine(true);
    _scheduler = scheduler;
}

// ------------------------------------------------------------------ window

Size Director::getWinSizeInPixels() const {
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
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

float Director::getZEye() const { return _winSizeInPoints.height / kZEyeDivisor; }

// ------------------------------------------------------------------ matrix stacks

void Director::pushMatrix(int type) {
    if (auto* stack = stackOf(type, _modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack)) {
        stack->push_back(stack->back());
    }
}

void Director::popMatrix(int type) {
    auto* stack = stackOf(type, _modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack);
    if (!stack) return;
    // The top is read every frame: the last matrix stays.
    if (stack->size() <= 1) {
        log("ge: Director: popMatrix refused, matrix stack %d holds only one matrix", type);
        return;
    }
    stack->pop_back();
}

void Director::loadIdentityMatrix(int type) {
    if (auto* stack = stackOf(type, _modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack)) {
        stack->back() = Mat4::IDENTITY;
    }
}

void Director::loadMatrix(int type, const Mat4& mat) {
    if (auto* stack = stackOf(type, _modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack)) {
        stack->back() = mat;
    }
}

void Director::multiplyMatrix(int type, const Mat4& mat) {
    if (auto* stack = stackOf(type, _modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack)) {
        stack->back().multiply(mat);
    }
}

const Mat4& Director::getMatrix(int type) const {
    switch (type) {
        case MATRIX_STACK_PROJECTION:
            return _projectionMatrixStack.back();
        case MATRIX_STACK_TEXTURE:
            return _textureMatrixStack.back();
        default:
            return _modelViewMatrixStack.back();
    }
}

void Director::resetMatrixStack() {
    for (auto* stack : {&_modelViewMatrixStack, &_projectionMatrixStack, &_textureMatrixStack}) {
        stack->clear();
        stack->push_back(Mat4::IDENTITY);
    }
}

}  // namespace ge
