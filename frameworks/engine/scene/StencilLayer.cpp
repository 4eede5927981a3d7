/*
 * Clips drawing to stencil shapes by giving nested levels separate stencil bits, counted by one
 * process-wide level number. begin() raises that number and end() lowers it, so the calls must be
 * paired and nested, even for a level too deep to clip. Between them the object holds its masks
 * and the saved GL state, so one object cannot serve two levels at once. The shape is drawn after
 * begin() and the content after applyTest(), all with the GL context current.
 */
#include "scene/StencilLayer.h"

#include <algorithm>

#include "core/Director.h"
#include "core/Log.h"
#include "platform-linux/DepthBufferUse.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace ge {

namespace {

// The level whose commands are running: -1 outside every clipping node.
GLint s_layer = -1;
// Kept for the life of the process and not reset: the bit count is queried once and the depth
// warning is logged once.
bool s_stencilBitsRead = false;
GLint s_stencilBits = 0;
bool s_warnedTooDeep = false;
// Bits 0..30 keep the masks within a GLint.
constexpr GLint kMaxMaskBits = 31;

}  // namespace

bool StencilLayer::checkStencilBits() {
    // The window's stencil buffer is made on first use.
    depthbuffer::ensureStorage();
    if (!s_stencilBitsRead) {
        s_stencilBitsRead = true;
        glGetIntegerv(GL_STENCIL_BITS, &s_stencilBits);
        if (s_stencilBits < 1) log("Stencil buffer is not enabled.");
    }
    return s_stencilBits > 0;
}

int StencilLayer::currentLayer() { return s_layer; }

void StencilLayer::begin(bool inverted) {
    s_layer++;
    // One bit per level: a level past the buffer's bits has none.
    checkStencilBits();
    // With 8 stencil bits, levels 0 to 7 are active and level 8 is not. With none reported the
    // limit is 31, so the GL calls are still made.
    const GLint levels = s_stencilBits > 0 ? std::min(s_stencilBits, kMaxMaskBits) : kMaxMaskBits;
    _active = s_layer < levels;
    if (!_active) {
        if (!s_warnedTooDeep) {
            s_warnedTooDeep = true;
            log("ge: stencil clipping nested deeper than %d levels; the inner levels do not clip", levels);
        }
        return;
    }
    _mask = 1 << s_layer;
    // At level 2, _mask is 4 and _layerMaskLE is 4 | 3 = 7.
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

    // Clear this level's bit (set it when inverted) without touching the
    // outer levels' bits.
    glStencilFunc(GL_NEVER, _mask, static_cast<GLuint>(_mask));
    // GL_NEVER fails every fragment, so only the first operation runs and no colour is written;
    // GL_REPLACE stores the reference value, _mask.
    glStencilOp(inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    drawFullScreenQuad();

    // The shape then writes the bit (clears it when inverted) and draws no
    // colour.
    glStencilFunc(GL_NEVER, _mask, static_cast<GLuint>(_mask));
    glStencilOp(inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
}

void StencilLayer::drawFullScreenQuad() {
    Director* director = Director::getInstance();
    // Identity matrices make the corners at -1 and 1 clip coordinates, whatever camera is in
    // force.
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
        // With a buffer bound, kCorners would be taken as an offset into it rather than as a
        // memory address.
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

void StencilLayer::applyTest() {
    if (!_active) return;
    // Depth writes go back to the saved setting here, not in end(), so that the content can write
    // depth.
    glDepthMask(_savedDepthWriteMask);
    // At level 2 this passes where the stencil value & 7 equals 7.
    glStencilFunc(GL_EQUAL, _layerMaskLE, static_cast<GLuint>(_layerMaskLE));
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void StencilLayer::end() {
    if (_active) {
        glStencilFunc(_savedStencilFunc, _savedStencilRef, _savedStencilValueMask);
        glStencilOp(_savedStencilFail, _savedStencilPassDepthFail, _savedStencilPassDepthPass);
        glStencilMask(_savedStencilWriteMask);
        if (!_savedStencilEnabled) glDisable(GL_STENCIL_TEST);
    }
    _active = false;
    s_layer--;
}

}  // namespace ge
