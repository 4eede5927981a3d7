/*
 * Draws an indexed mesh either alone, through execute, or in a batch: preBatchDraw binds what the
 * batch shares, batchDraw runs for each mesh, and postBatchDraw undoes the bindings. Both routes
 * switch render state on, store the common uniforms in the program state, apply it, and then write
 * the light uniforms straight to the program before drawing. That order matters, because the light
 * step may overwrite the u_color just applied. A file-wide record of cull and depth state spares
 * repeated GL calls, and batches use a vertex array object where one can be built.
 */
#include "renderer/MeshCommand.h"

#include <xxhash.h>

#include <cstring>
#include <vector>

#include "core/Configuration.h"
#include "core/math/Vec3.h"
#include "platform-linux/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/RendererEnvironment.h"

namespace ge {

namespace {

// The render state in force, shared by every mesh command (one GL context).
struct RenderStateRecord {
    bool cullFaceOn = false;
    GLenum cullFace = 0;
    bool depthTestOn = false;
    bool depthWriteOn = false;
};
RenderStateRecord s_renderState;

// Light uniform values, rebuilt for every lit draw.
struct LightArrays {
    std::vector<Vec3> dirColors, dirDirections;
    std::vector<Vec3> pointColors, pointPositions;
    std::vector<float> pointRangeInverses;
    std::vector<Vec3> spotColors, spotPositions, spotDirections;
    std::vector<float> spotInnerAngleCos, spotOuterAngleCos, spotRangeInverses;
};
// Kept between draws so that the vectors reuse their memory. The contents mean nothing outside one
// setLightUniforms call, which resets them before filling them.
LightArrays s_lights;

// Flag and mask are bit sets, and one common bit is enough: flag 6 passes mask 2, since 6 & 2 is
// 2, but flag 4 does not.
bool lightApplies(const LightData& light, unsigned int lightMask) {
    return light.enabled && (light.flag & lightMask) != 0;
}

// The light's displayed colour times its intensity, in 0..1 per unit intensity.
Vec3 lightColor(const LightData& light) {
    const Color3B& c = light.color;
    const float i = light.intensity;
    // Intensity 2 and a red of 51 give 2 * 51 / 255 = 0.4. The result is not clamped, so a strong
    // light can exceed 1.
    return Vec3(i * c.r / 255.0f, i * c.g / 255.0f, i * c.b / 255.0f);
}

Vec3 normalized(Vec3 v) {
    v.normalize();
    return v;
}

// Replaces old values as well as resizing, so slots this draw leaves unused do not keep an earlier
// mesh's lights. A negative size counts as 0, because the cast to size_t would turn it into a huge
// number.
template <typename T>
void resetArray(std::vector<T>& values, int size) {
    values.assign(static_cast<size_t>(size > 0 ? size : 0), T());
}

// Passing the data as plain floats relies on Vec3 being three packed floats. The count is in
// vectors, not floats: four lights pass 4, not 12.
void setVec3Array(GLProgram* program, const char* name, const std::vector<Vec3>& values) {
    program->setUniformLocationWith3fv(program->getUniformLocationForName(name),
                                       reinterpret_cast<const GLfloat*>(values.data()),
                                       static_cast<unsigned int>(values.size()));
}

void setFloatArray(GLProgram* program, const char* name, const std::vector<float>& values) {
    program->setUniformLocationWith1fv(program->getUniformLocationForName(name), values.data(),
                                       static_cast<unsigned int>(values.size()));
}

}  // namespace

MeshCommand::MeshCommand() {
    _type = Type::MESH_COMMAND;
}

MeshCommand::~MeshCommand() {
    releaseVAO();
}

void MeshCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       BlendFunc blendType, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, int64_t indexCount, const Mat4& mv) {
    _globalOrder = globalOrder;
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = mv;
}

// Packs the inputs into a byte key with no gaps, since padding in a struct could put stray bytes
// into the hash. The state's address is widened to 64 bits, which keeps the layout the same for
// 32-bit pointers. Because the address is hashed, two program states with equal contents still
// give different ids. Display color, matrix, palette and light mask are left out: batchDraw
// handles them for each mesh.
void MeshCommand::genMaterialID(GLuint texID, void* glProgramState, GLuint vertexBuffer,
                                GLuint indexBuffer, const BlendFunc& blend) {
    // texture (4), program state address (8), buffers (4 + 4), blend (4 + 4)
    unsigned char key[28];
    const uint32_t texture = texID;
    const uint64_t state = reinterpret_cast<uintptr_t>(glProgramState);
    const uint32_t vbo = vertexBuffer, ibo = indexBuffer;
    std::memcpy(key, &texture, 4);
    std::memcpy(key + 4, &state, 8);
    std::memcpy(key + 12, &vbo, 4);
    std::memcpy(key + 16, &ibo, 4);
    std::memcpy(key + 20, &blend.src, 4);
    std::memcpy(key + 24, &blend.dst, 4);
    _materialID = XXH32(key, sizeof(key), 0);
}

// Compares the mesh's wishes with the shared record and calls GL only on a difference. The enable
// flags are only ever switched on here; restoreRenderState switches them off. Direct GL calls
// elsewhere that change these states would leave the record out of step.
void MeshCommand::applyRenderState() {
    if (_cullFaceEnabled && !s_renderState.cullFaceOn) {
        glEnable(GL_CULL_FACE);
        s_renderState.cullFaceOn = true;
    }
    if (s_renderState.cullFace != _cullFace) {
        glCullFace(_cullFace);
        s_renderState.cullFace = _cullFace;
    }
    if (_depthTestEnabled && !s_renderState.depthTestOn) {
        GL::enableDepthTest(true);
        s_renderState.depthTestOn = true;
    }
    if (_depthWriteEnabled && !s_renderState.depthWriteOn) {
        glDepthMask(GL_TRUE);
        s_renderState.depthWriteOn = true;
    }
}

// Returns to the resting state the record starts from: culling, depth test and depth writes off.
void MeshCommand::restoreRenderState() {
    if (s_renderState.cullFaceOn) {
        glDisable(GL_CULL_FACE);
        s_renderState.cullFaceOn = false;
    }
    if (s_renderState.depthTestOn) {
        GL::enableDepthTest(false);
        s_renderState.depthTestOn = false;
    }
    if (s_renderState.depthWriteOn) {
        glDepthMask(GL_FALSE);
        s_renderState.depthWriteOn = false;
    }
    // 0 matches no real face, so the next applyRenderState calls glCullFace again instead of
    // relying on the old value.
    s_renderState.cullFace = 0;
}

// Records the buffers and attribute layout once, so that later batches need a single bind. Needs a
// program state, which preBatchDraw checks first. Without the extension _vao stays 0, and
// preBatchDraw binds the buffers itself.
void MeshCommand::buildVAO() {
    releaseVAO();
    const GLExtensionFunctions& procs = glExtensions();
    if (!procs.genVertexArraysOES) {
        return;
    }
    procs.genVertexArraysOES(1, &_vao);
    GL::bindVAO(_vao);
    // An attribute pointer captures the array buffer bound when it is set, so this bind must come
    // before applyAttributes.
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    const uint32_t flags = _glProgramState->getVertexAttribsFlags();
    // Enabled arrays are part of the VAO's own state, so each attribute the program uses is
    // switched on while the VAO is bound. Flags of 5, for example, enable attributes 0 and 2.
    for (GLuint bit = 0; bit < 32; ++bit) {
        if (flags & (1u << bit)) {
            glEnableVertexAttribArray(bit);
        }
    }
    _glProgramState->applyAttributes(false);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The VAO also stores the element buffer binding. It must be unbound before that buffer is, or
    // the recorded binding would be cleared to 0.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Does nothing when no VAO exists, so it may be called repeatedly. Otherwise it makes a GL call
// and needs the context to be current, also when it runs from the destructor.
void MeshCommand::releaseVAO() {
    if (_vao) {
        if (glExtensions().deleteVertexArraysOES) {
            glExtensions().deleteVertexArraysOES(1, &_vao);
        }
        _vao = 0;
        GL::bindVAO(0);
    }
}

// Meshes of one batch share a program state, so these values must be stored again for each mesh
// before the uniforms are applied.
void MeshCommand::setCommonUniforms() {
    _glProgramState->setUniformVec4("u_color", _displayColor);
    if (_matrixPaletteSize && _matrixPalette) {
        // The callback copies the pointer and the size, not the matrices, so the palette must stay
        // alive until the uniforms are applied. The size counts Vec4 rows: 20 bones need 60.
        const Vec4* palette = _matrixPalette;
        const int size = _matrixPaletteSize;
        _glProgramState->setUniformCallback("u_matrixPalette", [palette, size](GLProgram*, Uniform* uniform) {
            glUniform4fv(uniform->location, size, reinterpret_cast<const GLfloat*>(palette));
        });
    }
}

// Runs after the program state has been applied. With no lights in the scene it returns early, and
// u_color keeps the plain display color.
void MeshCommand::setLightUniforms() {
    const std::vector<const LightSource*>& sources = renderenv::sceneLights();
    if (sources.empty()) {
        return;
    }
    // Read now: a light may have changed since it entered the scene.
    std::vector<LightData> lights;
    lights.reserve(sources.size());
    for (const LightSource* source : sources) lights.push_back(source->getLightData());
    GLProgram* program = _glProgramState->getGLProgram();
    if (!program) {
        return;
    }

    if (_glProgramState->getVertexAttribsFlags() & (1u << GLProgram::VERTEX_ATTRIB_NORMAL)) {
        const Configuration* conf = Configuration::getInstance();
        const int maxDir = conf->getMaxSupportDirLightInShader();
        const int maxPoint = conf->getMaxSupportPointLightInShader();
        const int maxSpot = conf->getMaxSupportSpotLightInShader();
        LightArrays& a = s_lights;
        resetArray(a.dirColors, maxDir);
        resetArray(a.dirDirections, maxDir);
        resetArray(a.pointColors, maxPoint);
        resetArray(a.pointPositions, maxPoint);
        resetArray(a.pointRangeInverses, maxPoint);
        resetArray(a.spotColors, maxSpot);
        resetArray(a.spotPositions, maxSpot);
        resetArray(a.spotDirections, maxSpot);
        resetArray(a.spotInnerAngleCos, maxSpot);
        resetArray(a.spotOuterAngleCos, maxSpot);
        resetArray(a.spotRangeInverses, maxSpot);
        Vec3 ambient(0, 0, 0);
        int dirCount = 0, pointCount = 0, spotCount = 0;

        // Each type fills its own arrays from slot 0, and lights past the shader's limit are
        // dropped in list order. With maxPoint 2 and one point light of range 50,
        // pointRangeInverses becomes 0.02, 0. Ambient lights have no limit, as they add up to one
        // color.
        for (const LightData& light : lights) {
            if (!lightApplies(light, _lightMask)) {
                continue;
            }
            const Vec3 color = lightColor(light);
            switch (light.type) {
            case LightType::DIRECTIONAL:
                if (dirCount < maxDir) {
                    a.dirColors[dirCount] = color;
                    a.dirDirections[dirCount] = normalized(light.direction);
                    ++dirCount;
                }
                break;
            case LightType::POINT:
                if (pointCount < maxPoint) {
                    a.pointColors[pointCount] = color;
                    a.pointPositions[pointCount] = light.position;
                    a.pointRangeInverses[pointCount] = 1.0f / light.range;
                    ++pointCount;
                }
                break;
            case LightType::SPOT:
                if (spotCount < maxSpot) {
                    a.spotColors[spotCount] = color;
                    a.spotPositions[spotCount] = light.position;
                    a.spotDirections[spotCount] = normalized(light.direction);
                    a.spotInnerAngleCos[spotCount] = light.cosInnerAngle;
                    a.spotOuterAngleCos[spotCount] = light.cosOuterAngle;
                    a.spotRangeInverses[spotCount] = 1.0f / light.range;
                    ++spotCount;
                }
                break;
            case LightType::AMBIENT:
                ambient += color;
                break;
            }
        }

        // The arrays go up at full length, not just the slots in use, so the shader's unused slots
        // are overwritten too. A limit of 0 leaves the vectors empty, and nothing is uploaded.
        if (maxDir > 0) {
            setVec3Array(program, "u_DirLightSourceColor", a.dirColors);
            setVec3Array(program, "u_DirLightSourceDirection", a.dirDirections);
        }
        if (maxPoint > 0) {
            setVec3Array(program, "u_PointLightSourceColor", a.pointColors);
            setVec3Array(program, "u_PointLightSourcePosition", a.pointPositions);
            setFloatArray(program, "u_PointLightSourceRangeInverse", a.pointRangeInverses);
        }
        if (maxSpot > 0) {
            setVec3Array(program, "u_SpotLightSourceColor", a.spotColors);
            setVec3Array(program, "u_SpotLightSourcePosition", a.spotPositions);
            setVec3Array(program, "u_SpotLightSourceDirection", a.spotDirections);
            setFloatArray(program, "u_SpotLightSourceInnerAngleCos", a.spotInnerAngleCos);
            setFloatArray(program, "u_SpotLightSourceOuterAngleCos", a.spotOuterAngleCos);
            setFloatArray(program, "u_SpotLightSourceRangeInverse", a.spotRangeInverses);
        }
        program->setUniformLocationWith3f(program->getUniformLocationForName("u_AmbientLightSourceColor"),
                                          ambient.x, ambient.y, ambient.z);
        return;
    }

    // Without normals only ambient light tints the mesh.
    Vec3 ambient(0, 0, 0);
    bool found = false;
    for (const LightData& light : lights) {
        if (light.type == LightType::AMBIENT && lightApplies(light, _lightMask)) {
            const Color3B& c = light.color;
            const float i = light.intensity;
            ambient += Vec3(c.r * i, c.g * i, c.b * i);
            found = true;
        }
    }
    if (found) {
        ambient = Vec3(ambient.x / 255.0f, ambient.y / 255.0f, ambient.z / 255.0f);
    }
    // Replaces the value from setCommonUniforms. A display red of 0.8 under ambient red 51 at
    // intensity 1 gives 0.8 * 0.2 = 0.16. If no ambient light applies, the color becomes black;
    // alpha is kept either way.
    program->setUniformLocationWith4f(program->getUniformLocationForName("u_color"),
                                      _displayColor.x * ambient.x, _displayColor.y * ambient.y,
                                      _displayColor.z * ambient.z, _displayColor.w);
}

// Counts each mesh as one batch even when set-up is shared, so three meshes in a batch add 3. The
// vertex figure is the number of indices.
void MeshCommand::countDraw() const {
    if (Renderer* renderer = renderenv::currentRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_indexCount);
    }
}

// The VAO is built on first use and kept for later batches. On the path without one, the vertex
// buffer must be bound before the attributes are set.
void MeshCommand::preBatchDraw() {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (renderenv::supportsShareableVAO() && _vao == 0 && _glProgramState) {
        buildVAO();
    }
    if (_vao) {
        GL::bindVAO(_vao);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        if (_glProgramState) {
            _glProgramState->applyAttributes(true);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

void MeshCommand::batchDraw() {
    if (!_glProgramState) {
        return;
    }
    applyRenderState();
    setCommonUniforms();
    _glProgramState->applyGLProgram(_mv);
    _glProgramState->applyUniforms();
    setLightUniforms();
    // With an element buffer bound, the last argument is a byte offset, so null means the first
    // index.
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    countDraw();
}

// Tests _vao as preBatchDraw did, so it undoes the bindings that were really made.
void MeshCommand::postBatchDraw() {
    restoreRenderState();
    if (_vao) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

// Stands alone: binds the buffers directly without the VAO, and restores the render state itself,
// so it needs no preBatchDraw or postBatchDraw around it.
void MeshCommand::execute() {
    if (!_glProgramState) {
        return;
    }
    applyRenderState();
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    setCommonUniforms();
    _glProgramState->apply(_mv);
    setLightUniforms();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    countDraw();
    restoreRenderState();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace ge
