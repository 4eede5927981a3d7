#pragma once
// The uniform setters of ge.GLProgramState. Each addresses a uniform by its
// location or its name and raises a Lua error, changing nothing, when the
// uniform's type does not take the value ("ge.GLProgramState:setUniformFloat:
// uniform 'u_x' is not a float"). A uniform the program lacks is logged
// ("ge: warning: Uniform not found: u_x") and the value ignored.
#include <GLES2/gl2.h>

#include <string>

struct lua_State;

namespace ge {
class GLProgramState;
class Mat4;
class Texture2D;
struct Vec2;
struct Vec3;
struct Vec4;
}  // namespace ge

namespace ge::lua {

void setUniformInt(lua_State* L, GLProgramState* state, GLint location, int value);
void setUniformInt(lua_State* L, GLProgramState* state, const std::string& name, int value);
void setUniformFloat(lua_State* L, GLProgramState* state, GLint location, float value);
void setUniformFloat(lua_State* L, GLProgramState* state, const std::string& name, float value);
void setUniformVec2(lua_State* L, GLProgramState* state, GLint location, const Vec2& value);
void setUniformVec2(lua_State* L, GLProgramState* state, const std::string& name, const Vec2& value);
void setUniformVec3(lua_State* L, GLProgramState* state, GLint location, const Vec3& value);
void setUniformVec3(lua_State* L, GLProgramState* state, const std::string& name, const Vec3& value);
void setUniformVec4(lua_State* L, GLProgramState* state, GLint location, const Vec4& value);
void setUniformVec4(lua_State* L, GLProgramState* state, const std::string& name, const Vec4& value);
void setUniformMat4(lua_State* L, GLProgramState* state, GLint location, const Mat4& value);
void setUniformMat4(lua_State* L, GLProgramState* state, const std::string& name, const Mat4& value);
// A GL texture id, or a texture object (nil raises).
void setUniformTexture(lua_State* L, GLProgramState* state, GLint location, GLuint textureId);
void setUniformTexture(lua_State* L, GLProgramState* state, GLint location, Texture2D* texture);
void setUniformTexture(lua_State* L, GLProgramState* state, const std::string& name, GLuint textureId);
void setUniformTexture(lua_State* L, GLProgramState* state, const std::string& name, Texture2D* texture);

}  // namespace ge::lua
