// A table view of 20,000 rows scrolled through the Director's frame on Mesa
// (headless, 480 x 320): rows 8 points high, each a cell holding one image,
// about forty on screen, the content offset moved one step further every
// frame (a screen every 30 frames), so a few cells are recycled and laid out
// again in every frame.
//
//   BM_TableViewScroll   each iteration: 300 frames of our table view
//                        scrolling, then 300 frames of the baseline: the
//                        forty or so visible images as plain sprites in one
//                        node, moved by hand the same way (wrapping every
//                        row). Both run in the same iteration, one after the
//                        other, so a change of the machine's load falls on
//                        both. "frame_us" and "baseline_frame_us" per frame,
//                        "ratio" = ours / baseline: what scrolling through
//                        recycled cells costs beyond drawing the same
//                        images. "cells_alive" = used + waiting cells at the
//                        end: cells are recycled, so it stays at the visible
//                        rows.
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_table_view --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "BenchStage.h"
#include "TestSupport.h"
#include "extension/TableView.h"
#include "scene/Node.h"
#include "scene/Sprite.h"

namespace {

using Clock = std::chrono::steady_clock;
using ge::Size;
using ge::Vec2;
using ge::extension::TableView;
using ge::extension::TableViewCell;

constexpr int kFrames = 300;
constexpr int kRows = 20000;
constexpr float kRowHeight = 8;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Rows that reuse recycled cells; a new cell gets one stretched image.
struct Rows : ge::extension::TableViewDataSource {
    Size tableCellSizeForIndex(TableView*, ssize_t) override { return Size(ge::bench::kWidth, kRowHeight); }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t) override {
        TableViewCell* cell = table->dequeueCell();
        if (cell) return cell;
        cell = TableViewCell::create();
        ge::Sprite* sprite = ge::Sprite::create(image);
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setScale(static_cast<float>(ge::bench::kWidth) / 16, kRowHeight / 16);
        cell->addChild(sprite);
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return kRows; }
    std::string image;
};

void frame(ge::bench::Stage& stage) {
    stage.frame();
    glFinish();
}

void BM_TableViewScroll(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    ge::test::TempDir dir;
    Rows rows;
    rows.image = ge::bench::writeBlueImage(dir, "row.png");

    TableView* table = TableView::create(&rows, Size(ge::bench::kWidth, ge::bench::kHeight));
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    table->reloadData();
    stage.scene->addChild(table);
    frame(stage);

    // The visible images as plain sprites, moved by hand; shown only while
    // the baseline runs.
    ge::Node* plain = ge::Node::create();
    const int visible = static_cast<int>(ge::bench::kHeight / kRowHeight) + 1;
    for (int i = 0; i < visible; ++i) {
        ge::Sprite* sprite = ge::Sprite::create(rows.image);
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setScale(static_cast<float>(ge::bench::kWidth) / 16, kRowHeight / 16);
        sprite->setPosition(Vec2(0, static_cast<float>(ge::bench::kHeight) - kRowHeight * static_cast<float>(i + 1)));
        plain->addChild(sprite);
    }
    plain->setVisible(false);
    stage.scene->addChild(plain);

    const float step = static_cast<float>(ge::bench::kHeight) / 30;
    const float top = table->minContainerOffset().y;
    double ours = 0;
    double baseline = 0;
    for (auto _ : state) {
        table->setVisible(true);
        table->setContentOffset(Vec2(0, top));
        auto start = Clock::now();
        for (int f = 0; f < kFrames; ++f) {
            table->setContentOffset(table->getContentOffset() + Vec2(0, step));
            frame(stage);
        }
        const double elapsed = seconds(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);

        table->setVisible(false);
        plain->setVisible(true);
        frame(stage);
        start = Clock::now();
        for (int f = 0; f < kFrames; ++f) {
            plain->setPositionY(std::fmod(static_cast<float>(f) * step, kRowHeight));
            frame(stage);
        }
        baseline += seconds(start);
        plain->setVisible(false);
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["frame_us"] = ours * 1e6 / frames;
    state.counters["baseline_frame_us"] = baseline * 1e6 / frames;
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
    state.counters["cells_alive"] = static_cast<double>(table->getUsedCellCount() + table->getFreeCellCount());
}
BENCHMARK(BM_TableViewScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
