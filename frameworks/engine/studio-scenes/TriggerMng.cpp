/*
 * Turns a scene's trigger list into objects that react to numbered events, or hands the list on as
 * JSON text when a script engine is present. Natively, parse makes a TriggerObj per entry; its
 * serialize creates conditions and actions by class name and registers listeners for the event
 * ids, and add stores it by id. An arriving event checks the conditions, then runs the actions.
 * The manager holds a reference to each stored trigger and the dispatcher its listeners go
 * through. Listeners carry a plain pointer to their trigger, so they must be removed before it
 * dies.
 */
#include "studio-scenes/TriggerMng.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Director.h"
#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "core/ScriptEngine.h"
#include "core/Utils.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-base/StudioLoader.h"

namespace studio {

namespace {
TriggerMng* s_instance = nullptr;
// The node type whose value triggersToJson passes on as text; values of other types are written as
// numbers.
constexpr int kStringKind = 5;

const char* nameOf(StudioLoader* loader, const stExpStudioNode* node) { return node ? node->GetName(loader) : ""; }
const char* valueOf(StudioLoader* loader, const stExpStudioNode* node) { return node ? node->GetValue(loader) : ""; }
// False for a null node, so a node that matched can be dereferenced.
bool named(StudioLoader* loader, const stExpStudioNode* node, const char* name) {
    return node && std::strcmp(nameOf(loader, node), name) == 0;
}

// Null when the factory returns null and also when the object is of another kind, so the name of
// an action in a conditions list is turned down by the cast.
template <class T>
T* createByName(const std::string& className) {
    ge::Ref* object = ge::ObjectFactory::getInstance()->createObject(className);
    return dynamic_cast<T*>(object);
}

// JSON without added white space. The writer escapes control characters, so no zero byte inside a
// string can cut the returned C string short.
std::string compact(const rapidjson::Value& value) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    value.Accept(writer);
    return out.GetString();
}
}  // namespace

// ---- TriggerObj ---------------------------------------------------------------------------

TriggerObj* TriggerObj::create() { return ge::createWith<TriggerObj>(&TriggerObj::init); }

// Tests s_instance instead of calling getInstance, which would create a new manager during
// teardown. After a cleanup the list is empty and the loop has nothing to do.
TriggerObj::~TriggerObj() {
    // A trigger dropped without cleanup leaves no listener calling it.
    if (s_instance) {
        for (auto* listener : _listeners) s_instance->removeEventListener(listener);
    }
}

// One passing condition is enough, and the rest are then not asked: false, true, false stops at
// the second and gives true. Having no conditions also counts as met. A disabled trigger answers
// true as well, but runActions stops on the same flag, so nothing runs.
bool TriggerObj::conditionsMet() {
    if (!_enabled || _conditions.empty()) return true;
    for (auto* condition : _conditions) {
        if (condition->check()) return true;
    }
    return false;
}

void TriggerObj::runActions() {
    if (!_enabled) return;
    // A copy: an action may clean the trigger up.
    const ge::Vector<BaseTriggerAction*> actions = _actions;
    for (auto* action : actions) action->run();
}

// Leaves the trigger with no listeners, conditions or actions, so a second call finds empty lists
// and does nothing. Each list is cleared only after its loop, which still needs the pointers.
void TriggerObj::cleanup() {
    for (auto* condition : _conditions) condition->cleanup();
    for (auto* action : _actions) action->cleanup();
    for (auto* listener : _listeners) TriggerMng::getInstance()->removeEventListener(listener);
    _conditions.clear();
    _actions.clear();
    _listeners.clear();
}

// The event name is the id in decimal, so id 7 listens for the custom event "7". Negative ids are
// ignored, while 0 is accepted. Listening starts at once, before the manager has stored the
// trigger.
void TriggerObj::listenTo(int eventId) {
    if (eventId < 0) return;
    auto* listener = ge::EventListenerCustom::create(std::to_string(eventId), [this](ge::EventCustom*) {
        // The lambda captures this without a count. An action may make the manager drop its
        // reference, and this local one keeps the trigger alive until the callback is done.
        ge::RefPtr<TriggerObj> keep(this);
        if (conditionsMet()) runActions();
    });
    if (!listener) return;
    // Remembered so that cleanup and the destructor can take it out of the dispatcher.
    _listeners.pushBack(listener);
    TriggerMng::getInstance()->addEventListenerWithFixedPriority(listener, 1);
}

// Events come last, so the conditions and actions are in place before the trigger starts
// listening. Entries with no class name or an unknown one are skipped. If that leaves no
// condition, the trigger counts as having none and conditionsMet returns true.
void TriggerObj::serialize(const rapidjson::Value& value) {
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    // Stored unsigned, so a negative id wraps: -1 becomes 4294967295 and has to be looked up as
    // that.
    _id = static_cast<unsigned int>(dh->getIntValue_json(value, "id"));
    const int conditionCount = dh->getArrayCount_json(value, "conditions");
    for (int i = 0; i < conditionCount; ++i) {
        const rapidjson::Value& entry = dh->getSubDictionary_json(value, "conditions", i);
        const char* className = dh->getStringValue_json(entry, "classname");
        if (!className) continue;
        auto* condition = createByName<BaseTriggerCondition>(className);
        if (!condition) {
            ge::log("class %s can not be implemented!", className);
            continue;
        }
        // The data is read first, so that init can work from it.
        condition->serialize(entry);
        condition->init();
        _conditions.pushBack(condition);
    }
    const int actionCount = dh->getArrayCount_json(value, "actions");
    for (int i = 0; i < actionCount; ++i) {
        const rapidjson::Value& entry = dh->getSubDictionary_json(value, "actions", i);
        const char* className = dh->getStringValue_json(entry, "classname");
        if (!className) continue;
        auto* action = createByName<BaseTriggerAction>(className);
        if (!action) {
            ge::log("class %s can not be implemented!", className);
            continue;
        }
        action->serialize(entry);
        action->init();
        _actions.pushBack(action);
    }
    const int eventCount = dh->getArrayCount_json(value, "events");
    for (int i = 0; i < eventCount; ++i) {
        const rapidjson::Value& entry = dh->getSubDictionary_json(value, "events", i);
        listenTo(dh->getIntValue_json(entry, "id"));
    }
}

// Attributes are taken in the order the file has them, so no branch may rely on another having run
// before it.
void TriggerObj::serialize(StudioLoader* loader, const stExpStudioNode* node) {
    if (!loader || !node) return;
    const int count = node->GetChildNum();
    for (int i = 0; i < count; ++i) {
        // A missing attribute has an empty name and matches none of the tests, so the branches can
        // use the pointer directly.
        const stExpStudioNode* attribute = node->GetChildAt(loader, i);
        const char* key = nameOf(loader, attribute);
        // Conditions and actions share one layout, so a single loop reads both and this flag picks
        // the base class and the list.
        const bool conditions = std::strcmp(key, "conditions") == 0;
        if (std::strcmp(key, "id") == 0) {
            _id = static_cast<unsigned int>(std::atoi(valueOf(loader, attribute)));
        } else if (conditions || std::strcmp(key, "actions") == 0) {
            for (int j = 0; j < attribute->GetChildNum(); ++j) {
                const stExpStudioNode* entry = attribute->GetChildAt(loader, j);
                const stExpStudioNode* classNode = entry ? entry->GetChildAt(loader, 0) : nullptr;
                // Taken from position 0 whatever that attribute is called; an empty class name
                // skips the entry.
                const char* className = classNode ? classNode->GetValue(loader) : nullptr;
                if (!className || !*className) continue;
                // The whole entry: its attribute 0 is the class name, the
                // object's own attributes follow.
                if (conditions) {
                    auto* condition = createByName<BaseTriggerCondition>(className);
                    if (!condition) continue;
                    condition->serialize(loader, entry);
                    condition->init();
                    _conditions.pushBack(condition);
                } else {
                    auto* action = createByName<BaseTriggerAction>(className);
                    if (!action) continue;
                    action->serialize(loader, entry);
                    action->init();
                    _actions.pushBack(action);
                }
            }
        } else if (std::strcmp(key, "events") == 0) {
            for (int j = 0; j < attribute->GetChildNum(); ++j) {
                const stExpStudioNode* entry = attribute->GetChildAt(loader, j);
                // Just the entry's first attribute is read, and its value is the event id as text:
                // "12" listens for event 12.
                const stExpStudioNode* idNode = entry ? entry->GetChildAt(loader, 0) : nullptr;
                if (idNode) listenTo(std::atoi(idNode->GetValue(loader)));
            }
        }
    }
}

// ---- TriggerMng ---------------------------------------------------------------------------

TriggerMng* TriggerMng::getInstance() {
    if (!s_instance) s_instance = new TriggerMng();
    return s_instance;
}

// The pointer is cleared after the delete, not before. The destructor runs TriggerObj::cleanup,
// which calls getInstance, and with a null pointer that would create a second manager. With no
// manager the delete does nothing.
void TriggerMng::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

// The dispatcher is fetched once, so listeners are removed from the same one they were added to.
TriggerMng::TriggerMng() : _eventDispatcher(ge::Director::getInstance()->getEventDispatcher()) {}

TriggerMng::~TriggerMng() { removeAll(); }

// The first trigger with an id stays: ids 1, 2, 1 store two triggers and clean up the third. The
// map holds plain pointers, so the retain here is paired with the release in removeAll.
void TriggerMng::add(TriggerObj* trigger) {
    auto [it, inserted] = _triggers.emplace(trigger->getId(), trigger);
    if (inserted) {
        trigger->retain();
        return;
    }
    // A later trigger with a taken id would be unreachable yet keep
    // listening: it is cleaned up and dropped instead.
    ge::log("TriggerMng: a second trigger with id %u is ignored", trigger->getId());
    trigger->cleanup();
}

void TriggerMng::parse(const rapidjson::Value& root) {
    ge::log("%s", triggerMngVersion());
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    const int count = dh->getArrayCount_json(root, "Triggers");
    // With a script engine the whole list goes to it and no native trigger is made, not even when
    // the list is empty. The text is a temporary that ends with the statement, so an engine that
    // needs it later must copy it.
    if (auto* engine = ge::ScriptEngineManager::getInstance()->getScriptEngine()) {
        if (count > 0) engine->parseConfig(1, compact(dh->getSubDictionary_json(root, "Triggers")).c_str());
        return;
    }
    for (int i = 0; i < count; ++i) {
        auto* trigger = TriggerObj::create();
        if (!trigger) continue;
        // Has to come before add, which stores the trigger under the id read here.
        trigger->serialize(dh->getSubDictionary_json(root, "Triggers", i));
        add(trigger);
    }
}

// Expects the root's attributes as one contiguous array of count entries, with the triggers at
// position 13. A count of 13 ends at position 12 and so means no triggers; 14 is the least that
// reaches them.
void TriggerMng::parse(StudioLoader* loader, const stExpStudioNode* rootAttributes, int count) {
    ge::log("%s", triggerMngVersion());
    const stExpStudioNode* triggers =
        rootAttributes && count > 13 ? rootAttributes + 13 : nullptr;
    const int triggerCount = triggers ? triggers->GetChildNum() : 0;
    if (auto* engine = ge::ScriptEngineManager::getInstance()->getScriptEngine()) {
        if (triggerCount > 0) engine->parseConfig(1, triggersToJson(loader, triggers).c_str());
        return;
    }
    for (int i = 0; i < triggerCount; ++i) {
        auto* trigger = TriggerObj::create();
        if (!trigger) continue;
        trigger->serialize(loader, triggers->GetChildAt(loader, i));
        add(trigger);
    }
}

// Null for an unknown id. No reference is added for the caller, so one that keeps the trigger past
// removeAll must retain it.
TriggerObj* TriggerMng::getTriggerObj(unsigned int id) const {
    auto it = _triggers.find(id);
    return it == _triggers.end() ? nullptr : it->second;
}

// The map is emptied before any cleanup runs, so code reached from a cleanup sees no triggers and
// cannot disturb this loop. The clear follows the move because a moved-from map is only guaranteed
// to be valid, not empty.
void TriggerMng::removeAll() {
    auto triggers = std::move(_triggers);
    _triggers.clear();
    for (auto& [id, trigger] : triggers) {
        trigger->cleanup();
        // Gives back the reference taken in add. It comes after cleanup because the trigger may be
        // destroyed here.
        trigger->release();
    }
}

void TriggerMng::addEventListenerWithFixedPriority(ge::EventListener* listener, int priority) {
    if (_eventDispatcher && listener) _eventDispatcher->addEventListenerWithFixedPriority(listener, priority);
}

void TriggerMng::removeEventListener(ge::EventListener* listener) {
    if (_eventDispatcher && listener) _eventDispatcher->removeEventListener(listener);
}

// Rebuilds the list with the keys that TriggerObj::serialize reads from JSON, so a script engine
// gets the same layout from both file formats. A trigger holding just id 3 and event 7 becomes
// [{"id":3,"events":[{"id":7}]}]. Attributes with other names are left out.
std::string TriggerMng::triggersToJson(StudioLoader* loader, const stExpStudioNode* triggers) {
    rapidjson::Document document;
    document.SetArray();
    auto& allocator = document.GetAllocator();
    // Copies the string into the document's allocator, so the document does not depend on the
    // loader's memory. Null becomes an empty string.
    auto text = [&](const char* s) { return rapidjson::Value(s ? s : "", allocator); };
    const int count = triggers ? triggers->GetChildNum() : 0;
    for (int i = 0; i < count; ++i) {
        const stExpStudioNode* trigger = triggers->GetChildAt(loader, i);
        rapidjson::Value object(rapidjson::kObjectType);
        const int attributes = trigger ? trigger->GetChildNum() : 0;
        for (int a = 0; a < attributes; ++a) {
            const stExpStudioNode* attribute = trigger->GetChildAt(loader, a);
            const char* key = nameOf(loader, attribute);
            if (std::strcmp(key, "id") == 0) {
                object.AddMember("id", std::atoi(valueOf(loader, attribute)), allocator);
            } else if (std::strcmp(key, "conditions") == 0 || std::strcmp(key, "actions") == 0) {
                rapidjson::Value entries(rapidjson::kArrayType);
                for (int j = 0; j < attribute->GetChildNum(); ++j) {
                    const stExpStudioNode* entry = attribute->GetChildAt(loader, j);
                    rapidjson::Value out(rapidjson::kObjectType);
                    for (int k = 0; entry && k < entry->GetChildNum(); ++k) {
                        const stExpStudioNode* field = entry->GetChildAt(loader, k);
                        if (named(loader, field, "classname")) {
                            out.AddMember("classname", text(valueOf(loader, field)), allocator);
                        } else if (named(loader, field, "dataitems")) {
                            rapidjson::Value items(rapidjson::kArrayType);
                            for (int d = 0; d < field->GetChildNum(); ++d) {
                                const stExpStudioNode* item = field->GetChildAt(loader, d);
                                // A fresh value for each item, because PushBack and AddMember move
                                // their argument and leave it null.
                                rapidjson::Value data(rapidjson::kObjectType);
                                for (int m = 0; item && m < item->GetChildNum(); ++m) {
                                    const stExpStudioNode* member = item->GetChildAt(loader, m);
                                    const char* value = valueOf(loader, member);
                                    if (named(loader, member, "key")) {
                                        data.AddMember("key", text(value), allocator);
                                    } else if (member->GetType(loader) == kStringKind) {
                                        data.AddMember("value", text(value), allocator);
                                    } else {
                                        // Numbers arrive as text and are read both ways. "5.0"
                                        // gives 5 and 5.0, no difference, and is written as the
                                        // integer 5. "2.5" gives 2 and 2.5, which differ by 0.5,
                                        // and is written as a real number.
                                        const int whole = std::atoi(value);
                                        const float real = static_cast<float>(ge::utils::atof(value));
                                        if (std::fabs(static_cast<float>(whole) - real) < 1e-7f)
                                            data.AddMember("value", whole, allocator);
                                        else
                                            data.AddMember("value", static_cast<double>(real), allocator);
                                    }
                                }
                                items.PushBack(data, allocator);
                            }
                            out.AddMember("dataitems", items, allocator);
                        }
                    }
                    entries.PushBack(out, allocator);
                }
                // The key is a pointer obtained at run time, so it is copied; the literal names
                // used elsewhere can be referred to in place.
                object.AddMember(rapidjson::Value(key, allocator), entries, allocator);
            } else if (std::strcmp(key, "events") == 0) {
                rapidjson::Value events(rapidjson::kArrayType);
                for (int j = 0; j < attribute->GetChildNum(); ++j) {
                    const stExpStudioNode* entry = attribute->GetChildAt(loader, j);
                    const stExpStudioNode* idNode = entry ? entry->GetChildAt(loader, 0) : nullptr;
                    // atoi would turn an empty id into 0, a valid event, so such an entry is
                    // dropped, as is one whose first attribute is not "id".
                    if (!named(loader, idNode, "id") || !*valueOf(loader, idNode)) continue;
                    rapidjson::Value event(rapidjson::kObjectType);
                    event.AddMember("id", std::atoi(valueOf(loader, idNode)), allocator);
                    events.PushBack(event, allocator);
                }
                object.AddMember("events", events, allocator);
            }
        }
        document.PushBack(object, allocator);
    }
    return compact(document);
}

}  // namespace studio
