// Node files and timelines.
//
//   BM_NodeFile/0..2  a node file of 2,001 plain nodes (a root holding 40
//                     groups of 49, each with a position, scale and tag) as
//                     a studio document (.csb), a JSON node file and an
//                     editor XML document converted in memory ("load_us" per
//                     load, each a first load: the timeline cache is emptied
//                     between loads); baseline: the same 2,001 nodes made in C++ with
//                     the same setters ("code_us"); "ratio" = load / code.
//   BM_Timelines      500 nodes each moved by a two-key-frame position
//                     timeline of one timeline action, stepped 600 frames
//                     ("timeline_us"); baseline: the same 500 nodes each
//                     running a MoveTo, stepped the same frames through the
//                     action manager ("moveto_us"); "ratio" = timeline / moveto.
//
// Run (Release build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_studio_nodes --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "BenchStage.h"
#include "TestSupport.h"
#include "actions/ActionInterval.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "scene/ActionManager.h"
#include "studio/ActionTimelineData.h"
#include "studio/StudioXmlConverter.h"
#include "studio-base/CsbDocument_generated.h"
#include "studio-nodes/ActionTimelineCache.h"
#include "studio-nodes/CSLoader.h"
#include "studio-timeline/ActionTimeline.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace studio::csb;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Each group counts itself and its 49 leaves, so the tree holds 40 * (49 + 1) + 1 = 2,001 nodes
// with the root. The csb, JSON, XML and in-code builders all loop over these two constants and
// must keep doing so for load and baseline to compare the same tree.
constexpr int kGroups = 40;
constexpr int kPerGroup = 49;

// x follows from the tag alone, so the four builders place a node alike without sharing a table:
// tag 49 gives 49, tag 50 gives 0, tag 51 gives 1.
float xOf(int i) { return static_cast<float>(i % 50); }

std::string csbFile() {
    flatbuffers::FlatBufferBuilder b;
    // The position, scale and other structs are passed by address and copied into the buffer
    // during the call, so locals are enough. The name string is an argument, hence finished before
    // the options table is started; flatbuffers does not allow building one inside the other.
    auto options = [&](int tag) {
        const Vec2Data position(xOf(tag), 1), scale(2, 2), anchor(0.5f, 0.5f), skew(0, 0);
        const ColorData color(255, 255, 255, 255);
        const SizeData size(0, 0);
        return CreateSingleNodeOptions(
            b, CreateCommonNodeOptions(b, b.CreateString(""), 0, &skew, 0, true, 255, tag, &position, &scale, &anchor,
                                       &color, &size));
    };
    // Children come in as offsets of finished tables, since flatbuffers builds from the leaves up.
    // The raw offset is rewrapped because the field is declared as AnyOptions while the table
    // written is a SingleNodeOptions.
    auto tree = [&](int tag, const std::vector<flatbuffers::Offset<NodeTree>>& children) {
        const auto o = options(tag);
        return CreateNodeTree(b, b.CreateString("SingleNode"), b.CreateVector(children),
                              CreateOptions(b, flatbuffers::Offset<AnyOptions>(o.o)));
    };
    std::vector<flatbuffers::Offset<NodeTree>> groups;
    int tag = 1;
    for (int g = 0; g < kGroups; ++g) {
        std::vector<flatbuffers::Offset<NodeTree>> leaves;
        // The group takes its tag before its leaves although its table is written after them.
        // Numbering therefore runs parent first, as in the other builders: the first group is 1
        // with leaves 2 to 50, the second is 51.
        const int groupTag = tag++;
        for (int i = 0; i < kPerGroup; ++i) leaves.push_back(tree(tag++, {}));
        groups.push_back(tree(groupTag, leaves));
    }
    b.Finish(CreateCsbDocument(b, 0, 0, tree(0, groups)));
    // Copied out because the builder frees its buffer on return. The length is passed since the
    // binary data may hold zero bytes.
    return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
}

// Text is assembled from the inside out: leaves, then groups, then the root with tag 0. A leaf
// passes an empty string and so gets an empty children array.
std::string jsonFile() {
    auto node = [](int tag, const std::string& children) {
        return "{\"classname\":\"Node\",\"options\":{\"x\":" + std::to_string(xOf(tag)) +
               ",\"y\":1,\"scaleX\":2,\"scaleY\":2,\"tag\":" + std::to_string(tag) +
               ",\"visible\":true},\"children\":[" + children + "]}";
    };
    std::string groups;
    int tag = 1;
    for (int g = 0; g < kGroups; ++g) {
        const int groupTag = tag++;
        std::string leaves;
        // The comma goes before each element but the first, since JSON allows none after the last.
        for (int i = 0; i < kPerGroup; ++i) leaves += (i ? "," : "") + node(tag++, "");
        groups += (g ? "," : "") + node(groupTag, leaves);
    }
    return "{\"geVersion\":\"3.x\",\"nodeTree\":" + node(0, groups) + "}";
}

std::string xmlFile() {
    // The root and the nested nodes differ in element name, hence the flag. Leaves get no Children
    // element at all, unlike the JSON form with its empty array.
    auto node = [](int tag, const std::string& children, bool root) {
        std::string text = std::string(root ? "<ObjectData" : "<AbstractNodeData") + " Tag=\"" + std::to_string(tag) +
                           "\" ctype=\"SingleNodeObjectData\"><Position X=\"" + std::to_string(xOf(tag)) +
                           "\" Y=\"1\"/><Scale ScaleX=\"2\" ScaleY=\"2\"/><AnchorPoint ScaleX=\"0.5\" ScaleY=\"0.5\"/>";
        if (!children.empty()) text += "<Children>" + children + "</Children>";
        return text + (root ? "</ObjectData>" : "</AbstractNodeData>");
    };
    std::string groups;
    int tag = 1;
    for (int g = 0; g < kGroups; ++g) {
        const int groupTag = tag++;
        std::string leaves;
        for (int i = 0; i < kPerGroup; ++i) leaves += node(tag++, "", false);
        groups += node(groupTag, leaves, false);
    }
    return "<GameFile><Content ctype=\"GameProjectContent\"><Content>" + node(0, groups, true) +
           "</Content></Content></GameFile>";
}

// The baseline tree, with the same parent-first tags as the files. Each node also gets its own
// ActionTimelineData, so that allocation is part of the baseline's cost. The root is returned
// without an extra reference: the caller must use it before the next frame empties the autorelease
// pool.
ge::Node* buildInCode() {
    auto make = [](int tag) {
        ge::Node* node = ge::Node::create();
        node->setPosition(ge::Vec2(xOf(tag), 1));
        node->setScaleX(2);
        node->setScaleY(2);
        node->setTag(tag);
        node->setCascadeOpacityEnabled(true);
        node->setUserObject(studio::timeline::ActionTimelineData::create(0));
        return node;
    };
    ge::Node* root = make(0);
    int tag = 1;
    for (int g = 0; g < kGroups; ++g) {
        ge::Node* group = make(tag++);
        for (int i = 0; i < kPerGroup; ++i) group->addChild(make(tag++));
        root->addChild(group);
    }
    return root;
}

void BM_NodeFile(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    ge::test::TempDir dir;
    const int form = static_cast<int>(state.range(0));
    const char* names[] = {"nodes.csb", "nodes.json", "nodes.csd"};
    // Just the chosen form is generated and written, before the loop, so building the text or
    // buffer stays out of the timings.
    const std::string path = form == 0 ? dir.write(names[0], csbFile())
                             : form == 1 ? dir.write(names[1], jsonFile())
                                         : dir.write(names[2], xmlFile());
    ge::CSLoader* loader = ge::CSLoader::getInstance();
    double load = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ge::Node* root = form == 2 ? loader->createNodeWithFlatBuffersForSimulator(path) : ge::CSLoader::createNode(path);
        const double elapsed = seconds(start);
        // Runs after the clock is read, so the check costs nothing in the result. It looks at the
        // 40 groups under the root and not at the leaves below them.
        if (!root || root->getChildren().size() != kGroups) {
            state.SkipWithError("the file did not load");
            break;
        }
        load += elapsed;
        state.SetIterationTime(elapsed);
        // Every load is a first one: a game reads each file once.
        studio::timeline::ActionTimelineCache::getInstance()->purge();
        // The loaded tree was never put on the stage, so this frame releases it, outside the
        // measured span.
        stage.frame();
    }
    double code = 0;
    // As many rounds as the load loop ran, so that both totals can be divided by the same n.
    for (int64_t i = 0; i < state.iterations(); ++i) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(buildInCode());
        code += seconds(start);
        stage.frame();
    }
    const double n = static_cast<double>(state.iterations());
    // Totals are in seconds: 0.3 s over 150 loads gives 2,000 us per load. The ratio divides the
    // totals directly, as n would cancel out.
    state.counters["load_us"] = load * 1e6 / n;
    state.counters["code_us"] = code * 1e6 / n;
    state.counters["ratio"] = code > 0 ? load / code : 0;
    ge::CSLoader::destroyInstance();
    studio::StudioXmlConverter::destroyInstance();
}
// The time reported is the one handed to SetIterationTime, not the whole loop body, which also
// purges and draws. The fixed count makes n 150 for each form.
BENCHMARK(BM_NodeFile)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(150);

constexpr int kMovers = 500;
constexpr int kFrames = 600;

void BM_Timelines(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    // The scene has to be running before nodes are added to it, or their actions would stay paused
    // and the updates below would move nothing.
    if (!stage.scene->isRunning()) stage.frame();
    const float tick = static_cast<float>(ge::Director::getInstance()->getAnimationInterval());
    ge::ActionManager* manager = ge::Director::getInstance()->getActionManager();
    double timeline = 0;
    double moveTo = 0;
    for (auto _ : state) {
        // Timelines: one action on a root, one timeline per child.
        ge::RefPtr<ge::Node> root(ge::Node::create());
        auto* action = studio::timeline::ActionTimeline::create();
        action->setDuration(kFrames);
        for (int i = 0; i < kMovers; ++i) {
            ge::Node* node = ge::Node::create();
            // This number ties a node to its timeline: the same i + 1 is set as the timeline's
            // action tag below. The two must stay equal, or the timeline has no node to move.
            node->setUserObject(studio::timeline::ActionTimelineData::create(i + 1));
            root->addChild(node);
            auto* line = studio::timeline::Timeline::create();
            line->setActionTag(i + 1);
            // Two key frames, x = 0 at frame 0 and x = 100 at frame 600. y stays at i, so the
            // movers differ in height but cover the same distance.
            for (const auto& [index, x] : {std::pair<int, float>{0, 0}, {kFrames, 100}}) {
                auto* frame = studio::timeline::PositionFrame::create();
                frame->setFrameIndex(index);
                frame->setPosition(ge::Vec2(x, static_cast<float>(i)));
                line->addFrame(frame);
            }
            action->addTimeline(line);
        }
        stage.scene->addChild(root.get());  // actions of nodes off stage are paused
        root->runAction(action);
        // Played without looping, so the last update leaves the nodes near x = 100 instead of
        // starting over at 0, which the check below relies on.
        action->gotoFrameAndPlay(0, false);
        auto start = Clock::now();
        // The manager is stepped directly, without drawing, so rendering does not blur the
        // comparison. Each update advances by one animation interval, that is, one frame.
        for (int f = 0; f < kFrames; ++f) manager->update(tick);
        const double t = seconds(start);
        // Guards against timing an action that stood still. At an even speed x = 99 is reached at
        // frame 594 of 600, which leaves room for rounding in the summed steps.
        if (root->getChildren().at(0)->getPosition().x < 99.0f) {
            state.SkipWithError("the timelines did not play");
            break;
        }
        // Off the stage before the baseline starts: both halves step the same manager, and the
        // timeline action must not be counted in the second timing.
        root->removeFromParent();

        // The same moves as MoveTo actions.
        ge::RefPtr<ge::Node> plain(ge::Node::create());
        stage.scene->addChild(plain.get());
        for (int i = 0; i < kMovers; ++i) {
            ge::Node* node = ge::Node::create();
            node->setPosition(ge::Vec2(0, static_cast<float>(i)));
            plain->addChild(node);
            // MoveTo starts from the node's current position, so that is set first. The duration
            // of 600 ticks matches the timeline's length.
            node->runAction(ge::MoveTo::create(tick * kFrames, ge::Vec2(100, static_cast<float>(i))));
        }
        start = Clock::now();
        for (int f = 0; f < kFrames; ++f) manager->update(tick);
        const double m = seconds(start);
        plain->removeFromParent();
        // Both totals grow only once both halves have been measured, so a failed check leaves them
        // covering the same rounds.
        timeline += t;
        moveTo += m;
        state.SetIterationTime(t);
        stage.frame();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["timeline_us"] = timeline * 1e6 / n;
    state.counters["moveto_us"] = moveTo * 1e6 / n;
    state.counters["ratio"] = moveTo > 0 ? timeline / moveTo : 0;
}
BENCHMARK(BM_Timelines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
