// One budget per top-level load of content (core/LoadBudget): small files
// that ask for exponentially many nodes, files or armatures, or whose few
// entries each ask for much work (particles, map cells, key frames, texture
// bytes), are refused with one log line, and every content reader charges
// what it builds.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "CsbWriter.h"
#include "StudioFixture.h"
#include "3d/Sprite3D.h"
#include "actions/Animation.h"
#include "actions/AnimationCache.h"
#include "audio/SimpleAudioEngine.h"
#include "armature/Armature.h"
#include "armature/ArmatureDataManager.h"
#include "effects/ParticleSystemQuad.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "editor-support/skel/SkeletonRenderer.h"
#include "renderer/ImagePixels.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/ActionManager.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "scenebuilder/NodeLoaderLibrary.h"
#include "scenebuilder/SBAnimationManager.h"
#include "scenebuilder/SBReader.h"
#include "studio/StudioXmlConverter.h"
#include "studio-base/StudioLoader.h"
#include "studio-nodes/ActionTimelineCache.h"
#include "studio-nodes/CSLoader.h"
#include "studio-timeline/ActionTimeline.h"
#include "studio-scenes/SceneReader.h"
#include "tilemaps/TMXTiledMap.h"
#include "ui/Widget.h"

namespace {

using studiotest::CsbWriter;

class LoadBudgetTest : public studiotest::StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        ge::FileUtils::getInstance()->addSearchPath(dir.str(), true);
    }
    void TearDown() override {
        ge::LoadBudget::setLimits({});
        studio::timeline::ActionTimelineCache::destroyInstance();
        ge::CSLoader::destroyInstance();
        studio::SceneReader::destroyInstance();
        studio::ArmatureDataManager::destroyInstance();
        scenebuilder::NodeLoaderLibrary::destroyInstance();
        StudioTest::TearDown();
    }
    // Forgets what earlier loads left in the engine's caches, so that a load
    // reads and uploads again.
    static void forgetCaches() {
        ge::AnimationCache::getInstance()->removeAnimation("walk");
        ge::SpriteFrameCache::getInstance()->removeSpriteFrames();
        ge::Sprite3DCache::getInstance()->removeAllEntries();
        if (ge::TextureCache* textures = ge::Director::getInstance()->getTextureCache()) textures->removeAllTextures();
        if (auto* actions = studio::timeline::ActionTimelineCache::getInstance()) actions->purge();
    }
    static size_t textureCount() {
        const std::string info = ge::Director::getInstance()->getTextureCache()->getCachedTextureInfo();
        size_t count = 0;
        for (size_t at = info.find(" rc="); at != std::string::npos; at = info.find(" rc=", at + 1)) ++count;
        return count;
    }
    static std::string refusal(const ge::test::LogCapture& log) {
        for (const std::string& line : log.lines()) {
            if (line.find("load budget:") != std::string::npos) return line;
        }
        return "";
    }
    static size_t refusals(const ge::test::LogCapture& log) {
        size_t count = 0;
        for (const std::string& line : log.lines()) count += line.find("load budget:") != std::string::npos;
        return count;
    }

    ge::test::TempDir dir;
};

// File k holds two project nodes that embed file k + 1: 2^levels nodes from
// `levels` small files.
void writeCsbChain(const ge::test::TempDir& dir, int levels) {
    for (int k = 0; k < levels; ++k) {
        CsbWriter w;
        const std::string next = "chain" + std::to_string(k + 1) + ".csb";
        dir.write("chain" + std::to_string(k) + ".csb",
                  k + 1 == levels ? w.finish(w.node()) : w.finish(w.node({}, {w.project({}, next), w.project({}, next)})));
    }
}

// The same with JSON node files and "SubGraph" entries.
void writeJsonChain(const ge::test::TempDir& dir, int levels) {
    for (int k = 0; k < levels; ++k) {
        const std::string next = "graph" + std::to_string(k + 1) + ".json";
        const std::string sub = R"({"classname": "SubGraph", "options": {"fileName": ")" + next + R"("}})";
        const std::string children = k + 1 == levels ? "" : sub + "," + sub;
        dir.write("graph" + std::to_string(k) + ".json",
                  R"({"nodeTree": {"classname": "Node", "options": {}, "children": [)" + children + "]}}");
    }
}

// Armature k has two bones showing armature k + 1.
std::string armatureChain(int levels) {
    std::string armatures;
    std::string animations;
    for (int k = 0; k < levels; ++k) {
        const std::string name = "a" + std::to_string(k);
        const std::string display =
            k + 1 == levels ? "" : R"({"name": "a)" + std::to_string(k + 1) + R"(", "displayType": 1})";
        std::string bones;
        for (const char* bone : {"l", "r"}) {
            if (!bones.empty()) bones += ",";
            bones += R"({"name": ")" + std::string(bone) + R"(", "parent": "", "display_data": [)" + display + "]}";
        }
        if (k) armatures += ",", animations += ",";
        armatures += R"({"name": ")" + name + R"(", "bone_data": [)" + bones + "]}";
        animations += R"({"name": ")" + name + R"(", "mov_data": []})";
    }
    return R"({"armature_data": [)" + armatures + R"(], "animation_data": [)" + animations + "]}";
}

// A binary UI file (the studio binary document) whose widget tree has
// `levels` levels below the root, every widget holding two Panels. The two
// child records of a level share one member list, so each level adds four
// records (64 bytes) and doubles the widgets asked for.
std::string sharedBinaryUi(int levels) {
    // Texts of the string pool, "" first.
    const std::vector<std::string> texts = {"", "version", "1.6.0.0", "widgetTree", "classname", "Panel", "children"};
    std::vector<uint32_t> at;
    std::string pool;
    for (const std::string& text : texts) at.push_back(uint32_t(pool.size())), pool += text + '\0';
    enum { Empty, Version, VersionValue, WidgetTree, ClassName, Panel, Children };

    std::string data;
    auto u32 = [&data](uint32_t v) {
        for (int i = 0; i < 4; ++i) data += char(v >> (8 * i));
    };
    // Objects: 0 the document (version, widgetTree), 1 a widget (classname, children).
    u32(0), u32(at[Empty]), u32(0);
    u32(0), u32(at[Empty]), u32(16);
    const uint32_t attributeTables = uint32_t(data.size());
    for (const auto& [letter, name] : {std::pair{'S', Version}, {'Q', WidgetTree}, {'S', ClassName}, {'R', Children}}) {
        data += letter, data += std::string(3, '\0'), u32(at[name]);
    }
    const uint32_t nodeTable = uint32_t(data.size());
    auto record = [&](int object, int attribute, int count, uint32_t value, uint32_t children) {
        data += char(object), data += char(object >> 8), data += char(attribute), data += char(attribute >> 8);
        data += char(count), data += std::string(3, '\0'), u32(value), u32(children);
    };
    auto recordAt = [](int index) { return uint32_t(index * 16); };
    record(0, -1, 2, at[Empty], recordAt(1));  // the document
    record(0, 0, 0, at[VersionValue], 0);  // "version"
    record(0, 1, 2, at[Empty], recordAt(3));  // "widgetTree": members at record 3
    for (int level = 0; level <= levels; ++level) {
        const int members = 3 + 4 * level;  // then the two child records, then the next members
        const bool leaf = level == levels;
        record(1, 0, 0, at[Panel], 0);
        record(1, 1, leaf ? 0 : 2, at[Empty], leaf ? 0 : recordAt(members + 2));
        if (leaf) break;
        record(1, -1, 2, at[Empty], recordAt(members + 4));
        record(1, -1, 2, at[Empty], recordAt(members + 4));
    }
    const uint32_t stringPool = uint32_t(data.size());
    data += pool;

    std::string header(studio::StudioLoader::kHeaderSize, '\0');
    auto put = [&header](size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[offset + i] = char(v >> (8 * i));
    };
    put(64, uint32_t(data.size()));
    put(76, attributeTables);
    put(80, nodeTable);
    put(84, stringPool);
    return header + data;
}

// A node file whose root has `levels` levels of nodes below it, both
// children of every node being the same entry of the document.
std::string sharedCsb(int levels) {
    CsbWriter w;
    flatbuffers::Offset<studio::csb::NodeTree> entry = w.node();
    for (int level = 0; level < levels; ++level) entry = w.node({}, {entry, entry});
    return w.finish(entry);
}

// The number of nodes in the tree of `node`, checking that each node
// holds `fanOut` distinct children or none.
size_t countBinaryTree(const ge::Node* node, int fanOut) {
    size_t count = 1;
    const auto& children = node->getChildren();
    if (!children.empty()) {
        EXPECT_EQ(int(children.size()), fanOut);
        EXPECT_NE(children.at(0), children.at(children.size() - 1)) << "each parent holds copies of its own";
    }
    for (const ge::Node* child : children) count += countBinaryTree(child, fanOut);
    return count;
}

// A node file whose root has `levels` levels of plain nodes below it, every
// node of the last level holding `leaf` (all through shared child lists):
// 2^levels entries of one kind from a file of a few hundred bytes.
std::string sharedEntries(int levels, const std::function<flatbuffers::Offset<studio::csb::NodeTree>(CsbWriter&)>& leaf) {
    CsbWriter w;
    flatbuffers::Offset<studio::csb::NodeTree> entry = leaf(w);
    for (int level = 0; level < levels; ++level) entry = w.node({}, {entry, entry});
    return w.finish(entry);
}

// A particle definition asking for `particles` particles (no texture).
std::string particlePlist(int particles) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
           "<key>maxParticles</key><integer>" +
           std::to_string(particles) +
           "</integer><key>emitterType</key><integer>0</integer>"
           "<key>particleLifespan</key><real>1</real><key>duration</key><real>-1</real></dict></plist>";
}

// An orthogonal map of one `side` x `side` layer (its cells left empty).
std::string tileMap(int side) {
    const std::string n = std::to_string(side);
    return R"(<?xml version="1.0" encoding="UTF-8"?><map version="1.0" orientation="orthogonal" width=")" + n +
           R"(" height=")" + n + R"(" tilewidth="32" tileheight="32"><tileset firstgid="1" name="t" tilewidth="32")"
           R"( tileheight="32"><image source="tiles.png" width="64" height="64"/></tileset><layer name="ground" width=")" +
           n + R"(" height=")" + n + R"("><data></data></layer></map>)";
}

// A studio scene of `objects` game objects, each with a tile map component of `map`.
std::string mapScene(int objects, const std::string& map) {
    std::string list;
    for (int i = 0; i < objects; ++i) {
        if (i) list += ",";
        list += R"({"classname": "GENode", "name": "o)" + std::to_string(i) +
                R"(", "components": [{"classname": "GETMXTiledMap", "fileData": {"path": ")" + map +
                R"(", "resourceType": 0}}]})";
    }
    return R"({"classname": "GENode", "name": "root", "gameobjects": [)" + list + "]}";
}

// Armature "host" has `bones` bones showing armature "inner", whose `bones`
// bones each show the particle system of `plist`.
std::string particleArmatures(int bones, const std::string& plist) {
    auto armature = [bones](const std::string& name, const std::string& display) {
        std::string list;
        for (int i = 0; i < bones; ++i) {
            if (i) list += ",";
            list += R"({"name": "b)" + std::to_string(i) + R"(", "parent": "", "display_data": [)" + display + "]}";
        }
        return R"({"name": ")" + name + R"(", "bone_data": [)" + list + "]}";
    };
    return R"({"armature_data": [)" + armature("host", R"({"name": "inner", "displayType": 1})") + "," +
           armature("inner", R"({"plist": ")" + plist + R"(", "displayType": 2})") +
           R"(], "animation_data": [{"name": "host", "mov_data": []}, {"name": "inner", "mov_data": []}]})";
}

// A node file of one node and an action of `timelines` timelines of `frames` key frames each.
std::string animatedNode(int timelines, int frames) {
    CsbWriter w;
    std::vector<flatbuffers::Offset<studio::csb::TimelineData>> list;
    for (int t = 0; t < timelines; ++t) {
        std::vector<std::pair<int, float>> xs;
        for (int f = 0; f < frames; ++f) xs.emplace_back(f, float(f));
        list.push_back(w.positionTimeline(t + 1, xs));
    }
    const auto root = w.node();
    return w.finish(root, w.action(frames, 1.0f, list));
}

// Builder documents (.sbi) written here: integers are gamma codes each
// starting on a fresh byte, floats a code byte (0 for 0.0, 1 for 1.0),
// strings live in a cache and are named by their index.
class SbiWriter {
public:
    void uint(uint64_t n) { gamma(n + 1); }
    void sint(int64_t n) { gamma(n >= 0 ? uint64_t(2 * n + 1) : uint64_t(-2 * n)); }
    void byte(unsigned char value) { _body += char(value); }
    void ref(const std::string& text) {
        size_t index = 0;
        while (index < _cache.size() && _cache[index] != text) ++index;
        if (index == _cache.size()) _cache.push_back(text);
        uint(index);
    }
    // A plain node record but its child count: no member, the given opacity
    // key frames, the given SB_FILE property.
    void node(const std::string& className, int opacityFrames = 0, const std::string& subDocument = "") {
        ref(className);
        uint(0);  // no member
        uint(opacityFrames ? 1 : 0);
        if (opacityFrames) {
            uint(0), uint(1);  // sequence 0, one property
            ref("opacity"), uint(12), uint(uint64_t(opacityFrames));  // a byte property
            for (int k = 0; k < opacityFrames; ++k) byte(0), uint(0), byte(255);  // time 0, linear, 255
        }
        uint(subDocument.empty() ? 0 : 1), uint(0);
        if (!subDocument.empty()) uint(23), ref("sbFile"), byte(0), ref(subDocument);
    }
    // The document: header, string cache, then what was written.
    std::string finish() const {
        SbiWriter head;
        head._body = "ibcc";
        head.uint(5);
        head.byte(0);  // not script-controlled
        head.uint(_cache.size());
        for (const std::string& text : _cache) head._body += char(text.size() >> 8), head._body += char(text.size()), head._body += text;
        return head._body + _body;
    }

private:
    void gamma(uint64_t v) {
        std::vector<int> bits;
        int digits = 0;
        for (uint64_t rest = v; rest; rest >>= 1) ++digits;
        bits.assign(size_t(digits - 1), 0);
        for (int i = digits - 1; i >= 0; --i) bits.push_back(int(v >> i) & 1);
        std::string bytes((bits.size() + 7) / 8, '\0');
        for (size_t i = 0; i < bits.size(); ++i) {
            if (bits[i]) bytes[i / 8] = char(bytes[i / 8] | (1 << (i % 8)));
        }
        _body += bytes;
    }
    std::vector<std::string> _cache;
    std::string _body;
};

// A builder document of one node whose opacity has `frames` key frames.
std::string sbiFrames(int frames) {
    SbiWriter w;
    w.uint(0), w.sint(-1);  // no sequences, no auto-play
    w.node("GENode", frames);
    w.uint(0);  // no children
    return w.finish();
}

// A builder document whose root holds `uses` placeholders of `subDocument`.
std::string sbiUses(int uses, const std::string& subDocument) {
    SbiWriter w;
    w.uint(0), w.sint(-1);
    w.ref("GENode"), w.uint(0), w.uint(0), w.uint(0), w.uint(0);
    w.uint(uint64_t(uses));
    for (int i = 0; i < uses; ++i) w.node("SBFile", 0, subDocument), w.uint(0);
    return w.finish();
}

// A builder document of one sequence of `callbacks` callback key frames all
// naming one callback of `nameLength` characters.
std::string sbiCallbacks(int callbacks, size_t nameLength) {
    SbiWriter w;
    w.uint(1);
    w.byte(1), w.ref("s"), w.uint(0), w.sint(-1);  // duration 1, name, id 0, no chained sequence
    w.uint(uint64_t(callbacks));
    const std::string name(nameLength, 'c');
    for (int i = 0; i < callbacks; ++i) w.byte(0), w.ref(name), w.uint(1);
    w.uint(0);  // no sound key frames
    w.sint(-1);
    w.node("GENode");
    w.uint(0);
    return w.finish();
}

// A builder document of one sequence "s" whose sound key frames, all at its
// start, name `sounds`.
std::string sbiSounds(const std::vector<std::string>& sounds) {
    SbiWriter w;
    w.uint(1);
    w.byte(1), w.ref("s"), w.uint(0), w.sint(-1);  // duration 1, name, id 0, no chained sequence
    w.uint(0);                                      // no callback key frames
    w.uint(uint64_t(sounds.size()));
    for (const std::string& sound : sounds) w.byte(0), w.ref(sound), w.byte(1), w.byte(0), w.byte(1);  // pitch 1, pan 0, gain 1
    w.sint(-1);
    w.node("GENode");
    w.uint(0);
    return w.finish();
}

// A skeleton of one bone and one slot; `attachment` is the slot's skin
// entry, `animation` the members of its one animation.
std::string skeleton(const std::string& attachment, const std::string& animation) {
    return R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "m"}],)"
           R"( "skins": {"default": {"s": {"m": )" + attachment + R"(}}}, "animations": {"a": {)" + animation + "}}}";
}

// `count` key frames of the JSON member `frame`, as a list.
std::string frameList(int count, const std::string& frame) {
    std::string list;
    for (int i = 0; i < count; ++i) list += std::string(i ? "," : "") + frame;
    return "[" + list + "]";
}

// A progressive JPEG of a few hundred bytes that declares `side` x `side`
// pixels: the scan data stops at once, and a decoder fills the rest.
std::string declaredJpeg(int side) {
    const ge::Data data =
        ge::FileUtils::getInstance()->getDataFromFile(std::string(GE_TEST_FIXTURES) + "/images/colour_progressive.jpg");
    std::string bytes(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize()));
    const size_t sof = bytes.find("\xFF\xC2");
    if (sof == std::string::npos) return "";
    bytes[sof + 5] = char(side >> 8), bytes[sof + 6] = char(side);  // height
    bytes[sof + 7] = char(side >> 8), bytes[sof + 8] = char(side);  // width
    return bytes;
}

// An OBJ model whose materials (one per face) name `textures`.
void writeModel(const ge::test::TempDir& dir, const std::string& name, const std::vector<std::string>& textures) {
    std::string mtl, obj = "mtllib " + name + ".mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";
    for (size_t i = 0; i < textures.size(); ++i) {
        mtl += "newmtl m" + std::to_string(i) + "\nmap_Kd " + textures[i] + "\n";
        obj += "o part" + std::to_string(i) + "\nusemtl m" + std::to_string(i) + "\nf 1/1 2/2 3/3\n";
    }
    dir.write(name + ".mtl", mtl);
    dir.write(name + ".obj", obj);
}

// A sprite sheet of one 16 x 16 frame named `frame` on `texture`.
std::string spriteSheet(const std::string& frame, const std::string& texture) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>frames</key><dict><key>)" + frame +
           "</key><dict><key>x</key><real>0</real><key>y</key><real>0</real><key>width</key><real>16</real>"
           "<key>height</key><real>16</real><key>originalWidth</key><real>16</real><key>originalHeight</key>"
           "<real>16</real></dict></dict><key>metadata</key><dict><key>format</key><integer>0</integer>"
           "<key>textureFileName</key><string>" + texture + "</string></dict></dict></plist>";
}

// An animation list "walk" of the frames `frames`, taken from the sheets `sheets`.
std::string animationList(const std::vector<std::string>& sheets, const std::vector<std::string>& frames) {
    std::string sheetList, frameList;
    for (const std::string& sheet : sheets) sheetList += "<string>" + sheet + "</string>";
    for (const std::string& frame : frames) {
        frameList += "<dict><key>spriteframe</key><string>" + frame + "</string><key>delayUnits</key><real>1</real></dict>";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>animations</key><dict>)"
           "<key>walk</key><dict><key>delayPerUnit</key><real>0.1</real><key>frames</key><array>" + frameList +
           "</array></dict></dict><key>properties</key><dict><key>format</key><integer>2</integer>"
           "<key>spritesheets</key><array>" + sheetList + "</array></dict></dict></plist>";
}

// Whether the animation list loads whole: "walk" of `frames` frames.
bool walkLoads(const std::string& list, size_t frames) {
    ge::AnimationCache::getInstance()->addAnimationsWithFile(list);
    ge::Animation* walk = ge::AnimationCache::getInstance()->getAnimation("walk");
    return walk && walk->getFrames().size() == frames;
}

// A mono 16-bit WAVE file of `samples` samples at 8 kHz.
std::string wave(size_t samples) {
    std::string out;
    auto u32 = [&out](uint32_t v) { for (int i = 0; i < 4; ++i) out += char(v >> (8 * i)); };
    auto u16 = [&out](uint16_t v) { out += char(v), out += char(v >> 8); };
    out += "RIFF", u32(uint32_t(36 + 2 * samples)), out += "WAVEfmt ", u32(16), u16(1), u16(1), u32(8000), u32(16000),
        u16(2), u16(16), out += "data", u32(uint32_t(2 * samples));
    for (size_t i = 0; i < samples; ++i) u16(uint16_t((i * 97) & 0x3fff));
    return out;
}

// A studio scene of one game object with an audio component per name.
std::string audioScene(const std::vector<std::string>& sounds) {
    std::string list;
    for (const std::string& sound : sounds) {
        list += std::string(list.empty() ? "" : ",") + R"({"classname": "GEComAudio", "fileData": {"path": ")" + sound +
                R"(", "resourceType": 0}})";
    }
    return R"({"classname": "GENode", "name": "root", "gameobjects": [{"classname": "GENode", "name": "o", )"
           R"("components": [)" + list + "]}]}";
}

// A grey progressive JPEG of side x side pixels and `scans` scans that hold
// no data (libjpeg walks every block of each one all the same): a DC scan,
// one first scan per AC coefficient, then refinements. About 1.1 KB for 100.
std::string emptyProgressiveJpeg(int side, int scans) {
    std::string out("\xFF\xD8", 2);
    out += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    const char sof[] = {'\xFF', '\xC2', 0, 11, 8, char(side >> 8), char(side & 0xFF), char(side >> 8),
                        char(side & 0xFF), 1, 1, 0x11, 0};
    out.append(sof, sizeof(sof));
    for (char tableClass : {'\x00', '\x10'}) {  // one code, "0", for symbol 0 (DC category 0, AC end of block)
        out += std::string("\xFF\xC4\x00\x14", 4) + tableClass + '\x01' + std::string(15, '\0') + '\0';
    }
    auto scan = [&out](int first, int last, int approximation) {
        const char sos[] = {'\xFF', '\xDA', 0, 8, 1, 1, 0, char(first), char(last), char(approximation)};
        out.append(sos, sizeof(sos));
    };
    scan(0, 0, 0);
    for (int k = 1; k <= 63 && k < scans; ++k) scan(k, k, 0x01);
    for (int k = 1; k + 63 < scans; ++k) scan(k, k, 0x10);
    return out + std::string("\xFF\xD9", 2);
}

std::string deflated(const std::string& raw, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, static_cast<uLong>(raw.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

void appendPngChunk(std::string& png, const char* kind, const std::string& body) {
    auto put32 = [&png](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(char(v >> shift));
    };
    put32(uint32_t(body.size()));
    const std::string typed = std::string(kind, 4) + body;
    png += typed;
    put32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// A gzip stream holding a PNG of side x side black 1-bit grey pixels: one
// byte a pixel decoded, four as an RGBA8888 texture; a few hundred bytes.
std::string gzipWrappedGreyPng(uint32_t side) {
    std::string raw;
    for (uint32_t row = 0; row < side; ++row) raw.append(1 + (side + 7) / 8, '\0');
    std::string header;
    for (int i = 0; i < 2; ++i) {
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(char(side >> shift));
    }
    header += std::string("\x01\x00\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1A\n";
    appendPngChunk(png, "IHDR", header);
    appendPngChunk(png, "IDAT", deflated(raw, 15));
    appendPngChunk(png, "IEND", "");
    return deflated(png, 15 + 16);
}

std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) group |= uint32_t(uint8_t(bytes[i + 2]));
        for (size_t k = 0; k < 4; ++k) out += i + k <= bytes.size() ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// A GEZ container (plain form) around the zlib stream `body`, declaring `size` bytes.
std::string gez(uint32_t size, const std::string& body) {
    std::string out = "GEZ!";
    out += std::string("\0\0\0\x02\0\0\0\0", 8);  // zlib, version 2, reserved
    for (int shift = 24; shift >= 0; shift -= 8) out += char(size >> shift);
    return out + body;
}

// A gzip stream whose trailer declares `size` bytes, its deflate data cut short.
std::string gzipDeclaring(uint32_t size) {
    std::string out = deflated(std::string(1 << 16, 'x'), 15 + 16);
    out.resize(out.size() / 2);
    for (int shift = 0; shift < 32; shift += 8) out += char(size >> shift);
    return out;
}

// A particle definition of 10 particles whose texture is embedded (base64 of `wrapped`).
std::string particleEmbedding(const std::string& wrapped) {
    std::string plist = particlePlist(10);
    plist.insert(plist.rfind("</dict>"), "<key>textureFileName</key><string>embedded.png</string>"
                                         "<key>textureImageData</key><string>" + base64(wrapped) + "</string>");
    return plist;
}

// Key frames that name files: a node file's timeline of eight texture key
// frames naming eight images, a builder sequence of eight sound key frames
// naming eight sounds. What they name is charged to the load that reads the
// timeline or the document: under a limit below it that load is refused with
// one line. Under the normal limits it loads, and playing every key frame
// reads and decodes nothing (a load that may read no file and decode nothing,
// open around the play, refuses nothing) and shows what each names.
TEST_F(LoadBudgetTest, WhatKeyFramesNameIsChargedToTheLoadThatReadsThem) {
    const ge::Data tiles = ge::FileUtils::getInstance()->getDataFromFile(std::string(GE_TEST_FIXTURES) + "/tilemaps/tiles.png");
    ASSERT_FALSE(tiles.isNull());
    std::vector<std::pair<int, std::string>> images;
    std::vector<std::string> sounds;
    for (int i = 0; i < 8; ++i) {
        const std::string k = std::to_string(i);
        dir.write("k" + k + ".png", std::string(reinterpret_cast<const char*>(tiles.getBytes()), size_t(tiles.getSize())));
        dir.write("k" + k + ".wav", wave(4000));
        images.emplace_back(i, "k" + k + ".png");
        sounds.push_back("k" + k + ".wav");
    }
    studiotest::CommonFields animated;
    animated.actionTag = 1;
    CsbWriter w;
    const auto root = w.node({}, {w.sprite(animated, "", 0)});
    const auto timeline = w.textureTimeline(1, images);
    dir.write("textures.csb", w.finish(root, w.action(8, 1.0f, {timeline})));
    dir.write("sounds.sbi", sbiSounds(sounds));
    for (const char* name : {"textures.csb", "sounds.sbi"}) {
        EXPECT_LT(ge::FileUtils::getInstance()->getDataFromFile(dir.str() + "/" + name).getSize(), 2048) << name;
    }

    ge::RefPtr<ge::Node> node;
    ge::RefPtr<studio::timeline::ActionTimeline> action;
    ge::RefPtr<ge::Node> document;
    ge::RefPtr<scenebuilder::SBAnimationManager> sequences;
    ge::TextureCache* textures = ge::Director::getInstance()->getTextureCache();
    struct Case {
        const char* what;
        ge::LoadBudget::Limits limits;
        const char* kind;              // as the refusal names it
        std::function<bool()> read;    // whether it gave something
        std::function<bool()> play;    // every key frame; whether each showed what it names
    };
    ge::LoadBudget::Limits fewTextures;
    fewTextures.textureBytes = 30 << 10;  // 8 images of 4 to 16 KiB
    ge::LoadBudget::Limits fewSounds;
    fewSounds.soundBytes = 50000;  // 8 sounds of 8000 bytes
    const Case cases[] = {
        {"texture key frames of a node file's timeline", fewTextures, "texture bytes",
         [&] {
             node = ge::CSLoader::createNode("textures.csb");
             action = ge::CSLoader::createTimeline("textures.csb");
             return node && action;
         },
         [&] {
             action->startWithTarget(node.get());
             auto* sprite = dynamic_cast<ge::Sprite*>(node->getChildren().at(0));
             bool shown = sprite != nullptr;
             for (int i = 0; sprite && i < 8; ++i) {
                 action->gotoFrameAndPause(i);
                 ge::Texture2D* named = textures->getTextureForKey(dir.str() + "/k" + std::to_string(i) + ".png");
                 shown = shown && named && sprite->getTexture() == named;
             }
             action->stop();
             return shown;
         }},
        {"sound key frames of a builder sequence", fewSounds, "sound bytes",
         [&] {
             simpleaudio::SimpleAudioEngine::end();  // forgets the sounds decoded before
             auto* reader = new scenebuilder::SBReader(scenebuilder::NodeLoaderLibrary::getInstance());
             document = reader->readNodeTreeFromFile("sounds.sbi");
             sequences = reader->getAnimationManager();
             reader->release();
             return document != nullptr;
         },
         [&] {
             scene->addChild(document.get());
             sequences->runAnimationsForSequenceNamed("s");
             for (int i = 0; i < 4; ++i) ge::Director::getInstance()->getActionManager()->update(1.0f / 60);
             document->removeFromParent();
             return true;
         }},
    };
    ge::LoadBudget::Limits nothing;  // for the play: no file read, nothing decoded
    nothing.files = 0;
    nothing.textureBytes = 0;
    nothing.soundBytes = 0;
    nothing.decodeSamples = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forgetCaches();
        ge::LoadBudget::setLimits(c.limits);
        {
            ge::test::LogCapture log;
            EXPECT_FALSE(c.read());
            EXPECT_EQ(refusals(log), 1u);
            EXPECT_NE(refusal(log).find(c.kind), std::string::npos) << refusal(log);
        }
        ge::LoadBudget::setLimits({});
        forgetCaches();
        ASSERT_TRUE(c.read()) << "under the normal limits";
        ge::LoadBudget::setLimits(nothing);
        {
            ge::LoadBudget::Scope playing("the play");
            ge::test::LogCapture log;
            EXPECT_TRUE(c.play());
            EXPECT_EQ(refusals(log), 0u) << refusal(log);
        }
        ge::LoadBudget::setLimits({});
    }
    simpleaudio::SimpleAudioEngine::end();
}

// Image files in a wrapper (GEZ, gzip, a particle definition's embedded
// image) whose inner bytes are no image, each named by eight entries of one
// node file: the load unwraps each once (one failure line, not one an
// entry), charges what the wrapper declares as decoded samples before it
// inflates it (under a lower limit the load is refused with one line and
// nothing is unwrapped), and refuses a wrapper declaring more than an image
// file of the limits takes before inflating anything.
TEST_F(LoadBudgetTest, WrappedImagesAreChargedBeforeTheyInflateAndAFailureIsKeptForTheLoad) {
    const std::string noImage(64 << 10, '\0');  // 64 KiB that no decoder takes
    dir.write("junk.gez", gez(uint32_t(noImage.size()), deflated(noImage, 15)));
    dir.write("junk.png", deflated(noImage, 15 + 16));
    dir.write("junk.plist", particleEmbedding(deflated(noImage, 15 + 16)));
    const uint32_t tooMuch = uint32_t(ge::maxImageFileBytes() + 1);
    dir.write("big.gez", gez(tooMuch, deflated(noImage, 15).substr(0, 64)));
    dir.write("big.png", gzipDeclaring(tooMuch));
    dir.write("big.plist", particleEmbedding(gzipDeclaring(tooMuch)));
    auto sprites = [](const std::string& image) {
        return sharedEntries(3, [image](CsbWriter& w) { return w.sprite({}, image, 0); });
    };
    auto particles = [](const std::string& plist) {
        return sharedEntries(3, [plist](CsbWriter& w) {
            return w.entry("Particle", studio::csb::CreateParticleOptions(w.b, w.common(), w.file(plist, 0)));
        });
    };
    dir.write("junk-gez.csb", sprites("junk.gez"));
    dir.write("junk-png.csb", sprites("junk.png"));
    dir.write("junk-plist.csb", particles("junk.plist"));
    dir.write("big-gez.csb", sprites("big.gez"));
    dir.write("big-png.csb", sprites("big.png"));
    dir.write("big-plist.csb", particles("big.plist"));
    for (const char* name : {"junk.gez", "junk.png", "junk.plist", "big.gez", "big.png", "big.plist"}) {
        EXPECT_LT(ge::FileUtils::getInstance()->getDataFromFile(dir.str() + "/" + name).getSize(), 1024) << name;
    }
    struct Case {
        const char* what;
        const char* file;     // the node file
        const char* failure;  // the line of a failed unwrapped image
    };
    const Case cases[] = {
        {"GEZ files", "junk-gez.csb", "is not an image the engine reads"},
        {"gzip files", "junk-png.csb", "is not an image the engine reads"},
        // The image's own line, said for the definition that embeds it.
        {"embedded images of a particle definition", "junk-plist.csb", "it is not an image the engine reads"},
    };
    auto count = [](const ge::test::LogCapture& log, const std::string& text) {
        size_t lines = 0;
        for (const std::string& line : log.lines()) lines += line.find(text) != std::string::npos;
        return lines;
    };
    ge::LoadBudget::Limits fewSamples;
    fewSamples.decodeSamples = 32 << 10;  // half of what one wrapper declares
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forgetCaches();
        {
            ge::test::LogCapture log;
            ge::CSLoader::createNode(c.file);
            EXPECT_EQ(count(log, c.failure), 1u) << "unwrapped once for 8 entries";
            EXPECT_EQ(refusals(log), 0u) << refusal(log);
        }
        forgetCaches();
        ge::LoadBudget::setLimits(fewSamples);
        {
            ge::test::LogCapture log;
            EXPECT_EQ(ge::CSLoader::createNode(c.file), nullptr);
            EXPECT_EQ(refusals(log), 1u);
            EXPECT_NE(refusal(log).find("decoded samples"), std::string::npos) << refusal(log);
            EXPECT_EQ(count(log, c.failure), 0u) << "refused before it is unwrapped";
        }
        ge::LoadBudget::setLimits({});
    }
    for (const char* file : {"big-gez.csb", "big-png.csb", "big-plist.csb"}) {
        SCOPED_TRACE(file);
        forgetCaches();
        ge::test::LogCapture log;
        ge::CSLoader::createNode(file);
        EXPECT_EQ(count(log, "bytes inside its wrapper; an image file takes"), 1u);
        EXPECT_EQ(count(log, "ZipUtils") + count(log, "GEZ:"), 0u) << "nothing inflated";
    }

    // Embedded images that decode, in definitions naming no texture file:
    // one is decoded once for its eight entries (the load's decoded samples
    // hold one decode of its 64 x 64 RGBA picture, not two), and each
    // definition shows its own.
    auto fileBytes = [](const std::string& path) {
        const ge::Data data = ge::FileUtils::getInstance()->getDataFromFile(path);
        return std::string(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize()));
    };
    auto unnamedEmbedding = [](const std::string& png) {
        std::string plist = particlePlist(10);
        plist.insert(plist.rfind("</dict>"), "<key>textureImageData</key><string>" + base64(deflated(png, 15 + 16)) + "</string>");
        return plist;
    };
    dir.write("tiles.plist", unnamedEmbedding(fileBytes(std::string(GE_TEST_FIXTURES) + "/tilemaps/tiles.png")));
    dir.write("red.plist", unnamedEmbedding(fileBytes(std::string(GE_TEST_FIXTURES) + "/scenebuilder/red.png")));
    dir.write("tiles.csb", particles("tiles.plist"));
    CsbWriter w;
    auto entry = [&w](const char* plist) {
        return w.entry("Particle", studio::csb::CreateParticleOptions(w.b, w.common(), w.file(plist, 0)));
    };
    const auto first = entry("tiles.plist");
    const auto second = entry("red.plist");
    dir.write("two.csb", w.finish(w.node({}, {first, second})));
    forgetCaches();
    ge::LoadBudget::Limits oneDecode;
    oneDecode.decodeSamples = 24 << 10;  // one decode of 16 KiB and its wrapper
    ge::LoadBudget::setLimits(oneDecode);
    {
        ge::test::LogCapture log;
        EXPECT_NE(ge::CSLoader::createNode("tiles.csb"), nullptr);
        EXPECT_EQ(refusals(log), 0u) << refusal(log);
    }
    ge::LoadBudget::setLimits({});
    forgetCaches();
    ge::Node* two = ge::CSLoader::createNode("two.csb");
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->getChildrenCount(), 2);
    auto* tiles = dynamic_cast<ge::ParticleSystem*>(two->getChildren().at(0));
    auto* red = dynamic_cast<ge::ParticleSystem*>(two->getChildren().at(1));
    ASSERT_TRUE(tiles && red && tiles->getTexture() && red->getTexture());
    EXPECT_EQ(tiles->getTexture()->getPixelsWide(), 64);
    EXPECT_EQ(red->getTexture()->getPixelsWide(), 4);
}

// Small images whose headers ask for costly work, each named by two entries
// of a node file, under the normal limits and the game's RGBA8888 textures:
// the cost is weighed from the header and the load refused with one line
// before anything is decoded (a hundred empty scans walking an 8192 x 8192
// picture; a grey picture of 256 MiB whose texture would take 1 GiB). A real
// image of each kind still loads.
TEST_F(LoadBudgetTest, SmallImagesAskingForCostlyDecodesAreRefusedBeforeDecoding) {
    const ge::PixelFormat savedFormat = ge::Texture2D::getDefaultAlphaPixelFormat();
    ge::Texture2D::setDefaultAlphaPixelFormat(ge::PixelFormat::RGBA8888);
    const std::string jpeg = emptyProgressiveJpeg(8192, 100);
    EXPECT_LT(jpeg.size(), 1200u);
    dir.write("deep.jpg", jpeg);
    const std::string wrapped = gzipWrappedGreyPng(16384);
    EXPECT_LT(wrapped.size(), 2048u);
    dir.write("wrapped.png", wrapped);
    dir.write("scans.csb", sharedEntries(1, [](CsbWriter& w) { return w.sprite({}, "deep.jpg", 0); }));
    dir.write("wrapped.csb", sharedEntries(1, [](CsbWriter& w) { return w.sprite({}, "wrapped.png", 0); }));
    dir.write("few-scans.jpg", emptyProgressiveJpeg(256, 12));
    dir.write("small-wrapped.png", gzipWrappedGreyPng(512));
    dir.write("real.csb", sharedEntries(1, [](CsbWriter& w) {
                  return w.node({}, {w.sprite({}, "few-scans.jpg", 0), w.sprite({}, "small-wrapped.png", 0)});
              }));
    struct Case {
        const char* what;
        const char* file;
        const char* image;
        const char* line;  // the refusal
        size_t lines;      // once: the second entry finds the first one's failure kept for the load
    };
    const Case cases[] = {
        {"progressive JPEG of 100 empty scans", "scans.csb", "deep.jpg", "decoded samples; the load is refused", 1},
        {"gzip-wrapped grey PNG", "wrapped.csb", "wrapped.png",
         "Image: image of 16384 x 16384 pixels needs 1073741824 bytes, more than the limit", 1},
    };
    ge::TextureCache* textures = ge::Director::getInstance()->getTextureCache();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forgetCaches();
        ge::test::LogCapture log;
        ge::CSLoader::createNode(c.file);  // nothing, or the entries without their image
        size_t lines = 0;
        for (const std::string& line : log.lines()) lines += line.find(c.line) != std::string::npos;
        EXPECT_EQ(lines, c.lines) << "refused before decoding";
        EXPECT_EQ(textures->getTextureForKey(dir.str() + "/" + c.image), nullptr);
    }
    forgetCaches();
    ge::test::LogCapture log;
    EXPECT_NE(ge::CSLoader::createNode("real.csb"), nullptr);
    EXPECT_EQ(refusals(log), 0u);
    EXPECT_NE(textures->getTextureForKey(dir.str() + "/few-scans.jpg"), nullptr);
    EXPECT_NE(textures->getTextureForKey(dir.str() + "/small-wrapped.png"), nullptr);
    ge::Texture2D::setDefaultAlphaPixelFormat(savedFormat);
}

// Each small file below names an entry that asks for much work, many times
// over; under limits lowered for the kind it spends, the load gives nothing
// and one "load budget:" line naming that kind. Each loads whole under the
// normal limits, one entry alone under the lowered ones.
TEST_F(LoadBudgetTest, FewEntriesAskingForMuchWorkAreRefusedWithOneLine) {
    const std::string fixtures = std::string(GE_TEST_FIXTURES);
    const ge::Data tiles = ge::FileUtils::getInstance()->getDataFromFile(fixtures + "/tilemaps/tiles.png");
    ASSERT_FALSE(tiles.isNull());
    dir.write("tiles.png", std::string(reinterpret_cast<const char*>(tiles.getBytes()), size_t(tiles.getSize())));
    dir.write("fx.plist", particlePlist(100));
    dir.write("map.tmx", tileMap(16));
    // A map placing 8 objects from one template of a 200-point polygon.
    std::string points;
    for (int i = 0; i < 200; ++i) points += std::to_string(i) + ",1 ";
    dir.write("points.tx", R"(<template><object name="o"><polygon points=")" + points + R"("/></object></template>)");
    std::string pointsMap = tileMap(2);
    std::string placed;
    for (int i = 0; i < 8; ++i) placed += R"(<object template="points.tx" x="0" y="0"/>)";
    pointsMap.insert(pointsMap.find("</map>"), R"(<objectgroup name="g">)" + placed + "</objectgroup>");
    dir.write("points.tmx", pointsMap);
    dir.write("particles.csb", sharedEntries(5, [](CsbWriter& w) {
                  return w.entry("Particle", studio::csb::CreateParticleOptions(w.b, w.common(), w.file("fx.plist", 0)));
              }));
    dir.write("maps.csb", sharedEntries(3, [](CsbWriter& w) {
                  return w.entry("GameMap", studio::csb::CreateGameMapOptions(w.b, w.common(), w.file("map.tmx", 0)));
              }));
    dir.write("maps.json", mapScene(8, "map.tmx"));
    dir.write("animated.csb", animatedNode(4, 25));
    dir.write("actions.csb", sharedEntries(3, [](CsbWriter& w) { return w.project({}, "animated.csb"); }));
    dir.write("image.csb", sharedEntries(0, [](CsbWriter& w) { return w.sprite({}, "tiles.png", 0); }));
    writeJsonChain(dir, 4);
    std::string subGraphs;
    for (int i = 0; i < 8; ++i) subGraphs += std::string(i ? "," : "") + R"({"classname": "SubGraph", "options": {"fileName": "graph0.json"}})";
    const std::string content = R"({"nodeTree": {"classname": "Node", "options": {}, "children": [)" + subGraphs + "]}}";
    // Four JSON particle entries each growing a system of 100 to 400.
    std::string particleEntries;
    for (int i = 0; i < 4; ++i) {
        particleEntries += std::string(i ? "," : "") +
                           R"({"classname": "Particle", "options": {"plistFile": "fx.plist", "particleNum": 400}})";
    }
    dir.write("particles.json",
              R"({"nodeTree": {"classname": "Node", "options": {}, "children": [)" + particleEntries + "]}}");
    // An action text of two timelines of 250 key frames.
    std::string timelineList;
    for (int t = 0; t < 2; ++t) {
        std::string frames;
        for (int f = 0; f < 250; ++f) {
            frames += std::string(f ? "," : "") + R"({"frameIndex": )" + std::to_string(f) + R"(, "x": 1, "y": 2})";
        }
        timelineList += std::string(t ? "," : "") + R"({"frameType": "PositionFrame", "actionTag": )" +
                        std::to_string(t + 1) + R"(, "frames": [)" + frames + "]}";
    }
    const std::string actionText = R"({"action": {"duration": 250, "speed": 1, "timelines": [)" + timelineList + "]}}";
    dir.write("armatures.ExportJson", particleArmatures(4, "fx.plist"));
    studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(dir.str() + "/armatures.ExportJson");
    // A skeleton of one 500-frame rotation, and one whose skinned mesh of
    // 1000 bone influences (a deform of 2000 numbers) moves in 10 frames.
    dir.write("rotation.json", skeleton(R"({"path": "red", "width": 16, "height": 16})",
                                        R"("bones": {"root": {"rotate": )" + frameList(500, R"({"time": 1, "angle": 5})") + "}}"));
    std::string influences = "1000";
    for (int i = 0; i < 1000; ++i) influences += ", 0, 1, 1, 0.001";
    dir.write("deform.json", skeleton(R"({"type": "skinnedmesh", "path": "blue", "uvs": [0, 0], "triangles": [0, 0, 0],)"
                                      R"( "vertices": [)" + influences + "]}",
                                      R"("ffd": {"default": {"s": {"m": )" + frameList(10, R"({"time": 1})") + "}}}"));
    const std::string atlas = fixtures + "/skel/hero.atlas";
    // Builder documents: one of 500 key frames; one naming a document of
    // 100 key frames 8 times; one of 100 callbacks naming a 1 KB callback.
    dir.write("frames.sbi", sbiFrames(500));
    dir.write("frames100.sbi", sbiFrames(100));
    dir.write("uses.sbi", sbiUses(8, "frames100.sbi"));
    dir.write("callbacks.sbi", sbiCallbacks(100, 1024));
    // A map naming 8 times a sheet of 10 KB of text.
    dir.write("text.tsx", R"(<tileset name="t" tilewidth="32" tileheight="32"><properties><property name="p" value=")" +
                              std::string(10000, 'v') + R"("/></properties></tileset>)");
    std::string textMap = tileMap(2);
    for (int i = 0; i < 8; ++i) textMap.insert(textMap.find("<layer"), R"(<tileset firstgid="5" source="text.tsx"/>)");
    dir.write("text.tmx", textMap);
    // A UI file whose one old-style action moves its panel in 500 frames.
    dir.write("moves.json", R"({"version": "1.6.0.0", "widgetTree": {"classname": "Panel", "options": {}, "children": []},)"
                            R"( "animation": {"actionlist": [{"name": "move", "actionnodelist": [{"ActionTag": 1,)"
                            R"( "actionframelist": )" + frameList(500, R"({"frameid": 1, "positionx": 1, "positiony": 2})") +
                                "}]}]}}");
    // A model whose six materials name six progressive JPEGs of 340 bytes
    // that declare 1024 x 1024 pixels each.
    std::vector<std::string> jpegs;
    for (int i = 0; i < 6; ++i) {
        dir.write("big" + std::to_string(i) + ".jpg", declaredJpeg(1024));
        jpegs.push_back("big" + std::to_string(i) + ".jpg");
    }
    writeModel(dir, "model", jpegs);
    // An animation list naming 24 sheets of a 64 x 64 texture each.
    std::vector<std::string> sheets, frames;
    for (int i = 0; i < 24; ++i) {
        const std::string k = std::to_string(i);
        dir.write("t" + k + ".png", std::string(reinterpret_cast<const char*>(tiles.getBytes()), size_t(tiles.getSize())));
        dir.write("s" + k + ".plist", spriteSheet("f" + k, "t" + k + ".png"));
        sheets.push_back("s" + k + ".plist");
        frames.push_back("f" + k);
    }
    dir.write("anims.plist", animationList(sheets, frames));
    // A scene of 24 audio components naming 24 sounds of 8000 bytes of PCM.
    std::vector<std::string> sounds;
    for (int i = 0; i < 24; ++i) sounds.push_back(dir.write("s" + std::to_string(i) + ".wav", wave(4000)));
    dir.write("sounds.json", audioScene(sounds));
    for (const char* name :
         {"particles.csb", "maps.csb", "actions.csb", "image.csb", "uses.sbi", "callbacks.sbi", "model.obj", "model.mtl"}) {
        EXPECT_LT(ge::FileUtils::getInstance()->getDataFromFile(dir.str() + "/" + name).getSize(), 2048) << name;
    }
    for (const char* name : {"anims.plist", "sounds.json"}) {
        EXPECT_LT(ge::FileUtils::getInstance()->getDataFromFile(dir.str() + "/" + name).getSize(), 4096) << name;
    }

    ge::LoadBudget::Limits particles;
    particles.particles = 1000;  // 32 systems of 100 from one file; 4 grown to 400; 16 of 100 through the armatures
    ge::LoadBudget::Limits cells;
    cells.tileCells = 1000;  // 8 maps of 256 cells
    ge::LoadBudget::Limits keyFrames;
    keyFrames.keyFrames = 400;  // the action read once (100 key frames) and cloned 8 times
    ge::LoadBudget::Limits timelines;
    timelines.timelines = 20;  // the action's 4 timelines read once and cloned 8 times
    ge::LoadBudget::Limits bytes;
    bytes.textureBytes = 8 * 1024;  // one 64 x 64 texture of 16 KiB
    ge::LoadBudget::Limits nodes;
    nodes.nodes = 100;  // 8 sub-graphs of 15 nodes each
    ge::LoadBudget::Limits objectPoints;
    objectPoints.objectPoints = 1000;  // the template's 200 points read for 8 objects
    ge::LoadBudget::Limits frameValues;
    frameValues.frameValues = 10000;  // 10 frames of a deform of 2000 numbers
    ge::LoadBudget::Limits strings;
    strings.stringBytes = 50 * 1024;  // a 10 KB sheet replayed 8 times; a 1 KB name copied twice for 100 callbacks
    auto builder = [](const char* file) {
        auto* reader = new scenebuilder::SBReader(scenebuilder::NodeLoaderLibrary::getInstance());
        const bool built = reader->readNodeTreeFromFile(file) != nullptr;
        reader->release();
        return built;
    };
    ge::LoadBudget::Limits modelBytes;
    modelBytes.textureBytes = 8 << 20;  // 6 textures of 1024 x 1024
    ge::LoadBudget::Limits sheetBytes;
    sheetBytes.textureBytes = 100 << 10;  // 24 textures of 16 KiB
    ge::LoadBudget::Limits soundBytes;
    soundBytes.soundBytes = 50000;  // 24 sounds of 8000 bytes

    struct Case {
        const char* what;
        ge::LoadBudget::Limits limits;
        const char* kind;  // as the refusal names it
        std::function<bool()> loads;
    };
    const Case cases[] = {
        {"particle entries", particles, "particles", [] { return ge::CSLoader::createNode("particles.csb") != nullptr; }},
        {"particle counts of JSON entries", particles, "particles",
         [] { return ge::CSLoader::createNode("particles.json") != nullptr; }},
        {"map entries", cells, "tile cells", [] { return ge::CSLoader::createNode("maps.csb") != nullptr; }},
        {"scene map components", cells, "tile cells",
         [this] { return studio::SceneReader::getInstance()->createNodeWithSceneFile(dir.str() + "/maps.json") != nullptr; }},
        {"action clones", keyFrames, "key frames", [] { return ge::CSLoader::createNode("actions.csb") != nullptr; }},
        {"timeline clones", timelines, "timelines", [] { return ge::CSLoader::createNode("actions.csb") != nullptr; }},
        {"map object points", objectPoints, "object points",
         [] { return ge::TMXTiledMap::create("points.tmx") != nullptr; }},
        {"image", bytes, "texture bytes", [] { return ge::CSLoader::createNode("image.csb") != nullptr; }},
        {"content text", nodes, "nodes",
         [content] { return ge::CSLoader::getInstance()->loadNodeWithContent(content) != nullptr; }},
        {"armature displays", particles, "particles", [] { return studio::Armature::create("host") != nullptr; }},
        {"model materials", modelBytes, "texture bytes", [] { return ge::Sprite3D::create("model.obj") != nullptr; }},
        {"animation list sheets", sheetBytes, "texture bytes", [] { return walkLoads("anims.plist", 24); }},
        {"scene audio components", soundBytes, "sound bytes",
         [this] { return studio::SceneReader::getInstance()->createNodeWithSceneFile(dir.str() + "/sounds.json") != nullptr; }},
        {"action content text", keyFrames, "key frames",
         [actionText] {
             return studio::timeline::ActionTimelineCache::getInstance()->loadAnimationActionWithContent(
                        "content.json", actionText) != nullptr;
         }},
        {"skeleton key frames", keyFrames, "key frames",
         [this, atlas] { return skel::SkeletonRenderer::createWithFile(dir.str() + "/rotation.json", atlas) != nullptr; }},
        {"skeleton deform frames", frameValues, "frame values",
         [this, atlas] { return skel::SkeletonRenderer::createWithFile(dir.str() + "/deform.json", atlas) != nullptr; }},
        {"builder key frames", keyFrames, "key frames", [builder] { return builder("frames.sbi"); }},
        {"builder sub-document uses", keyFrames, "key frames", [builder] { return builder("uses.sbi"); }},
        {"builder callback names", strings, "string bytes", [builder] { return builder("callbacks.sbi"); }},
        {"tile sheet replays", strings, "string bytes", [] { return ge::TMXTiledMap::create("text.tmx") != nullptr; }},
        {"UI action frames", keyFrames, "key frames",
         [this] { return reader->widgetFromJsonFile((dir.str() + "/moves.json").c_str()) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forgetCaches();
        ge::LoadBudget::setLimits(c.limits);
        {
            ge::test::LogCapture log;
            EXPECT_FALSE(c.loads());
            EXPECT_EQ(refusals(log), 1u);
            EXPECT_NE(refusal(log).find(c.kind), std::string::npos) << refusal(log);
        }
        ge::LoadBudget::setLimits({});
        forgetCaches();
        EXPECT_TRUE(c.loads()) << "under the normal limits";
    }
    // An action cut short by the budget is not kept: the next load reads it whole.
    auto* actions = studio::timeline::ActionTimelineCache::getInstance();
    forgetCaches();
    ge::LoadBudget::setLimits(keyFrames);
    EXPECT_EQ(actions->loadAnimationActionWithContent("content.json", actionText), nullptr);
    ge::LoadBudget::setLimits({});
    studio::timeline::ActionTimeline* whole = actions->loadAnimationActionWithContent("content.json", actionText);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->getTimelines().size(), 2u);
    for (const auto* timeline : whole->getTimelines()) EXPECT_EQ(timeline->getFrames().size(), 250u);

    // One entry of each kind alone fits the lowered limits.
    forgetCaches();
    ge::LoadBudget::setLimits(particles);
    EXPECT_NE(ge::ParticleSystemQuad::create("fx.plist"), nullptr);
    ge::LoadBudget::setLimits(cells);
    EXPECT_NE(ge::TMXTiledMap::create("map.tmx"), nullptr);
    ge::LoadBudget::setLimits(keyFrames);
    EXPECT_NE(ge::CSLoader::createNode("animated.csb"), nullptr);
    ge::LoadBudget::setLimits(nodes);
    EXPECT_NE(ge::CSLoader::createNode("graph0.json"), nullptr);
    ge::LoadBudget::setLimits(keyFrames);
    EXPECT_TRUE(builder("frames100.sbi"));
}

// One map entry naming a map of 40 layers of 512 x 512 cells in 33 KB
// (tests/fixtures/tilemaps/bad-many-layers.tmx, every layer's stream cut
// short): the load is refused under the normal limits with one line, and no
// layer is inflated before the whole map's cells are weighed.
TEST_F(LoadBudgetTest, AMapEntryPastTheBudgetInflatesNoLayer) {
    const ge::Data map =
        ge::FileUtils::getInstance()->getDataFromFile(std::string(GE_TEST_FIXTURES) + "/tilemaps/bad-many-layers.tmx");
    ASSERT_FALSE(map.isNull());
    dir.write("many.tmx", std::string(reinterpret_cast<const char*>(map.getBytes()), size_t(map.getSize())));
    dir.write("map.csb", sharedEntries(0, [](CsbWriter& w) {
                  return w.entry("GameMap", studio::csb::CreateGameMapOptions(w.b, w.common(), w.file("many.tmx", 0)));
              }));
    ge::test::LogCapture log;
    ge::Node* node = ge::CSLoader::createNode("map.csb");
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(refusals(log), 1u);
    EXPECT_NE(refusal(log).find("tile cells"), std::string::npos) << refusal(log);
    EXPECT_FALSE(log.contains("inflate data error"));
}

// Within one load, a file that many entries name is read (and a node file
// verified or parsed) once: each of these loads reads only the files it
// names, however many entries name them.
TEST_F(LoadBudgetTest, AFileManyEntriesNameIsReadOncePerLoad) {
    const ge::Data tiles = ge::FileUtils::getInstance()->getDataFromFile(std::string(GE_TEST_FIXTURES) + "/tilemaps/tiles.png");
    dir.write("tiles.png", std::string(reinterpret_cast<const char*>(tiles.getBytes()), size_t(tiles.getSize())));
    dir.write("fx.plist", particlePlist(10));
    dir.write("particles.csb", sharedEntries(5, [](CsbWriter& w) {
                  return w.entry("Particle", studio::csb::CreateParticleOptions(w.b, w.common(), w.file("fx.plist", 0)));
              }));
    dir.write("animated.csb", animatedNode(2, 5));
    dir.write("actions.csb", sharedEntries(3, [](CsbWriter& w) { return w.project({}, "animated.csb"); }));
    dir.write("map.tmx", tileMap(4));
    dir.write("maps.csb", sharedEntries(3, [](CsbWriter& w) {
                  return w.entry("GameMap", studio::csb::CreateGameMapOptions(w.b, w.common(), w.file("map.tmx", 0)));
              }));
    dir.write("leaf.json", R"({"nodeTree": {"classname": "Node", "options": {}, "children": []}})");
    std::string subGraphs;
    for (int i = 0; i < 8; ++i) subGraphs += std::string(i ? "," : "") + R"({"classname": "SubGraph", "options": {"fileName": "leaf.json"}})";
    const std::string content = R"({"nodeTree": {"classname": "Node", "options": {}, "children": [)" + subGraphs + "]}}";
    dir.write("leaf.sbi", sbiFrames(2));
    dir.write("leaves.sbi", sbiUses(8, "leaf.sbi"));

    struct Case {
        const char* what;
        size_t files;  // the distinct files the load names, itself included
        std::function<ge::Node*()> load;
    };
    const Case cases[] = {
        {"32 particle entries of one definition", 2, [] { return ge::CSLoader::createNode("particles.csb"); }},
        // The node file of the project nodes also gives their action.
        {"8 project nodes of one node file", 2, [] { return ge::CSLoader::createNode("actions.csb"); }},
        {"8 map entries of one map", 3, [] { return ge::CSLoader::createNode("maps.csb"); }},
        {"8 sub-graphs of one node file", 1, [content] { return ge::CSLoader::getInstance()->loadNodeWithContent(content); }},
        {"8 builder placeholders of one document", 2,
         [] {
             auto* reader = new scenebuilder::SBReader(scenebuilder::NodeLoaderLibrary::getInstance());
             ge::Node* root = reader->readNodeTreeFromFile("leaves.sbi");
             reader->release();
             return root;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forgetCaches();
        ge::LoadBudget::Limits limits;
        limits.files = c.files;
        ge::LoadBudget::setLimits(limits);
        ge::test::LogCapture log;
        ge::Node* node = c.load();
        EXPECT_NE(node, nullptr);
        EXPECT_EQ(refusals(log), 0u) << refusal(log);
        if (!node || c.what != cases[1].what) continue;
        // Each project node still runs an action of its own.
        size_t running = 0;
        std::function<void(ge::Node*)> count = [&](ge::Node* n) {
            running += size_t(n->getNumberOfRunningActions());
            for (ge::Node* child : n->getChildren()) count(child);
        };
        count(node);
        EXPECT_EQ(running, 8u);
    }
}

TEST_F(LoadBudgetTest, SmallFilesAskingForExponentialWorkAreRefusedWithOneLine) {
    writeCsbChain(dir, 17);
    writeJsonChain(dir, 17);
    dir.write("armatures.ExportJson", armatureChain(15));
    {
        ge::test::LogCapture log;
        EXPECT_EQ(ge::CSLoader::createNode("chain0.csb"), nullptr);
        EXPECT_EQ(refusals(log), 1u);
    }
    {
        ge::test::LogCapture log;
        EXPECT_EQ(ge::CSLoader::createNode("graph0.json"), nullptr);
        EXPECT_EQ(refusals(log), 1u);
    }
    {
        ge::test::LogCapture log;
        studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(dir.str() + "/armatures.ExportJson");
        EXPECT_EQ(studio::Armature::create("a0"), nullptr);
        EXPECT_EQ(refusals(log), 1u);
        EXPECT_TRUE(log.contains("armatures; the load is refused"));
    }
    // Real content stays far below the limits: the short chains load whole.
    EXPECT_EQ(ge::CSLoader::createNode("chain12.csb")->getChildrenCount(), 2);
    ASSERT_NE(ge::CSLoader::createNode("graph12.json"), nullptr);
    EXPECT_NE(studio::Armature::create("a10"), nullptr);
}

// One small document, its child lists shared at every level, asks for
// millions of nodes; the load stops at the budget. A shallow one loads whole,
// every shared child a node of its own.
TEST_F(LoadBudgetTest, SharedChildListsCannotAmplifyALoad) {
    dir.write("deep.csb", sharedCsb(26));
    dir.write("shallow.csb", sharedCsb(6));
    // 2^19 widgets: within the binary document's own bound on the nodes it
    // expands to, so only the budget stops the widgets being built.
    dir.write("deep.bin", sharedBinaryUi(18));
    dir.write("shallow.bin", sharedBinaryUi(6));
    for (const char* name : {"deep.csb", "deep.bin"}) {
        EXPECT_LT(ge::FileUtils::getInstance()->getDataFromFile(dir.str() + "/" + name).getSize(), 4096) << name;
    }
    {
        ge::test::LogCapture log;
        EXPECT_EQ(ge::CSLoader::createNode("deep.csb"), nullptr);
        EXPECT_EQ(refusals(log), 1u);
    }
    {
        ge::test::LogCapture log;
        EXPECT_EQ(reader->widgetFromBinaryFile("deep.bin"), nullptr);
        EXPECT_EQ(refusals(log), 1u);
    }
    // 2^29 widgets: refused by the document's bound before any is built.
    dir.write("deeper.bin", sharedBinaryUi(28));
    {
        ge::test::LogCapture log;
        EXPECT_EQ(reader->widgetFromBinaryFile("deeper.bin"), nullptr);
        EXPECT_TRUE(log.contains("binary document expands to more than"));
        EXPECT_EQ(refusals(log), 0u);
    }

    ge::Node* node = ge::CSLoader::createNode("shallow.csb");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(countBinaryTree(node, 2), 127u);
    ge::ui::Widget* widget = reader->widgetFromBinaryFile("shallow.bin");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(countBinaryTree(widget, 2), 127u);
}

TEST_F(LoadBudgetTest, EveryContentReaderChargesWhatItBuilds) {
    writeCsbChain(dir, 3);
    writeJsonChain(dir, 3);
    dir.write("armatures.ExportJson", armatureChain(3));
    studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(dir.str() + "/armatures.ExportJson");
    ge::FileUtils::getInstance()->addSearchPath(std::string(GE_TEST_FIXTURES) + "/scenebuilder");
    const std::string scenes = std::string(GE_TEST_FIXTURES) + "/studio/scenes/";

    struct Case {
        const char* what;
        ge::LoadBudget::Limits limits;
        std::function<bool()> loads;  // whether the load gave something
    };
    ge::LoadBudget::Limits twoNodes;
    twoNodes.nodes = 2;
    ge::LoadBudget::Limits oneFile;
    oneFile.files = 1;
    ge::LoadBudget::Limits oneArmature;
    oneArmature.armatures = 1;
    ge::LoadBudget::Limits threeBones;
    threeBones.bones = 3;
    const Case cases[] = {
        {"csb nodes", twoNodes, [] { return ge::CSLoader::createNode("chain1.csb") != nullptr; }},
        {"csb files", oneFile, [] { return ge::CSLoader::createNode("chain1.csb") != nullptr; }},
        {"json nodes", twoNodes, [] { return ge::CSLoader::createNode("graph1.json") != nullptr; }},
        {"json files", oneFile, [] { return ge::CSLoader::createNode("graph1.json") != nullptr; }},
        {"UI JSON", twoNodes, [this] { return reader->widgetFromJsonFile("ui/readers.json") != nullptr; }},
        {"UI binary", twoNodes, [this] { return reader->widgetFromBinaryFile("ui/readers.bin") != nullptr; }},
        {"scene", twoNodes,
         [scenes] { return studio::SceneReader::getInstance()->createNodeWithSceneFile(scenes + "scene.json") != nullptr; }},
        {"armatures", oneArmature, [] { return studio::Armature::create("a1") != nullptr; }},
        {"bones", threeBones, [] { return studio::Armature::create("a1") != nullptr; }},
        {"builder", twoNodes,
         [] {
             auto* builder = new scenebuilder::SBReader(scenebuilder::NodeLoaderLibrary::getInstance());
             const bool built = builder->readNodeTreeFromFile("many.sbi") != nullptr;
             builder->release();
             return built;
         }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.loads()) << c.what << " loads under the normal limits";
        ge::LoadBudget::setLimits(c.limits);
        ge::test::LogCapture log;
        EXPECT_FALSE(c.loads()) << c.what;
        EXPECT_EQ(refusals(log), 1u) << c.what;
        ge::LoadBudget::setLimits({});
    }
}

// A node file's sprites fill the screen as the scales above them say, and
// readers set scales once the nodes are made: each reader's load walks its
// finished tree and charges what it draws. covering.json (tests/fixtures/
// studio/area, a few KB) places 81,920 sprites under sub-graphs scaled 1,000
// times, each covering the screen (more screens than the drawn area holds
// on this 64 x 64 window, and far more on a real one); plain.json is the
// same tree unscaled.
TEST_F(LoadBudgetTest, TreesWhoseDrawersFillTooMuchAreaAreRefusedAtLoad) {
    const std::string area = std::string(GE_TEST_FIXTURES) + "/studio/area";
    ge::FileUtils::getInstance()->addSearchPath(area);
    {
        ge::test::LogCapture log;
        EXPECT_EQ(ge::CSLoader::createNode("covering.json"), nullptr);
        EXPECT_EQ(refusals(log), 1u);
        EXPECT_TRUE(log.contains("drawn area")) << refusal(log);
    }
    ge::Node* plain = ge::CSLoader::createNode("plain.json");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getChildrenCount(), 16);

    // Every reader's entry point charges its tree: with room for one pixel,
    // each load of a file that draws is refused with the budget's one line.
    CsbWriter csb;
    studiotest::CommonFields shown;
    shown.width = shown.height = 4;
    studiotest::CommonFields hidden = shown;
    hidden.visible = false;
    dir.write("sprites.csb", csb.finish(csb.node({}, {csb.sprite(shown, "red.png", 0)})));
    CsbWriter hiddenCsb;
    dir.write("hidden.csb", hiddenCsb.finish(hiddenCsb.node({}, {hiddenCsb.sprite(hidden, "red.png", 0)})));
    ge::FileUtils::getInstance()->addSearchPath(std::string(GE_TEST_FIXTURES) + "/scenebuilder");
    const std::string scenes = std::string(GE_TEST_FIXTURES) + "/studio/scenes/";
    struct Case {
        const char* what;
        std::function<bool()> loads;  // whether the load gave something
    };
    const Case cases[] = {
        {"csb", [] { return ge::CSLoader::createNode("sprites.csb") != nullptr; }},
        {"json", [] { return ge::CSLoader::createNode("rows.json") != nullptr; }},
        {"json text",
         [area] {
             const std::string text = ge::FileUtils::getInstance()->getStringFromFile(area + "/sprites.json");
             return ge::CSLoader::getInstance()->loadNodeWithContent(text) != nullptr;
         }},
        {"UI JSON", [this] { return reader->widgetFromJsonFile("ui/readers.json") != nullptr; }},
        {"UI binary", [this] { return reader->widgetFromBinaryFile("ui/readers.bin") != nullptr; }},
        {"scene",
         [scenes] { return studio::SceneReader::getInstance()->createNodeWithSceneFile(scenes + "scene.json") != nullptr; }},
        {"builder",
         [] {
             auto* builder = new scenebuilder::SBReader(scenebuilder::NodeLoaderLibrary::getInstance());
             const bool built = builder->readNodeTreeFromFile("loaders.sbi") != nullptr;
             builder->release();
             return built;
         }},
    };
    ge::LoadBudget::Limits onePixel;
    onePixel.drawnArea = 1;
    for (const Case& c : cases) {
        ASSERT_TRUE(c.loads()) << c.what << " loads under the normal limits";
        ge::LoadBudget::setLimits(onePixel);
        ge::test::LogCapture log;
        EXPECT_FALSE(c.loads()) << c.what;
        EXPECT_EQ(refusals(log), 1u) << c.what;
        ge::LoadBudget::setLimits({});
    }
    // A hidden drawer draws nothing and is not charged.
    ge::LoadBudget::setLimits(onePixel);
    EXPECT_NE(ge::CSLoader::createNode("hidden.csb"), nullptr);
}

// One file spelled many ways is one file to every cache and to a load's
// read-once table: one texture, one sheet read, one decoded sound, one
// particle definition read, one model read.
TEST_F(LoadBudgetTest, AFileSpelledManyWaysIsOneFileToEveryCache) {
    const ge::Data tiles = ge::FileUtils::getInstance()->getDataFromFile(std::string(GE_TEST_FIXTURES) + "/tilemaps/tiles.png");
    ASSERT_FALSE(tiles.isNull());
    dir.write("s.png", std::string(reinterpret_cast<const char*>(tiles.getBytes()), size_t(tiles.getSize())));
    dir.write("sub/keep", "");
    ASSERT_EQ(::symlink((dir.str() + "/s.png").c_str(), (dir.str() + "/link.png").c_str()), 0);
    dir.write("sheet.plist", spriteSheet("f0", "s.png"));
    dir.write("one.wav", wave(4000));
    dir.write("fx.plist", particlePlist(10));
    writeModel(dir, "model", {"s.png"});
    // Spellings of a file "NAME" of the folder, relative or in full.
    auto spellings = [this](const std::string& name, bool full) {
        std::vector<std::string> out = {name, "./" + name, "sub/../" + name, "sub//../" + name, ".//" + name};
        if (full) out.insert(out.end(), {dir.str() + "/" + name, dir.str() + "//./sub/../" + name});
        return out;
    };

    forgetCaches();
    ge::TextureCache* textures = ge::Director::getInstance()->getTextureCache();
    ge::Texture2D* first = textures->addImage("s.png");
    ASSERT_NE(first, nullptr);
    std::vector<std::string> images = spellings("s.png", true);
    images.push_back("link.png");
    for (const std::string& name : images) EXPECT_EQ(textures->addImage(name), first) << name;
    EXPECT_EQ(textureCount(), 1u);

    std::string particleEntries;
    for (const std::string& name : spellings("fx.plist", true)) {
        particleEntries += std::string(particleEntries.empty() ? "" : ",") +
                           R"({"classname": "Particle", "options": {"plistFile": ")" + name + R"("}})";
    }
    const std::string particles = R"({"nodeTree": {"classname": "Node", "options": {}, "children": [)" + particleEntries + "]}}";
    dir.write("spelled.plist", animationList(spellings("sheet.plist", false), {"f0"}));
    std::vector<std::string> sounds = spellings("one.wav", true);
    dir.write("spelled.json", audioScene(sounds));

    struct Case {
        const char* what;
        ge::LoadBudget::Limits limits;  // what one read of the file fits, and no more
        std::function<bool()> loads;
    };
    ge::LoadBudget::Limits threeFiles;
    threeFiles.files = 3;  // the list, the sheet and its texture
    ge::LoadBudget::Limits oneSound;
    oneSound.soundBytes = 12000;  // one decode of 8000 bytes
    ge::LoadBudget::Limits oneFile;
    oneFile.files = 1;  // the particle definition
    ge::LoadBudget::Limits noFile;
    noFile.files = 0;  // every spelling after the first finds the cached model
    const Case cases[] = {
        {"sheets of an animation list", threeFiles, [] { return walkLoads("spelled.plist", 1) && textureCount() == 1; }},
        {"sounds of a scene's audio components", oneSound,
         [this] { return studio::SceneReader::getInstance()->createNodeWithSceneFile(dir.str() + "/spelled.json") != nullptr; }},
        {"particle definitions of one load", oneFile,
         [particles] { return ge::CSLoader::getInstance()->loadNodeWithContent(particles) != nullptr; }},
        {"a model", noFile,
         [this, spellings] {
             bool all = true;
             for (const std::string& name : spellings("model.obj", true)) all = all && ge::Sprite3D::create(name) != nullptr;
             return all;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forgetCaches();
        if (c.what == cases[3].what) {
            ASSERT_NE(ge::Sprite3D::create("model.obj"), nullptr);
        }
        ge::LoadBudget::setLimits(c.limits);
        ge::test::LogCapture log;
        EXPECT_TRUE(c.loads());
        EXPECT_EQ(refusals(log), 0u) << refusal(log);
        ge::LoadBudget::setLimits({});
    }
}

}  // namespace
