/*
 * Draws its children only where a stencil node lets them show. A visit queues commands in a group
 * of their own: begin the stencil layer, draw the stencil, apply the test, draw the children and
 * this node, end the layer. The stencil is kept beside the children, not among them, so the
 * life-cycle hooks and the visit are passed on to it by hand. One guard flag for the hooks and
 * another for the visit stop endless recursion when the stencil's subtree leads back to this node.
 */
#include "scene/ClippingNode.h"

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"

namespace ge {

namespace {

// Gives the program state to the node and its whole subtree.
void setProgramStateRecursively(Node* node, GLProgramState* state) {
    // Replaces whatever program state the node had.
    node->setGLProgramState(state);
    for (Node* child : node->getChildren()) setProgramStateRecursively(child, state);
}

}  // namespace

ClippingNode* ClippingNode::create() { return create(nullptr); }

ClippingNode* ClippingNode::create(Node* stencil) {
    return createWith<ClippingNode>([stencil](ClippingNode* node) { return node->init(stencil); });
}

ClippingNode::ClippingNode() = default;

ClippingNode::~ClippingNode() {
    // The ActionManager retains its targets, so a stencil with actions still running could outlive
    // this node.
    if (_stencil) _stencil->stopAllActions();
}

bool ClippingNode::init() { return init(nullptr); }

bool ClippingNode::init(Node* stencil) {
    // A refused stencil does not fail the init: the node then works without one.
    setStencil(stencil);
    _alphaThreshold = 1.0f;
    _inverted = false;
    StencilLayer::checkStencilBits();
    return true;
}

void ClippingNode::setStencil(Node* stencil) {
    // When refused, the stencil held before stays in place.
    if (!mayKeep(stencil, Keeping::Beside, "ClippingNode::setStencil")) return;
    _stencil = stencil;
}

bool ClippingNode::enterGuard(bool& flag) {
    // The assignment also yields the true that is returned. A caller that got true must clear the
    // flag itself when done, or later calls would be refused as a cycle.
    if (!flag) return flag = true;
    if (!_warnedCycle) log("ge: ClippingNode: the clipping node is reached through its own stencil; that part is left out");
    _warnedCycle = true;
    return false;
}

// ---------------------------------------------------------------- life cycle

void ClippingNode::onEnter() {
    if (!enterGuard(_inLifeCycle)) return;
    Node::onEnter();
    if (_stencil) {
        _stencil->onEnter();
    } else {
        log("ClippingNode warning: _stencil is nil.");
    }
    _inLifeCycle = false;
}

void ClippingNode::onEnterTransitionDidFinish() {
    if (!enterGuard(_inLifeCycle)) return;
    Node::onEnterTransitionDidFinish();
    if (_stencil) _stencil->onEnterTransitionDidFinish();
    _inLifeCycle = false;
}

void ClippingNode::onExitTransitionDidStart() {
    if (!enterGuard(_inLifeCycle)) return;
    // The exit hooks run the stencil first and this node after it, the reverse of the enter hooks.
    if (_stencil) _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
    _inLifeCycle = false;
}

void ClippingNode::onExit() {
    if (!enterGuard(_inLifeCycle)) return;
    if (_stencil) _stencil->onExit();
    Node::onExit();
    _inLifeCycle = false;
}

// ---------------------------------------------------------------- visit

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !hasContent() || !renderer) return;
    // Comes after the plain early return, so the flag is set only on the path that reaches the end
    // and clears it. The pushes below are matched by the pops there for the same reason.
    if (!enterGuard(_visiting)) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    _groupCommand.init(_globalZOrder);
    // Added before the push, so the group command itself goes into the surrounding queue, while
    // the commands that follow go into the group's own queue until popGroup.
    renderer->addCommand(&_groupCommand, this);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCommand.init(_globalZOrder);
    // Runs when the renderer executes the command, not during this visit, so _inverted is read at
    // that time.
    _beforeVisitCommand.func = [this] { _stencilLayer.begin(_inverted); };
    renderer->addCommand(&_beforeVisitCommand, this);

    if (_stencil) {
        // At 1, the value init sets, the stencil is drawn with its own programs; at 0.5, say, the
        // alpha-test program takes over. Its state is created on first need and then reused. If
        // the program cannot be found, the stencil keeps its own.
        if (_alphaThreshold < 1.0f) {
            if (!_alphaTestState) {
                GLProgram* program =
                    GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
                _alphaTestState = program ? GLProgramState::create(program) : nullptr;
            }
            if (_alphaTestState) {
                _alphaTestState->setUniformFloat(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE, _alphaThreshold);
                // Repeated on each such visit, so nodes added to the stencil since the last one
                // get the state too.
                setProgramStateRecursively(_stencil.get(), _alphaTestState.get());
            }
        }
        // Given this node's transform, as a child would be, so the stencil is placed in this
        // node's space.
        _stencil->visit(renderer, _modelViewTransform, flags);
    } else if (!_warnedNoStencil) {
        // Nothing is drawn into the stencil layer, so it stays clear.
        _warnedNoStencil = true;
        log("ge: ClippingNode: visited without a stencil; its children show only where nothing clips");
    }

    _afterDrawStencilCommand.init(_globalZOrder);
    // Queued after the stencil's own commands and before the children's, since the test has to be
    // in force only once the stencil is drawn.
    _afterDrawStencilCommand.func = [this] { _stencilLayer.applyTest(); };
    renderer->addCommand(&_afterDrawStencilCommand, this);

    // Decides only about this node's own draw; the stencil and the children are visited either
    // way.
    const bool visibleByCamera = isVisitableByVisitingCamera();
    sortAllChildren();
    const auto& children = _children.raw();
    size_t i = 0;
    // Needs the sorted order: children with a negative local z go below this node's own drawing,
    // the rest above. With z orders -2, -1, 0 and 3, the first two are visited, then draw runs,
    // then the other two.
    for (; i < children.size(); ++i) {
        Node* child = children[i];
        if (!child || child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (visibleByCamera) draw(renderer, _modelViewTransform, flags);
    for (; i < children.size(); ++i) children[i]->visit(renderer, _modelViewTransform, flags);

    _afterVisitCommand.init(_globalZOrder);
    _afterVisitCommand.func = [this] { _stencilLayer.end(); };
    renderer->addCommand(&_afterVisitCommand, this);

    // Closes the group after the end command is in it, then restores the parent's matrix.
    renderer->popGroup();
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
    _visiting = false;
}

}  // namespace ge
