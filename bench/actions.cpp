// Stepping 10,000 running actions per frame through the action manager (CPU
// time, no GL): one move per node, and a sequence of an eased move and a fade
// per node, each repeated forever so the count stays constant.
#include <benchmark/benchmark.h>

#include <vector>

#include "actions/ActionEase.h"
#include "actions/ActionInterval.h"
#include "scene/ActionManager.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "scene/Node.h"

namespace {

constexpr int kActions = 10000;

struct Stage {
    ge::ActionManager* manager = new ge::ActionManager();
    std::vector<ge::Node*> nodes;

    template <typename Make>
    explicit Stage(Make make) {
        for (int i = 0; i < kActions; ++i) {
            ge::Node* node = ge::Node::create();
            node->retain();
            manager->addAction(make(i), node, false);
            nodes.push_back(node);
        }
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    ~Stage() {
        manager->removeAllActions();
        manager->release();
        for (ge::Node* node : nodes) node->release();
    }
};

void BM_MoveBy(benchmark::State& state) {
    ge::setLogToStdout(false);
    Stage stage([](int i) {
        return ge::RepeatForever::create(ge::MoveBy::create(1.0f + (i % 7) * 0.1f, ge::Vec2(10, 5)));
    });
    for (auto _ : state) stage.manager->update(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_MoveBy)->Unit(benchmark::kMicrosecond);

void BM_EasedSequence(benchmark::State& state) {
    ge::setLogToStdout(false);
    Stage stage([](int i) {
        auto* move = ge::EaseSineInOut::create(ge::MoveBy::create(0.5f, ge::Vec2(10, 5)));
        auto* fade = ge::FadeTo::create(0.25f + (i % 5) * 0.05f, 40);
        return ge::RepeatForever::create(ge::Sequence::create(move, fade, nullptr));
    });
    for (auto _ : state) stage.manager->update(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_EasedSequence)->Unit(benchmark::kMicrosecond);

}  // namespace
