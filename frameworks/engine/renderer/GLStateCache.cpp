/*
 * Shadows a few GL states in one struct, g_cache, and compares requests with it before calling GL.
 * The shadow is written alongside the GL call, so the two agree only while these states change
 * through here. Deleting a program or texture also clears its cached entries and raises a resource
 * counter. The depth test is not cached: its switches always reach GL.
 */
#include "renderer/GLStateCache.h"

#include "core/Configuration.h"
#include "core/Director.h"
#include "platform-linux/DepthBufferUse.h"
#include "platform-linux/GLExtensions.h"

namespace ge {
namespace GL {

namespace {
// Marks a value as unknown. Zero would not do, because binding texture 0 is a valid request that
// must still reach GL.
constexpr GLuint kNone = 0xFFFFFFFFu;

struct StateCache {
    GLuint currentProgram = kNone;
    GLuint boundTextures[kMaxCachedTextureUnits] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                                    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
    GLenum blendSource = kNone;
    GLenum blendDestination = kNone;
    GLenum activeTexture = kNone;
    uint32_t attributeFlags = 0;
    GLuint currentVAO = 0;
};
StateCache g_cache;
// Kept outside StateCache so that invalidateStateCache does not set it back and a count remembered
// earlier cannot come round again.
uint64_t g_resourcesGeneration = 0;
}  // namespace

void noteResourcesChanged() { ++g_resourcesGeneration; }

uint64_t resourcesGeneration() { return g_resourcesGeneration; }

void invalidateStateCache() {
    Director::getInstance()->resetMatrixStack();
    // The active texture unit is kept: it is only ever changed through here.
    const GLenum activeTexture = g_cache.activeTexture;
    g_cache = StateCache();
    g_cache.activeTexture = activeTexture;
}

void enableDepthTest(bool enabled) {
    if (enabled) depthbuffer::ensureStorage();
    depthbuffer::noteDepthTest(enabled);
    if (enabled) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void useProgram(GLuint program) {
    if (program != g_cache.currentProgram) {
        g_cache.currentProgram = program;
        glUseProgram(program);
    }
}

void deleteProgram(GLuint program) {
    noteResourcesChanged();
    // GL may hand the same name to a new program, whose first useProgram would otherwise be
    // skipped as already current.
    if (program == g_cache.currentProgram) g_cache.currentProgram = kNone;
    glDeleteProgram(program);
}

void blendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor == g_cache.blendSource && dfactor == g_cache.blendDestination) return;
    g_cache.blendSource = sfactor;
    g_cache.blendDestination = dfactor;
    // The enable and the factors go out together, so going from (GL_ONE, GL_ZERO) to any other
    // pair also switches blending back on.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void bindTexture2D(GLuint textureId) { bindTexture2DN(0, textureId); }

void bindTexture2DN(GLuint textureUnit, GLuint textureId) {
    if (textureUnit >= kMaxCachedTextureUnits) {
        // Outside the cache: always reaches GL and leaves the cache alone
        // except for the active unit it changes.
        g_cache.activeTexture = GL_TEXTURE0 + textureUnit;
        glActiveTexture(GL_TEXTURE0 + textureUnit);
        glBindTexture(GL_TEXTURE_2D, textureId);
        return;
    }
    // A hit returns before the unit is selected: with unit 3 active and texture 7 already on unit
    // 0, asking for 7 on 0 leaves unit 3 active.
    if (g_cache.boundTextures[textureUnit] == textureId) return;
    g_cache.boundTextures[textureUnit] = textureId;
    if (g_cache.activeTexture != GL_TEXTURE0 + textureUnit) {
        g_cache.activeTexture = GL_TEXTURE0 + textureUnit;
        glActiveTexture(GL_TEXTURE0 + textureUnit);
    }
    glBindTexture(GL_TEXTURE_2D, textureId);
}

void deleteTexture(GLuint textureId) {
    noteResourcesChanged();
    for (GLuint& bound : g_cache.boundTextures) {
        if (bound == textureId) bound = kNone;
    }
    glDeleteTextures(1, &textureId);
}

void bindVAO(GLuint vaoId) {
    if (!Configuration::getInstance()->supportsShareableVAO()) return;
    if (vaoId == g_cache.currentVAO) return;
    auto bindVertexArray = glExtensions().bindVertexArrayOES;
    // Leaves before currentVAO is written, so the cache does not record a bind that never
    // happened.
    if (!bindVertexArray) return;
    g_cache.currentVAO = vaoId;
    bindVertexArray(vaoId);
}

void enableVertexAttribs(uint32_t flags) {
    bindVAO(0);
    for (GLuint i = 0; i < 16; ++i) {
        const uint32_t bit = 1u << i;
        const bool wanted = (flags & bit) != 0;
        const bool enabled = (g_cache.attributeFlags & bit) != 0;
        // Only differing bits reach GL: going from flags 0x3 to 0x5 disables array 1, enables
        // array 2 and leaves array 0 alone.
        if (wanted != enabled) {
            if (wanted) {
                glEnableVertexAttribArray(i);
            } else {
                glDisableVertexAttribArray(i);
            }
        }
    }
    g_cache.attributeFlags = flags;
}

void setProjectionMatrixDirty() {}

}  // namespace GL
}  // namespace ge
