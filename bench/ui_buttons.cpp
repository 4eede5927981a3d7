// A screen of 200 buttons in nested layouts through the Director's frame on
// Mesa (headless, 480 x 320): a vertical box of 10 horizontal boxes of 20
// nine-slice buttons with TTF titles.
//
//   BM_ButtonScreenFrame   a steady frame of the screen; baseline: the same
//                          images and titles as plain sprites and labels
//                          placed by hand in one node ("ratio" = ours /
//                          baseline)
//   BM_ButtonScreenResize  the root resized (alternating two sizes): the
//                          percent sizes flow down and every layout lays out
//                          again, then a frame ("resize_frame_ms"; "layout_us"
//                          is the resize and layout pass alone). Baseline:
//                          the plain screen of BM_ButtonScreenFrame resized
//                          by hand the same way (each nine-slice sprite given
//                          its new size and place, each label its place),
//                          then a frame ("ratio" = ours / baseline, per
//                          frame after a resize). "after_steady" = our frame
//                          after a resize / our steady frame (steady frames
//                          drawn in the same run): how much a resize costs
//                          beyond drawing.
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_ui_buttons --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchStage.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "core/Director.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "text/Label.h"
#include "ui/Boxes.h"
#include "ui/Button.h"
#include "ui/Scale9Sprite.h"

namespace {

using Clock = std::chrono::steady_clock;
using ge::Size;
using ge::Vec2;

constexpr int kRows = 10;
constexpr int kColumns = 20;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::string fontFile() { return std::string(GE_TEST_FIXTURES) + "/fonts/sans.ttf"; }

// A 24 x 24 button image with a darker 4-pixel border.
std::string writeButtonImage(const ge::test::TempDir& dir) {
    std::vector<unsigned char> pixels(24 * 24 * 4);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            const bool border = x < 4 || y < 4 || x >= 20 || y >= 20;
            unsigned char* p = &pixels[static_cast<size_t>((y * 24 + x) * 4)];
            p[0] = border ? 40 : 90;
            p[1] = border ? 60 : 140;
            p[2] = border ? 120 : 220;
            p[3] = 255;
        }
    }
    ge::Image image;
    image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 24, 24, 8);
    const std::string path = (dir.path() / "button.png").string();
    image.saveToFile(path, false);
    return path;
}

struct Screen {
    ge::ui::VBox* root = nullptr;
    std::vector<ge::ui::HBox*> rows;
};

Screen buildScreen(ge::Scene* scene, const std::string& image) {
    Screen screen;
    screen.root = ge::ui::VBox::create(Size(ge::bench::kWidth, ge::bench::kHeight));
    for (int r = 0; r < kRows; ++r) {
        ge::ui::HBox* row = ge::ui::HBox::create();
        row->setSizeType(ge::ui::Widget::SizeType::PERCENT);
        row->setSizePercent(Vec2(1.0f, 1.0f / kRows));
        for (int c = 0; c < kColumns; ++c) {
            ge::ui::Button* button = ge::ui::Button::create(image);
            button->setScale9Enabled(true);
            button->setCapInsets(ge::Rect(4, 4, 16, 16));
            button->setSizeType(ge::ui::Widget::SizeType::PERCENT);
            button->setSizePercent(Vec2(1.0f / kColumns, 1.0f));
            button->setTitleFontSize(10);
            button->setTitleFontName(fontFile());
            button->setTitleText("B" + std::to_string(r * kColumns + c));
            row->addChild(button);
        }
        screen.root->addChild(row);
        screen.rows.push_back(row);
    }
    scene->addChild(screen.root);
    return screen;
}

void frame(ge::bench::Stage& stage) {
    stage.frame();
    glFinish();
}

// The same images and titles as plain sprites and labels placed by hand.
ge::Node* buildBaseline(ge::Scene* scene, const std::string& image) {
    ge::Node* root = ge::Node::create();
    const float w = static_cast<float>(ge::bench::kWidth) / kColumns;
    const float h = static_cast<float>(ge::bench::kHeight) / kRows;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            ge::ui::Scale9Sprite* background = ge::ui::Scale9Sprite::create(image, ge::Rect::ZERO, ge::Rect(4, 4, 16, 16));
            background->setPreferredSize(Size(w, h));
            const Vec2 centre((static_cast<float>(c) + 0.5f) * w, static_cast<float>(ge::bench::kHeight) - (static_cast<float>(r) + 0.5f) * h);
            background->setPosition(centre);
            root->addChild(background);
            ge::Label* label = ge::Label::createWithTTF("B" + std::to_string(r * kColumns + c), fontFile(), 10);
            label->setPosition(centre);
            root->addChild(label);
        }
    }
    scene->addChild(root);
    return root;
}

// The stage with the screen built and drawn once.
struct ScreenRun {
    bool start(benchmark::State& state) {
        if (!stage.ok()) {
            state.SkipWithError("no EGL surface");
            return false;
        }
        image = writeButtonImage(dir);
        screen = buildScreen(stage.scene, image);
        frame(stage);
        return true;
    }

    ge::bench::Stage stage;
    ge::test::TempDir dir;
    std::string image;
    Screen screen;
};

void BM_ButtonScreenFrame(benchmark::State& state) {
    ScreenRun run;
    if (!run.start(state)) return;
    ge::bench::Stage& stage = run.stage;
    Screen& screen = run.screen;
    double ours = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        frame(stage);
        const double elapsed = seconds(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
    }
    screen.root->removeFromParent();
    buildBaseline(stage.scene, run.image);
    frame(stage);
    const int frames = static_cast<int>(std::min<int64_t>(state.iterations(), 200));
    double baseline = 0;
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        frame(stage);
        baseline += seconds(start);
    }
    baseline = baseline / frames * static_cast<double>(state.iterations());
    state.counters["baseline_ms"] = baseline * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
}

struct PlainCell {
    ge::ui::Scale9Sprite* background;
    ge::Label* label;
};

// Sizes and places the plain screen's cells as the layouts would, by hand.
void resizeByHand(std::vector<PlainCell>& cells, const Size& size) {
    const float w = size.width / kColumns;
    const float h = size.height / kRows;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            PlainCell& cell = cells[static_cast<size_t>(r * kColumns + c)];
            const Vec2 centre((static_cast<float>(c) + 0.5f) * w, size.height - (static_cast<float>(r) + 0.5f) * h);
            cell.background->setPreferredSize(Size(w, h));
            cell.background->setPosition(centre);
            cell.label->setPosition(centre);
        }
    }
}

void BM_ButtonScreenResize(benchmark::State& state) {
    ScreenRun run;
    if (!run.start(state)) return;
    ge::bench::Stage& stage = run.stage;
    Screen& screen = run.screen;
    const Size sizes[2] = {Size(ge::bench::kWidth, ge::bench::kHeight), Size(ge::bench::kWidth - 40, ge::bench::kHeight - 20)};
    bool flip = false;
    double layout = 0;
    double ours = 0;
    for (auto _ : state) {
        flip = !flip;
        const auto start = Clock::now();
        screen.root->setContentSize(sizes[flip ? 1 : 0]);
        screen.root->forceDoLayout(false);
        for (ge::ui::HBox* row : screen.rows) row->forceDoLayout(false);
        layout += seconds(start);
        frame(stage);
        const double elapsed = seconds(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
    }
    const int64_t iterations = state.iterations();
    double steady = 0;
    for (int64_t i = 0; i < iterations; ++i) {
        const auto start = Clock::now();
        frame(stage);
        steady += seconds(start);
    }
    screen.root->removeFromParent();

    ge::Node* plain = buildBaseline(stage.scene, run.image);
    std::vector<PlainCell> cells;
    const auto& children = plain->getChildren();
    for (size_t i = 0; i + 1 < children.size(); i += 2) {
        cells.push_back(PlainCell{static_cast<ge::ui::Scale9Sprite*>(children.at(i)),
                                  static_cast<ge::Label*>(children.at(i + 1))});
    }
    frame(stage);
    double baseline = 0;
    for (int64_t i = 0; i < iterations; ++i) {
        const auto start = Clock::now();
        resizeByHand(cells, sizes[i % 2 == 0 ? 1 : 0]);
        frame(stage);
        baseline += seconds(start);
    }
    const auto n = static_cast<double>(iterations);
    state.counters["resize_frame_ms"] = ours * 1000 / n;
    state.counters["layout_us"] = layout * 1e6 / n;
    state.counters["baseline_resize_frame_ms"] = baseline * 1000 / n;
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
    state.counters["after_steady"] = steady > 0 ? ours / steady : 0;
}

// Every tenth title changed (a counter) or none, frame after frame. Ours:
// the renderer draws only where a frame differs from the last; baseline:
// the same frames drawn whole.
void BM_ButtonScreenChangesOnly(benchmark::State& state) {
    ScreenRun run;
    if (!run.start(state)) return;
    ge::bench::Stage& stage = run.stage;
    const bool changing = state.range(0) != 0;
    std::vector<ge::ui::Button*> counters;
    for (ge::ui::HBox* row : run.screen.rows) {
        const auto& buttons = row->getChildren();
        for (size_t i = 0; i < buttons.size(); i += 10) counters.push_back(static_cast<ge::ui::Button*>(buttons.at(i)));
    }
    int count = 0;
    auto change = [&] {
        if (!changing) return;
        for (ge::ui::Button* button : counters) {
            char text[16];
            std::snprintf(text, sizeof text, "#%05d", ++count % 100000);
            button->setTitleText(text);
        }
    };
    ge::Renderer* renderer = stage.director->getRenderer();
    auto timeFrames = [&](bool changesOnly, int64_t frames) {
        renderer->setDrawingOnlyChanges(changesOnly);
        change();
        frame(stage);
        double total = 0;
        for (int64_t i = 0; i < frames; ++i) {
            const auto start = Clock::now();
            change();
            frame(stage);
            total += seconds(start);
        }
        return total;
    };
    renderer->setDrawingOnlyChanges(true);
    change();
    frame(stage);
    double ours = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        change();
        frame(stage);
        const double elapsed = seconds(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
    }
    const int64_t iterations = state.iterations();
    const double baseline = timeFrames(false, iterations);
    state.counters["baseline_ms"] = baseline * 1000 / static_cast<double>(iterations);
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
}

}  // namespace

BENCHMARK(BM_ButtonScreenChangesOnly)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ButtonScreenFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ButtonScreenResize)->UseManualTime()->Unit(benchmark::kMillisecond);
