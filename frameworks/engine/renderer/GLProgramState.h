#pragma once
// A shader program together with values for its own uniforms and vertex
// attributes, applied together before a draw. Nodes that use a program with
// no values of their own share one state (getOrCreateWithGLProgram); a node
// that needs its own values makes one with create. Values reach GL through
// the program's uniform cache, so unchanged values are not sent again.
#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "core/Ref.h"
#include "core/RefPtr.h"

namespace ge {

class GLProgram;
class Mat4;
struct Uniform;
struct VertexAttrib;
struct Vec2;
struct Vec3;
struct Vec4;

// The value of one user uniform.
class UniformValue {
public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue() = default;
    UniformValue(Uniform* uniform, GLProgram* program) : _uniform(uniform), _program(program) {}

    void setFloat(float value);
    void setInt(int value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    void setCallback(const Callback& callback);
    void setTexture(GLuint textureId, GLuint textureUnit);

    // Sends the value by the uniform's GL type (samplers also bind their
    // texture to their unit), or runs the callback.
    void apply();

    Uniform* getUniform() const { return _uniform; }
    void setUniform(Uniform* uniform) { _uniform = uniform; }
    bool usesCallback() const { return _useCallback; }

private:
    void useValue();

    Uniform* _uniform = nullptr;
    GLProgram* _program = nullptr;
    bool _useCallback = false;
    union {
        float floatValue;
        int intValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct {
            GLuint textureId;
            GLuint textureUnit;
        } tex;
    } _value = {};
    Callback _callback;
};

// The data source of one vertex attribute.
// Whether GL ES 2 takes a vertex attribute of this layout: 1 to 4
// components of GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT,
// GL_FIXED or GL_FLOAT, a stride not below 0.
bool vertexAttribPointerFits(GLint size, GLenum type, GLsizei stride);

class VertexAttribValue {
public:
    using Callback = std::function<void(VertexAttrib*)>;

    VertexAttribValue() = default;
    explicit VertexAttribValue(VertexAttrib* vertexAttrib) : _vertexAttrib(vertexAttrib) {}

    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, const GLvoid* pointer);
    // `condition`, when set, decides at each apply whether the callback may
    // point the attribute at its data; when it says no, the attribute stays
    // disabled for that draw.
    using Condition = std::function<bool()>;
    void setCallback(const Callback& callback, const Condition& condition = nullptr);
    bool accepts() const { return !_enabled || !_vertexAttrib || !_condition || _condition(); }
    // Nothing until a pointer or callback is set.
    void apply();

    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    void setVertexAttrib(VertexAttrib* vertexAttrib) { _vertexAttrib = vertexAttrib; }
    bool isEnabled() const { return _enabled; }

private:
    VertexAttrib* _vertexAttrib = nullptr;
    bool _useCallback = false;
    bool _enabled = false;
    struct {
        GLint size = 0;
        GLenum type = 0;
        GLboolean normalized = GL_FALSE;
        GLsizei stride = 0;
        const GLvoid* pointer = nullptr;
    } _pointer;
    Callback _callback;
    Condition _condition;
};

class GLProgramState : public Ref {
public:
    // A new state of its own for the program.
    static GLProgramState* create(GLProgram* program);
    // The state shared by every user of the program.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* program);
    // The shared state of a program of the program cache; null (logged) when
    // the cache has no program of that name.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& programName);

    bool init(GLProgram* program);
    // Switches to another program; every value set for the old one is dropped.
    void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const { return _glprogram.get(); }

    // Uses the program, fills its built-in uniforms, then every attribute
    // and uniform value.
    void apply(const Mat4& modelView);
    void applyGLProgram(const Mat4& modelView);
    // With applyAttribFlags, also enables exactly the attributes with values;
    // an attribute whose condition refuses is left disabled either way, and
    // when every one refuses the draw's own attribute setup is not touched.
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    ssize_t getUniformCount() const { return static_cast<ssize_t>(_uniforms.size()); }
    ssize_t getVertexAttribCount() const { return static_cast<ssize_t>(_attributes.size()); }
    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }

    UniformValue* getUniformValue(const std::string& name);
    UniformValue* getUniformValue(GLint location);

    void setUniformInt(const std::string& uniformName, int value);
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformVec2(const std::string& uniformName, const Vec2& value);
    void setUniformVec3(const std::string& uniformName, const Vec3& value);
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformMat4(const std::string& uniformName, const Mat4& value);
    void setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback);
    void setUniformTexture(const std::string& uniformName, GLuint textureId);

    void setUniformInt(GLint uniformLocation, int value);
    void setUniformFloat(GLint uniformLocation, float value);
    void setUniformVec2(GLint uniformLocation, const Vec2& value);
    void setUniformVec3(GLint uniformLocation, const Vec3& value);
    void setUniformVec4(GLint uniformLocation, const Vec4& value);
    void setUniformMat4(GLint uniformLocation, const Mat4& value);
    void setUniformCallback(GLint uniformLocation, const UniformValue::Callback& callback);
    void setUniformTexture(GLint uniformLocation, GLuint textureId);

    // A layout GL would refuse (vertexAttribPointerFits) is logged and
    // leaves the attribute as it was.
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, const GLvoid* pointer);
    // The callback sets the attribute up when the state applies its
    // attributes (it may own the data it points GL at).
    void setVertexAttribCallback(const std::string& name, const VertexAttribValue::Callback& callback,
                                 const VertexAttribValue::Condition& condition = nullptr);

    GLProgramState();
    ~GLProgramState() override;

private:
    void resetGLProgram();
    // The texture unit a sampler keeps for as long as the state lives; unit 0
    // is left to the node's own texture.
    GLuint textureUnitFor(const std::string& uniformName);
    UniformValue* findUniform(const std::string& name);
    UniformValue* findUniform(GLint location);

    bool _uniformAttributeValueDirty = true;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::unordered_map<std::string, int> _boundTextureUnits;
    int _textureUnitIndex = 1;
    uint32_t _vertexAttribsFlags = 0;
    RefPtr<GLProgram> _glprogram;
};

}  // namespace ge
