#pragma once
// The few GL states the renderer and the nodes change on every draw: the
// program in use, 2D texture bindings, the blend function, the enabled vertex
// attribute arrays and the bound vertex array object. Each function remembers
// what it last gave GL and skips the call when asked for the same again.
// Code that changes these states with GL directly must invalidate the cache.
// Main thread only; one GL context at a time.
#include <GLES2/gl2.h>

#include <cstdint>

namespace ge {

// Vertex attribute flag bits: bit i stands for the attribute at location i
// (the fixed locations of GLProgram).
enum : uint32_t {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_NORMAL = 1 << 6,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

namespace GL {

// Texture units 0 .. 15 are cached.
constexpr GLuint kMaxCachedTextureUnits = 16;

// Forgets every cached value so that the next request of each kind reaches
// GL (after a new context, or after code that called GL directly), and resets
// the Director's matrix stacks.
void invalidateStateCache();

void useProgram(GLuint program);
void deleteProgram(GLuint program);

// (GL_ONE, GL_ZERO) means no blending and disables GL_BLEND.
void blendFunc(GLenum sfactor, GLenum dfactor);

void bindTexture2D(GLuint textureId);
void bindTexture2DN(GLuint textureUnit, GLuint textureId);
void deleteTexture(GLuint textureId);

// Binds a vertex array object; does nothing where VAOs are not offered.
void bindVAO(GLuint vaoId);
// Enables exactly the attribute arrays whose flag bits are set (unbinding
// any VAO first: the enables belong to the bound VAO).
void enableVertexAttribs(uint32_t flags);

// Switches the depth test; every switch goes through here, so that the
// frame's clear knows whether the window's depth buffer needs it
// (platform-linux/DepthBufferUse.h).
void enableDepthTest(bool enabled);

// Counts changes of texture contents or parameters and deleted programs or
// textures: the same quads drawn after any of them may show other pixels.
// Texture2D reports its uploads and parameters; the deletes here count.
void noteResourcesChanged();
uint64_t resourcesGeneration();

// Kept for the callers that announce a projection change; nothing is cached.
void setProjectionMatrixDirty();

}  // namespace GL
}  // namespace ge
