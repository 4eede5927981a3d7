/*
 * Sets shader uniforms for scripts, after comparing the uniform's declared GL type with the kind
 * of value given. Each setter pairs with a constant that lists the types it accepts; check looks
 * the uniform up in the program state, fits compares the types, and the state's own setter runs
 * only when they agree. Uniforms can be named by location or by name, and both forms take the same
 * path. A mismatch becomes a Lua error that names the function and the uniform.
 */
#include "scripting/lua-bindings/manual/LuaShaderSupport.h"

#include <initializer_list>

#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"

namespace ge::lua {
namespace {

// One accepted-types rule, with the words needed to report a breach of it.
struct Setter {
    const char* name;       // the Lua function
    const char* valueName;  // what the value is, in the message
    // An initializer_list does not own its elements. The arrays behind these last because the
    // constants below are initialised directly with braces at namespace scope; a list taken from a
    // temporary would dangle.
    std::initializer_list<GLenum> types;
};

// GL sets booleans and samplers through the integer call as well, a sampler's integer being its
// texture unit, so they are accepted along with plain integers.
const Setter kInt{"setUniformInt", "an integer", {GL_INT, GL_BOOL, GL_SAMPLER_2D, GL_SAMPLER_CUBE}};
const Setter kFloat{"setUniformFloat", "a float", {GL_FLOAT}};
// The vector sizes must match exactly: a vec3 uniform refuses both setUniformVec2 and
// setUniformVec4.
const Setter kVec2{"setUniformVec2", "a vec2", {GL_FLOAT_VEC2}};
const Setter kVec3{"setUniformVec3", "a vec3", {GL_FLOAT_VEC3}};
const Setter kVec4{"setUniformVec4", "a vec4", {GL_FLOAT_VEC4}};
const Setter kMat4{"setUniformMat4", "a mat4", {GL_FLOAT_MAT4}};
// Only samplers pass here, so a texture given to a plain int uniform is refused although
// setUniformInt would take that uniform.
const Setter kTexture{"setUniformTexture", "a sampler", {GL_SAMPLER_2D, GL_SAMPLER_CUBE}};

// False (a raised error) when the uniform exists and its type does not take
// the setter's value. A uniform the program lacks passes: the state's setter
// logs it and ignores the value.
bool fits(lua_State* L, UniformValue* value, const Setter& setter, const std::string& what) {
    // Both tests are needed before the type is read: there may be no value for the key, or a value
    // with no uniform behind it.
    if (!value || !value->getUniform()) return true;
    GLenum type = value->getUniform()->type;
    for (GLenum t : setter.types) {
        if (t == type) return true;
    }
    // A vec4 uniform named 'tint' given to setUniformFloat reads
    // "ge.GLProgramState:setUniformFloat: uniform 'tint' is not a float".
    raise(L, "ge.GLProgramState:%s: uniform %s is not %s", setter.name, what.c_str(), setter.valueName);
    return false;
}

// The two forms complete the phrase "uniform ... is not ...": location 3 gives "at location 3", a
// name is put in quotes.
std::string describe(GLint location) { return "at location " + std::to_string(location); }
std::string describe(const std::string& name) { return "'" + name + "'"; }

// Key is a GLint location or a std::string name; its type picks the matching getUniformValue and
// describe overloads, so one body serves both.
template <class Key>
bool check(lua_State* L, GLProgramState* state, const Key& key, const Setter& setter) {
    return fits(L, state->getUniformValue(key), setter, describe(key));
}

// Gives the GL name that the state's setter takes in place of the texture object; a nil texture is
// an error of its own.
GLuint textureName(lua_State* L, Texture2D* texture) {
    if (!texture) raise(L, "ge.GLProgramState:setUniformTexture: the texture is nil");
    return texture ? texture->getName() : 0;
}

}  // namespace

// The pattern for all the setters below: the key that was checked is the key that is set, and a
// refused value leaves the state unchanged.
void setUniformInt(lua_State* L, GLProgramState* state, GLint location, int value) {
    if (check(L, state, location, kInt)) state->setUniformInt(location, value);
}
void setUniformInt(lua_State* L, GLProgramState* state, const std::string& name, int value) {
    if (check(L, state, name, kInt)) state->setUniformInt(name, value);
}
void setUniformFloat(lua_State* L, GLProgramState* state, GLint location, float value) {
    if (check(L, state, location, kFloat)) state->setUniformFloat(location, value);
}
void setUniformFloat(lua_State* L, GLProgramState* state, const std::string& name, float value) {
    if (check(L, state, name, kFloat)) state->setUniformFloat(name, value);
}
void setUniformVec2(lua_State* L, GLProgramState* state, GLint location, const Vec2& value) {
    if (check(L, state, location, kVec2)) state->setUniformVec2(location, value);
}
void setUniformVec2(lua_State* L, GLProgramState* state, const std::string& name, const Vec2& value) {
    if (check(L, state, name, kVec2)) state->setUniformVec2(name, value);
}
void setUniformVec3(lua_State* L, GLProgramState* state, GLint location, const Vec3& value) {
    if (check(L, state, location, kVec3)) state->setUniformVec3(location, value);
}
void setUniformVec3(lua_State* L, GLProgramState* state, const std::string& name, const Vec3& value) {
    if (check(L, state, name, kVec3)) state->setUniformVec3(name, value);
}
void setUniformVec4(lua_State* L, GLProgramState* state, GLint location, const Vec4& value) {
    if (check(L, state, location, kVec4)) state->setUniformVec4(location, value);
}
void setUniformVec4(lua_State* L, GLProgramState* state, const std::string& name, const Vec4& value) {
    if (check(L, state, name, kVec4)) state->setUniformVec4(name, value);
}
// A matrix has a single accepted type, GL_FLOAT_MAT4; smaller matrix uniforms are refused.
void setUniformMat4(lua_State* L, GLProgramState* state, GLint location, const Mat4& value) {
    if (check(L, state, location, kMat4)) state->setUniformMat4(location, value);
}
void setUniformMat4(lua_State* L, GLProgramState* state, const std::string& name, const Mat4& value) {
    if (check(L, state, name, kMat4)) state->setUniformMat4(name, value);
}
// Takes a GL texture name directly, so there is no object to test for nil and only the uniform's
// type is checked.
void setUniformTexture(lua_State* L, GLProgramState* state, GLint location, GLuint textureId) {
    if (check(L, state, location, kTexture)) state->setUniformTexture(location, textureId);
}
void setUniformTexture(lua_State* L, GLProgramState* state, GLint location, Texture2D* texture) {
    // The texture is resolved before the uniform is checked, so a nil texture is reported ahead of
    // a uniform of the wrong type.
    GLuint id = textureName(L, texture);
    if (check(L, state, location, kTexture)) state->setUniformTexture(location, id);
}
void setUniformTexture(lua_State* L, GLProgramState* state, const std::string& name, GLuint textureId) {
    if (check(L, state, name, kTexture)) state->setUniformTexture(name, textureId);
}
void setUniformTexture(lua_State* L, GLProgramState* state, const std::string& name, Texture2D* texture) {
    // Same order as in the location form: first the texture, then the uniform's type.
    GLuint id = textureName(L, texture);
    if (check(L, state, name, kTexture)) state->setUniformTexture(name, id);
}

}  // namespace ge::lua
