/*
 * Draws its children so that each unbroken run of Armature children goes into a render group of
 * its own, while other children are queued outside those groups. An armature that becomes a child
 * is given a pointer back to this node, and the removal methods and the destructor clear it again.
 * visit sets up the matrix, sorts the children and calls draw, which visits them itself. The group
 * commands are kept in the node and reused from frame to frame.
 */
#include "armature/BatchNode.h"

#include "armature/Armature.h"
#include "core/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"

namespace studio {

BatchNode* BatchNode::create() {
    auto* node = new BatchNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

BatchNode::~BatchNode() {
    // The armatures may outlive the batch node.
    for (ge::Node* child : _children) {
        if (auto* armature = dynamic_cast<Armature*>(child); armature && armature->getBatchNode() == this) {
            armature->setBatchNode(nullptr);
        }
    }
}

bool BatchNode::init() {
    const bool ok = ge::Node::init();
    setGLProgramState(ge::GLProgramState::getOrCreateWithGLProgramName(ge::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return ok;
}

// Runs after the base addChild, so the parent check leaves out a child that the base did not take.
void BatchNode::adopt(ge::Node* child) {
    auto* armature = dynamic_cast<Armature*>(child);
    if (!armature || armature->getParent() != this) return;
    armature->setBatchNode(this);
    if (_groupCommands.empty()) _groupCommands.push_back(std::make_unique<ge::GroupCommand>());
}

void BatchNode::addChild(ge::Node* child, int localZOrder, int tag) {
    ge::Node::addChild(child, localZOrder, tag);
    adopt(child);
}

void BatchNode::addChild(ge::Node* child, int localZOrder, const std::string& name) {
    ge::Node::addChild(child, localZOrder, name);
    adopt(child);
}

void BatchNode::removeChild(ge::Node* child, bool cleanup) {
    // Cleared before the base call, which may drop the last reference to the armature.
    if (auto* armature = dynamic_cast<Armature*>(child); armature && armature->getBatchNode() == this) {
        armature->setBatchNode(nullptr);
    }
    ge::Node::removeChild(child, cleanup);
}

void BatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    for (ge::Node* child : _children) {
        if (auto* armature = dynamic_cast<Armature*>(child); armature && armature->getBatchNode() == this) {
            armature->setBatchNode(nullptr);
        }
    }
    ge::Node::removeAllChildrenWithCleanup(cleanup);
}

void BatchNode::visit(ge::Renderer* renderer, const ge::Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !isVisitableByVisitingCamera()) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    ge::Director* director = ge::Director::getInstance();
    director->pushMatrix(ge::Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(ge::Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    // Runs are formed from the order of _children, so the sort must come before draw.
    sortAllChildren();
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(ge::Director::MATRIX_STACK_MODELVIEW);
}

void BatchNode::draw(ge::Renderer* renderer, const ge::Mat4& transform, uint32_t flags) {
    bool groupOpen = false;
    size_t runs = 0;
    // For the children armature, armature, sprite, armature, the first group takes the first two
    // and is popped before the sprite is visited, and a second group takes the last.
    for (ge::Node* child : _children) {
        if (!child) continue;
        if (dynamic_cast<Armature*>(child)) {
            if (!groupOpen) {
                // Each run of armatures gets its own group: one command queued
                // twice in a frame would draw one queue twice.
                if (runs == _groupCommands.size()) _groupCommands.push_back(std::make_unique<ge::GroupCommand>());
                ge::GroupCommand* group = _groupCommands[runs++].get();
                group->init(_globalZOrder);
                renderer->addCommand(group, this);
                renderer->pushGroup(group->getRenderQueueID());
                groupOpen = true;
            }
        } else if (groupOpen) {
            renderer->popGroup();
            groupOpen = false;
        }
        child->visit(renderer, transform, flags);
    }
    // A run that reaches the end of the list is still open here; without this pop, whatever is
    // drawn next would land in its group.
    if (groupOpen) renderer->popGroup();
}

}  // namespace studio
