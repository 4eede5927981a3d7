// Visiting a 10,000-node tree once per frame (CPU time, no GL): the static
// case, where cached matrices are reused, and the case where every node moves
// each frame and every matrix is rebuilt.
#include <benchmark/benchmark.h>

#include "core/Director.h"
#include "core/Log.h"
#include "core/math/Mat4.h"
#include "scene/Node.h"

namespace {

constexpr int kGroups = 100;
constexpr int kLeavesPerGroup = 99;  // 100 groups of 1 + 99 nodes: 10,000 below the root

struct Tree {
    ge::Node* root = nullptr;
    std::vector<ge::Node*> nodes;

    Tree() {
        root = ge::Node::create();
        root->retain();
        for (int g = 0; g < kGroups; ++g) {
            ge::Node* group = ge::Node::create();
            group->setPosition(g * 3.0f, g * 2.0f);
            group->setContentSize(ge::Size(50, 50));
            group->setAnchorPoint(ge::Vec2(0.5f, 0.5f));
            root->addChild(group, g % 3 - 1);
            nodes.push_back(group);
            for (int l = 0; l < kLeavesPerGroup; ++l) {
                ge::Node* leaf = ge::Node::create();
                leaf->setPosition(l * 1.5f, l * 0.5f);
                leaf->setRotation(static_cast<float>(l));
                leaf->setScale(1.0f + l * 0.001f);
                group->addChild(leaf, l % 5 - 2);
                nodes.push_back(leaf);
            }
        }
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
        root->visit(nullptr, ge::Mat4::IDENTITY, 0);  // first sort and matrices
    }
    ~Tree() { root->release(); }
};

void BM_VisitStaticTree(benchmark::State& state) {
    ge::setLogToStdout(false);
    Tree tree;
    for (auto _ : state) {
        tree.root->visit(nullptr, ge::Mat4::IDENTITY, 0);
    }
    state.counters["nodes"] = static_cast<double>(tree.nodes.size());
}
BENCHMARK(BM_VisitStaticTree)->Unit(benchmark::kMicrosecond);

void BM_VisitMovingTree(benchmark::State& state) {
    ge::setLogToStdout(false);
    Tree tree;
    float offset = 0.0f;
    for (auto _ : state) {
        offset = offset == 0.0f ? 1.0f : 0.0f;
        for (ge::Node* node : tree.nodes) node->setPositionX(node->getPositionX() + (offset - 0.5f));
        tree.root->visit(nullptr, ge::Mat4::IDENTITY, 0);
    }
    state.counters["nodes"] = static_cast<double>(tree.nodes.size());
}
BENCHMARK(BM_VisitMovingTree)->Unit(benchmark::kMicrosecond);

}  // namespace
