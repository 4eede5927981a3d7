// Text labels through the Director's frame on Mesa (headless, 480 x 320).
//
//   BM_LabelsFirstFrame   200 TTF labels of 20 characters made and drawn in
//                         one frame on an empty atlas cache (the atlas fills);
//                         baseline: FreeType loading and rendering the same
//                         glyphs at the same size directly ("ratio" = ours /
//                         baseline)
//   BM_LabelsSteadyFrame  the same 200 labels drawn frame after frame;
//                         "glyphs_rendered" counts glyphs rendered during the
//                         steady frames (must stay 0: FreeType is not touched);
//                         baseline: a frame of 4000 sprites of one texture,
//                         the same number of quads of about a letter's size
//                         in the same places ("ratio" = ours / baseline)
//   BM_LabelSetString50   setString and the rebuild of a 50-character label;
//                         baseline: a hand-written pass over the same text
//                         (UTF-8 to UTF-32, one advance lookup and one quad
//                         per letter)
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_labels --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchStage.h"
#include "TestPaths.h"
#include "core/Director.h"
#include "core/Ref.h"
#include "core/StringUtils.h"
#include "renderer/Types.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "text/FontAtlas.h"
#include "text/FontAtlasCache.h"
#include "text/Label.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLabels = 200;
constexpr int kLetters = 20;
constexpr float kFontSize = 18;

std::string fontFile() { return std::string(GE_TEST_FIXTURES) + "/fonts/sans.ttf"; }

// Label i's 20 printable characters; together they use most of ASCII.
std::string labelText(int i) {
    std::string text;
    for (int j = 0; j < kLetters; ++j) text.push_back(static_cast<char>(0x21 + (i * 7 + j * 3) % 94));
    return text;
}

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::vector<ge::Label*> addLabels(ge::Scene* scene) {
    std::vector<ge::Label*> labels;
    for (int i = 0; i < kLabels; ++i) {
        ge::Label* label = ge::Label::createWithTTF(labelText(i), fontFile(), kFontSize);
        if (!label) break;
        label->setPosition(static_cast<float>(20 + (i % 4) * 115), static_cast<float>(8 + (i / 4) * 6));
        scene->addChild(label);
        labels.push_back(label);
    }
    return labels;
}

// FreeType alone: every distinct glyph of the texts loaded and rendered.
double freeTypeBaseline() {
    auto start = Clock::now();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return 0;
    if (FT_New_Face(library, fontFile().c_str(), 0, &face) == 0) {
        FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(kFontSize * 64), static_cast<FT_F26Dot6>(kFontSize * 64), 72,
                         72);
        std::vector<bool> seen(128, false);
        unsigned long sum = 0;
        for (int i = 0; i < kLabels; ++i) {
            for (char c : labelText(i)) {
                if (seen[static_cast<unsigned char>(c)]) continue;
                seen[static_cast<unsigned char>(c)] = true;
                if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT) == 0) {
                    sum += face->glyph->bitmap.rows;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return seconds(start);
}

void BM_LabelsFirstFrame(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    double ours = 0;
    double baseline = 0;
    for (auto _ : state) {
        ge::FontAtlasCache::purgeCachedData();
        auto start = Clock::now();
        std::vector<ge::Label*> labels = addLabels(stage.scene);
        stage.frame();
        glFinish();
        double elapsed = seconds(start);
        ours += elapsed;
        baseline += freeTypeBaseline();
        state.SetIterationTime(elapsed);
        for (ge::Label* label : labels) label->removeFromParent();
    }
    state.counters["baseline_ms"] = baseline * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
}

// A frame of 4000 sprites of one texture: the same quads without text.
double spriteFrameBaseline(ge::bench::Stage& stage, std::vector<ge::Sprite*>& sprites, int frames) {
    for (ge::Sprite* sprite : sprites) sprite->setVisible(true);
    stage.frame();
    auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        stage.frame();
        glFinish();
    }
    double elapsed = seconds(start);
    for (ge::Sprite* sprite : sprites) sprite->setVisible(false);
    return elapsed;
}

void BM_LabelsSteadyFrame(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    std::vector<ge::Label*> labels = addLabels(stage.scene);
    std::vector<ge::Sprite*> sprites;
    for (int i = 0; i < kLabels * kLetters; ++i) {
        ge::Sprite* sprite = ge::Sprite::create();
        // About a letter's cell: 10 x 22 pixels.
        sprite->setTextureRect(ge::Rect(0, 0, 2, 2));
        sprite->setScale(5.0f, 11.0f);
        sprite->setPosition(static_cast<float>(20 + (i % kLetters) * 5 + (i / kLetters % 4) * 115),
                            static_cast<float>(8 + (i / kLetters / 4) * 6));
        sprite->setVisible(false);
        stage.scene->addChild(sprite);
        sprites.push_back(sprite);
    }
    stage.frame();
    stage.frame();
    const uint64_t glyphsBefore = ge::FontAtlas::getRenderedGlyphCount();
    double ours = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        stage.frame();
        glFinish();
        double elapsed = seconds(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
    }
    const uint64_t glyphsRendered = ge::FontAtlas::getRenderedGlyphCount() - glyphsBefore;
    for (ge::Label* label : labels) label->setVisible(false);
    const int frames = static_cast<int>(std::min<int64_t>(state.iterations(), 200));
    double baseline = spriteFrameBaseline(stage, sprites, frames) / frames * static_cast<double>(state.iterations());
    state.counters["glyphs_rendered"] = static_cast<double>(glyphsRendered);
    state.counters["baseline_ms"] = baseline * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
}

// The least a relayout of the text does: convert it, look every letter's
// advance up and write one quad per letter.
double handWrittenRelayout(const std::string& text, const std::unordered_map<char32_t, float>& advances,
                           std::vector<ge::V3F_C4B_T2F_Quad>& quads) {
    auto start = Clock::now();
    std::u32string utf32;
    ge::StringUtils::UTF8ToUTF32(text, utf32);
    quads.clear();
    float x = 0;
    for (char32_t c : utf32) {
        auto it = advances.find(c);
        float advance = it == advances.end() ? 0 : it->second;
        ge::V3F_C4B_T2F_Quad quad{};
        quad.bl.vertices = ge::Vec3(x, 0, 0);
        quad.tr.vertices = ge::Vec3(x + advance, 20, 0);
        quads.push_back(quad);
        x += advance;
    }
    benchmark::DoNotOptimize(quads.data());
    return seconds(start);
}

void BM_LabelSetString50(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    const std::string a = "The quick brown fox jumps over the lazy dog, 12345";
    const std::string b = "the Quick brown fox jumps over the lazy dog. 54321";
    ge::Label* label = ge::Label::createWithTTF(a, fontFile(), kFontSize);
    if (!label) {
        state.SkipWithError("no font");
        return;
    }
    stage.scene->addChild(label);
    label->updateContent();
    std::unordered_map<char32_t, float> advances;
    for (char c : a + b) advances[static_cast<char32_t>(c)] = 10.0f;
    std::vector<ge::V3F_C4B_T2F_Quad> quads;
    quads.reserve(64);
    double ours = 0;
    double baseline = 0;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        auto start = Clock::now();
        label->setString(flip ? b : a);
        label->updateContent();
        double elapsed = seconds(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
        baseline += handWrittenRelayout(flip ? b : a, advances, quads);
    }
    state.counters["baseline_us"] = baseline * 1e6 / static_cast<double>(state.iterations());
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
}

}  // namespace

BENCHMARK(BM_LabelsFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LabelsSteadyFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelSetString50)->UseManualTime()->Unit(benchmark::kMicrosecond);
