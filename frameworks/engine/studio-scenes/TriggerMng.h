#pragma once
// The triggers of a studio scene: each waits for numbered custom events and,
// when one arrives, checks its conditions and runs its actions (classes
// created by name through the object factory). With a script engine
// installed the manager builds nothing and hands the scene's trigger list to
// it as JSON text (configuration kind 1); without one it builds the
// triggers, whose listeners sit on the Director's event dispatcher.
#include <rapidjson/document.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Vector.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerCustom.h"

namespace studio {

class StudioLoader;
struct stExpStudioNode;

// The bases of conditions and actions: accept everything, do nothing.
class BaseTriggerCondition : public ge::Ref {
public:
    virtual bool init() { return true; }
    virtual bool check() { return true; }
    virtual void serialize(const rapidjson::Value& value) {}
    virtual void serialize(StudioLoader* loader, const stExpStudioNode* node) {}
    virtual void cleanup() {}
};

class BaseTriggerAction : public ge::Ref {
public:
    virtual bool init() { return true; }
    virtual void run() {}
    virtual void serialize(const rapidjson::Value& value) {}
    virtual void serialize(StudioLoader* loader, const stExpStudioNode* node) {}
    virtual void cleanup() {}
};

class TriggerObj : public ge::Ref {
public:
    static TriggerObj* create();
    ~TriggerObj() override;

    virtual bool init() { return true; }
    // True when the trigger is disabled, has no conditions, or one holds.
    virtual bool conditionsMet();
    virtual void runActions();
    // Cleans up conditions and actions and unregisters the listeners.
    virtual void cleanup();
    virtual void serialize(const rapidjson::Value& value);
    virtual void serialize(StudioLoader* loader, const stExpStudioNode* node);

    unsigned int getId() const { return _id; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

private:
    void listenTo(int eventId);

    ge::Vector<BaseTriggerCondition*> _conditions;
    ge::Vector<BaseTriggerAction*> _actions;
    unsigned int _id = static_cast<unsigned int>(-1);
    bool _enabled = true;
    ge::Vector<ge::EventListenerCustom*> _listeners;
};

class TriggerMng {
public:
    static const char* triggerMngVersion() { return "1.0.0.0"; }
    static TriggerMng* getInstance();
    static void destroyInstance();

    TriggerMng();
    virtual ~TriggerMng();
    TriggerMng(const TriggerMng&) = delete;
    TriggerMng& operator=(const TriggerMng&) = delete;

    // A whole JSON studio scene; its "Triggers".
    void parse(const rapidjson::Value& root);
    // The triggers of a binary scene (the root's attribute 13 among `root`'s
    // attributes, `count` of them).
    void parse(StudioLoader* loader, const stExpStudioNode* rootAttributes, int count);
    void removeAll();
    // The built trigger with the id, or null.
    TriggerObj* getTriggerObj(unsigned int id) const;

    void addEventListenerWithFixedPriority(ge::EventListener* listener, int priority);
    void removeEventListener(ge::EventListener* listener);

    // The JSON text handed to scripts for a binary trigger array.
    static std::string triggersToJson(StudioLoader* loader, const stExpStudioNode* triggers);

private:
    void add(TriggerObj* trigger);

    std::unordered_map<unsigned int, TriggerObj*> _triggers;
    ge::RefPtr<ge::EventDispatcher> _eventDispatcher;
};

}  // namespace studio
