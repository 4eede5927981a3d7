// Hand-written functions of draw nodes (the point-array family), motion
// streaks and shader programs: the ones whose arguments are arrays.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/math/Mat4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "scene/DrawNode.h"
#include "scene/MotionStreak.h"
#include "scene/PointArray.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaBlendFunc.h"
#include "scripting/lua-bindings/manual/lua_ge_manual.h"

namespace {

using ge::lua::invalidArguments;
using ge::lua::wrongCount;

// The {x = , y = } tables of the array at `index`; false when it is not a
// table or an element is not a table. Plain tables (no metatable) are read
// raw with the key strings pushed once, which reads the same values as the
// Vec2 converter without interning the keys again for every point.
bool readPoints(lua_State* L, int index, std::vector<ge::Vec2>* points) {
    if (!lua_istable(L, index)) return false;
    // An empty table gives no points and still succeeds; the callers refuse it through their least
    // count or their own test for emptiness.
    size_t n = lua_objlen(L, index);
    points->resize(n);
    // The stack height is kept so that every way out of the loop can return to it. `index` has to
    // be a positive index, because the pushes below would shift the meaning of a negative one.
    int top = lua_gettop(L);
    lua_pushliteral(L, "x");
    lua_pushliteral(L, "y");
    const int keyX = top + 1, keyY = top + 2;
    bool ok = true;
    for (size_t i = 0; ok && i < n; ++i) {
        // Within the loop the two keys stay at top + 1 and top + 2, and the current element is at
        // top + 3.
        lua_rawgeti(L, index, static_cast<int>(i + 1));
        ge::Vec2& p = (*points)[i];
        // lua_getmetatable pushes nothing when there is no metatable, so on this path the element
        // is still the topmost value. An element with a metatable takes the converter below, since
        // a raw read would bypass its __index.
        if (lua_istable(L, -1) && !lua_getmetatable(L, -1)) {
            // lua_rawget replaces the key with the value found, so a copy of the key is pushed and
            // the original stays for the next point.
            lua_pushvalue(L, keyX);
            lua_rawget(L, -2);
            // A missing or non-numeric coordinate reads as 0, so {x = 5} becomes the point (5, 0).
            p.x = static_cast<float>(lua_tonumber(L, -1));
            lua_pushvalue(L, keyY);
            // The value of x still lies between the element and the new key, so the table is now
            // at -3 and not at -2.
            lua_rawget(L, -3);
            p.y = static_cast<float>(lua_tonumber(L, -1));
        } else {
            lua_settop(L, top + 3);  // drops a metatable pushed by the test
            ok = luaval_to_vec2(L, top + 3, &p);
        }
        // Drops the element and the values read from it but keeps the keys, so the stack use does
        // not grow with the number of points.
        lua_settop(L, top + 2);
    }
    // Removes the keys too, on failure as on success, so the callers find their arguments at the
    // same indices as before.
    lua_settop(L, top);
    return ok;
}

// The point count argument: at least `least` and at most the points given
// (the count never reads past the array).
bool readCount(lua_State* L, int index, size_t available, unsigned int least, unsigned int* count) {
    // The conversion comes first because the comparisons read its result. With 5 points and a
    // least count of 3, the counts 3 to 5 pass while 2 and 6 are refused.
    return luaval_to_uint32(L, index, count) && *count >= least && *count <= available;
}

// drawNode:drawPolygon(points, count, fillColor, borderWidth, borderColor)
int lua_ge_DrawNode_drawPolygon(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::DrawNode>(L, "ge.DrawNode", "lua_ge_DrawNode_drawPolygon");
    int argc = lua_gettop(L) - 1;
    if (argc != 5) return wrongCount(L, "ge.DrawNode:drawPolygon", argc, 5);
    std::vector<ge::Vec2> points;
    unsigned int count = 0;
    ge::Color4F fill, border;
    double width = 0;
    // The order of the tests matters: readPoints has to fill the vector before readCount uses its
    // size as the upper limit. The chain stops at the first argument that fails, and nothing is
    // drawn unless all of them pass.
    if (!readPoints(L, 2, &points) || !readCount(L, 3, points.size(), 3, &count) ||
        !luaval_to_color4f(L, 4, &fill) || !luaval_to_number(L, 5, &width) || !luaval_to_color4f(L, 6, &border)) {
        return invalidArguments(L, "lua_ge_DrawNode_drawPolygon");
    }
    // The count may be lower than the number of points in the table; the points after it are then
    // left out of the polygon.
    self->drawPolygon(points.data(), static_cast<int>(count), fill, static_cast<float>(width), border);
    return 0;
}

// drawNode:drawSolidPoly(points, count, color)
int lua_ge_DrawNode_drawSolidPoly(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::DrawNode>(L, "ge.DrawNode", "lua_ge_DrawNode_drawSolidPoly");
    int argc = lua_gettop(L) - 1;
    if (argc != 3) return wrongCount(L, "ge.DrawNode:drawSolidPoly", argc, 3);
    std::vector<ge::Vec2> points;
    unsigned int count = 0;
    ge::Color4F color;
    // As in drawPolygon, at least 3 points are needed and the points are read before the count is
    // checked against them.
    if (!readPoints(L, 2, &points) || !readCount(L, 3, points.size(), 3, &count) ||
        !luaval_to_color4f(L, 4, &color)) {
        return invalidArguments(L, "lua_ge_DrawNode_drawSolidPoly");
    }
    self->drawSolidPoly(points.data(), count, color);
    return 0;
}

// drawNode:drawPoly(points, count, closePolygon, color)
int lua_ge_DrawNode_drawPoly(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::DrawNode>(L, "ge.DrawNode", "lua_ge_DrawNode_drawPoly");
    int argc = lua_gettop(L) - 1;
    if (argc != 4) return wrongCount(L, "ge.DrawNode:drawPoly", argc, 4);
    std::vector<ge::Vec2> points;
    unsigned int count = 0;
    bool closed = false;
    ge::Color4F color;
    // An open line needs only two points, so the least count is 2 here. The same limit holds when
    // closePolygon is true.
    if (!readPoints(L, 2, &points) || !readCount(L, 3, points.size(), 2, &count) ||
        !luaval_to_boolean(L, 4, &closed) || !luaval_to_color4f(L, 5, &color)) {
        return invalidArguments(L, "lua_ge_DrawNode_drawPoly");
    }
    self->drawPoly(points.data(), count, closed, color);
    return 0;
}

// drawNode:drawPoints(points, count, color) or (points, count, pointSize, color)
int lua_ge_DrawNode_drawPoints(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::DrawNode>(L, "ge.DrawNode", "lua_ge_DrawNode_drawPoints");
    int argc = lua_gettop(L) - 1;
    if (argc != 3 && argc != 4) return wrongCount(L, "ge.DrawNode:drawPoints", argc, 3);
    std::vector<ge::Vec2> points;
    unsigned int count = 0;
    double size = 1;
    ge::Color4F color;
    // The colour is the last argument in both forms, so its index follows from the count: 4 with
    // three arguments and 5 with four. The point size is converted only in the longer form.
    if (!readPoints(L, 2, &points) || !readCount(L, 3, points.size(), 1, &count) ||
        (argc == 4 && !luaval_to_number(L, 4, &size)) || !luaval_to_color4f(L, argc + 1, &color)) {
        return invalidArguments(L, "lua_ge_DrawNode_drawPoints");
    }
    // The form without a size goes to the overload that takes none, so the initial value of `size`
    // is not passed on.
    if (argc == 4) {
        self->drawPoints(points.data(), count, static_cast<float>(size), color);
    } else {
        self->drawPoints(points.data(), count, color);
    }
    return 0;
}

// A point array made from the table at `index` (autoreleased); null when it
// is not an array of at least one point table.
ge::PointArray* readPointArray(lua_State* L, int index) {
    std::vector<ge::Vec2> points;
    // An empty table is refused here, because readPoints reports it as a success.
    if (!readPoints(L, index, &points) || points.empty()) return nullptr;
    // The number of points is passed as the array's capacity; the points themselves are added one
    // by one below, in table order.
    ge::PointArray* array = ge::PointArray::create(points.size());
    if (!array) return nullptr;
    for (const ge::Vec2& p : points) array->addControlPoint(p);
    return array;
}

// drawNode:drawCardinalSpline(points, tension, segments, color)
int lua_ge_DrawNode_drawCardinalSpline(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::DrawNode>(L, "ge.DrawNode", "lua_ge_DrawNode_drawCardinalSpline");
    int argc = lua_gettop(L) - 1;
    if (argc != 4) return wrongCount(L, "ge.DrawNode:drawCardinalSpline", argc, 4);
    double tension = 0;
    unsigned int segments = 0;
    ge::Color4F color;
    // The array is built before the other arguments are checked. When one of those is refused the
    // array needs no release here, since it is autoreleased.
    ge::PointArray* array = readPointArray(L, 2);
    if (!array || !luaval_to_number(L, 3, &tension) || !luaval_to_uint32(L, 4, &segments) ||
        !luaval_to_color4f(L, 5, &color)) {
        return invalidArguments(L, "lua_ge_DrawNode_drawCardinalSpline");
    }
    self->drawCardinalSpline(array, static_cast<float>(tension), segments, color);
    return 0;
}

// drawNode:drawCatmullRom(points, segments, color)
int lua_ge_DrawNode_drawCatmullRom(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::DrawNode>(L, "ge.DrawNode", "lua_ge_DrawNode_drawCatmullRom");
    int argc = lua_gettop(L) - 1;
    if (argc != 3) return wrongCount(L, "ge.DrawNode:drawCatmullRom", argc, 3);
    unsigned int segments = 0;
    ge::Color4F color;
    // The points take the same path as in drawCardinalSpline; this form has no tension, so the
    // segments are at index 3 and the colour at index 4.
    ge::PointArray* array = readPointArray(L, 2);
    if (!array || !luaval_to_uint32(L, 3, &segments) || !luaval_to_color4f(L, 4, &color)) {
        return invalidArguments(L, "lua_ge_DrawNode_drawCatmullRom");
    }
    self->drawCatmullRom(array, segments, color);
    return 0;
}

using ge::lua::setBlendFunc;

// Both setBlendFunc functions use one shared template, which gets the class, its Lua type name,
// the binding's name and the name scripts know the function by.
int lua_ge_DrawNode_setBlendFunc(lua_State* L) {
    return setBlendFunc<ge::DrawNode>(L, "ge.DrawNode", "lua_ge_DrawNode_setBlendFunc", "ge.DrawNode:setBlendFunc");
}
int lua_ge_MotionStreak_setBlendFunc(lua_State* L) {
    return setBlendFunc<ge::MotionStreak>(L, "ge.MotionStreak", "lua_ge_MotionStreak_setBlendFunc",
                                          "ge.MotionStreak:setBlendFunc");
}

// --- shader programs -----------------------------------------------------------

// ge.GLProgram:create(vertexFile, fragmentFile): compiled and linked, or nil
// (the compiler's log is in the log).
int lua_ge_GLProgram_create(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    if (argc != 2) return wrongCount(L, "ge.GLProgram:create", argc, 2);
    std::string vertex, fragment;
    if (!luaval_to_std_string(L, 2, &vertex) || !luaval_to_std_string(L, 3, &fragment)) {
        return invalidArguments(L, "lua_ge_GLProgram_create");
    }
    object_to_luaval(L, "ge.GLProgram", ge::GLProgram::createWithFilenames(vertex, fragment));
    return 1;
}

// program:getProgram(): returns the program's GL name to the script as a Lua number.
int lua_ge_GLProgram_getProgram(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::GLProgram>(L, "ge.GLProgram", "lua_ge_GLProgram_getProgram");
    int argc = lua_gettop(L) - 1;
    if (argc != 0) return wrongCount(L, "ge.GLProgram:getProgram", argc, 0);
    lua_pushnumber(L, self->getProgram());
    return 1;
}

// program:setUniformLocationF32(location, f1 [, f2 [, f3 [, f4]]])
int lua_ge_GLProgram_setUniformLocationF32(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::GLProgram>(L, "ge.GLProgram", "lua_ge_GLProgram_setUniformLocationF32");
    int argc = lua_gettop(L) - 1;
    // The count includes the location, so 2 to 5 arguments stand for one to four floats.
    if (argc < 2 || argc > 5) return wrongCount(L, "ge.GLProgram:setUniformLocationF32", argc, 2);
    int location = 0;
    double f[4] = {};
    bool ok = luaval_to_int32(L, 2, &location);
    // Float i is at stack index i + 3, after the program and the location. Once a conversion
    // fails, `ok` stays false and the later values are not read.
    for (int i = 0; i < argc - 1; ++i) ok = ok && luaval_to_number(L, i + 3, &f[i]);
    if (!ok) return invalidArguments(L, "lua_ge_GLProgram_setUniformLocationF32");
    auto v = [&](int i) { return static_cast<float>(f[i]); };
    // The number of arguments selects the uniform's width: setUniformLocationF32(loc, 1, 2) has an
    // argc of 3 and sets a two-float uniform. The default case is argc 5, the only count left
    // after the check above.
    switch (argc) {
        case 2: self->setUniformLocationWith1f(location, v(0)); break;
        case 3: self->setUniformLocationWith2f(location, v(0), v(1)); break;
        case 4: self->setUniformLocationWith3f(location, v(0), v(1), v(2)); break;
        default: self->setUniformLocationWith4f(location, v(0), v(1), v(2), v(3)); break;
    }
    return 0;
}

// The numbers of the array at `index`: exactly `count` of them.
template <class T>
bool readNumbers(lua_State* L, int index, size_t count, std::vector<T>* out) {
    // An array longer than `count` is accepted and its further elements are ignored. The length is
    // tested before the resize, so a short array costs no allocation.
    if (!lua_istable(L, index) || lua_objlen(L, index) < count) return false;
    out->resize(count);
    for (size_t i = 0; i < count; ++i) {
        lua_rawgeti(L, index, static_cast<int>(i + 1));
        // A string that converts to a number passes too, while a nil hole in the array is refused.
        bool ok = lua_isnumber(L, -1);
        if (ok) (*out)[i] = static_cast<T>(lua_tonumber(L, -1));
        // The element is popped before the test below can return, so the stack is balanced on
        // failure as well.
        lua_pop(L, 1);
        if (!ok) return false;
    }
    return true;
}

// program:setUniformLocationWith...(location, values, count): `values` holds
// at least count x width numbers; fewer are refused.
template <class T, void (ge::GLProgram::*Set)(GLint, const T*, unsigned int)>
int setUniformArray(lua_State* L, const char* binding, const char* name, size_t width) {
    auto* self = ge::lua::checkSelf<ge::GLProgram>(L, "ge.GLProgram", binding);
    int argc = lua_gettop(L) - 1;
    if (argc != 3) return wrongCount(L, name, argc, 3);
    int location = 0;
    unsigned int count = 0;
    std::vector<T> values;
    // The count is limited to 1 to 4096 before it is multiplied by the width, so at the largest
    // width used here, 16, no more than 65536 numbers are read. The count is at index 4, after the
    // values, but has to be converted first because it decides how many values are needed.
    if (!luaval_to_int32(L, 2, &location) || !luaval_to_uint32(L, 4, &count) || count == 0 || count > 4096 ||
        !readNumbers(L, 3, width * count, &values)) {
        return invalidArguments(L, binding);
    }
    (self->*Set)(location, values.data(), count);
    return 0;
}

// Each use defines one binding function. `member` gives the C++ setter and the names used in error
// reports, so it has to match the name of the GLProgram method exactly; `type` has to match the
// pointer type that setter takes.
#define GE_UNIFORM_ARRAY(member, type, width)                                                              \
    int lua_ge_GLProgram_##member(lua_State* L) {                                                          \
        return setUniformArray<type, &ge::GLProgram::member>(L, "lua_ge_GLProgram_" #member,               \
                                                             "ge.GLProgram:" #member, width);              \
    }
// The last argument is how many numbers one element takes: 4, 9 and 16 for the square matrices,
// and 2, 3 and 4 for the integer vectors. Two 3x3 matrices therefore need a table of at least 18
// numbers.
GE_UNIFORM_ARRAY(setUniformLocationWithMatrix2fv, GLfloat, 4)
GE_UNIFORM_ARRAY(setUniformLocationWithMatrix3fv, GLfloat, 9)
GE_UNIFORM_ARRAY(setUniformLocationWithMatrix4fv, GLfloat, 16)
GE_UNIFORM_ARRAY(setUniformLocationWith2iv, GLint, 2)
GE_UNIFORM_ARRAY(setUniformLocationWith3iv, GLint, 3)
GE_UNIFORM_ARRAY(setUniformLocationWith4iv, GLint, 4)
#undef GE_UNIFORM_ARRAY

void setField(lua_State* L, const char* key, lua_Number value) {
    // The table has to be on top of the stack when this is called. Pushing the value moves it to
    // -2, and lua_setfield pops the value, so the table is on top again for the next field.
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

// program:getUniform(name) -> {location, size, type, name} or nil
int lua_ge_GLProgram_getUniform(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::GLProgram>(L, "ge.GLProgram", "lua_ge_GLProgram_getUniform");
    int argc = lua_gettop(L) - 1;
    if (argc != 1) return wrongCount(L, "ge.GLProgram:getUniform", argc, 1);
    std::string name;
    if (!luaval_to_std_string(L, 2, &name)) return invalidArguments(L, "lua_ge_GLProgram_getUniform");
    const ge::Uniform* uniform = self->getUniform(name);
    // An unknown name is not an error: the script gets nil and can test for it.
    if (!uniform) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, 4);
    setField(L, "location", uniform->location);
    setField(L, "size", uniform->size);
    setField(L, "type", uniform->type);
    // Lua makes its own copy of the string, so the table stays valid independently of the
    // program's uniform record.
    lua_pushstring(L, uniform->name.c_str());
    lua_setfield(L, -2, "name");
    return 1;
}

// program:getVertexAttrib(name) -> {index, size, type, name} or nil
int lua_ge_GLProgram_getVertexAttrib(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::GLProgram>(L, "ge.GLProgram", "lua_ge_GLProgram_getVertexAttrib");
    int argc = lua_gettop(L) - 1;
    if (argc != 1) return wrongCount(L, "ge.GLProgram:getVertexAttrib", argc, 1);
    std::string name;
    if (!luaval_to_std_string(L, 2, &name)) return invalidArguments(L, "lua_ge_GLProgram_getVertexAttrib");
    // Works as getUniform does, but looks among the vertex attributes, and the table has `index`
    // in place of `location`.
    const ge::VertexAttrib* attrib = self->getVertexAttrib(name);
    if (!attrib) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, 4);
    setField(L, "index", attrib->index);
    setField(L, "size", attrib->size);
    setField(L, "type", attrib->type);
    lua_pushstring(L, attrib->name.c_str());
    lua_setfield(L, -2, "name");
    return 1;
}

// state:setVertexAttribPointer(name, size, type, normalized, stride, data):
// `data` is an array of numbers that the state keeps a copy of (GL_FLOAT
// values, or GL_UNSIGNED_BYTE values 0 to 255); GL reads the attribute from
// that copy whenever the state applies its attributes. Sizes 1 to 4, strides
// 0 to 255 bytes. Only a draw from client-side arrays can read it: where the
// node draws from a buffer (sprites, meshes, batches), a client pointer would
// be read as an offset into that buffer, so the attribute is refused there
// (logged once, left disabled for the draw).
int lua_ge_GLProgramState_setVertexAttribPointer(lua_State* L) {
    const char* binding = "lua_ge_GLProgramState_setVertexAttribPointer";
    auto* self = ge::lua::checkSelf<ge::GLProgramState>(L, "ge.GLProgramState", binding);
    int argc = lua_gettop(L) - 1;
    if (argc != 6) return wrongCount(L, "ge.GLProgramState:setVertexAttribPointer", argc, 6);
    std::string name;
    int size = 0, stride = 0;
    unsigned int type = 0;
    bool normalized = false;
    // The converters come before the range tests, which read the values they set. Only the two
    // listed types are let through, because the code below knows how to lay out bytes for just
    // these.
    if (!luaval_to_std_string(L, 2, &name) || !luaval_to_int32(L, 3, &size) || !luaval_to_uint32(L, 4, &type) ||
        !luaval_to_boolean(L, 5, &normalized) || !luaval_to_int32(L, 6, &stride) || !lua_istable(L, 7) ||
        size < 1 || size > 4 || stride < 0 || stride > 255 || (type != GL_FLOAT && type != GL_UNSIGNED_BYTE)) {
        return invalidArguments(L, binding);
    }
    // What the two callbacks below share. Both hold it by shared_ptr, so the bytes live as long as
    // either callback is kept, well after this function has returned.
    struct AttributeData {
        std::vector<uint8_t> bytes;
        std::string name;
        bool refusedLogged = false;
    };
    auto attributeData = std::make_shared<AttributeData>();
    attributeData->name = name;
    // A shorthand for filling the bytes within this function; the callbacks do not capture it and
    // go through the shared pointer instead.
    std::vector<uint8_t>* data = &attributeData->bytes;
    size_t count = lua_objlen(L, 7);
    if (type == GL_FLOAT) {
        std::vector<GLfloat> floats;
        if (!readNumbers(L, 7, count, &floats)) return invalidArguments(L, binding);
        // The floats are stored as raw bytes in native order, four for each value: three floats
        // make 12 bytes.
        data->resize(floats.size() * sizeof(GLfloat));
        if (!floats.empty()) std::memcpy(data->data(), floats.data(), data->size());
    } else {
        // The values are read as Lua numbers first, so that they can be clamped before they are
        // narrowed: -5 becomes 0, 300 becomes 255 and 12.7 becomes 12.
        std::vector<lua_Number> bytes;
        if (!readNumbers(L, 7, count, &bytes)) return invalidArguments(L, binding);
        for (lua_Number b : bytes) data->push_back(static_cast<uint8_t>(b < 0 ? 0 : b > 255 ? 255 : b));
    }
    // An empty table passes both branches above without an error, so it is refused here, before a
    // callback without any data could be installed.
    if (data->empty()) return invalidArguments(L, binding);
    auto drawsFromClientArrays = [attributeData] {
        GLint boundBuffer = 0;
        // The binding is queried each time this test runs, not once at registration, because it
        // depends on what is being drawn at that moment.
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &boundBuffer);
        if (boundBuffer == 0) return true;
        // The flag is kept in the shared data and not in the lambda, so it holds across calls and
        // across copies of the callback.
        if (!attributeData->refusedLogged) {
            ge::log("ge.GLProgramState:setVertexAttribPointer: '%s' is not used: this node draws its vertices from "
                    "a buffer",
                    attributeData->name.c_str());
            attributeData->refusedLogged = true;
        }
        return false;
    };
    self->setVertexAttribCallback(
        name,
        [=](ge::VertexAttrib* attrib) {
            // GL keeps this address and reads the vertices at the draw, so the byte vector must
            // not be resized or freed while the callback is installed. A stride of 0 means tightly
            // packed: with size 2 and GL_FLOAT, each vertex takes 8 bytes.
            glVertexAttribPointer(attrib->index, size, type, normalized ? GL_TRUE : GL_FALSE, stride,
                                  attributeData->bytes.data());
        },
        drawsFromClientArrays);
    return 0;
}

}  // namespace

// Adds the functions above to their classes and returns 0.
int register_ge_nodes_manual(lua_State* L) {
    ge::lua::addClassFunctions(L, "ge.DrawNode",
                               {{"drawPolygon", lua_ge_DrawNode_drawPolygon},
                                {"drawSolidPoly", lua_ge_DrawNode_drawSolidPoly},
                                {"drawPoly", lua_ge_DrawNode_drawPoly},
                                {"drawCardinalSpline", lua_ge_DrawNode_drawCardinalSpline},
                                {"drawCatmullRom", lua_ge_DrawNode_drawCatmullRom},
                                {"drawPoints", lua_ge_DrawNode_drawPoints},
                                {"setBlendFunc", lua_ge_DrawNode_setBlendFunc}});
    ge::lua::addClassFunction(L, "ge.MotionStreak", "setBlendFunc", lua_ge_MotionStreak_setBlendFunc);
    // The uniform setters listed here are the functions made by GE_UNIFORM_ARRAY, so a setter
    // added there also needs an entry in this list before a script can call it.
    ge::lua::addClassFunctions(L, "ge.GLProgram",
                               {{"create", lua_ge_GLProgram_create},
                                {"getProgram", lua_ge_GLProgram_getProgram},
                                {"setUniformLocationF32", lua_ge_GLProgram_setUniformLocationF32},
                                {"getUniform", lua_ge_GLProgram_getUniform},
                                {"setUniformLocationWithMatrix2fv", lua_ge_GLProgram_setUniformLocationWithMatrix2fv},
                                {"setUniformLocationWithMatrix3fv", lua_ge_GLProgram_setUniformLocationWithMatrix3fv},
                                {"setUniformLocationWithMatrix4fv", lua_ge_GLProgram_setUniformLocationWithMatrix4fv},
                                {"setUniformLocationWith2iv", lua_ge_GLProgram_setUniformLocationWith2iv},
                                {"setUniformLocationWith3iv", lua_ge_GLProgram_setUniformLocationWith3iv},
                                {"setUniformLocationWith4iv", lua_ge_GLProgram_setUniformLocationWith4iv},
                                {"getVertexAttrib", lua_ge_GLProgram_getVertexAttrib}});
    ge::lua::addClassFunction(L, "ge.GLProgramState", "setVertexAttribPointer",
                              lua_ge_GLProgramState_setVertexAttribPointer);
    return 0;
}
