#pragma once
// Timeline files turned into timeline actions, one loaded action kept per
// file name (exactly as passed): the create operations hand out clones, so
// every tree built from a document gets its own copy without reading the
// file again. Reads timeline JSON ("json", "ExportJson"), studio documents
// ("csb", verified first) and, for the simulator, editor XML documents.
#include <functional>
#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

#include "core/Map.h"
#include "studio-timeline/ActionTimeline.h"

namespace studio::csb {
struct CsbDocument;
struct TimelineData;
}  // namespace studio::csb

namespace studio::timeline {

class ActionTimelineCache {
public:
    static ActionTimelineCache* getInstance();
    static void destroyInstance();

    void init();
    // Lets every kept action go.
    void purge();
    void removeAction(const std::string& fileName);

    // By suffix: "csb", "json" or "ExportJson" (case as written); else null.
    ActionTimeline* createAction(const std::string& fileName);
    // A clone of the kept action, or null when the file gives none.
    ActionTimeline* createActionFromJson(const std::string& fileName);
    ActionTimeline* createActionWithFlatBuffersFile(const std::string& fileName);
    // An action read from an editor XML document; neither kept nor cloned.
    ActionTimeline* createActionWithFlatBuffersForSimulator(const std::string& xmlFileName);

    // The kept action itself (loaded and kept on first use).
    ActionTimeline* loadAnimationActionWithFile(const std::string& fileName);
    ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content);
    // The same from a document already parsed (a node file's loader reads
    // its text once for the tree and the timeline).
    ActionTimeline* loadAnimationActionWithDocument(const std::string& fileName, const rapidjson::Value& document);
    ActionTimeline* loadAnimationActionWithFlatBuffersFile(const std::string& fileName);

    // The action of a verified document (timelines only; no caching).
    ActionTimeline* actionFromDocument(const csb::CsbDocument* document);

private:
    ActionTimelineCache() = default;

    Timeline* readTimelineFromJson(const rapidjson::Value& json);
    Timeline* readTimelineFromDocument(const csb::TimelineData* data);

    using FrameCreator = std::function<Frame*(const rapidjson::Value&)>;
    std::unordered_map<std::string, FrameCreator> _frameCreators;
    ge::Map<std::string, ActionTimeline*> _animationActions;  // by the file's identity (core/FileIdentity.h)

    static ActionTimelineCache* _instance;
};

}  // namespace studio::timeline
