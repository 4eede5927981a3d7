/*
 * Builds ActionTimeline objects from timeline data held as JSON text, as a FlatBuffers document,
 * or as XML converted to such a document in memory. For the two file formats, a create method
 * looks the file up in _animationActions by ge::fileIdentity, loads it on a miss and hands out a
 * clone, so the stored action serves as a template. Loading goes from action to timelines to key
 * frames, and one type string per timeline decides which kind of frame it gets. The JSON reader
 * finds that kind in the _frameCreators table, which init must have filled, while the document
 * reader tests the string directly. LoadBudget scopes surround the work, and an action that
 * overruns the budget is neither stored nor returned.
 */
#include "studio-nodes/ActionTimelineCache.h"

#include <new>


#include "core/NamedFile.h"
#include "core/JsonReader.h"
#include "core/Data.h"
#include "core/FileIdentity.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "core/ScriptEngine.h"
#include "scene/SpriteFrameCache.h"
#include "studio/StudioXmlConverter.h"
#include "studio-base/CsbDocument_generated.h"
#include "studio-base/CsbVerifier.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-nodes/CSLoader.h"

namespace studio::timeline {

ActionTimelineCache* ActionTimelineCache::_instance = nullptr;

namespace {

DictionaryHelper* json() { return DictionaryHelper::getInstance(); }

// The fallback goes straight to DictionaryHelper. It is 0 unless the caller names another, as the
// action's speed does with 1.
float floatOf(const rapidjson::Value& value, const char* key, float fallback = 0.0f) {
    return json()->getFloatValue_json(value, key, fallback);
}

int intOf(const rapidjson::Value& value, const char* key, int fallback = 0) {
    return json()->getIntValue_json(value, key, fallback);
}

// The text after the last dot: "menu.v2.csb" gives "csb". A name without a dot comes back whole,
// so a file called just "csb" also counts as having that suffix.
std::string suffixOf(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(dot + 1);
}

// Key frames must stand in strictly ascending order: playing relies on it.
bool framesAscending(const Timeline* timeline) {
    const auto& frames = timeline->getFrames();
    // Compares each frame with the one before it, so a timeline with no frames or one frame
    // passes. Equal numbers fail too: for 0, 5, 5 the pair at i = 2 gives 5 >= 5 and the answer is
    // false.
    for (size_t i = 1; i < frames.size(); ++i) {
        if (frames.at(i - 1)->getFrameIndex() >= frames.at(i)->getFrameIndex()) return false;
    }
    return true;
}

// A timeline whose frames are out of order (or share a number) is dropped
// with a log line; the rest of the action stays.
void addChecked(ActionTimeline* action, Timeline* timeline, const std::string& fileName) {
    // Null is the readers' answer for a timeline they cannot use, such as one without a frame
    // type; it is skipped without a log line.
    if (!timeline) return;
    if (!framesAscending(timeline)) {
        ge::log("studio: %s: a timeline of action tag %d has key frames out of order; it is left out",
                fileName.c_str(), timeline->getActionTag());
        return;
    }
    action->addTimeline(timeline);
}

// Zero and positive durations pass unchanged; a negative one becomes 0, so -10 is stored as 0 and
// the action still loads with its timelines.
int checkedDuration(int duration, const std::string& fileName) {
    if (duration >= 0) return duration;
    ge::log("studio: %s: negative duration %d; the action does not play", fileName.c_str(), duration);
    return 0;
}

// Resolves a texture reference to the name a TextureFrame keeps. Type 0 is a file of its own and
// becomes a full path; type 1 is an entry of a plist, so the path stays as it is and the plist is
// what must exist. A missing file or another type gives an empty name.
std::string textureNameOf(const csb::FileData* file) {
    if (!file || !file->path()) return "";
    const std::string path = file->path()->str();
    ge::FileUtils* files = ge::FileUtils::getInstance();
    switch (file->resourceType()) {
        case 0:
            return files->isFileExist(path) ? files->fullPathForFilename(path) : std::string();
        case 1: {
            const std::string plist = file->plistFile() ? file->plistFile()->str() : std::string();
            return files->isFileExist(plist) ? path : std::string();
        }
        default:
            return "";
    }
}

}  // namespace

// Creates the cache on first use and runs init before the pointer is handed out, so callers find
// the creators in place. If the allocation fails the result is null, and the next call tries
// again.
ActionTimelineCache* ActionTimelineCache::getInstance() {
    if (!_instance) {
        _instance = new (std::nothrow) ActionTimelineCache();
        if (_instance) _instance->init();
    }
    return _instance;
}

// The script engine is told while the object still exists, and only then is it deleted. Clearing
// _instance lets a later getInstance build a fresh, empty cache; without an instance the call does
// nothing.
void ActionTimelineCache::destroyInstance() {
    if (!_instance) return;
    _instance->purge();
    // Not reference counted: a script's value of it is emptied (core/ScriptEngine.h).
    ge::ScriptEngineManager::uncountedObjectEnded(_instance);
    delete _instance;
    _instance = nullptr;
}

// Maps each JSON frame type to a function that makes the frame and fills in the values special to
// that type. Frame number and tween are common to the types, so readTimelineFromJson sets them
// afterwards. A creator returns null when the frame cannot be created, and the reader then skips
// that frame. A new JSON frame type needs an entry here, and a branch in readTimelineFromDocument
// to work in the binary form as well.
void ActionTimelineCache::init() {
    auto& c = _frameCreators;
    c["VisibleFrame"] = [](const rapidjson::Value& v) -> Frame* {
        VisibleFrame* f = VisibleFrame::create();
        if (f) f->setVisible(json()->getBooleanValue_json(v, "value", false));
        return f;
    };
    c["PositionFrame"] = [](const rapidjson::Value& v) -> Frame* {
        PositionFrame* f = PositionFrame::create();
        if (f) f->setPosition(ge::Vec2(floatOf(v, "x"), floatOf(v, "y")));
        return f;
    };
    c["ScaleFrame"] = [](const rapidjson::Value& v) -> Frame* {
        ScaleFrame* f = ScaleFrame::create();
        if (f) {
            f->setScaleX(floatOf(v, "x"));
            f->setScaleY(floatOf(v, "y"));
        }
        return f;
    };
    c["RotationFrame"] = [](const rapidjson::Value& v) -> Frame* {
        RotationFrame* f = RotationFrame::create();
        if (f) f->setRotation(floatOf(v, "rotation"));
        return f;
    };
    // Shared by two entries, which works because a RotationSkewFrame is also a SkewFrame. The
    // entries capture it by copy, since this local ends with init while the creators stay in the
    // map.
    auto skew = [](SkewFrame* f, const rapidjson::Value& v) -> Frame* {
        if (f) {
            f->setSkewX(floatOf(v, "x"));
            f->setSkewY(floatOf(v, "y"));
        }
        return f;
    };
    c["SkewFrame"] = [skew](const rapidjson::Value& v) { return skew(SkewFrame::create(), v); };
    c["RotationSkewFrame"] = [skew](const rapidjson::Value& v) { return skew(RotationSkewFrame::create(), v); };
    c["AnchorPointFrame"] = [](const rapidjson::Value& v) -> Frame* {
        AnchorPointFrame* f = AnchorPointFrame::create();
        if (f) f->setAnchorPoint(ge::Vec2(floatOf(v, "x"), floatOf(v, "y")));
        return f;
    };
    c["InnerActionFrame"] = [](const rapidjson::Value& v) -> Frame* {
        InnerActionFrame* f = InnerActionFrame::create();
        if (f) {
            f->setInnerActionType(intOf(v, "innerActionType"));
            f->setStartFrameIndex(intOf(v, "startFrame"));
        }
        return f;
    };
    c["ColorFrame"] = [](const rapidjson::Value& v) -> Frame* {
        ColorFrame* f = ColorFrame::create();
        if (f) {
            // The casts keep the low eight bits, so components are expected in 0..255: 255 stays
            // 255, while 256 would become 0.
            f->setAlpha(static_cast<uint8_t>(intOf(v, "alpha")));
            f->setColor(ge::Color3B(static_cast<uint8_t>(intOf(v, "red")), static_cast<uint8_t>(intOf(v, "green")),
                                    static_cast<uint8_t>(intOf(v, "blue"))));
        }
        return f;
    };
    c["TextureFrame"] = [](const rapidjson::Value& v) -> Frame* {
        TextureFrame* f = TextureFrame::create();
        if (!f) return nullptr;
        const char* value = json()->getStringValue_json(v, "value", nullptr);
        // The string may be null, and a std::string must not be built from a null pointer, so null
        // becomes an empty name first.
        const std::string name = value ? value : "";
        ge::SpriteFrameCache* frames = ge::SpriteFrameCache::getInstance();
        // A name known to the sprite frame cache is kept as it is; otherwise it is taken as a file
        // name and resolved with CSLoader's JSON path. The choice is made while the timeline is
        // read and is not repeated when a stored action is cloned, so sprite frames meant to be
        // found here must be loaded beforehand.
        if (frames && frames->getSpriteFrameByName(name)) {
            f->setTextureName(name);
        } else {
            f->setTextureName(ge::namedFileName(name, ge::CSLoader::getInstance()->getJsonPath()));
        }
        return f;
    };
    c["EventFrame"] = [](const rapidjson::Value& v) -> Frame* {
        EventFrame* f = EventFrame::create();
        if (f) {
            const char* value = json()->getStringValue_json(v, "value", nullptr);
            f->setEvent(value ? value : "");
        }
        return f;
    };
    c["ZOrderFrame"] = [](const rapidjson::Value& v) -> Frame* {
        ZOrderFrame* f = ZOrderFrame::create();
        if (f) f->setZOrder(intOf(v, "value"));
        return f;
    };
}

// Drops the stored actions but keeps _frameCreators, so loading goes on working without another
// init.
void ActionTimelineCache::purge() { _animationActions.clear(); }

// Uses the same fileIdentity key as the loaders, as it must to hit their entry. The next create
// call for this file then reads it again.
void ActionTimelineCache::removeAction(const std::string& fileName) { _animationActions.erase(ge::fileIdentity(fileName)); }

// Chooses the reader by suffix alone, and the comparison is case-sensitive: "walk.csb" goes to the
// binary reader, "walk.json" to the JSON one, and "walk.CSB" gives null.
ActionTimeline* ActionTimelineCache::createAction(const std::string& fileName) {
    ge::LoadBudget::Scope budget(fileName);
    const std::string suffix = suffixOf(fileName);
    if (suffix == "csb") return createActionWithFlatBuffersFile(fileName);
    if (suffix == "json" || suffix == "ExportJson") return createActionFromJson(fileName);
    return nullptr;
}

ActionTimeline* ActionTimelineCache::createActionFromJson(const std::string& fileName) {
    ge::LoadBudget::Scope budget(fileName);
    // A null from the map means the file is not stored yet, and only then is it read.
    ActionTimeline* action = _animationActions.at(ge::fileIdentity(fileName));
    if (!action) action = loadAnimationActionWithFile(fileName);
    // The clone's timelines and key frames are charged again.
    ActionTimeline* copy = action ? action->clone() : nullptr;
    // If cloning is what exceeds the budget, the caller gets null, but the action loaded before it
    // stays in the cache for a later call.
    return budget.exceeded() ? nullptr : copy;
}

// The binary counterpart of createActionFromJson. Both use the same map, so a file identity has
// one stored action whichever reader made it.
ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersFile(const std::string& fileName) {
    ge::LoadBudget::Scope budget(fileName);
    ActionTimeline* action = _animationActions.at(ge::fileIdentity(fileName));
    if (!action) action = loadAnimationActionWithFlatBuffersFile(fileName);
    ActionTimeline* copy = action ? action->clone() : nullptr;
    return budget.exceeded() ? nullptr : copy;
}

// Returns the stored action itself, not a clone, as the other load methods do; changes made to it
// would show in later clones. The file is read before the cache is consulted, so callers that want
// to spare the read look in the cache first, as createActionFromJson does.
ActionTimeline* ActionTimelineCache::loadAnimationActionWithFile(const std::string& fileName) {
    ge::LoadBudget::Scope budget(fileName);
    ge::FileUtils* files = ge::FileUtils::getInstance();
    const std::string content = files->getStringFromFile(files->fullPathForFilename(fileName));
    return loadAnimationActionWithContent(fileName, content);
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithContent(const std::string& fileName,
                                                                    const std::string& content) {
    // A stored action wins over the text passed in: new content for a known file name has no
    // effect until removeAction or purge has dropped the old entry.
    if (ActionTimeline* cached = _animationActions.at(ge::fileIdentity(fileName))) return cached;
    ge::LoadBudget::Scope budget(fileName);
    rapidjson::Document document;
    std::string error;
    if (!ge::json::parseDocument(content, &document, &error)) {
        ge::LoadBudget::refuse("studio: timeline file does not parse: %s", error.c_str());
        // A text that does not parse is not kept: a corrected file loads
        // on the next call.
        return nullptr;
    }
    return loadAnimationActionWithDocument(fileName, document);
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithDocument(const std::string& fileName,
                                                                     const rapidjson::Value& document) {
    if (ActionTimeline* cached = _animationActions.at(ge::fileIdentity(fileName))) return cached;
    ge::LoadBudget::Scope budget(fileName);
    ActionTimeline* action = ActionTimeline::create();
    if (!action) return nullptr;
    const rapidjson::Value& actionJson = json()->getSubDictionary_json(document, "action");
    action->setDuration(checkedDuration(intOf(actionJson, "duration"), fileName));
    // Without a speed in the file the fallback is 1, not the 0 that floatOf would otherwise pass.
    action->setTimeSpeed(floatOf(actionJson, "speed", 1.0f));
    const int count = json()->getArrayCount_json(actionJson, "timelines", 0);
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& timelineJson = json()->getSubDictionary_json(actionJson, "timelines", i);
        if (budget.exceeded()) break;
        addChecked(action, readTimelineFromJson(timelineJson), fileName);
    }
    // An action cut short by the budget is not kept for later loads.
    if (budget.exceeded()) return nullptr;
    // Storing comes last, so a half-read action cannot be found by a later lookup. Timelines left
    // out by addChecked do not prevent storing; their log line therefore appears when the file is
    // loaded, not at each clone.
    _animationActions.insert(ge::fileIdentity(fileName), action);
    return action;
}

// The creator is looked up once, so the frames of one timeline share a type. A missing or unknown
// type gives null, and the whole timeline is left out before any frame is read.
Timeline* ActionTimelineCache::readTimelineFromJson(const rapidjson::Value& timelineJson) {
    const char* frameType = json()->getStringValue_json(timelineJson, "frameType", nullptr);
    if (!frameType) return nullptr;
    auto creator = _frameCreators.find(frameType);
    if (creator == _frameCreators.end()) return nullptr;
    Timeline* timeline = Timeline::create();
    if (!timeline) return nullptr;
    timeline->setActionTag(intOf(timelineJson, "actionTag"));
    const int count = json()->getArrayCount_json(timelineJson, "frames", 0);
    for (int i = 0; i < count; ++i) {
        // Stopping here leaves a timeline with only part of its frames. That is harmless because
        // the caller checks the budget after its loop and gives up the whole action.
        if (ge::LoadBudget::exceeded()) break;
        const rapidjson::Value& frameJson = json()->getSubDictionary_json(timelineJson, "frames", i);
        Frame* frame = creator->second(frameJson);
        if (!frame) continue;
        frame->setFrameIndex(static_cast<unsigned int>(intOf(frameJson, "frameIndex")));
        // Tween falls back to false here, whereas a document frame takes the value from its own
        // table.
        frame->setTween(json()->getBooleanValue_json(frameJson, "tween", false));
        timeline->addFrame(frame);
    }
    return timeline;
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFlatBuffersFile(const std::string& fileName) {
    if (ActionTimeline* cached = _animationActions.at(ge::fileIdentity(fileName))) return cached;
    ge::LoadBudget::Scope budget(fileName);
    ge::FileUtils* files = ge::FileUtils::getInstance();
    // The node file's loader read and verified these bytes already when the
    // action is read within the same load.
    const std::shared_ptr<const ge::Data> data = csb::readDocument(files->fullPathForFilename(fileName), fileName);
    if (!data) return nullptr;
    ActionTimeline* action = actionFromDocument(csb::GetCsbDocument(data->getBytes()));
    // An action cut short by the budget is not kept for later loads.
    if (!action || budget.exceeded()) return nullptr;
    _animationActions.insert(ge::fileIdentity(fileName), action);
    return action;
}

// Shared by the file loader and the simulator path. It does no caching itself; whoever calls it
// decides whether to keep the result. The document must already be verified, since its offsets are
// followed here without further checks.
ActionTimeline* ActionTimelineCache::actionFromDocument(const csb::CsbDocument* document) {
    ge::LoadBudget::Scope budget("a timeline document", ge::LoadBudget::Names::Content);
    ActionTimeline* action = ActionTimeline::create();
    if (!action) return nullptr;
    // A document without an action gives an action without timelines.
    const csb::ActionData* data = document ? document->action() : nullptr;
    if (!data) return action;
    action->setDuration(checkedDuration(data->duration(), "document"));
    action->setTimeSpeed(data->speed());
    if (const auto* timelines = data->timelines()) {
        for (const csb::TimelineData* timelineData : *timelines) {
            if (budget.exceeded()) break;
            addChecked(action, readTimelineFromDocument(timelineData), "document");
        }
    }
    // Covers a budget that ran out during the last timeline, which the check at the top of the
    // loop no longer sees.
    return budget.exceeded() ? nullptr : action;
}

// The timeline's type selects which table of each frame is read: with type "ScaleFrame", a frame
// that carries only a position table is skipped. An unknown type gives a timeline without frames,
// which passes the order check and is added, whereas the JSON reader returns null for it.
Timeline* ActionTimelineCache::readTimelineFromDocument(const csb::TimelineData* data) {
    if (!data || !data->frameType() || data->frameType()->size() == 0) return nullptr;
    const std::string type = data->frameType()->str();
    Timeline* timeline = Timeline::create();
    if (!timeline) return nullptr;
    timeline->setActionTag(data->actionTag());
    const auto* frames = data->frames();
    if (!frames) return timeline;
    for (const csb::FrameData* frameData : *frames) {
        if (ge::LoadBudget::exceeded()) break;
        if (!frameData) continue;
        Frame* frame = nullptr;
        // These starting values do not reach a frame: each branch that creates one has called
        // base, directly or through point, and so has replaced both.
        int frameIndex = 0;
        bool tween = true;
        // Generic because the frame tables are separate generated types that merely share these
        // two accessors.
        auto base = [&](const auto* table) {
            frameIndex = table->frameIndex();
            tween = table->tween();
        };
        // Also calls base, so branches using it need no call of their own. A missing point reads
        // as (0, 0), and the result is returned by value because zero is a local.
        auto point = [&](const csb::PointFrameData* table) {
            base(table);
            const csb::Vec2Data zero(0, 0);
            return table->point() ? *table->point() : zero;
        };
        if (type == "VisibleFrame") {
            if (const auto* table = frameData->visibleFrame()) {
                base(table);
                auto* f = VisibleFrame::create();
                if (f) f->setVisible(table->value());
                frame = f;
            }
        } else if (type == "ZOrderFrame") {
            if (const auto* table = frameData->zOrderFrame()) {
                base(table);
                auto* f = ZOrderFrame::create();
                if (f) f->setZOrder(table->value());
                frame = f;
            }
        } else if (type == "RotationSkewFrame") {
            if (const auto* table = frameData->rotationSkewFrame()) {
                const csb::Vec2Data p = point(table);
                auto* f = RotationSkewFrame::create();
                if (f) {
                    f->setSkewX(p.x());
                    f->setSkewY(p.y());
                }
                frame = f;
            }
        } else if (type == "AnchorPointFrame") {
            if (const auto* table = frameData->anchorPointFrame()) {
                const csb::Vec2Data p = point(table);
                auto* f = AnchorPointFrame::create();
                if (f) f->setAnchorPoint(ge::Vec2(p.x(), p.y()));
                frame = f;
            }
        } else if (type == "PositionFrame") {
            if (const auto* table = frameData->positionFrame()) {
                const csb::Vec2Data p = point(table);
                auto* f = PositionFrame::create();
                if (f) f->setPosition(ge::Vec2(p.x(), p.y()));
                frame = f;
            }
        } else if (type == "ScaleFrame") {
            if (const auto* table = frameData->scaleFrame()) {
                const csb::Vec2Data p = point(table);
                auto* f = ScaleFrame::create();
                if (f) {
                    f->setScaleX(p.x());
                    f->setScaleY(p.y());
                }
                frame = f;
            }
        } else if (type == "EventFrame") {
            if (const auto* table = frameData->eventFrame()) {
                base(table);
                auto* f = EventFrame::create();
                // An absent or empty text leaves the event as EventFrame::create set it.
                if (f && table->value() && table->value()->size() > 0) f->setEvent(table->value()->str());
                frame = f;
            }
        } else if (type == "ColorFrame") {
            if (const auto* table = frameData->colorFrame()) {
                base(table);
                auto* f = ColorFrame::create();
                // Without a colour in the table the frame keeps the values it was created with,
                // while the JSON creator always sets all four components.
                if (f && table->color()) {
                    f->setAlpha(table->color()->a());
                    f->setColor(ge::Color3B(table->color()->r(), table->color()->g(), table->color()->b()));
                }
                frame = f;
            }
        } else if (type == "TextureFrame") {
            if (const auto* table = frameData->textureFrame()) {
                base(table);
                auto* f = TextureFrame::create();
                if (f) f->setTextureName(textureNameOf(table->textureFile()));
                frame = f;
            }
        }
        // Null here means an unknown type, a missing table or a failed create; the other frames of
        // the timeline are still read.
        if (!frame) continue;
        frame->setFrameIndex(static_cast<unsigned int>(frameIndex));
        frame->setTween(tween);
        timeline->addFrame(frame);
    }
    return timeline;
}

// Converts the XML to a document in memory and builds the action from it. Nothing is looked up or
// stored in the cache and the result is not a clone, so each call converts the file anew and picks
// up changes to it.
ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersForSimulator(const std::string& xmlFileName) {
    ge::LoadBudget::Scope budget(xmlFileName);
    StudioXmlConverter* converter = StudioXmlConverter::getInstance();
    if (!converter) return nullptr;
    converter->_simulatorMode = true;
    // The builder owns the buffer that the document points into, so it has to outlive the
    // actionFromDocument call below.
    const auto builder = converter->convertXmlFile(xmlFileName);
    if (!builder) return nullptr;
    // The converter's own output; verified all the same, like any document.
    if (!csb::verifyDocument(builder->GetBufferPointer(), builder->GetSize())) return nullptr;
    return actionFromDocument(csb::GetCsbDocument(builder->GetBufferPointer()));
}

}  // namespace studio::timeline
