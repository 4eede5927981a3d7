/*
 * Turns vertex and fragment source text into a linked GL program and feeds its uniforms. Control
 * runs in a fixed order: an init method compiles and attaches the shaders, link() fixes the
 * attribute locations and reads back the active names, and updateUniforms() looks up the engine's
 * own uniforms, which setUniformsForBuiltins() then fills. The uniform setters share one cache of
 * sent bytes, keyed by location, and call GL only when those bytes change. GL applies uniform
 * values to the program in use, so use() has to come before any setter, otherwise the cache
 * records a value that went to another program.
 */
#include "renderer/GLProgram.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/math/Mat4.h"
#include "renderer/GLStateCache.h"

namespace ge {

// The key strings do not follow mechanically from the constant names
// (SHADER_NAME_POSITION_GRAYSCALE is "ShaderUIGrayScale", the ETC1AS keys start with '#'), so use
// the constants rather than spelling a key out. They are plain literals, set before any dynamic
// initialisation runs, so static objects in other files can read them.
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV = "ShaderPositionTextureColorAlphaTest_NoMV";
const char* GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE = "ShaderPositionColorTexAsPointsize";
const char* GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR_NO_MVP = "ShaderPositionTextureA8Color_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
const char* GLProgram::SHADER_NAME_POSITION_GRAYSCALE = "ShaderUIGrayScale";
const char* GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR = "#ShaderETC1ASPositionTextureColor";
const char* GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP = "#ShaderETC1ASPositionTextureColor_noMVP";
const char* GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP = "#ShaderETC1ASPositionTextureGray_noMVP";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* GLProgram::SHADER_3D_POSITION = "Shader3DPosition";
const char* GLProgram::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
const char* GLProgram::SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
const char* GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";

// These must match the spelling in kUniformHeader and kBuiltinUniformNames, since GL finds
// uniforms by text alone. The header declares neither GE_AmbientColor nor GE_alpha_value, so a
// shader that uses one has to declare it itself.
const char* GLProgram::UNIFORM_NAME_AMBIENT_COLOR = "GE_AmbientColor";
const char* GLProgram::UNIFORM_NAME_P_MATRIX = "GE_PMatrix";
const char* GLProgram::UNIFORM_NAME_MV_MATRIX = "GE_MVMatrix";
const char* GLProgram::UNIFORM_NAME_MVP_MATRIX = "GE_MVPMatrix";
const char* GLProgram::UNIFORM_NAME_NORMAL_MATRIX = "GE_NormalMatrix";
const char* GLProgram::UNIFORM_NAME_TIME = "GE_Time";
const char* GLProgram::UNIFORM_NAME_SIN_TIME = "GE_SinTime";
const char* GLProgram::UNIFORM_NAME_COS_TIME = "GE_CosTime";
const char* GLProgram::UNIFORM_NAME_RANDOM01 = "GE_Random01";
const char* GLProgram::UNIFORM_NAME_SAMPLER0 = "GE_Texture0";
const char* GLProgram::UNIFORM_NAME_SAMPLER1 = "GE_Texture1";
const char* GLProgram::UNIFORM_NAME_SAMPLER2 = "GE_Texture2";
const char* GLProgram::UNIFORM_NAME_SAMPLER3 = "GE_Texture3";
// Has no entry in kBuiltinUniformNames, and parseUniforms() skips names starting with "GE_", so
// getUniform() does not find it. Its location has to be asked for with getUniformLocation().
const char* GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "GE_alpha_value";

// The names up to a_normal are repeated in kFixedAttributes, which gives them their locations; a
// name changed in one place only would leave its location to the linker.
const char* GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
const char* GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";
const char* GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
const char* GLProgram::ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";

namespace {

// Comes first in every vertex shader handed to GL, ahead of the shared header, so that the
// precision applies to the header's declarations too.
constexpr const char* kVertexPrecision = "precision highp float;\n precision highp int;\n";
// GLSL ES gives fragment shaders no default float precision, so without this line a source that
// does not set its own would fail to compile. Medium precision is used because ES 2 devices need
// not support highp in fragment shaders.
constexpr const char* kFragmentPrecision = "precision mediump float;\n precision mediump int;\n";
// Declaring a uniform here does not make it active: one the source never uses is dropped at link
// time and its location reads as -1, which is how updateUniforms() tells what a program needs. A
// source must not declare these names again with another type.
constexpr const char* kUniformHeader =
    "uniform mat4 GE_PMatrix;\n"
    "uniform mat4 GE_MVMatrix;\n"
    "uniform mat4 GE_MVPMatrix;\n"
    "uniform mat3 GE_NormalMatrix;\n"
    "uniform vec4 GE_Time;\n"
    "uniform vec4 GE_SinTime;\n"
    "uniform vec4 GE_CosTime;\n"
    "uniform vec4 GE_Random01;\n"
    "uniform sampler2D GE_Texture0;\n"
    "uniform sampler2D GE_Texture1;\n"
    "uniform sampler2D GE_Texture2;\n"
    "uniform sampler2D GE_Texture3;\n"
    "//GE INCLUDES END\n\n";

// Fixed locations bound before every link.
const struct {
    const char* name;
    GLuint location;
} kFixedAttributes[] = {
    {"a_position", GLProgram::VERTEX_ATTRIB_POSITION},   {"a_color", GLProgram::VERTEX_ATTRIB_COLOR},
    {"a_texCoord", GLProgram::VERTEX_ATTRIB_TEX_COORD},  {"a_texCoord1", GLProgram::VERTEX_ATTRIB_TEX_COORD1},
    {"a_texCoord2", GLProgram::VERTEX_ATTRIB_TEX_COORD2}, {"a_texCoord3", GLProgram::VERTEX_ATTRIB_TEX_COORD3},
    {"a_normal", GLProgram::VERTEX_ATTRIB_NORMAL},
};

// Indexed by the UNIFORM_ enumerators, so the order here must be the order of that enum. A new
// built-in needs its name at the same position; a missing one would leave a null pointer that
// updateUniforms() hands to GL.
const char* const kBuiltinUniformNames[GLProgram::UNIFORM_MAX] = {
    "GE_AmbientColor", "GE_PMatrix", "GE_MVMatrix",  "GE_MVPMatrix", "GE_NormalMatrix",
    "GE_Time",         "GE_SinTime", "GE_CosTime",   "GE_Random01",  "GE_Texture0",
    "GE_Texture1",     "GE_Texture2", "GE_Texture3",
};

// Replaces the records of a map with fresh ones while keeping the entries
// (and so the addresses program states point at) of names that remain.
template <typename Record>
void replaceRecords(std::unordered_map<std::string, Record>& records, std::unordered_map<std::string, Record>&& fresh) {
    // First drop the names that are gone. erase() returns the next iterator and leaves references
    // to the other entries valid, so surviving records do not move.
    for (auto it = records.begin(); it != records.end();) {
        it = fresh.count(it->first) ? std::next(it) : records.erase(it);
    }
    // Assigning through operator[] overwrites an existing record in place and adds new ones.
    // Replacing the whole map instead would leave pointers from getUniform() and getVertexAttrib()
    // dangling after a second link.
    for (auto& [name, record] : fresh) records[name] = std::move(record);
}

// The log is cut to 1023 characters plus the terminator. The buffer starts zeroed, so it reads as
// an empty string if GL writes nothing.
std::string programInfoLog(GLuint program) {
    char log[1024] = {};
    GLsizei length = 0;
    glGetProgramInfoLog(program, sizeof log, &length, log);
    return log;
}

}  // namespace

GLProgram::GLProgram() = default;

// The shader handles are non-zero here only when link() never ran after compiling, for instance
// because one shader failed; link() clears them otherwise. After reset() every handle is 0 and no
// GL call is made.
GLProgram::~GLProgram() {
    if (_vertShader) glDeleteShader(_vertShader);
    if (_fragShader) glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    if (_program) GL::deleteProgram(_program);
}

namespace {
// Compiled, linked and with its uniforms read, or not made at all.
bool linkAndReadUniforms(GLProgram* program, bool compiled) {
    // The order matters: a program whose shaders failed is never linked, and uniform locations
    // exist only once linking has succeeded.
    if (!compiled || !program->link()) return false;
    program->updateUniforms();
    return true;
}
}  // namespace

// The compile step runs first, as the argument, and its result decides whether
// linkAndReadUniforms() goes on to link. Any failure makes the callback return false.
GLProgram* GLProgram::createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray) {
    return createWith<GLProgram>([&](GLProgram* program) {
        return linkAndReadUniforms(program, program->initWithByteArrays(vShaderByteArray, fShaderByteArray));
    });
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename) {
    return createWith<GLProgram>([&](GLProgram* program) {
        return linkAndReadUniforms(program, program->initWithFilenames(vShaderFilename, fShaderFilename));
    });
}

// Resolves both names to full paths, reads the text and hands over to initWithByteArrays(). The
// two strings are locals that outlive that call, so the c_str() pointers stay valid while GL
// copies the source. Neither pointer is null, so on this path both shaders are always compiled.
bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename) {
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils) {
        log("ge: ERROR: shader files cannot be read without file access");
        return false;
    }
    const std::string vertexSource = fileUtils->getStringFromFile(fileUtils->fullPathForFilename(vShaderFilename));
    const std::string fragmentSource = fileUtils->getStringFromFile(fileUtils->fullPathForFilename(fShaderFilename));
    return initWithByteArrays(vertexSource.c_str(), fragmentSource.c_str());
}

// Leaves the program compiled and attached but not linked; link() and then updateUniforms() must
// follow before it can draw.
bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray) {
    _program = glCreateProgram();
    _vertShader = _fragShader = 0;
    // On failure the shader handle is kept, so getVertexShaderLog() can still return the reason
    // and the destructor can delete it.
    if (vShaderByteArray && !compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray)) {
        log("ge: ERROR: Failed to compile vertex shader");
        return false;
    }
    if (fShaderByteArray && !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray)) {
        log("ge: ERROR: Failed to compile fragment shader");
        return false;
    }
    // A handle is still 0 when its source was null, and there is then nothing to attach.
    if (_vertShader) glAttachShader(_program, _vertShader);
    if (_fragShader) glAttachShader(_program, _fragShader);
    // A new program starts with its own default uniform values. Copies left from an earlier
    // program would make the setters skip values that this one has never received.
    _uniformValues.clear();
    return true;
}

// Writes the new handle to *shader whether or not compiling works. The log gets the full text as
// GL saw it, so line numbers in the compiler's messages can be matched against it.
bool GLProgram::compileShader(GLuint* shader, GLenum type, const char* source) {
    // GL joins the three strings in this order. The caller's source therefore starts after the
    // precision lines and the header, and cannot open with a #version directive, which has to
    // precede everything else.
    const GLchar* sources[] = {type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision, kUniformHeader,
                               source};
    *shader = glCreateShader(type);
    // A null length array tells GL that each of the three strings ends at its terminator.
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);
    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status) return status == GL_TRUE;

    // The length GL reports includes the terminator, so the buffer is large enough for it;
    // strlen() then trims the string to the text itself.
    GLint length = 0;
    glGetShaderiv(*shader, GL_SHADER_SOURCE_LENGTH, &length);
    std::string framed(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) glGetShaderSource(*shader, length, nullptr, framed.data());
    framed.resize(std::strlen(framed.c_str()));
    log("ge: ERROR: Failed to compile shader:\n%s", framed.c_str());
    log("ge: %s", shaderLog(*shader).c_str());
    return false;
}

// Needs a program from an init method. Link again after bindAttribLocation() for the new binding
// to take effect. The built-in locations are not refreshed here, so call updateUniforms() after
// each successful link.
bool GLProgram::link() {
    if (!_program) {
        log("ge: ERROR: cannot link a program that was not initialised");
        return false;
    }
    // Bindings count only at the next link, so they must be made before it. Sharing the same
    // locations lets one vertex layout serve different programs. Names that the shader lacks are
    // ignored by GL.
    for (const auto& attribute : kFixedAttributes) {
        glBindAttribLocation(_program, attribute.location, attribute.name);
    }
    GL::noteResourcesChanged();  // a program linked again draws differently
    glLinkProgram(_program);

    // GL says whether the link worked; a failed program must not be used as
    // if it were fine (it would draw nothing and leave GL errors behind).
    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    const bool linked = status == GL_TRUE;
    if (linked) {
        parseVertexAttribs();
        parseUniforms();
    } else {
        // The records of an earlier link stay: program states point at them.
        log("ge: ERROR: Failed to link shader program: '%s'", programInfoLog(_program).c_str());
    }
    // Shaders attached to a program are only marked for deletion and freed when the program goes,
    // so the linked program keeps working and can be linked again. From here on the handles are 0
    // and both shader logs come back empty.
    if (_vertShader) glDeleteShader(_vertShader);
    if (_fragShader) glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    return linked;
}

// Rebuilds the attribute records from what the linker kept; attributes that the shader declares
// but never uses are absent.
void GLProgram::parseVertexAttribs() {
    std::unordered_map<std::string, VertexAttrib> attributes;
    GLint activeAttributes = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    // The reported maximum includes the terminator. With "a_position" as the longest name it is 11
    // and the buffer holds 12; with no attributes it is 0 and the buffer still holds 2.
    std::vector<GLchar> name(static_cast<size_t>(maxLength > 0 ? maxLength : 1) + 1);
    for (GLint i = 0; i < activeAttributes; ++i) {
        VertexAttrib attribute;
        GLsizei length = 0;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
                          &attribute.size, &attribute.type, name.data());
        attribute.name.assign(name.data(), static_cast<size_t>(length));
        // The loop counter numbers the active attributes and is not a location, so the location
        // has to be asked for by name.
        attribute.index = static_cast<GLuint>(glGetAttribLocation(_program, attribute.name.c_str()));
        attributes[attribute.name] = attribute;
    }
    replaceRecords(_vertexAttribs, std::move(attributes));
}

// A linked program may have no active uniforms (the changed-areas fill has
// none): its records are then emptied, and that is no error.
void GLProgram::parseUniforms() {
    // Collected apart and merged at the end, so records already handed out are touched only once
    // the new set is complete.
    std::unordered_map<std::string, Uniform> uniforms;
    GLint activeUniforms = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &activeUniforms);
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    std::vector<GLchar> name(static_cast<size_t>(maxLength > 0 ? maxLength : 1) + 1);
    for (GLint i = 0; i < activeUniforms; ++i) {
        Uniform uniform;
        GLsizei length = 0;
        glGetActiveUniform(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
                           &uniform.size, &uniform.type, name.data());
        uniform.name.assign(name.data(), static_cast<size_t>(length));
        // Built-ins are kept by index in _builtInUniforms instead. A name shorter than three
        // characters simply compares as different and is kept.
        if (uniform.name.compare(0, 3, "GE_") == 0) continue;
        // Arrays are known by their bare name ("u_lights[0]" -> "u_lights").
        const size_t bracket = uniform.name.rfind('[');
        if (bracket != std::string::npos) uniform.name.resize(bracket);
        // For an array the bare name gives the location of its first element, which is where the
        // array setters start writing.
        uniform.location = glGetUniformLocation(_program, uniform.name.c_str());
        // glGetError() also clears the error it returns, and that error may stem from an earlier
        // GL call rather than from this lookup. It is only logged; the record is stored either
        // way.
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) log("error: 0x%x", static_cast<unsigned>(error));
        uniforms[uniform.name] = uniform;
    }
    replaceRecords(_userUniforms, std::move(uniforms));
}

// Needs a linked program and leaves it as the one in use. Run it again after every link, since
// locations may change.
void GLProgram::updateUniforms() {
    for (int i = 0; i < UNIFORM_MAX; ++i) {
        // A uniform that is not active gives -1. The flags below rest on that value, and the
        // setters ignore it.
        _builtInUniforms[i] = glGetUniformLocation(_program, kBuiltinUniformNames[i]);
    }
    _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _flags.usesNormal = _builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1;
    // One flag covers all three time vectors: if any is active all three are sent, and the setters
    // drop those whose location is -1.
    _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    // The sampler values below go to whichever program GL has in use, so this one must be made
    // current first.
    use();
    for (int unit = 0; unit < 4; ++unit) {
        // Relies on the four sampler enumerators being consecutive: GE_Texture0 reads texture unit
        // 0, and so on up to GE_Texture3 on unit 3.
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1) setUniformLocationWith1i(location, unit);
    }
}

// Goes through the GL state wrapper rather than glUseProgram(), so that its record of the current
// program stays right.
void GLProgram::use() { GL::useProgram(_program); }

// The shorter overloads only supply what is missing: this one takes the model-view matrix from the
// Director, the next one the projection, and the last does the work.
void GLProgram::setUniformsForBuiltins() {
    setUniformsForBuiltins(Director::getInstance()->getMatrix(Director::MATRIX_STACK_MODELVIEW));
}

void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    setUniformsForBuiltins(Director::getInstance()->getMatrix(Director::MATRIX_STACK_PROJECTION), modelView);
}

// Sends only the groups that updateUniforms() flagged, so matrices nobody reads are never
// multiplied or inverted. The program must already be in use. GE_AmbientColor is looked up but not
// filled here.
void GLProgram::setUniformsForBuiltins(const Mat4& projection, const Mat4& modelView) {
    if (_flags.usesP) setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    if (_flags.usesMV) setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    if (_flags.usesMVP) {
        // The projection stands on the left because a vertex is taken through the model-view
        // matrix first. The product is made only when the shader reads it.
        const Mat4 mvp = projection * modelView;
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], mvp.m, 1);
    }
    if (_flags.usesNormal) {
        // Normals need the inverse transpose of the model-view matrix to stay perpendicular to a
        // surface under uneven scaling. A scale of (2, 1, 1) gives (0.5, 1, 1). The translation is
        // cleared first, as it must not move a direction.
        Mat4 normalMatrix = modelView;
        normalMatrix.m[12] = normalMatrix.m[13] = normalMatrix.m[14] = 0.0f;
        normalMatrix.inverse();
        normalMatrix.transpose();
        // Copies the upper left 3x3 part out of the 4x4 matrix. Entries 3, 7 and 11 are skipped
        // because a mat3 column has three values, not four.
        const GLfloat normal[9] = {normalMatrix.m[0], normalMatrix.m[1], normalMatrix.m[2],
                                   normalMatrix.m[4], normalMatrix.m[5], normalMatrix.m[6],
                                   normalMatrix.m[8], normalMatrix.m[9], normalMatrix.m[10]};
        setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], normal, 1);
    }
    if (_flags.usesTime) {
        const Director* director = Director::getInstance();
        // Time is counted in frames, not read from a clock: 120 frames at an interval of 1/60 give
        // 2, and GE_Time becomes (0.2, 2, 4, 8).
        const float time = static_cast<float>(director->getTotalFrames() * director->getAnimationInterval());
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2, time * 4);
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::sin(time));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::cos(time));
    }
    if (_flags.usesRandom) {
        constexpr float kScale = 1.0f / 2147483648.0f;  // 2^-31: rand() gives [0, 2^31)
        // Four separate draws, made anew on each call, so two fills in the same frame normally
        // differ. A rand() value of 1073741824 (2^30) gives 0.5.
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], static_cast<float>(std::rand()) * kScale,
                                 static_cast<float>(std::rand()) * kScale, static_cast<float>(std::rand()) * kScale,
                                 static_cast<float>(std::rand()) * kScale);
    }
}

// Deletes nothing: with the context gone the old names mean nothing, and in a new context they
// could belong to other objects. To rebuild, call an init method, link() and updateUniforms() in
// that order. The attribute and user uniform records stay, so pointers to them survive until the
// next link replaces their contents.
void GLProgram::reset() {
    _vertShader = _fragShader = 0;
    _program = 0;
    for (GLint& location : _builtInUniforms) location = 0;
    _uniformValues.clear();
}

// An index outside the enum gives -1, the same answer as for an absent uniform, and the setters
// ignore both.
GLint GLProgram::getBuiltInUniformLocation(int index) const {
    return index >= 0 && index < UNIFORM_MAX ? _builtInUniforms[index] : -1;
}

// Asks GL on every call, so code that runs per draw should keep the result, or the record from
// getUniform(). Unlike getUniform() it also finds the "GE_" names.
GLint GLProgram::getUniformLocation(const std::string& name) const {
    return glGetUniformLocation(_program, name.c_str());
}

GLint GLProgram::getUniformLocationForName(const char* name) const {
    return name ? glGetUniformLocation(_program, name) : -1;
}

GLint GLProgram::getAttribLocation(const std::string& name) const {
    return glGetAttribLocation(_program, name.c_str());
}

// Has no effect on a program that is already linked until link() runs again. Names in
// kFixedAttributes are bound again there, which overrides a location given here.
void GLProgram::bindAttribLocation(const std::string& name, GLuint index) const {
    glBindAttribLocation(_program, index, name.c_str());
}

// Knows only active uniforms without the "GE_" prefix, and arrays by their bare name. Null when
// there is none. The pointer survives another link as long as the new program still has that name;
// otherwise the record is erased.
Uniform* GLProgram::getUniform(const std::string& name) {
    auto it = _userUniforms.find(name);
    return it != _userUniforms.end() ? &it->second : nullptr;
}

// Null for an attribute that is not active. The pointer holds under the same condition as one from
// getUniform().
VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    auto it = _vertexAttribs.find(name);
    return it != _vertexAttribs.end() ? &it->second : nullptr;
}

std::string GLProgram::shaderLog(GLuint shader) const {
    if (!shader) return "";
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // A length of 0 means that there is no log.
    if (length < 1) return "";
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, text.data());
    // The length asked for counted the terminator while the written count does not, so this trims
    // the spare zero from the end.
    text.resize(static_cast<size_t>(written));
    return text;
}

// Has text only between compiling and linking, or after a failed compile, because link() zeroes
// the shader handles.
std::string GLProgram::getVertexShaderLog() const { return shaderLog(_vertShader); }

std::string GLProgram::getFragmentShaderLog() const { return shaderLog(_fragShader); }

std::string GLProgram::getDescription() const {
    char text[128];
    std::snprintf(text, sizeof text, "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), _program, _vertShader, _fragShader);
    return text;
}

// Decides whether a setter calls GL, and records the value as sent before the setter sends it. A
// value set by calling glUniform directly bypasses the copy, and a later setter call with the old
// value would then be skipped.
bool GLProgram::updateUniformLocation(GLint location, const void* data, size_t bytes) {
    if (location < 0) return false;
    auto it = _uniformValues.find(location);
    if (it == _uniformValues.end()) {
        const auto* begin = static_cast<const uint8_t*>(data);
        _uniformValues.emplace(location, std::vector<uint8_t>(begin, begin + bytes));
        return true;
    }
    std::vector<uint8_t>& cached = it->second;
    // Compares raw bytes, not numbers: 0.0f and -0.0f count as different and are sent again, while
    // a NaN with the same bits counts as unchanged.
    if (cached.size() == bytes && std::memcmp(cached.data(), data, bytes) == 0) return false;
    // A different size (a longer array update) replaces the copy whole.
    const auto* begin = static_cast<const uint8_t*>(data);
    // Three vec4 values take 48 bytes; a following update of two takes 32, so it is sent even if
    // those two are the same.
    cached.assign(begin, begin + bytes);
    return true;
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    if (updateUniformLocation(location, &i1, sizeof i1)) glUniform1i(location, i1);
}

// numberOfArrays counts vectors, not ints: 3 means six ints, 24 bytes. The same holds for the
// other array setters, and the caller's array must be at least that long, as it is read in full to
// compare and copy.
void GLProgram::setUniformLocationWith2iv(GLint location, const GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 2 * numberOfArrays)) {
        glUniform2iv(location, static_cast<GLsizei>(numberOfArrays), ints);
    }
}

void GLProgram::setUniformLocationWith3iv(GLint location, const GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 3 * numberOfArrays)) {
        glUniform3iv(location, static_cast<GLsizei>(numberOfArrays), ints);
    }
}

void GLProgram::setUniformLocationWith4iv(GLint location, const GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 4 * numberOfArrays)) {
        glUniform4iv(location, static_cast<GLsizei>(numberOfArrays), ints);
    }
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    if (updateUniformLocation(location, &f1, sizeof f1)) glUniform1f(location, f1);
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    // Gathers the components in one block of memory so that they can be compared and stored as
    // bytes; the cache sees no difference between this and an array setter sending the same
    // values.
    const GLfloat values[2] = {f1, f2};
    if (updateUniformLocation(location, values, sizeof values)) glUniform2f(location, f1, f2);
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    const GLfloat values[3] = {f1, f2, f3};
    if (updateUniformLocation(location, values, sizeof values)) glUniform3f(location, f1, f2, f3);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    const GLfloat values[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, values, sizeof values)) glUniform4f(location, f1, f2, f3, f4);
}

// Here each element is a single float, so the count is the number of floats.
void GLProgram::setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * numberOfArrays)) {
        glUniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 3 * numberOfArrays)) {
        glUniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays)) {
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

// Four floats for each matrix. ES 2 accepts only GL_FALSE for the transpose argument, so in all
// three matrix setters the caller must supply the values column by column.
void GLProgram::setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 4 * numberOfMatrices)) {
        glUniformMatrix2fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

// Nine floats for each matrix, tightly packed with no padding after a column, as the normal matrix
// is built in setUniformsForBuiltins().
void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 9 * numberOfMatrices)) {
        glUniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

// Sixteen floats, 64 bytes, for each matrix. Comparing them spares the GL call when consecutive
// draws share a matrix, as with an unchanged projection.
void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices)) {
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

}  // namespace ge
