#pragma once
// One nesting level of stencil clipping, shared by the clipping node and the
// clipping layouts so that they nest in one another. Each level owns one bit
// of the stencil buffer; content is drawn where its bit and every outer
// level's bit are set. The three steps run at render time, in this order,
// from the custom commands around the clipped subtree:
//   begin(): takes the next bit, saves the GL stencil state, clears the bit
//            (sets it when inverted) and makes the stencil shape write it;
//   applyTest(): after the shape is drawn, draws only where the bits hold;
//   end(): restores the saved state and gives the bit back.
// A level beyond the stencil buffer's bits (or the 31st) has no bit: it is
// logged once and clips nothing (the outer levels still clip).
#include <GLES2/gl2.h>

namespace ge {

class StencilLayer {
public:
    void begin(bool inverted);
    void applyTest();
    void end();

    // Reads GL_STENCIL_BITS once per process and logs "Stencil buffer is not
    // enabled." when there are none; true when the context has stencil bits.
    static bool checkStencilBits();
    // The nesting level whose commands are running: -1 outside all of them.
    static int currentLayer();

private:
    // Draws a quad over the whole viewport with the current stencil setup.
    static void drawFullScreenQuad();

    bool _active = false;
    GLboolean _savedStencilEnabled = GL_FALSE;
    GLuint _savedStencilWriteMask = ~0u;
    GLenum _savedStencilFunc = GL_ALWAYS;
    GLint _savedStencilRef = 0;
    GLuint _savedStencilValueMask = ~0u;
    GLenum _savedStencilFail = GL_KEEP;
    GLenum _savedStencilPassDepthFail = GL_KEEP;
    GLenum _savedStencilPassDepthPass = GL_KEEP;
    GLboolean _savedDepthWriteMask = GL_TRUE;
    // This level's bit and every lower bit.
    GLint _layerMaskLE = 0;
    // This level's bit.
    GLint _mask = 0;
};

}  // namespace ge
