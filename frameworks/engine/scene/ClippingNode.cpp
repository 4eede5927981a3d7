#include "scene/ClippingNode.h"

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace ge {

namespace {

// The stencil layer of the clipping node whose commands are running:
// -1 outside every clipping node.
GLint s_layer = -1;
bool s_stencilBitsRead = false;
GLint s_stencilBits = 0;

// Gives the program state to the node and its whole subtree.
void setProgramStateRecursively(Node* node, GLProgramState* state) {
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
    if (_stencil) _stencil->stopAllActions();
}

bool ClippingNode::init() { return init(nullptr); }

bool ClippingNode::init(Node* stencil) {
    setStencil(stencil);
    _alphaThreshold = 1.0f;
    _inverted = false;
    if (!s_stencilBitsRead) {
        s_stencilBitsRead = true;
        glGetIntegerv(GL_STENCIL_BITS, &s_stencilBits);
        if (s_stencilBits < 1) log("Stencil buffer is not enabled.");
    }
    return true;
}

void ClippingNode::setStencil(Node* stencil) {
    _stencil = stencil;
}

// ---------------------------------------------------------------- life cycle

void ClippingNode::onEnter() {
    Node::onEnter();
    if (_stencil) {
        _stencil->onEnter();
    } else {
        log("ClippingNode warning: _stencil is nil.");
    }
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (_stencil) _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    if (_stencil) _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (_stencil) _stencil->onExit();
    Node::onExit();
}

// ---------------------------------------------------------------- visit

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !hasContent() || !renderer) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCommand.init(_globalZOrder);
    _beforeVisitCommand.func = [this] { prepareStencilLayer(); };
    renderer->addCommand(&_beforeVisitCommand);

    if (_stencil) {
        if (_alphaThreshold < 1.0f) {
            if (!_alphaTestState) {
                GLProgram* program =
                    GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
                _alphaTestState = program ? GLProgramState::create(program) : nullptr;
            }
            if (_alphaTestState) {
                _alphaTestState->setUniformFloat(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE, _alphaThreshold);
                setProgramStateRecursively(_stencil.get(), _alphaTestState.get());
            }
        }
        _stencil->visit(renderer, _modelViewTransform, flags);
    } else if (!_warnedNoStencil) {
        // Nothing is drawn into the stencil layer, so it stays clear.
        _warnedNoStencil = true;
        log("ge: ClippingNode: visited without a stencil; its children show only where nothing clips");
    }

    _afterDrawStencilCommand.init(_globalZOrder);
    _afterDrawStencilCommand.func = [this] { applyStencilTest(); };
    renderer->addCommand(&_afterDrawStencilCommand);

    const bool visibleByCamera = isVisitableByVisitingCamera();
    sortAllChildren();
    const auto& children = _children.raw();
    size_t i = 0;
    for (; i < children.size(); ++i) {
        Node* child = children[i];
        if (!child || child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (visibleByCamera) draw(renderer, _modelViewTransform, flags);
    for (; i < children.size(); ++i) children[i]->visit(renderer, _modelViewTransform, flags);

    _afterVisitCommand.init(_globalZOrder);
    _afterVisitCommand.func = [this] { restoreStencilState(); };
    renderer->addCommand(&_afterVisitCommand);

    renderer->popGroup();
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
}

// ---------------------------------------------------------------- render time

void ClippingNode::prepareStencilLayer() {
    s_layer++;
    _mask = 1 << s_layer;
    _layerMaskLE = _mask | (_mask - 1);

    _savedStencilEnabled = glIsEnabled(GL_STENCIL_TEST);
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    _savedStencilWriteMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    _savedStencilFunc = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_REF, &_savedStencilRef);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    _savedStencilValueMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    _savedStencilFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    _savedStencilPassDepthFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    _savedStencilPassDepthPass = static_cast<GLenum>(value);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_savedDepthWriteMask);

    glEnable(GL_STENCIL_TEST);
    glStencilMask(static_cast<GLuint>(_mask));
    glDepthMask(GL_FALSE);

    // Clear this layer's bit (set it when inverted) without touching the
    // outer layers' bits.
    glStencilFunc(GL_NEVER, _mask, static_cast<GLuint>(_mask));
    glStencilOp(_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    clearStencilLayer();

    // The stencil then writes the bit (clears it when inverted) and draws no
    // colour.
    glStencilFunc(GL_NEVER, _mask, static_cast<GLuint>(_mask));
    glStencilOp(_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
}

void ClippingNode::clearStencilLayer() {
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->loadIdentityMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->pushMatrix(Director::MATRIX_STACK_PROJECTION);
    director->loadIdentityMatrix(Director::MATRIX_STACK_PROJECTION);

    if (GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR)) {
        static const GLfloat kCorners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
        program->use();
        program->setUniformLocationWith4f(program->getUniformLocation("u_color"), 1, 1, 1, 1);
        program->setUniformsForBuiltins();
        GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, kCorners);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        if (Renderer* renderer = director->getRenderer()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(4);
        }
    }

    director->popMatrix(Director::MATRIX_STACK_PROJECTION);
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
}

void ClippingNode::applyStencilTest() {
    glDepthMask(_savedDepthWriteMask);
    glStencilFunc(GL_EQUAL, _layerMaskLE, static_cast<GLuint>(_layerMaskLE));
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void ClippingNode::restoreStencilState() {
    glStencilFunc(_savedStencilFunc, _savedStencilRef, _savedStencilValueMask);
    glStencilOp(_savedStencilFail, _savedStencilPassDepthFail, _savedStencilPassDepthPass);
    glStencilMask(_savedStencilWriteMask);
    if (!_savedStencilEnabled) glDisable(GL_STENCIL_TEST);
    s_layer--;
}

}  // namespace ge
