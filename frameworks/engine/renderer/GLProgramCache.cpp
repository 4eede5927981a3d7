/*
 * Keeps shader programs in a map by name and compiles the engine's own ones from a fixed table.
 * getGLProgram looks in the map, then in the table, and buildBuiltin turns a table row into a
 * compiled, linked and filed program through loadDefaultGLProgram. A row's index in the table
 * doubles as its bit in _builtinSettled, which marks the rows that getGLProgram must not build
 * again. After a lost context, reloadDefaultGLPrograms runs the same loading step on the program
 * objects already filed.
 */
#include "renderer/GLProgramCache.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "core/Configuration.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/shaders/BuiltinShaders.h"

namespace ge {

namespace {

// Holds the creation reference from getInstance until destroyInstance releases it, and is null
// outside that span.
GLProgramCache* g_sharedCache = nullptr;

// These values name a shader for loadDefaultGLProgram and are independent of table position:
// kShaderType_PositionColorTextureAsPointsize is 22 but sits at index 5, and
// kShaderType_PositionColor_noMVP is 5 but sits at index 6. No row uses 21, so asking for that
// type fails.
enum ShaderType {
    kShaderType_PositionTextureColor = 0,
    kShaderType_PositionTextureColor_noMVP = 1,
    kShaderType_PositionTextureColorAlphaTest = 2,
    kShaderType_PositionTextureColorAlphaTestNoMV = 3,
    kShaderType_PositionColor = 4,
    kShaderType_PositionColor_noMVP = 5,
    kShaderType_PositionTexture = 6,
    kShaderType_PositionTexture_uColor = 7,
    kShaderType_PositionTextureA8Color = 8,
    kShaderType_Position_uColor = 9,
    kShaderType_PositionLengthTextureColor = 10,
    kShaderType_LabelDistanceFieldNormal = 11,
    kShaderType_LabelDistanceFieldGlow = 12,
    kShaderType_LabelNormal = 13,
    kShaderType_LabelOutline = 14,
    kShaderType_3DPosition = 15,
    kShaderType_3DPositionTex = 16,
    kShaderType_3DSkinPositionTex = 17,
    kShaderType_3DPositionNormal = 18,
    kShaderType_3DPositionNormalTex = 19,
    kShaderType_3DSkinPositionNormalTex = 20,
    kShaderType_PositionColorTextureAsPointsize = 22,
    kShaderType_UIGrayScale = 23,
    kShaderType_ETC1ASPositionTextureColor = 24,
    kShaderType_ETC1ASPositionTextureColor_noMVP = 25,
    kShaderType_ETC1ASPositionTextureGray_noMVP = 26,
    kShaderType_PositionTextureA8Color_noMVP = 27,
};

// One table row. The strings are held through the address of their variable, so the text is read
// when a row is used and the table does not depend on which file's globals are initialised first.
// Rows may share sources: positionTextureColorFrag serves both the MVP and the no-MVP program.
struct BuiltinProgram {
    const char* const* key;  // GLProgram's name constant
    int type;
    const char* const* vertex;
    const char* const* fragment;
    bool lit;  // both sources get the light-count macros in front
};

// In load order.
const BuiltinProgram kBuiltinPrograms[] = {
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, kShaderType_PositionTextureColor,
     &shaders::positionTextureColorVert, &shaders::positionTextureColorFrag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, kShaderType_PositionTextureColor_noMVP,
     &shaders::positionTextureColorNoMVPVert, &shaders::positionTextureColorFrag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, kShaderType_PositionTextureColorAlphaTest,
     &shaders::positionTextureColorVert, &shaders::positionTextureColorAlphaTestFrag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, kShaderType_PositionTextureColorAlphaTestNoMV,
     &shaders::positionTextureColorNoMVPVert, &shaders::positionTextureColorAlphaTestFrag, false},
    {&GLProgram::SHADER_NAME_POSITION_COLOR, kShaderType_PositionColor, &shaders::positionColorVert,
     &shaders::positionColorFrag, false},
    {&GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE, kShaderType_PositionColorTextureAsPointsize,
     &shaders::positionColorPointSizeVert, &shaders::positionColorFrag, false},
    {&GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, kShaderType_PositionColor_noMVP,
     &shaders::positionTextureColorNoMVPVert, &shaders::positionColorFrag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE, kShaderType_PositionTexture, &shaders::positionTextureVert,
     &shaders::positionTextureFrag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, kShaderType_PositionTexture_uColor,
     &shaders::positionTextureVert, &shaders::positionTextureUColorFrag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, kShaderType_PositionTextureA8Color,
     &shaders::positionTextureColorVert, &shaders::positionTextureA8ColorFrag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR_NO_MVP, kShaderType_PositionTextureA8Color_noMVP,
     &shaders::positionTextureColorNoMVPVert, &shaders::positionTextureA8ColorFrag, false},
    {&GLProgram::SHADER_NAME_POSITION_U_COLOR, kShaderType_Position_uColor, &shaders::positionUColorVert,
     &shaders::positionColorFrag, false},
    {&GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, kShaderType_PositionLengthTextureColor,
     &shaders::positionColorLengthTextureVert, &shaders::positionColorLengthTextureFrag, false},
    {&GLProgram::SHADER_NAME_POSITION_GRAYSCALE, kShaderType_UIGrayScale, &shaders::positionTextureColorNoMVPVert,
     &shaders::positionTextureGrayFrag, false},
    {&GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR, kShaderType_ETC1ASPositionTextureColor,
     &shaders::positionTextureColorVert, &shaders::etc1ASPositionTextureColorFrag, false},
    {&GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP, kShaderType_ETC1ASPositionTextureColor_noMVP,
     &shaders::positionTextureColorNoMVPVert, &shaders::etc1ASPositionTextureColorFrag, false},
    {&GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP, kShaderType_ETC1ASPositionTextureGray_noMVP,
     &shaders::positionTextureColorNoMVPVert, &shaders::etc1ASPositionTextureGrayFrag, false},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, kShaderType_LabelDistanceFieldNormal,
     &shaders::positionTextureColorVert, &shaders::labelDistanceFieldNormalFrag, false},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, kShaderType_LabelDistanceFieldGlow,
     &shaders::positionTextureColorVert, &shaders::labelDistanceFieldGlowFrag, false},
    {&GLProgram::SHADER_NAME_LABEL_NORMAL, kShaderType_LabelNormal, &shaders::positionTextureColorVert,
     &shaders::labelNormalFrag, false},
    {&GLProgram::SHADER_NAME_LABEL_OUTLINE, kShaderType_LabelOutline, &shaders::positionTextureColorVert,
     &shaders::labelOutlineFrag, false},
    {&GLProgram::SHADER_3D_POSITION, kShaderType_3DPosition, &shaders::positionTexture3DVert, &shaders::colorFrag3D,
     false},
    {&GLProgram::SHADER_3D_POSITION_TEXTURE, kShaderType_3DPositionTex, &shaders::positionTexture3DVert,
     &shaders::colorTextureFrag3D, false},
    {&GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, kShaderType_3DSkinPositionTex, &shaders::skinPositionTexture3DVert,
     &shaders::colorTextureFrag3D, false},
    {&GLProgram::SHADER_3D_POSITION_NORMAL, kShaderType_3DPositionNormal, &shaders::positionNormalTexture3DVert,
     &shaders::colorNormalFrag3D, true},
    {&GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, kShaderType_3DPositionNormalTex,
     &shaders::positionNormalTexture3DVert, &shaders::colorNormalTextureFrag3D, true},
    {&GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, kShaderType_3DSkinPositionNormalTex,
     &shaders::skinPositionNormalTexture3DVert, &shaders::colorNormalTextureFrag3D, true},
};

// _builtinSettled has kBuiltinCount bits and is indexed by table position. With a row added and
// the count left at 27, index 27 would make set() and test() throw std::out_of_range; this stops
// the build instead.
static_assert(std::size(kBuiltinPrograms) == GLProgramCache::kBuiltinCount);

// The index of a built-in key in kBuiltinPrograms, or -1.
int builtinIndex(const std::string& key) {
    // Compares text, not addresses, since the key comes from the caller. The scan is linear, but
    // getGLProgram reaches it only for names its map does not hold.
    for (size_t i = 0; i < std::size(kBuiltinPrograms); ++i) {
        if (key == *kBuiltinPrograms[i].key) return static_cast<int>(i);
    }
    return -1;
}

// Searches by type because a type is not a table index. Null for a type without a row, such as 21.
const BuiltinProgram* findBuiltin(int type) {
    for (const auto& builtin : kBuiltinPrograms) {
        if (builtin.type == type) return &builtin;
    }
    return nullptr;
}

// The light-count macros the lit 3D shaders are compiled with.
std::string lightMacros() {
    // The limits are read at each call, so a changed configuration reaches only the lit programs
    // built or rebuilt afterwards.
    Configuration* configuration = Configuration::getInstance();
    char text[256];
    // The GLSL preprocessor needs each directive on a line of its own, and the closing newline
    // keeps the shader's first line apart from the last macro. The fixed text is about 100
    // characters and three ints take at most 33, so 256 bytes are enough.
    std::snprintf(text, sizeof text,
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n#define "
                  "MAX_SPOT_LIGHT_NUM %d \n",
                  configuration->getMaxSupportDirLightInShader(), configuration->getMaxSupportPointLightInShader(),
                  configuration->getMaxSupportSpotLightInShader());
    return text;
}

}  // namespace

// Creates the cache on first use, and again on the first call after destroyInstance; that new
// cache starts with an empty map and no settled bits.
GLProgramCache* GLProgramCache::getInstance() {
    if (!g_sharedCache) {
        g_sharedCache = new GLProgramCache();
        g_sharedCache->setHeldByEngine(true);
    }
    return g_sharedCache;
}

void GLProgramCache::destroyInstance() {
    if (g_sharedCache) {
        GLProgramCache* cache = g_sharedCache;
        // Cleared before the release, so that a getInstance call made while the cache is being
        // destroyed cannot return the dying object.
        g_sharedCache = nullptr;
        cache->release();
    }
}

GLProgramCache::GLProgramCache() { _programs.max_load_factor(1.0f); }

// Defined where GLProgram is a complete type: the header only forward-declares it, and destroying
// the map destroys its RefPtrs to programs.
GLProgramCache::~GLProgramCache() = default;

void GLProgramCache::loadDefaultGLPrograms() {
    // buildBuiltin logs a failed row and returns, so the loop carries on with the rest.
    for (size_t i = 0; i < std::size(kBuiltinPrograms); ++i) buildBuiltin(i);
}

GLProgram* GLProgramCache::buildBuiltin(size_t index) {
    const BuiltinProgram& builtin = kBuiltinPrograms[index];
    // Marked before the attempt, so that a failure is remembered too: a later request finds the
    // bit set and no map entry, and gets null instead of compiling the failing source again on
    // each call.
    _builtinSettled.set(index);
    // Building uses the new program (its sampler uniforms are set); a
    // request made while another program is in use must not change it.
    GLint inUse = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
    auto* program = new GLProgram();
    const bool built = loadDefaultGLProgram(program, builtin.type);
    // Restored before the result is looked at, so both outcomes leave the caller's program in use.
    // If none was, GL reported 0 and 0 is set again.
    GL::useProgram(static_cast<GLuint>(inUse));
    if (!built) {
        log("ge: ERROR: the built-in program '%s' could not be built and is not available", *builtin.key);
        program->release();
        return nullptr;
    }
    // The cache holds the creation reference.
    _programs[*builtin.key] = RefPtr<GLProgram>::adopt(program);
    return program;
}

// Follows the order GL needs: compile, bind attribute slots, link, then read the uniforms. On
// failure the program stays with the caller: buildBuiltin releases it, reloadDefaultGLPrograms
// keeps it filed. A null program or a type without a row fails before anything is compiled.
bool GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type) {
    const BuiltinProgram* builtin = findBuiltin(type);
    if (!builtin || !program) {
        log("ge: ERROR: unknown built-in shader type %d", type);
        return false;
    }
    bool compiled = false;
    if (builtin->lit) {
        const std::string macros = lightMacros();
        // The macros go first because a definition must precede its use. The joined strings are
        // temporaries, so their character pointers are valid only until this statement ends.
        compiled = program->initWithByteArrays((macros + *builtin->vertex).c_str(), (macros + *builtin->fragment).c_str());
    } else {
        compiled = program->initWithByteArrays(*builtin->vertex, *builtin->fragment);
    }
    if (!compiled) return false;
    // In GL, binding an attribute to a slot takes effect at the next link, so this cannot move
    // below link().
    if (type == kShaderType_Position_uColor) program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    if (!program->link()) return false;
    // Uniform locations exist only once the program is linked.
    program->updateUniforms();
    return true;
}

void GLProgramCache::reloadDefaultGLPrograms() {
    for (const auto& builtin : kBuiltinPrograms) {
        auto it = _programs.find(*builtin.key);
        // A name missing from the map was not built yet, failed to build or was removed; in none
        // of these cases is there an object to refill.
        if (it == _programs.end()) continue;
        GLProgram* program = it->second.get();
        program->reset();
        if (!loadDefaultGLProgram(program, builtin.type)) {
            log("ge: ERROR: the built-in program '%s' could not be rebuilt", *builtin.key);
        }
    }
}

// The map is asked first, so a program filed through addGLProgram wins over the table row of the
// same name. The result is borrowed from the map: a caller that keeps it past a later addGLProgram
// for that key needs a reference of its own.
GLProgram* GLProgramCache::getGLProgram(const std::string& key) {
    auto it = _programs.find(key);
    if (it != _programs.end()) return it->second.get();
    const int index = builtinIndex(key);
    // Settled but not in the map means that the build failed or the key was removed. The sign is
    // tested first, since -1 cast to size_t would be out of range for test().
    if (index < 0 || _builtinSettled.test(static_cast<size_t>(index))) return nullptr;
    return buildBuiltin(static_cast<size_t>(index));
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
    const int index = builtinIndex(key);
    // Set for a null program as well: once a built-in name is removed, getGLProgram returns null
    // for it instead of building it again.
    if (index >= 0) _builtinSettled.set(static_cast<size_t>(index));
    if (program) {
        _programs[key] = program;
    } else {
        _programs.erase(key);
    }
}

}  // namespace ge
