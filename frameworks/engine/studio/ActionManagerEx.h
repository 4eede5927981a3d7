#pragma once
// The registry of the UI animations of studio UI files: while a UI file is
// read, the tree reader hands over the file's "animation" data with the root
// widget just built; the manager keeps the file's animations (ActionObject)
// under the file's path. Scripts then find, play and release them by file
// and animation name.
//
// Files are keyed by their name without folders, as scripts name them (two
// files of one name in different folders share an entry: the one read last
// owns it). A file read again replaces its list, stopping the replaced
// animations first.
#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

#include "core/Ref.h"
#include "core/Vector.h"
#include "studio/ActionObject.h"

namespace ge {
class CallFunc;
}

namespace studio {

class ActionManagerEx : public ge::Ref {
public:
    static ActionManagerEx* getInstance();
    static void destroyInstance();
    ~ActionManagerEx() override;

    void initWithDictionary(const char* file, const rapidjson::Value& animation, ge::Ref* root);
    void initWithBinary(const char* file, ge::Ref* root, StudioLoader* loader, const stExpStudioNode* animation);

    // The first animation of that name in the file; null when none.
    ActionObject* getActionByName(const char* file, const char* actionName);
    ActionObject* playActionByName(const char* file, const char* actionName);
    ActionObject* playActionByName(const char* file, const char* actionName, ge::CallFunc* callback);
    // Stops and drops every animation of every file.
    void releaseActions();

private:
    ActionManagerEx() = default;
    void store(const std::string& key, ge::Vector<ActionObject*>&& list);

    std::unordered_map<std::string, ge::Vector<ActionObject*>> _actionDic;
    static ActionManagerEx* _instance;
};

}  // namespace studio
