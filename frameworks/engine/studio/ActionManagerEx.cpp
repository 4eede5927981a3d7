/*
 * Keeps the UI animations of each loaded file and plays them by file and action name. A load, from
 * JSON or from the binary form, builds its list aside under a load budget and hands it to store
 * only once complete. Lookups and loads share one key, the file name without folders, so a file
 * must be loaded before its actions can be found. Lists are stopped before they are replaced or
 * released.
 */
#include "studio/ActionManagerEx.h"

#include "core/LoadBudget.h"
#include <cstring>
#include <new>

#include "core/Log.h"
#include "core/LogLevel.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-base/StudioLoader.h"

namespace studio {

// Null until the first getInstance and again after destroyInstance, so a later getInstance starts
// with no animations.
ActionManagerEx* ActionManagerEx::_instance = nullptr;

namespace {

// Files are known by their name without folders, as scripts name them.
std::string fileKey(const char* file) {
    // A null name becomes an empty key, since std::string must not be built from a null pointer.
    const std::string path = file ? file : "";
    const size_t slash = path.rfind('/');
    // "ui/menu/Main.json" becomes "Main.json", so files of that name in different folders share
    // one entry and the later load replaces the earlier.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ActionManagerEx* ActionManagerEx::getInstance() {
    if (!_instance) _instance = new (std::nothrow) ActionManagerEx();
    return _instance;
}

void ActionManagerEx::destroyInstance() {
    if (!_instance) return;
    // The destructor clears the map without stopping anything, so playing actions have to be
    // stopped here first.
    _instance->releaseActions();
    delete _instance;
    _instance = nullptr;
}

ActionManagerEx::~ActionManagerEx() { _actionDic.clear(); }

// Takes over the list. Loading a key again replaces its animations as a whole; nothing is merged.
void ActionManagerEx::store(const std::string& key, ge::Vector<ActionObject*>&& list) {
    auto found = _actionDic.find(key);
    if (found != _actionDic.end()) {
        // The replaced animations may be playing: stop them before they go.
        for (ActionObject* object : found->second) object->stop();
        found->second = std::move(list);
    } else {
        _actionDic.emplace(key, std::move(list));
    }
}

void ActionManagerEx::initWithDictionary(const char* file, const rapidjson::Value& animation, ge::Ref* root) {
    // Opened before any record is read and alive until the method returns, so the whole load
    // counts against it.
    ge::LoadBudget::Scope budget(file ? file : "");
    const std::string key = fileKey(file);
    ge::logDebug("filename == %s", key.c_str());  // loading chatter
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    ge::Vector<ActionObject*> list;
    const int count = dh->getArrayCount_json(animation, "actionlist");
    // The budget is tested before each record, so a load that exceeds it stops early instead of
    // reading the rest.
    for (int i = 0; i < count && !budget.exceeded(); ++i) {
        auto* object = new (std::nothrow) ActionObject();
        if (!object) continue;
        object->autorelease();
        object->initWithDictionary(dh->getDictionaryFromArray_json(animation, "actionlist", i), root);
        list.pushBack(object);
    }
    // Until this point the map is untouched: after a refused load, animations stored earlier under
    // the key remain.
    if (!budget.exceeded()) store(key, std::move(list));  // a refused load keeps nothing
}

void ActionManagerEx::initWithBinary(const char* file, ge::Ref* root, StudioLoader* loader,
                                     const stExpStudioNode* animation) {
    ge::LoadBudget::Scope budget(file ? file : "");
    const std::string key = fileKey(file);
    ge::logDebug("filename == %s", key.c_str());  // loading chatter
    ge::Vector<ActionObject*> list;
    // Without a loader or node the list stays empty but is still stored, which stops and drops
    // what the key held before.
    if (loader && animation) {
        const stExpStudioNode* members = animation->GetChildArray(loader);
        for (int i = 0; i < animation->GetChildNum(); ++i) {
            if (std::strcmp(members[i].GetName(loader), "actionlist") != 0) continue;
            const stExpStudioNode* records = members[i].GetChildArray(loader);
            for (int j = 0; j < members[i].GetChildNum() && !budget.exceeded(); ++j) {
                auto* object = new (std::nothrow) ActionObject();
                if (!object) continue;
                object->autorelease();
                object->initWithBinary(loader, records + j, root);
                list.pushBack(object);
            }
            // The first member named "actionlist" supplies the records; later ones of that name
            // are not read.
            break;
        }
    }
    if (!budget.exceeded()) store(key, std::move(list));  // a refused load keeps nothing
}

// When several actions in a file share a name, the first in load order is returned. The comparison
// is case-sensitive. Reloading the file or calling releaseActions drops the object from the
// manager.
ActionObject* ActionManagerEx::getActionByName(const char* file, const char* actionName) {
    const std::string key = fileKey(file);
    ge::logDebug("find filename == %s", key.c_str());
    auto found = _actionDic.find(key);
    if (found == _actionDic.end() || !actionName) return nullptr;
    for (ActionObject* object : found->second) {
        if (std::strcmp(object->getName(), actionName) == 0) return object;
    }
    return nullptr;
}

// Returns the action it started, or null when the file or name is unknown and nothing plays.
ActionObject* ActionManagerEx::playActionByName(const char* file, const char* actionName) {
    ActionObject* object = getActionByName(file, actionName);
    if (object) object->play();
    return object;
}

// When no action is found the callback is not passed on, so a caller waiting for it should check
// for null.
ActionObject* ActionManagerEx::playActionByName(const char* file, const char* actionName, ge::CallFunc* callback) {
    ActionObject* object = getActionByName(file, actionName);
    if (object) object->play(callback);
    return object;
}

// Every action is stopped before the map lets go of the lists. The manager stays usable, but files
// must be loaded again.
void ActionManagerEx::releaseActions() {
    for (auto& [key, list] : _actionDic) {
        for (ActionObject* object : list) object->stop();
    }
    _actionDic.clear();
}

}  // namespace studio
