#pragma once
// The render component of a scene object: it holds one node (a sprite, a
// tile map, a particle system, an armature or a UI widget) made from its
// description and puts it under its owner while it is attached.
#include "core/RefPtr.h"
#include "scene/Component.h"
#include "scene/Node.h"

namespace studio {

class ComRender : public ge::Component {
public:
    static ComRender* create();
    // A render component holding `node` under `name`.
    static ComRender* create(ge::Node* node, const char* name);
    static ge::Ref* createInstance();

    ComRender();
    void onEnter() override;
    void onExit() override;
    // A ComponentDescription of a scene file (JSON or binary).
    bool serialize(void* description) override;

    virtual ge::Node* getNode() { return _render.get(); }
    virtual void setNode(ge::Node* node) { _render = node; }

private:
    ge::RefPtr<ge::Node> _render;
};

}  // namespace studio
