#pragma once
// A GL view without a platform surface, for tests and benchmarks: the Director
// can hold it, it counts the calls a platform view would act on, and tests
// inject raw touches through it as the platform view does.
//
//   auto* view = ge::test::FakeGLView::create(480, 320);
//   director->setOpenGLView(view);
//   view->begin({1}, {10}, {20});   // finger 1 down at pixel (10, 20)
//   view->finish({1}, {10}, {20});
#include <cstdint>
#include <vector>

#include "platform-linux/GLView.h"

namespace ge::test {

class FakeGLView : public ge::GLView {
public:
    // The platform view hands the GL view at most this many touches per call;
    // larger sets go in turns.
    static constexpr int kMaxTouchesPerCall = 10;

    enum class Phase { BEGAN, MOVED, ENDED, CANCELLED };
    // One raw touch as the view received it.
    struct RawTouch {
        Phase phase;
        intptr_t id;
        float x;
        float y;
    };

    // A view of `width` x `height` pixels (the design size too, with no
    // policy yet), autoreleased.
    static FakeGLView* create(float width, float height);

    void end() override { ++ends; }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override { ++swaps; }
    void setIMEKeyboardState(bool) override {}
    void pollEvents() override { ++polls; }

    // Raw touches: one platform id per finger, positions in surface pixels
    // from the top left. Each list is handed to the GL view in calls of at
    // most kMaxTouchesPerCall touches.
    void begin(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys);
    void move(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys);
    void finish(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys);
    void cancel(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys);

    // Every call reaches the GL view's touch table; while `recording` is set
    // the touches are also kept in `received`, in order.
    void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) override;
    void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) override;
    void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) override;
    void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) override;

    bool recording = true;
    std::vector<RawTouch> received;
    int ends = 0;
    int swaps = 0;
    int polls = 0;

private:
    void inject(Phase phase, std::vector<intptr_t>& ids, std::vector<float>& xs, std::vector<float>& ys);
    void note(Phase phase, int num, const intptr_t ids[], const float xs[], const float ys[]);
};

}  // namespace ge::test
