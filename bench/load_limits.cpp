// What a full load budget (core/LoadBudget.h) costs on this machine's
// renderer, for the limits whose work a small file sets: the area drawers
// fill each frame and the work FreeType's rasteriser does for glyphs.
//
//   BM_FillScreens/<n>     n sprites each covering the whole 480 x 320
//                          stage (a 2 x 2 texture scaled up, blended), whole
//                          frames through the Director, finished with
//                          glFinish. Counters: "ns_per_kpixel" (per
//                          thousand pixels filled) and "s_at_limit" (one
//                          frame filling the drawn-area limit).
//   BM_GlyphOutline/<px>   FreeType drawing the 8,000-point zigzag glyph of
//                          tests/fixtures/fonts/heavy.ttf at <px> pixels
//                          (the worst case the weighing knows of).
//   BM_GlyphLetter/<px>    a real letter: the CJK fixture's first CJK
//                          glyph at <px> pixels.
//                          Glyph counters: "work" (text/OutlineWork.h's
//                          figure for the glyph), "ns_per_kunit" and
//                          "s_at_limit" (glyphs of that kind filling the
//                          outline-work limit).
//
//   build: cmake -S . -B build -G Ninja -DGE_BUILD_BENCH=ON && cmake --build build --target bench_load_limits
//   run:   build/bench/bench_load_limits --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <string>

#include "BenchStage.h"
#include "TestPaths.h"
#include "core/LoadBudget.h"
#include "scene/Sprite.h"
#include "text/OutlineWork.h"

namespace {

using ge::bench::kHeight;
using ge::bench::kWidth;
using ge::bench::Stage;

void BM_FillScreens(benchmark::State& state) {
    Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        ge::Sprite* sprite = ge::Sprite::create();
        sprite->setTextureRect(ge::Rect(0, 0, 2, 2));
        sprite->setScaleX(kWidth / 2.0f);
        sprite->setScaleY(kHeight / 2.0f);
        sprite->setPosition(kWidth / 2.0f, kHeight / 2.0f);
        sprite->setOpacity(200);  // blended, as particles and tiles are
        stage.scene->addChild(sprite);
    }
    stage.frame();
    glFinish();
    for (auto _ : state) {
        stage.frame();
        glFinish();
    }
    const double pixels = double(count) * kWidth * kHeight;
    state.counters["ns_per_kpixel"] = benchmark::Counter(double(state.iterations()) * pixels / 1000.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["s_at_limit"] =
        benchmark::Counter(double(state.iterations()) * pixels / double(ge::LoadBudget::limits().drawnArea),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Draws glyph `code` of `font` at `pixels` pixels once per iteration.
void drawGlyph(benchmark::State& state, const std::string& font, unsigned long code) {
    const long pixels = static_cast<long>(state.range(0));
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, font.c_str(), 0, &face) != 0 ||
        FT_Set_Char_Size(face, pixels * 64, pixels * 64, 72, 72) != 0) {
        state.SkipWithError("the font cannot be read");
        if (library) FT_Done_FreeType(library);
        return;
    }
    const FT_UInt index = FT_Get_Char_Index(face, code);
    double work = 0.0;
    for (auto _ : state) {
        FT_Load_Glyph(face, index, FT_LOAD_NO_AUTOHINT);
        FT_BBox box{};
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        const long width = ((box.xMax + 63) >> 6) - (box.xMin >> 6);
        const long rows = ((box.yMax + 63) >> 6) - (box.yMin >> 6);
        work = ge::outlineWork(face->glyph->outline, box.xMin >> 6, box.yMin >> 6, width, rows);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
    state.counters["work"] = work;
    state.counters["ns_per_kunit"] = benchmark::Counter(double(state.iterations()) * work / 1000.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["s_at_limit"] =
        benchmark::Counter(double(state.iterations()) * work / double(ge::LoadBudget::limits().outlineWork),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

void BM_GlyphOutline(benchmark::State& state) {
    drawGlyph(state, std::string(GE_TEST_FIXTURES) + "/fonts/heavy.ttf", 'W');
}

void BM_GlyphLetter(benchmark::State& state) {
    drawGlyph(state, std::string(GE_TEST_FIXTURES) + "/fonts/cjk.ttf", 0x4E2D);
}

}  // namespace

BENCHMARK(BM_FillScreens)->Arg(16)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphOutline)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphLetter)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
