// 200 buttons, each with a local texture and a title, loaded from one UI file
// (tests/fixtures/studio/ui/bench200.json and .bin) and from the option
// tables of a studio flatbuffers document converted from the same buttons as
// editor XML.
//
//   BM_Buttons/0  the JSON file ("load_us" per load of the whole tree)
//   BM_Buttons/1  the binary file
//   BM_Buttons/2  the flatbuffers document: verified, then each node made by
//                 its class's reader from its option table (the conversion
//                 from XML is done once, outside the timing)
// Each timing is the tree made and then drawn once (the titles are rendered
// when first measured or drawn, which a reader may do while it sizes the
// button). Baseline in the same run: the same 200 buttons made in C++ with
// the same setters and drawn once ("code_us"); "ratio" = load / code.
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_studio_buttons --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <tinyxml2.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchStage.h"
#include "TestPaths.h"
#include "core/ObjectFactory.h"
#include "studio/ActionManagerEx.h"
#include "studio/ButtonReader.h"
#include "studio/GUIReader.h"
#include "studio/LayoutReader.h"
#include "studio-base/CsbDocument_generated.h"
#include "studio-base/CsbVerifier.h"
#include "ui/Button.h"
#include "ui/Layout.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kButtons = 200;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::string texturePath() { return std::string(GE_TEST_FIXTURES) + "/studio/ui/main/a.png"; }

ge::ui::Widget* buildInCode() {
    ge::ui::Layout* root = ge::ui::Layout::create();
    root->setName("root");
    root->setContentSize(ge::Size(480, 320));
    const std::string texture = texturePath();
    for (int i = 0; i < kButtons; ++i) {
        ge::ui::Button* button = ge::ui::Button::create();
        button->setName("b" + std::to_string(i));
        button->setTag(i);
        button->setPosition(ge::Vec2(static_cast<float>(i % 20 * 24), static_cast<float>(i / 20 * 30)));
        button->setScale9Enabled(false);
        button->loadTextureNormal(texture, ge::ui::Widget::TextureResType::LOCAL);
        button->setTitleColor(ge::Color3B::WHITE);
        button->setTitleFontSize(14);
        button->setTitleText("B" + std::to_string(i));
        root->addChild(button);
    }
    return root;
}

// The same buttons as editor XML objects, converted by the readers into one
// studio flatbuffers document (a Panel holding the buttons).
std::vector<uint8_t> flatbuffersDocument() {
    namespace csb = studio::csb;
    flatbuffers::FlatBufferBuilder b;
    std::vector<flatbuffers::Offset<csb::NodeTree>> children;
    const std::string texture = texturePath();
    for (int i = 0; i < kButtons; ++i) {
        const std::string xml = "<O Name=\"b" + std::to_string(i) + "\" Tag=\"" + std::to_string(i) +
                                "\" ButtonText=\"B" + std::to_string(i) + "\" FontSize=\"14\"><Position X=\"" +
                                std::to_string(i % 20 * 24) + "\" Y=\"" + std::to_string(i / 20 * 30) +
                                "\"/><Scale ScaleX=\"1\" ScaleY=\"1\"/><NormalFileData Type=\"Normal\" Path=\"" +
                                texture + "\" Plist=\"\"/></O>";
        tinyxml2::XMLDocument document;
        document.Parse(xml.c_str());
        const auto options = studio::ButtonReader::getInstance()->createOptionsFromXml(document.FirstChildElement(), &b);
        children.push_back(csb::CreateNodeTree(b, b.CreateString("Button"), 0,
                                               csb::CreateOptions(b, flatbuffers::Offset<csb::AnyOptions>(options.o))));
    }
    tinyxml2::XMLDocument panel;
    panel.Parse("<O Name=\"root\"><Size X=\"480\" Y=\"320\"/><Scale ScaleX=\"1\" ScaleY=\"1\"/></O>");
    const auto rootOptions = studio::LayoutReader::getInstance()->createOptionsFromXml(panel.FirstChildElement(), &b);
    const auto root = csb::CreateNodeTree(b, b.CreateString("Panel"), b.CreateVector(children),
                                          csb::CreateOptions(b, flatbuffers::Offset<csb::AnyOptions>(rootOptions.o)));
    b.Finish(csb::CreateCsbDocument(b, 0, 0, root));
    return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}

studio::NodeReaderProtocol* readerOf(const flatbuffers::String* className) {
    if (!className) return nullptr;
    ge::Ref* reader = ge::ObjectFactory::getInstance()->createObject(
        studio::GUIReader::readerClassNameFor(className->str()));
    return dynamic_cast<studio::NodeReaderProtocol*>(reader);
}

// A node made by its class's reader from its option table, then its
// children the same way.
ge::Node* nodeFromTree(const studio::csb::NodeTree* tree) {
    studio::NodeReaderProtocol* reader = readerOf(tree->classname());
    const auto* options = tree->options();
    if (!reader || !options || !options->data()) return nullptr;
    ge::Node* node = reader->createNodeFromFlatBuffers(reinterpret_cast<const flatbuffers::Table*>(options->data()));
    if (node && tree->children()) {
        for (const studio::csb::NodeTree* child : *tree->children()) {
            if (ge::Node* made = nodeFromTree(child)) node->addChild(made);
        }
    }
    return node;
}

ge::Node* loadFlatbuffers(const std::vector<uint8_t>& bytes) {
    if (!studio::csb::verifyDocument(bytes.data(), bytes.size())) return nullptr;
    const auto* document = flatbuffers::GetRoot<studio::csb::CsbDocument>(bytes.data());
    return document->nodeTree() ? nodeFromTree(document->nodeTree()) : nullptr;
}

void BM_Buttons(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    const int form = static_cast<int>(state.range(0));
    const std::string path = std::string(GE_TEST_FIXTURES) + "/studio/ui/bench200." + (form == 1 ? "bin" : "json");
    studio::GUIReader* reader = studio::GUIReader::getInstance();
    const std::vector<uint8_t> document = flatbuffersDocument();
    // Made, drawn once, taken off (the next frame empties the autorelease pool).
    auto showOnce = [&](ge::Node* root) {
        stage.scene->addChild(root);
        stage.frame();
        root->removeFromParent();
    };
    double load = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ge::Node* root = form == 2   ? loadFlatbuffers(document)
                         : form == 1 ? reader->widgetFromBinaryFile(path.c_str())
                                     : reader->widgetFromJsonFile(path.c_str());
        if (!root || root->getChildrenCount() != kButtons) {
            state.SkipWithError("the buttons did not load");
            break;
        }
        showOnce(root);
        const double elapsed = seconds(start);
        load += elapsed;
        state.SetIterationTime(elapsed);
        stage.frame();
    }
    double code = 0;
    for (int64_t i = 0; i < state.iterations(); ++i) {
        const auto start = Clock::now();
        showOnce(buildInCode());
        code += seconds(start);
        stage.frame();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_us"] = load * 1e6 / n;
    state.counters["code_us"] = code * 1e6 / n;
    state.counters["ratio"] = code > 0 ? load / code : 0;
    studio::ActionManagerEx::destroyInstance();
    studio::GUIReader::destroyInstance();
}
BENCHMARK(BM_Buttons)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
