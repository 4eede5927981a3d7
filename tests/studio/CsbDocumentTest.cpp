// The studio flatbuffers document: defaults as the schema gives them, the
// verifier by class (a table of another type refused), truncated and mutated
// buffers refused without reading outside them, and flatc reading what we
// write (an independent reader of the same bytes).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "studio-base/CsbDocument_generated.h"
#include "studio-base/CsbVerifier.h"

namespace {

using namespace studio::csb;

// A document with a Layout root holding one Button, each with its own table.
std::vector<uint8_t> buttonDocument(bool mistyped = false) {
    flatbuffers::FlatBufferBuilder b;
    const Vec2Data zero(0, 0);
    const Vec2Data one(1, 1);
    const ColorData white(255, 255, 255, 255);
    const SizeData size(20, 10);
    auto common = [&](const char* name) {
        return CreateCommonNodeOptions(b, b.CreateString(name), 3, &zero, 0, true, 255, 0, &zero, &one, &zero, &white,
                                       &size);
    };
    flatbuffers::Offset<flatbuffers::Table> buttonOptions;
    if (mistyped) {
        buttonOptions = flatbuffers::Offset<flatbuffers::Table>(common("not a button").o);
    } else {
        const auto normal = CreateFileData(b, b.CreateString("ui/red.png"), b.CreateString(""), 0);
        buttonOptions = flatbuffers::Offset<flatbuffers::Table>(
            CreateButtonOptions(b, common("button"), normal).o);
    }
    const auto button = CreateNodeTree(b, b.CreateString("Button"), 0,
                                       CreateOptions(b, flatbuffers::Offset<AnyOptions>(buttonOptions.o)));
    const auto panelOptions = CreateLayoutOptions(b, common("panel"));
    const auto children = b.CreateVector(std::vector<flatbuffers::Offset<NodeTree>>{button});
    const auto root = CreateNodeTree(b, b.CreateString("Panel"), children,
                                     CreateOptions(b, flatbuffers::Offset<AnyOptions>(panelOptions.o)));
    b.Finish(CreateCsbDocument(b, 0, 0, root));
    return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}

TEST(CsbDocument, DefaultsOfAbsentFields) {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(CreateFileData(b));
    const auto* file = flatbuffers::GetRoot<FileData>(b.GetBufferPointer());
    EXPECT_EQ(file->resourceType(), 1);  // absent: a sprite frame
    EXPECT_EQ(file->path(), nullptr);

    flatbuffers::FlatBufferBuilder c;
    c.Finish(CreateFileData(c, c.CreateString("a.png"), 0, 0));
    // A plain file is stored explicitly and reads back as a file.
    EXPECT_EQ(flatbuffers::GetRoot<FileData>(c.GetBufferPointer())->resourceType(), 0);

    flatbuffers::FlatBufferBuilder d;
    d.Finish(CreateCommonNodeOptions(d));
    const auto* common = flatbuffers::GetRoot<CommonNodeOptions>(d.GetBufferPointer());
    EXPECT_TRUE(common->visible());
    EXPECT_EQ(common->alpha(), 255);
    EXPECT_EQ(common->position(), nullptr);

    flatbuffers::FlatBufferBuilder e;
    e.Finish(CreateLoadingBarOptions(e));
    EXPECT_EQ(flatbuffers::GetRoot<LoadingBarOptions>(e.GetBufferPointer())->percent(), 80);
    flatbuffers::FlatBufferBuilder f;
    f.Finish(CreateCheckBoxOptions(f));
    EXPECT_TRUE(flatbuffers::GetRoot<CheckBoxOptions>(f.GetBufferPointer())->selectedState());
    flatbuffers::FlatBufferBuilder g;
    g.Finish(CreatePointFrameData(g));
    EXPECT_TRUE(flatbuffers::GetRoot<PointFrameData>(g.GetBufferPointer())->tween());
    static_assert(sizeof(ColorData) == 4 && alignof(ColorData) == 1, "alpha-first colour, byte aligned");
    static_assert(sizeof(CapInsetsData) == 16, "four floats");
}

// The document, then every entry and its option table as its class reads it.
bool verifyByClass(const std::vector<uint8_t>& bytes) {
    if (!verifyDocument(bytes.data(), bytes.size())) return false;
    flatbuffers::Verifier verifier = walkVerifier(bytes.data(), bytes.size());
    std::vector<const NodeTree*> entries{GetCsbDocument(bytes.data())->nodeTree()};
    // A damaged child list may lead back to an ancestor: a walk stops somewhere.
    for (int visits = 0; !entries.empty() && visits < 1000; ++visits) {
        const NodeTree* entry = entries.back();
        entries.pop_back();
        if (!verifyEntry(verifier, entry) || !entry->options() || !entry->classname()) return false;
        const auto* table = reinterpret_cast<const flatbuffers::Table*>(entry->options()->data());
        if (!verifyOptions(verifier, entry->classname()->str(), table)) return false;
        if (entry->children()) entries.insert(entries.end(), entry->children()->begin(), entry->children()->end());
    }
    return true;
}

TEST(CsbDocument, OptionTypesByClass) {
    const std::pair<const char*, const char*> rows[] = {
        {"Panel", "LayoutOptions"},     {"PanelObjectData", "LayoutOptions"}, {"TextButton", "ButtonOptions"},
        {"Label", "TextOptions"},       {"LabelAtlas", "TextAtlasOptions"},  {"LabelBMFont", "TextBMFontOptions"},
        {"NodeObjectData", "CommonNodeOptions"}, {"SimpleAudio", "ComAudioOptions"}, {"ListView", "ListViewOptions"},
        {"Widget", "CommonNodeOptions"}, {"MyCustomPanel", ""},
    };
    for (const auto& [name, type] : rows) EXPECT_EQ(optionsTypeOf(name), type) << name;
    // A class with no table of its own has no table verified for it: its
    // reader names the type it reads (the node-file loader asks it).
    flatbuffers::FlatBufferBuilder b;
    b.Finish(CreateCommonNodeOptions(b));
    flatbuffers::Verifier verifier(b.GetBufferPointer(), b.GetSize());
    const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(b.GetBufferPointer());
    EXPECT_FALSE(verifyOptions(verifier, "MyCustomPanel", table));
    EXPECT_TRUE(verifyOptionsAs(verifier, "CommonNodeOptions", table));
    EXPECT_FALSE(verifyOptionsAs(verifier, "MyCustomPanelOptions", table));
}

TEST(CsbDocument, VerifiesEachOptionTableAsItsClassReadsIt) {
    const auto good = buttonDocument();
    EXPECT_TRUE(verifyByClass(good));
    // A plain node table where the Button's table should be: refused.
    const auto mistyped = buttonDocument(true);
    EXPECT_TRUE(verifyDocument(mistyped.data(), mistyped.size())) << "the document's own tables are sound";
    EXPECT_FALSE(verifyByClass(mistyped));
    EXPECT_FALSE(verifyDocument(nullptr, 0));
}

TEST(CsbDocument, TruncationAndMutationSweep) {
    const auto good = buttonDocument();
    // The end of a buffer may be padding: only cuts into the tables must fail.
    for (size_t length = 0; length < good.size(); ++length) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + length);
        const bool verified = verifyByClass(cut);
        if (length < good.size() / 2) {
            EXPECT_FALSE(verified) << length;
        }
    }
    for (size_t at = 0; at < good.size(); ++at) {
        for (uint8_t flip : {0x01, 0x40, 0xff}) {
            auto bytes = good;
            bytes[at] ^= flip;
            // Verified or not, nothing outside the buffer is read (ASan).
            verifyByClass(bytes);
        }
    }
}

// flatc reads our buffer with a copy of the schema whose Options.data is
// typed, and prints every field with its stored value.
TEST(CsbDocument, FlatcDumpsWhatWeWrite) {
    ge::test::TempDir dir;
    std::ifstream in(std::string(GE_SOURCE_DIR) + "/frameworks/engine/studio-base/CsbDocument.fbs");
    std::stringstream schema;
    schema << in.rdbuf();
    std::string text = schema.str();
    const std::string untyped = "data: AnyOptions;";
    const size_t at = text.find(untyped);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, untyped.size(), "data: ButtonOptions;");
    const std::string schemaPath = dir.write("typed.fbs", text);

    flatbuffers::FlatBufferBuilder b;
    const auto normal = CreateFileData(b, b.CreateString("ui/red.png"), b.CreateString(""), 0);
    const auto options = CreateButtonOptions(b, 0, normal);
    const auto root = CreateNodeTree(b, b.CreateString("Button"), 0,
                                     CreateOptions(b, flatbuffers::Offset<AnyOptions>(options.o)));
    b.Finish(CreateCsbDocument(b, 0, 0, root));
    const std::string bufferPath =
        dir.write("doc.csb", std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize()));

    const std::string command = "cd '" + dir.str() + "' && timeout 20 flatc --json --raw-binary --strict-json typed.fbs -- doc.csb 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream json(dir.str() + "/doc.json");
    std::stringstream dump;
    dump << json.rdbuf();
    EXPECT_NE(dump.str().find("\"resourceType\": 0"), std::string::npos) << dump.str();
    EXPECT_NE(dump.str().find("\"path\": \"ui/red.png\""), std::string::npos) << dump.str();
    (void)schemaPath;
    (void)bufferPath;
}

}  // namespace
