#pragma once
// Studio scene files, JSON or studio binary (by the name's suffix in any
// letter case), into trees of plain nodes carrying components (render,
// audio, controller, attribute), with the scene's triggers handed to the
// trigger manager. Binary objects are read by attribute position, each
// position checked against the object's attribute count.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "core/RefPtr.h"
#include "core/Vector.h"
#include "scene/Node.h"

namespace ge {
class Component;
}

namespace studio {

class ComRender;
class StudioLoader;
struct stExpStudioNode;
struct ComponentDescription;

class SceneReader {
public:
    enum class AttachComponentType { NewNode = 0, RenderNode = 1 };

    static SceneReader* getInstance();
    // Drops the JSON accessors, the trigger manager and the simple audio
    // engine, then the reader.
    static void destroyInstance();
    static const char* sceneReaderVersion() { return "1.0.0.0"; }

    virtual ~SceneReader();

    // The root of the scene, or null ("read file [%s] error!" for a name
    // that is neither .json nor .csb).
    ge::Node* createNodeWithSceneFile(const std::string& fileName,
                                      AttachComponentType attach = AttachComponentType::NewNode);
    // Called for every component description with the component made (or
    // null) and, in the binary form, the description.
    void setTarget(const std::function<void(ge::Ref*, void*)>& target) { _target = target; }
    // The last loaded root when its tag matches, else the first node with the
    // tag in a pre-order walk below it; null when nothing is loaded.
    ge::Node* getNodeByTag(int tag);
    int getAttachComponentType() const { return static_cast<int>(_attachComponentType); }

private:
    // The load itself, inside createNodeWithSceneFile's load budget.
    ge::Node* readSceneFile(const std::string& fileName, AttachComponentType attach);
    SceneReader();
    ge::Node* createObjectFromJson(const rapidjson::Value& object, ge::Node* parent, AttachComponentType attach);
    ge::Node* createObjectFromBinary(StudioLoader* loader, const stExpStudioNode* object, ge::Node* parent,
                                     AttachComponentType attach);
    // Keeps a render component on `owner` and notes its node for the charge.
    void keepRenderBeside(ge::Node* owner, ComRender* render, ge::Vector<ge::Component*>& kept);
    void applyNodePropertiesFromJson(const rapidjson::Value& object, ge::Node* node);
    void applyNodePropertiesFromBinary(StudioLoader* loader, const stExpStudioNode* object, ge::Node* node);
    ge::Component* createComponent(const std::string& editorClassName);
    void invokeTarget(ge::Ref* component, void* description);

    std::function<void(ge::Ref*, void*)> _target;
    // The last loaded root, held so getNodeByTag never reads a freed tree.
    ge::RefPtr<ge::Node> _node;
    // The render nodes this read's components keep beside their owners
    // (added as each owner enters), with those owners: charged as drawn
    // under them once the scene is built.
    std::vector<std::pair<ge::RefPtr<ge::Node>, ge::RefPtr<ge::Node>>> _rendersBeside;
    AttachComponentType _attachComponentType = AttachComponentType::NewNode;
};

// The component class an editor class name maps to ("" for none).
std::string componentClassNameFor(const std::string& editorClassName);

}  // namespace studio
