// Twenty welfare-wheel draws, each followed by the wheel's reload with the
// same eight prizes.
//
//   BM_WheelRefill          the pavilion's fill: the old slot views go,
//                           eight labels and eight icons come
//                           ("subviews" on the disc after 20 fills, 16);
//   BM_WheelRefillAppending baseline: the same sixteen views added on each
//                           fill over the old ones (+16 a draw, 320 after
//                           20).
// Each fill is followed by a hit test across the disc, as a touch on the
// wheel would be; the disc and its views are released inside the timed run
// in both. "ratio" = ours / baseline for the whole run.
//
// Run: build/bench/bench_pavilion_wheel
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "operations/pavilion/ResourcePavilion.h"
#include "views/Window.h"

namespace {

namespace ui = platform::ui;
using Steady = std::chrono::steady_clock;
constexpr int kDraws = 20;

double lastOurs = 0;

std::vector<ge::ValueMap> prizes() {
    std::vector<ge::ValueMap> list;
    for (int i = 0; i < 8; ++i)
        list.push_back({{"goods_name", ge::Value("Prize " + std::to_string(i))}, {"icon", ge::Value("")}});
    return list;
}

ge::RefPtr<pavilion::ResourcePavilion> wheelOnly() {
    auto pavilion = ui::make<pavilion::ResourcePavilion>();
    auto& w = pavilion->flzp;
    w.zp_bg = ui::ImageView::create();
    w.zp_bg->setFrame({-20, -20, 300, 300});
    w.bs_d = ui::ImageView::create();
    w.bs_d->setFrame({-20, -20, 300, 300});
    w.btn_o = ui::Button::create();
    w.btn_w = ui::Button::create();
    pavilion->mFlzpDateArray = prizes();
    return pavilion;
}

void touchAcross(ui::View* disc) {
    disc->setUserInteractionEnabled(true);  // so the touch looks at every slot view
    for (double x = 0; x < 300; x += 30) benchmark::DoNotOptimize(disc->hitTest({x, 150}));
}

void BM_WheelRefill(benchmark::State& state) {
    size_t subviews = 0;
    double total = 0;
    for (auto _ : state) {
        auto pavilion = wheelOnly();
        ge::RefPtr<ui::View> disc(pavilion->flzp.bs_d.get());
        auto start = Steady::now();
        for (int draw = 0; draw < kDraws; ++draw) {
            pavilion->setFlzp();
            touchAcross(disc.get());
        }
        subviews = disc->subviews().size();
        pavilion->flzp.bs_d = nullptr;
        disc = nullptr;  // the views go with the disc, in the timed part as below
        total += std::chrono::duration<double>(Steady::now() - start).count();
    }
    lastOurs = total / double(state.iterations());
    state.counters["subviews"] = double(subviews);
    state.counters["run_us"] = lastOurs * 1e6;
}

// The fill as first written: sixteen more views on every reload.
void appendSlots(ui::View* disc, double H, const std::vector<ge::ValueMap>& list) {
    for (size_t i = 0; i < 8 && i < list.size(); ++i) {
        const double angle = double(i) * 0.7853981633974483;
        auto label = ui::Label::create({0, 200, M_PI * H / 8, H * 3 / 5 + 12});
        label->setAnchorPoint({0.5, 1.0});
        label->setCenter({H / 2, H / 2});
        label->setText(list[i].at("goods_name").asString());
        label->setTextColor(ui::Color::white(1));
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setFont(ui::Font::boldSystem(12));
        label->setRotation(angle);
        label->setUserInteractionEnabled(false);
        auto icon = ui::RemoteImageView::create({0, 0, 40, 40});
        icon->setImageURL(list[i].at("icon").asString());
        icon->setCenter({H / 2, H / 2});
        icon->setAnchorPoint({0.5, 2.2});
        icon->setRotation(angle);
        icon->setUserInteractionEnabled(false);
        disc->addSubview(label.get());
        disc->addSubview(icon.get());
    }
}

void BM_WheelRefillAppending(benchmark::State& state) {
    size_t subviews = 0;
    double total = 0;
    const auto list = prizes();
    for (auto _ : state) {
        auto disc = ui::ImageView::create();
        disc->setFrame({-20, -20, 300, 300});
        auto start = Steady::now();
        for (int draw = 0; draw < kDraws; ++draw) {
            appendSlots(disc.get(), 300, list);
            touchAcross(disc.get());
        }
        subviews = disc->subviews().size();
        disc = nullptr;
        total += std::chrono::duration<double>(Steady::now() - start).count();
    }
    const double baseline = total / double(state.iterations());
    state.counters["subviews"] = double(subviews);
    state.counters["run_us"] = baseline * 1e6;
    if (lastOurs > 0 && baseline > 0) state.counters["ratio"] = lastOurs / baseline;
}

BENCHMARK(BM_WheelRefill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WheelRefillAppending)->Unit(benchmark::kMicrosecond);

}  // namespace
