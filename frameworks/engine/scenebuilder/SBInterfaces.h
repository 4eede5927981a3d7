#pragma once
// What a builder document's reader asks of the objects it is given: an
// owner, a document root or a node may implement these (the reader finds
// them by a run-time cross-cast), and a reader may be given one of each as
// a fallback.
#include "core/Ref.h"
#include "core/Value.h"
#include "extension/Control.h"

namespace ge {
class Node;
}

namespace scenebuilder {

class NodeLoader;

using SEL_MenuHandler = void (ge::Ref::*)(ge::Ref*);
using SEL_CallFuncN = void (ge::Ref::*)(ge::Node*);
using SEL_ControlHandler = ge::extension::Control::Handler;

class SBMemberVariableAssigner {
public:
    virtual ~SBMemberVariableAssigner() = default;
    // Stores the node under the outlet name; true when taken.
    virtual bool assignOutlet(ge::Ref* target, const char* memberName, ge::Node* node) = 0;
    // Stores a custom property of the document; true when taken.
    virtual bool assignCustomProperty(ge::Ref* /*target*/, const char* /*memberName*/, const ge::Value& /*value*/) {
        return false;
    }
};

class SBSelectorResolver {
public:
    virtual ~SBSelectorResolver() = default;
    virtual SEL_MenuHandler resolveMenuItemCallback(ge::Ref* target, const char* selectorName) = 0;
    virtual SEL_CallFuncN resolveCallFuncCallback(ge::Ref* /*target*/, const char* /*selectorName*/) { return nullptr; }
    virtual SEL_ControlHandler resolveControlCallback(ge::Ref* target, const char* selectorName) = 0;
};

class NodeLoaderListener {
public:
    virtual ~NodeLoaderListener() = default;
    // The node and everything below it are complete.
    virtual void notifyNodeLoaded(ge::Node* node, NodeLoader* nodeLoader) = 0;
};

}  // namespace scenebuilder
