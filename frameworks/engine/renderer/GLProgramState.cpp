/*
 * Stores uniform values and vertex attribute set-ups for a shader program and sends them to GL
 * when asked to apply. Setters only record: they find the UniformValue or VertexAttribValue that
 * init() made and put a value or a callback in it. apply() then puts the program in use, sets up
 * the attribute arrays and sends the uniforms. _uniforms is keyed by location, and _uniformsByName
 * leads from a name to that key. _vertexAttribsFlags carries a bit, by attribute index, for
 * attributes that have something to apply. Changing the program discards the stored values.
 */
#include "renderer/GLProgramState.h"

#include <cstring>

#include "core/Log.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"

namespace ge {

// ------------------------------------------------------------ UniformValue

void UniformValue::useValue() {
    // Value and callback exclude each other. The value setters call this first, because apply()
    // looks at _useCallback before it reads _value and would otherwise go on running the old
    // callback.
    _useCallback = false;
    _callback = nullptr;
}

void UniformValue::setFloat(float value) {
    useValue();
    _value.floatValue = value;
}

void UniformValue::setInt(int value) {
    useValue();
    _value.intValue = value;
}

void UniformValue::setVec2(const Vec2& value) {
    useValue();
    _value.v2Value[0] = value.x;
    _value.v2Value[1] = value.y;
}

void UniformValue::setVec3(const Vec3& value) {
    useValue();
    _value.v3Value[0] = value.x;
    _value.v3Value[1] = value.y;
    _value.v3Value[2] = value.z;
}

void UniformValue::setVec4(const Vec4& value) {
    useValue();
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
}

void UniformValue::setMat4(const Mat4& value) {
    useValue();
    // Copies the matrix, so later changes to the caller's Mat4 are not seen. The size is that of
    // the destination, so Mat4::m must hold at least as many bytes.
    std::memcpy(_value.matrixValue, value.m, sizeof _value.matrixValue);
}

void UniformValue::setCallback(const Callback& callback) {
    // The stored value is left alone but is not sent while _useCallback is set. An empty callback
    // is accepted and makes apply() send nothing, so the GL program keeps the uniform value it
    // last had.
    _callback = callback;
    _useCallback = true;
}

// Keeps only the texture's GL name and takes no reference: the caller must keep the texture alive
// for as long as this value may be applied.
void UniformValue::setTexture(GLuint textureId, GLuint textureUnit) {
    useValue();
    _value.tex.textureId = textureId;
    _value.tex.textureUnit = textureUnit;
}

// GL sets uniforms on the program in use, so applyGLProgram has to come first.
void UniformValue::apply() {
    if (!_uniform || !_program) return;
    if (_useCallback) {
        if (_callback) _callback(_program, _uniform);
        return;
    }
    const GLint location = _uniform->location;
    // The uniform's type picks the field, not the setter that was called. setInt(1) on a GL_FLOAT
    // uniform writes intValue while this sends floatValue; nothing is converted, so callers must
    // use the setter that matches the shader.
    switch (_uniform->type) {
        case GL_INT:
            _program->setUniformLocationWith1i(location, _value.intValue);
            break;
        case GL_FLOAT:
            _program->setUniformLocationWith1f(location, _value.floatValue);
            break;
        case GL_FLOAT_VEC2:
            _program->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
            break;
        case GL_FLOAT_VEC3:
            _program->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1], _value.v3Value[2]);
            break;
        case GL_FLOAT_VEC4:
            _program->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1], _value.v4Value[2],
                                               _value.v4Value[3]);
            break;
        case GL_FLOAT_MAT4:
            _program->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
            break;
        case GL_SAMPLER_2D:
            // A sampler uniform takes a unit number, not a texture id, and the texture must be
            // bound to that same unit. With texture 57 on unit 2, the shader is given 2 and
            // texture 57 is bound at unit 2.
            _program->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
            GL::bindTexture2DN(_value.tex.textureUnit, _value.tex.textureId);
            break;
        // Other types, such as cube samplers, are passed over without a message. A callback can
        // still serve them, as it runs before this switch.
        default:
            break;
    }
}

// ------------------------------------------------------- VertexAttribValue

bool vertexAttribPointerFits(GLint size, GLenum type, GLsizei stride) {
    // A stride of 0 is valid and tells GL that the elements are tightly packed. Four
    // GL_UNSIGNED_BYTE at stride 24 pass; five floats fail here on the size, and GL_INT fails in
    // the switch.
    if (size < 1 || size > 4 || stride < 0) return false;
    switch (type) {
        case GL_BYTE:
        case GL_UNSIGNED_BYTE:
        case GL_SHORT:
        case GL_UNSIGNED_SHORT:
        case GL_FIXED:
        case GL_FLOAT:
            return true;
        default:
            return false;
    }
}

// Only the address is kept, not the data behind it. Client memory has to stay valid until the
// draw; with a vertex buffer bound when apply() runs, GL takes the pointer as an offset into that
// buffer.
void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   const GLvoid* pointer) {
    _useCallback = false;
    _callback = nullptr;
    _pointer.size = size;
    _pointer.type = type;
    _pointer.normalized = normalized;
    _pointer.stride = stride;
    _pointer.pointer = pointer;
    // The condition came with a callback, so it goes when the callback does.
    _condition = nullptr;
    _enabled = true;
}

// A pointer stored earlier stays recorded but unused while the callback is in force.
void VertexAttribValue::setCallback(const Callback& callback, const Condition& condition) {
    _callback = callback;
    _condition = condition;
    _useCallback = true;
    _enabled = true;
}

// Does not enable the array; that is left to applyAttributes or its caller. With a callback, the
// glVertexAttribPointer call is the callback's business, and an empty one leaves GL's pointer for
// this attribute as it was.
void VertexAttribValue::apply() {
    if (!_enabled || !_vertexAttrib) return;
    if (_useCallback) {
        if (_callback) _callback(_vertexAttrib);
        return;
    }
    glVertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type, _pointer.normalized, _pointer.stride,
                          _pointer.pointer);
}

// ---------------------------------------------------------- GLProgramState

GLProgramState* GLProgramState::create(GLProgram* program) {
    return createWith<GLProgramState>(&GLProgramState::init, program);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* program) {
    return GLProgramStateCache::getInstance()->getGLProgramState(program);
}

// For a built-in name this may compile and link the program on the spot, so a first call needs a
// current GL context. Null also covers a built-in that failed to build.
GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& programName) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(programName);
    if (!program) {
        log("ge: warning: GLProgram '%s' not found", programName.c_str());
        return nullptr;
    }
    return getOrCreateWithGLProgram(program);
}

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState() = default;

// Makes a value for each attribute and uniform the program lists, so the setters can reach only
// names the program has. The values point at the program's own Uniform and VertexAttrib objects
// and are keyed by the locations of its current link.
bool GLProgramState::init(GLProgram* program) {
    if (!program) {
        log("ge: warning: a program state needs a program");
        return false;
    }
    _glprogram = program;
    for (const auto& entry : program->getVertexAttribs()) {
        _attributes[entry.first] = VertexAttribValue(program->getVertexAttrib(entry.first));
    }
    for (const auto& entry : program->getUniforms()) {
        Uniform* uniform = program->getUniform(entry.first);
        _uniforms[uniform->location] = UniformValue(uniform, program);
        _uniformsByName[entry.first] = uniform->location;
    }
    return true;
}

void GLProgramState::resetGLProgram() {
    _glprogram = nullptr;
    // This destroys the values, so pointers obtained from getUniformValue are invalid from here
    // on.
    _uniforms.clear();
    _attributes.clear();
    _textureUnitIndex = 1;
}

// Setting the same program again keeps the stored values; another program starts with fresh ones,
// so they must be set anew. Null leaves the state without a program, and applyGLProgram then
// returns at once.
void GLProgramState::setGLProgram(GLProgram* program) {
    if (program == _glprogram) return;
    resetGLProgram();
    init(program);
}

// The order matters: applyGLProgram refreshes the pointers that the other two steps read, and puts
// the program in use before any uniform is sent.
void GLProgramState::apply(const Mat4& modelView) {
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    if (!_glprogram) return;
    // While this flag is set, the Uniform and VertexAttrib pointers held by the values are looked
    // up again by name.
    if (_uniformAttributeValueDirty) {
        // Only values that exist are re-pointed: names kept from an earlier
        // program must not create empty values.
        for (const auto& [name, location] : _uniformsByName) {
            auto it = _uniforms.find(location);
            if (it != _uniforms.end()) it->second.setUniform(_glprogram->getUniform(name));
        }
        // Rebuilt from zero, because an attribute's index may have changed. Enabled values at
        // indices 0 and 2 give 1 | 4 = 5. Where the program lacks the name, the value gets a null
        // attribute and no bit, and its apply() does nothing.
        _vertexAttribsFlags = 0;
        for (auto& [name, value] : _attributes) {
            VertexAttrib* attribute = _glprogram->getVertexAttrib(name);
            value.setVertexAttrib(attribute);
            if (value.isEnabled() && attribute) _vertexAttribsFlags |= 1u << attribute->index;
        }
        _uniformAttributeValueDirty = false;
    }
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

// With true, this state decides which arrays are enabled. With false, the caller has enabled them
// already, and only those whose value does not accept are switched off.
void GLProgramState::applyAttributes(bool applyAttribFlags) {
    // No bit means no attribute here has a pointer or callback to apply, so the arrays the caller
    // set up are left alone.
    if (_vertexAttribsFlags == 0) return;
    uint32_t refused = 0;
    for (const auto& entry : _attributes) {
        if (entry.second.accepts()) continue;
        if (VertexAttrib* attribute = entry.second.getVertexAttrib()) refused |= 1u << attribute->index;
    }
    // With own bits 7 and attribute 1 refusing, refused is 2 and 7 & ~2 = 5, so only arrays 0 and
    // 2 are asked for.
    const uint32_t flags = _vertexAttribsFlags & ~refused;
    if (applyAttribFlags) {
        if (flags == 0) return;  // nothing of its own: the draw's setup stays as it is
        GL::enableVertexAttribs(flags);
    } else {
        // A refused array left enabled would be read at the draw through a pointer this call did
        // not set. The loop covers the 32 bits of the mask.
        for (GLuint index = 0; index < 32; ++index) {
            if (refused & (1u << index)) glDisableVertexAttribArray(index);
        }
    }
    for (auto& entry : _attributes) {
        VertexAttrib* attribute = entry.second.getVertexAttrib();
        // The null test keeps the index from being read through a null attribute; such a value may
        // go on to apply(), which returns at once for it.
        if (!attribute || !(refused & (1u << attribute->index))) entry.second.apply();
    }
}

// Hands on each stored value at every call, changed or not. The program must already be in use.
void GLProgramState::applyUniforms() {
    for (auto& entry : _uniforms) entry.second.apply();
}

UniformValue* GLProgramState::getUniformValue(const std::string& name) {
    auto it = _uniformsByName.find(name);
    if (it == _uniformsByName.end()) return nullptr;
    // The second lookup can fail too: resetGLProgram empties _uniforms but keeps the names, so a
    // name may lead to a location that has no value now.
    auto value = _uniforms.find(it->second);
    return value != _uniforms.end() ? &value->second : nullptr;
}

UniformValue* GLProgramState::getUniformValue(GLint location) {
    auto it = _uniforms.find(location);
    return it != _uniforms.end() ? &it->second : nullptr;
}

// getUniformValue stays silent for callers that only want to know whether a uniform exists. The
// setters come through here instead, so a wrong name is logged and the set is dropped.
UniformValue* GLProgramState::findUniform(const std::string& name) {
    UniformValue* value = getUniformValue(name);
    if (!value) log("ge: warning: Uniform not found: %s", name.c_str());
    return value;
}

UniformValue* GLProgramState::findUniform(GLint location) {
    UniformValue* value = getUniformValue(location);
    if (!value) log("ge: warning: Uniform at location not found: %i", location);
    return value;
}

void GLProgramState::setUniformInt(const std::string& uniformName, int value) {
    if (auto* v = findUniform(uniformName)) v->setInt(value);
}

void GLProgramState::setUniformFloat(const std::string& uniformName, float value) {
    if (auto* v = findUniform(uniformName)) v->setFloat(value);
}

void GLProgramState::setUniformVec2(const std::string& uniformName, const Vec2& value) {
    if (auto* v = findUniform(uniformName)) v->setVec2(value);
}

void GLProgramState::setUniformVec3(const std::string& uniformName, const Vec3& value) {
    if (auto* v = findUniform(uniformName)) v->setVec3(value);
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value) {
    if (auto* v = findUniform(uniformName)) v->setVec4(value);
}

void GLProgramState::setUniformMat4(const std::string& uniformName, const Mat4& value) {
    if (auto* v = findUniform(uniformName)) v->setMat4(value);
}

void GLProgramState::setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback) {
    if (auto* v = findUniform(uniformName)) v->setCallback(callback);
}

void GLProgramState::setUniformTexture(const std::string& uniformName, GLuint textureId) {
    // The unit is assigned only after the uniform is found, so an unknown name uses up no unit
    // number.
    if (auto* v = findUniform(uniformName)) v->setTexture(textureId, textureUnitFor(uniformName));
}

void GLProgramState::setUniformInt(GLint uniformLocation, int value) {
    if (auto* v = findUniform(uniformLocation)) v->setInt(value);
}

void GLProgramState::setUniformFloat(GLint uniformLocation, float value) {
    if (auto* v = findUniform(uniformLocation)) v->setFloat(value);
}

void GLProgramState::setUniformVec2(GLint uniformLocation, const Vec2& value) {
    if (auto* v = findUniform(uniformLocation)) v->setVec2(value);
}

void GLProgramState::setUniformVec3(GLint uniformLocation, const Vec3& value) {
    if (auto* v = findUniform(uniformLocation)) v->setVec3(value);
}

void GLProgramState::setUniformVec4(GLint uniformLocation, const Vec4& value) {
    if (auto* v = findUniform(uniformLocation)) v->setVec4(value);
}

void GLProgramState::setUniformMat4(GLint uniformLocation, const Mat4& value) {
    if (auto* v = findUniform(uniformLocation)) v->setMat4(value);
}

void GLProgramState::setUniformCallback(GLint uniformLocation, const UniformValue::Callback& callback) {
    if (auto* v = findUniform(uniformLocation)) v->setCallback(callback);
}

void GLProgramState::setUniformTexture(GLint uniformLocation, GLuint textureId) {
    auto* v = findUniform(uniformLocation);
    // The value can exist with a null Uniform after applyGLProgram has looked names up again, and
    // the name is needed below.
    if (!v || !v->getUniform()) return;
    // Goes back to the uniform's name, because units are assigned by name: a sampler set by
    // location then shares its unit with the same sampler set by name.
    v->setTexture(textureId, textureUnitFor(v->getUniform()->name));
}

// A name keeps its unit, so replacing a texture does not move the sampler. With _textureUnitIndex
// at 1, the first new name gets 1 and the second gets 2; asking for the first again still gives 1.
GLuint GLProgramState::textureUnitFor(const std::string& uniformName) {
    auto it = _boundTextureUnits.find(uniformName);
    if (it != _boundTextureUnits.end()) return static_cast<GLuint>(it->second);
    const int unit = _textureUnitIndex++;
    _boundTextureUnits[uniformName] = unit;
    return static_cast<GLuint>(unit);
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                            GLsizei stride, const GLvoid* pointer) {
    auto it = _attributes.find(name);
    if (it == _attributes.end()) {
        log("ge: warning: Attribute not found: %s", name.c_str());
        return;
    }
    // GL refuses these at the draw and leaves the array enabled on whatever
    // it pointed at before (near address 0 for a fresh slot): refused here,
    // the attribute stays as it was.
    if (!vertexAttribPointerFits(size, type, stride)) {
        log("ge: warning: Attribute %s refused: %d components of type 0x%x, stride %d (GL ES 2 takes 1 to 4 "
            "components of a byte, short, fixed or float type)",
            name.c_str(), static_cast<int>(size), static_cast<unsigned>(type), static_cast<int>(stride));
        return;
    }
    it->second.setPointer(size, type, normalized, stride, pointer);
    // Makes applyAttributes take this attribute into account: index 3 sets bit value 8. Without a
    // VertexAttrib there is no index to mark, and applyGLProgram adds the bit if a later lookup
    // finds one.
    if (VertexAttrib* attribute = it->second.getVertexAttrib()) _vertexAttribsFlags |= 1u << attribute->index;
}

void GLProgramState::setVertexAttribCallback(const std::string& name, const VertexAttribValue::Callback& callback,
                                             const VertexAttribValue::Condition& condition) {
    auto it = _attributes.find(name);
    if (it == _attributes.end()) {
        log("ge: warning: Attribute not found: %s", name.c_str());
        return;
    }
    // No size or type is checked here, since the callback makes its own GL calls. Both arguments
    // replace what was stored before, including a condition from an earlier callback.
    it->second.setCallback(callback, condition);
    if (VertexAttrib* attribute = it->second.getVertexAttrib()) _vertexAttribsFlags |= 1u << attribute->index;
}

}  // namespace ge
