/*
 * Builds studio documents in memory, from the leaves up. Strings, option tables and frames go into
 * the one shared builder first, and their offsets are handed to entry(), the timeline helpers and
 * action(), ending in finish(), which takes the root entry and an optional action. An offset means
 * something only inside the builder that made it, so one document needs one writer. FlatBuffers
 * allows no string, vector or table to be started while another table is open, and this decides
 * the order of steps in the helpers.
 */
#pragma once
// Writes studio documents (".csb") for the node-file tests over the one
// schema: entries of any class with the option table of that class, nested
// children and a timeline action. Each helper adds to one builder; finish()
// gives the bytes.
#include <flatbuffers/flatbuffers.h>

#include <string>
#include <vector>

#include "studio-base/CsbDocument_generated.h"

namespace studiotest {

using namespace studio::csb;

// Input of common(). With the defaults an entry is visible, opaque and white, unscaled, with zero
// position, anchor and size.
struct CommonFields {
    std::string name;
    int actionTag = 0;
    int tag = 0;
    float x = 0, y = 0;
    float scaleX = 1, scaleY = 1;
    float anchorX = 0, anchorY = 0;
    float width = 0, height = 0;
    uint8_t alpha = 255;
    ColorData color{255, 255, 255, 255};
    bool visible = true;
    std::string callBackType;
    std::string callBackName;
};

class CsbWriter {
public:
    flatbuffers::FlatBufferBuilder b;

    flatbuffers::Offset<CommonNodeOptions> common(const CommonFields& f = {}) {
        // Structs are stored inline in the table, copied from the pointers passed below, so these
        // locals need to live only until the create call returns.
        const Vec2Data position(f.x, f.y);
        const Vec2Data scale(f.scaleX, f.scaleY);
        const Vec2Data anchor(f.anchorX, f.anchorY);
        const Vec2Data skew(0, 0);
        const SizeData size(f.width, f.height);
        // The three strings are finished while the arguments are evaluated, before the table is
        // opened. Their order among themselves may vary, which moves bytes but changes no field.
        return CreateCommonNodeOptions(b, b.CreateString(f.name), f.actionTag, &skew, 0, f.visible, f.alpha, f.tag,
                                       &position, &scale, &anchor, &f.color, &size, false, false, false, false, 0, 0,
                                       b.CreateString(f.callBackType), b.CreateString(f.callBackName));
    }

    // resourceType < 0 leaves the field out (it then reads as 1).
    flatbuffers::Offset<FileData> file(const std::string& path, int resourceType, const std::string& plist = "") {
        // Both strings must be complete before FileDataBuilder opens its table. An empty plist is
        // still stored, so it reads back as an empty text and not as null.
        const auto p = b.CreateString(path);
        const auto l = b.CreateString(plist);
        FileDataBuilder d(b);
        d.add_path(p);
        d.add_plistFile(l);
        // Only a value that differs from the default needs storing: 0 is written, while 1 and -1
        // give the same table without the field.
        if (resourceType >= 0 && resourceType != 1) d.add_resourceType(resourceType);
        return d.Finish();
    }

    // The type of the options is dropped here, so className alone tells a reader which table it
    // holds. The caller must pass the table that belongs to that class.
    template <class T>
    flatbuffers::Offset<NodeTree> entry(const std::string& className, flatbuffers::Offset<T> options,
                                        const std::vector<flatbuffers::Offset<NodeTree>>& children = {},
                                        const std::string& customClass = "") {
        const auto name = b.CreateString(className);
        // The children must already be written by this writer. An empty list gives a vector of
        // length 0, not an absent one.
        const auto list = b.CreateVector(children);
        const auto custom = b.CreateString(customClass);
        // An offset is only a position in the buffer; giving it another type changes no stored
        // byte.
        const auto wrapped = CreateOptions(b, flatbuffers::Offset<AnyOptions>(options.o));
        return CreateNodeTree(b, name, list, wrapped, custom);
    }

    flatbuffers::Offset<NodeTree> node(const CommonFields& f = {},
                                       const std::vector<flatbuffers::Offset<NodeTree>>& children = {}) {
        // For "Node" the common table itself is the option table, whereas singleNode() puts it
        // inside a table of its own.
        return entry("Node", common(f), children);
    }
    flatbuffers::Offset<NodeTree> singleNode(const CommonFields& f = {},
                                             const std::vector<flatbuffers::Offset<NodeTree>>& children = {}) {
        return entry("SingleNode", CreateSingleNodeOptions(b, common(f)), children);
    }
    flatbuffers::Offset<NodeTree> sprite(const CommonFields& f, const std::string& path, int type,
                                         const std::string& plist = "") {
        const auto c = common(f);
        const auto d = file(path, type, plist);
        return entry("Sprite", CreateSpriteOptions(b, c, d));
    }
    flatbuffers::Offset<NodeTree> project(const CommonFields& f, const std::string& fileName) {
        const auto c = common(f);
        const auto n = b.CreateString(fileName);
        return entry("ProjectNode", CreateProjectNodeOptions(b, c, n));
    }
    flatbuffers::Offset<NodeTree> audio(const std::string& name, const std::string& path, int type, bool loop) {
        const auto c = common();
        // The name goes into the audio options; the common fields keep their defaults, with an
        // empty name.
        const auto n = b.CreateString(name);
        const auto d = file(path, type);
        return entry("SimpleAudio", CreateComAudioOptions(b, c, n, true, loop, 50, d));
    }

    // One position timeline (x per frame index) for an action tag.
    // Frames without a tween field: they tween (the schema's default).
    flatbuffers::Offset<TimelineData> positionTimeline(int actionTag, const std::vector<std::pair<int, float>>& xs) {
        std::vector<flatbuffers::Offset<FrameData>> frames;
        for (const auto& [index, x] : xs) {
            // Only x varies along the timeline; y is 0 in each frame.
            const Vec2Data p(x, 0);
            PointFrameDataBuilder f(b);
            f.add_frameIndex(index);
            f.add_point(&p);
            const auto table = f.Finish();
            // A zero offset leaves its field out, so only the sixth slot, the position, is filled.
            // The slot has to agree with the timeline's name below.
            frames.push_back(CreateFrameData(b, 0, 0, 0, 0, 0, table));
        }
        return CreateTimelineData(b, b.CreateString("PositionFrame"), actionTag, b.CreateVector(frames));
    }
    flatbuffers::Offset<TimelineData> eventTimeline(int actionTag, const std::vector<std::pair<int, std::string>>& events) {
        std::vector<flatbuffers::Offset<FrameData>> frames;
        for (const auto& [index, name] : events) {
            const auto value = b.CreateString(name);
            // Events sit in the fourth slot of the frame table, the three before it being left
            // out.
            frames.push_back(CreateFrameData(b, 0, 0, 0, CreateStringFrameData(b, index, true, value)));
        }
        return CreateTimelineData(b, b.CreateString("EventFrame"), actionTag, b.CreateVector(frames));
    }
    // Texture key frames naming image files (resource type 0) by frame index.
    flatbuffers::Offset<TimelineData> textureTimeline(int actionTag,
                                                      const std::vector<std::pair<int, std::string>>& images) {
        std::vector<flatbuffers::Offset<FrameData>> frames;
        for (const auto& [index, path] : images) {
            // The nested file() call completes its table before the texture frame's table is
            // opened.
            const auto texture = CreateTextureFrameData(b, index, false, file(path, 0));
            FrameDataBuilder f(b);
            f.add_textureFrame(texture);
            frames.push_back(f.Finish());
        }
        return CreateTimelineData(b, b.CreateString("TextureFrame"), actionTag, b.CreateVector(frames));
    }
    // speed < 0 leaves the field out.
    flatbuffers::Offset<ActionData> action(int duration, float speed,
                                           const std::vector<flatbuffers::Offset<TimelineData>>& timelines) {
        // The vector has to be written before the action's table is opened.
        const auto list = b.CreateVector(timelines);
        ActionDataBuilder a(b);
        a.add_duration(duration);
        // A speed of 0 is passed on as a value; only a negative one is skipped.
        if (speed >= 0) a.add_speed(speed);
        a.add_timelines(list);
        return a.Finish();
    }

    // Call it once, after the other helpers. The result is a copy and may outlive the writer.
    std::string finish(flatbuffers::Offset<NodeTree> root, flatbuffers::Offset<ActionData> act = 0) {
        b.Finish(CreateCsbDocument(b, 0, 0, root, act));
        // The length is passed because the bytes contain zeros, at which a plain C string would
        // end.
        return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
    }
};

}  // namespace studiotest
