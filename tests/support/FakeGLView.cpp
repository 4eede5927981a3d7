/*
 * Turns lists of touches into the array calls a platform view makes, and logs what arrives. The
 * four injectors pass their phase to inject, which cuts the lists into batches and calls the
 * virtual handler for that phase. Each handler notes the raw touches first and then gives the same
 * arrays to GLView, so injected touches and direct handler calls share one path.
 */
#include "FakeGLView.h"

#include <algorithm>

namespace ge::test {

FakeGLView* FakeGLView::create(float width, float height) {
    auto* view = new FakeGLView();
    view->setFrameSize(width, height);
    // The pool takes over the reference from new, so a view that must outlast the next pool clear
    // needs another owner.
    view->autorelease();
    return view;
}

void FakeGLView::begin(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys) {
    inject(Phase::BEGAN, ids, xs, ys);
}
void FakeGLView::move(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys) {
    inject(Phase::MOVED, ids, xs, ys);
}
void FakeGLView::finish(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys) {
    inject(Phase::ENDED, ids, xs, ys);
}
void FakeGLView::cancel(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys) {
    inject(Phase::CANCELLED, ids, xs, ys);
}

void FakeGLView::inject(Phase phase, std::vector<intptr_t>& ids, std::vector<float>& xs, std::vector<float>& ys) {
    // The shortest list sets the count: an id lacking either coordinate is dropped, and an empty
    // list makes no call.
    const size_t count = std::min({ids.size(), xs.size(), ys.size()});
    // 23 touches go out as calls of 10, 10 and 3, with first at 0, 10 and 20.
    for (size_t first = 0; first < count; first += kMaxTouchesPerCall) {
        const int num = static_cast<int>(std::min<size_t>(kMaxTouchesPerCall, count - first));
        intptr_t* i = ids.data() + first;
        float* x = xs.data() + first;
        float* y = ys.data() + first;
        switch (phase) {
            case Phase::BEGAN:
                handleTouchesBegin(num, i, x, y);
                break;
            case Phase::MOVED:
                handleTouchesMove(num, i, x, y);
                break;
            case Phase::ENDED:
                handleTouchesEnd(num, i, x, y);
                break;
            case Phase::CANCELLED:
                handleTouchesCancel(num, i, x, y);
                break;
        }
    }
}

void FakeGLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) {
    note(Phase::BEGAN, num, ids, xs, ys);
    GLView::handleTouchesBegin(num, ids, xs, ys);
}
void FakeGLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) {
    note(Phase::MOVED, num, ids, xs, ys);
    GLView::handleTouchesMove(num, ids, xs, ys);
}
void FakeGLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) {
    note(Phase::ENDED, num, ids, xs, ys);
    GLView::handleTouchesEnd(num, ids, xs, ys);
}
void FakeGLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) {
    note(Phase::CANCELLED, num, ids, xs, ys);
    GLView::handleTouchesCancel(num, ids, xs, ys);
}

void FakeGLView::note(Phase phase, int num, const intptr_t ids[], const float xs[], const float ys[]) {
    // Turning recording off stops only the log; the handlers still forward the touch to GLView.
    if (!recording) return;
    for (int i = 0; i < num; ++i) received.push_back({phase, ids[i], xs[i], ys[i]});
}

}  // namespace ge::test
