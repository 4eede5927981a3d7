// A form of 60 single-line edit boxes with texts through the Director's
// frame on Mesa (headless, 480 x 320): what an idle box costs each frame,
// and what typing into one costs.
//
//   BM_IdleEditBoxes      a steady frame of the form, no box ever edited
//   BM_EditedEditBoxes    the same after every box was edited once and left
//                         (what editing leaves behind must cost nothing)
//   BM_TypingFrame        one box edited, a letter typed (and, past 40
//                         letters, all deleted) before each frame
//   BM_PlainForm          baseline: the same backgrounds and texts as plain
//                         nine-slice sprites and system-font labels
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_ui_edit_boxes --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "BenchStage.h"
#include "core/Director.h"
#include "platform-linux/GLView.h"
#include "platform-linux/KeyboardInput.h"
#include "scene/Node.h"
#include "text/Label.h"
#include "ui/EditBox.h"
#include "ui/EditBoxImpl.h"
#include "ui/Scale9Sprite.h"

namespace {

using ge::Size;
using ge::Vec2;

constexpr int kRows = 15;
constexpr int kColumns = 4;
constexpr float kBoxWidth = 110;
constexpr float kBoxHeight = 18;

Vec2 placeOf(int index) {
    return Vec2(4.0f + static_cast<float>(index % kColumns) * (kBoxWidth + 8),
                4.0f + static_cast<float>(index / kColumns) * (kBoxHeight + 3));
}

std::vector<ge::ui::EditBox*> buildForm(ge::Scene* scene, const std::string& image) {
    std::vector<ge::ui::EditBox*> boxes;
    for (int i = 0; i < kRows * kColumns; ++i) {
        ge::ui::EditBox* box = ge::ui::EditBox::create(Size(kBoxWidth, kBoxHeight), image);
        box->setAnchorPoint(Vec2::ZERO);
        box->setPosition(placeOf(i));
        box->setInputMode(ge::ui::EditBox::InputMode::SINGLE_LINE);
        box->setText(("field " + std::to_string(i)).c_str());
        scene->addChild(box);
        boxes.push_back(box);
    }
    return boxes;
}

void frame(ge::bench::Stage& stage) {
    stage.frame();
    glFinish();
}

struct FormRun {
    bool start(benchmark::State& state) {
        if (!stage.ok()) {
            state.SkipWithError("no EGL surface");
            return false;
        }
        image = ge::bench::writeBlueImage(dir, "box.png");
        boxes = buildForm(stage.scene, image);
        frame(stage);
        return true;
    }

    ge::EglView* view() const {
        ge::GLView* glView = ge::Director::getInstance()->getOpenGLView();
        return static_cast<ge::EglView*>(glView->getEAGLView());
    }

    ge::bench::Stage stage;
    ge::test::TempDir dir;
    std::string image;
    std::vector<ge::ui::EditBox*> boxes;
};

void BM_IdleEditBoxes(benchmark::State& state) {
    FormRun run;
    if (!run.start(state)) return;
    for (auto _ : state) frame(run.stage);
}
BENCHMARK(BM_IdleEditBoxes)->Unit(benchmark::kMillisecond);

void BM_EditedEditBoxes(benchmark::State& state) {
    FormRun run;
    if (!run.start(state)) return;
    for (ge::ui::EditBox* box : run.boxes) {
        box->getImpl()->openKeyboard();
        ge::keyboard::typeText(run.view(), "x");
        frame(run.stage);
        ge::keyboard::endEditing();
    }
    frame(run.stage);
    for (auto _ : state) frame(run.stage);
}
BENCHMARK(BM_EditedEditBoxes)->Unit(benchmark::kMillisecond);

void BM_TypingFrame(benchmark::State& state) {
    FormRun run;
    if (!run.start(state)) return;
    run.boxes.front()->setText("");
    run.boxes.front()->getImpl()->openKeyboard();
    int typed = 0;
    for (auto _ : state) {
        if (++typed > 40) {
            while (ge::keyboard::isTaken(run.view()) && !std::string(run.boxes.front()->getText()).empty()) {
                ge::keyboard::deleteBackward(run.view());
            }
            typed = 0;
        }
        ge::keyboard::typeText(run.view(), "w");
        frame(run.stage);
    }
    ge::keyboard::endEditing();
}
BENCHMARK(BM_TypingFrame)->Unit(benchmark::kMillisecond);

void BM_PlainForm(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    ge::test::TempDir dir;
    const std::string image = ge::bench::writeBlueImage(dir, "box.png");
    for (int i = 0; i < kRows * kColumns; ++i) {
        const Vec2 at = placeOf(i);
        ge::ui::Scale9Sprite* background = ge::ui::Scale9Sprite::create(image);
        background->setPreferredSize(Size(kBoxWidth, kBoxHeight));
        background->setPosition(at + Vec2(kBoxWidth / 2, kBoxHeight / 2));
        stage.scene->addChild(background);
        ge::Label* label = ge::Label::createWithSystemFont("field " + std::to_string(i), "Helvetica", 12);
        label->setAnchorPoint(Vec2(0, 0.5f));
        label->setPosition(at + Vec2(5, kBoxHeight / 2));
        stage.scene->addChild(label);
    }
    frame(stage);
    for (auto _ : state) frame(stage);
}
BENCHMARK(BM_PlainForm)->Unit(benchmark::kMillisecond);

}  // namespace
