/*
 * Converts values between the Lua stack and engine types in both directions. The luaval_to_*
 * readers check the slot, write through the out pointer and return false when the value does not
 * fit; the *_to_luaval pushers leave one new value on the stack. Table readers share a prologue
 * and the field helpers, so absent fields mostly read as 0 instead of failing. Generic values
 * recurse through valueFromLua one way and gevalue_to_luaval the other. Helpers restore the stack
 * height they found, which the readers rely on when they use several fields in turn.
 */
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/Log.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"

namespace {

// Nested value tables deeper than this are left out (a table that holds
// itself would otherwise recurse until the C stack runs out).
constexpr int kMaxValueDepth = 64;

// Casting a double outside the target's range is undefined, so the limits are tested first. For
// int32_t, 3e9 gives 2147483647 and -2.7 gives -2; for uint32_t, -5 gives 0. The largest 64-bit
// integer rounds up to 2^63 as a double, which is why the upper test is >= and not >.
template <class I>
I saturate(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
    if (value <= lo) return std::numeric_limits<I>::min();
    if (value >= hi) return std::numeric_limits<I>::max();
    return static_cast<I>(value);  // truncates toward zero
}

// Turns a relative index into one that survives later pushes: with five values on the stack, -1
// becomes 5. Positive and pseudo indices are already fixed and pass through.
int absIndex(lua_State* L, int lo) { return (lo > 0 || lo <= LUA_REGISTRYINDEX) ? lo : lua_gettop(L) + lo + 1; }

// Reads a number or numeric string; out is written only when the result is true.
bool readNumber(lua_State* L, int lo, double* out) {
    if (!L || !out) return false;
    if (lo > 0) {
        // One call for the usual case: a value that reads as a number other
        // than 0 (NaN included) is a number or a numeric string; an index
        // past the top reads 0.
        lua_Number value = lua_tonumber(L, lo);
        if (value != 0) {
            *out = value;
            return true;
        }
    }
    // Reached for a relative index or a value that read as 0, which may be a real 0, the text "0",
    // a non-number or an empty slot. The height test comes first because a relative index below
    // the bottom of the stack must not be passed to Lua.
    if (lua_gettop(L) < std::abs(lo)) return false;
    if (!lua_isnumber(L, lo)) return false;  // numbers and numeric strings
    *out = lua_tonumber(L, lo);
    return true;
}

// A field of the table at `t` read with ordinary indexing: nil and
// non-numbers read 0, numeric strings convert.
double numberField(lua_State* L, int t, const char* name) {
    lua_getfield(L, t, name);
    double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
    lua_pop(L, 1);
    return value;
}

// Keeps the low eight bits instead of clamping to 0..255: 256 becomes 0 and -1 becomes 255. Only
// values beyond the int32 range are saturated before the mask.
uint8_t byteField(lua_State* L, int t, const char* name) {
    return static_cast<uint8_t>(saturate<int32_t>(numberField(L, t, name)) & 0xff);
}

// The string form of the value at `lo` without changing the slot (lua_tolstring
// converts numbers in place, which would confuse a `next` traversal).
std::string stringForm(lua_State* L, int lo) {
    lua_pushvalue(L, lo);
    const char* text = lua_tostring(L, -1);
    std::string result = text ? text : "";
    lua_pop(L, 1);
    return result;
}

bool valueFromLua(lua_State* L, int lo, ge::Value* out, int depth);

// Copies the entries with string or number keys; number keys become text, so [10] is stored under
// "10". If both 1 and "1" are present, the one visited later wins. Entries whose value cannot be
// converted are left out. t must be an absolute index, because the traversal keeps a key and a
// value above the table.
bool mapFromLua(lua_State* L, int t, ge::ValueMap* out, int depth) {
    lua_pushnil(L);
    while (lua_next(L, t)) {
        int keyType = lua_type(L, -2);
        if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
            ge::Value value;
            if (valueFromLua(L, lua_gettop(L), &value, depth)) (*out)[stringForm(L, -2)] = std::move(value);
        }
        // Drops the value but leaves the key, which lua_next needs to find the next entry.
        lua_pop(L, 1);
    }
    return true;
}

// Reads elements 1 to the table's length without metamethods. Nil and unconvertible elements are
// skipped and the rest move up, so positions in the result can differ from those in Lua: {1,
// print, 3} gives two values.
bool vectorFromLua(lua_State* L, int t, ge::ValueVector* out, int depth) {
    size_t len = lua_objlen(L, t);
    for (size_t i = 1; i <= len; ++i) {
        lua_rawgeti(L, t, static_cast<int>(i));
        ge::Value value;
        if (!lua_isnil(L, -1) && valueFromLua(L, lua_gettop(L), &value, depth)) out->push_back(std::move(value));
        lua_pop(L, 1);
    }
    return true;
}

// Converts one value, calling itself through the two container readers. lo must be absolute, since
// the table branch pushes while it still uses it. Nil, functions, userdata and threads return
// false and leave out unchanged, which makes the containers omit them.
bool valueFromLua(lua_State* L, int lo, ge::Value* out, int depth) {
    switch (lua_type(L, lo)) {
        case LUA_TTABLE: {
            // The outermost table has depth 0, so 64 nested tables are converted and a 65th is
            // dropped. The stack is grown here because every level keeps its key and value on it
            // during the recursion.
            if (depth >= kMaxValueDepth || !lua_checkstack(L, 4)) {
                ge::log("ge: Lua value nested too deeply; left out");
                return false;
            }
            // Element 1 alone decides the kind of container. {5, x = 2} becomes a vector and loses
            // x, while {[2] = 5} and the empty table become maps.
            lua_rawgeti(L, lo, 1);
            bool isArray = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (isArray) {
                ge::ValueVector vec;
                vectorFromLua(L, lo, &vec, depth + 1);
                *out = ge::Value(std::move(vec));
            } else {
                ge::ValueMap map;
                mapFromLua(L, lo, &map, depth + 1);
                *out = ge::Value(std::move(map));
            }
            return true;
        }
        case LUA_TSTRING: {
            size_t len = 0;
            // The explicit length keeps zero bytes inside the string, unlike luaval_to_std_string.
            const char* text = lua_tolstring(L, lo, &len);
            *out = ge::Value(std::string(text, len));
            return true;
        }
        case LUA_TBOOLEAN: *out = ge::Value(lua_toboolean(L, lo) != 0); return true;
        case LUA_TNUMBER: *out = ge::Value(static_cast<double>(lua_tonumber(L, lo))); return true;
        default: return false;
    }
}

// Expects the table on top of the stack; after the key and value are pushed it sits at -3. The raw
// set consumes both and leaves the table on top for the next field.
void setNumberField(lua_State* L, const char* name, double value) {
    lua_pushstring(L, name);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

// Pushes one contained value; false (nothing pushed) for null and byte values.
bool pushContained(lua_State* L, const ge::Value& value) {
    using T = ge::Value::Type;
    if (value.getType() == T::NONE || value.getType() == T::BYTE) return false;
    gevalue_to_luaval(L, value);
    return true;
}

}  // namespace

namespace ge::lua {

// Gives the engine object in a full userdata whose type is ge.Ref or derives from it, and null for
// anything else. A Lua table is not searched for a box here.
Ref* toRefObject(lua_State* L, int lo) {
    lo = absIndex(L, lo);  // tolua++ pushes while it checks
    if (lua_type(L, lo) != LUA_TUSERDATA) return nullptr;
    tolua_Error err;
    if (!tolua_isusertype(L, lo, "ge.Ref", 0, &err)) return nullptr;
    return static_cast<Ref*>(tolua_tousertype(L, lo, nullptr));
}

void logEndedArgument(lua_State* L, int lo, const char* funcName) {
    std::string what = describeValue(L, lo);  // "a ge.Scene"
    // Removes the article only at the very start, so that "a ge.Scene" reads correctly after "the"
    // in the messages below.
    if (what.rfind("a ", 0) == 0) what.erase(0, 2);
    const char* function = funcName && *funcName ? funcName : "a bound function";
    // The box's class says how its object ends: a reference-counted one when
    // its last holder lets it go (a script's retain keeps it); any other
    // (a physics joint or world, a contact record, the audio engine's
    // profile) when its owner deletes it, which no retain prevents.
    tolua_Error err;
    if (tolua_isusertype(L, absIndex(L, lo), "ge.Ref", 0, &err)) {
        log("%s: the %s given ended with the frame it was made in (or when its last holder let it go), "
            "so it reads as nil; retain an object a later frame uses",
            function, what.c_str());
    } else {
        log("%s: the %s given was deleted by its owner (it is not reference counted: removing it, or the end of "
            "what holds it, deletes it), so it reads as nil",
            function, what.c_str());
    }
}

}  // namespace ge::lua

// Nil passes for every type, and with def set so does an argument past the top. A true result
// therefore does not promise an object, and the caller has to be ready for none.
bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def) {
    if (!L) return false;
    lo = absIndex(L, lo);
    if (def && lua_gettop(L) < std::abs(lo)) return true;
    if (lua_isnil(L, lo)) return true;
    tolua_Error err;
    return tolua_isusertype(L, lo, type, 0, &err) != 0;
}

// Nil reads as false and succeeds, but an absent argument fails. Numbers and strings are refused
// instead of being judged by Lua's truth rules.
bool luaval_to_boolean(lua_State* L, int lo, bool* out, const char*) {
    if (!L || !out) return false;
    // Lua accepts a positive index past the top in lua_type, but not a relative one below the
    // bottom, so only the latter needs this test.
    if (lo <= 0 && lua_gettop(L) < std::abs(lo)) return false;
    int type = lua_type(L, lo);  // LUA_TNONE past the top
    if (type != LUA_TNIL && type != LUA_TBOOLEAN) return false;
    *out = type == LUA_TBOOLEAN && lua_toboolean(L, lo) != 0;
    return true;
}

bool luaval_to_number(lua_State* L, int lo, double* out, const char*) { return readNumber(L, lo, out); }

// Fractions are cut toward zero and large values stop at the limits: 2.9 gives 2 and 3e9 gives
// 2147483647. A failed read leaves out as it was.
bool luaval_to_int32(lua_State* L, int lo, int* out, const char*) {
    double d;
    if (!readNumber(L, lo, &d)) return false;
    *out = saturate<int32_t>(d);
    return true;
}

bool luaval_to_uint32(lua_State* L, int lo, unsigned int* out, const char*) {
    double d;
    if (!readNumber(L, lo, &d)) return false;
    *out = saturate<uint32_t>(d);
    return true;
}

// Wraps within 16 bits, unlike the saturating 32-bit readers: 65537 gives 1 and -1 gives 65535.
bool luaval_to_uint16(lua_State* L, int lo, uint16_t* out, const char*) {
    double d;
    if (!readNumber(L, lo, &d)) return false;
    *out = static_cast<uint16_t>(saturate<int32_t>(d) & 0xffff);
    return true;
}

bool luaval_to_ushort(lua_State* L, int lo, unsigned short* out, const char* funcName) {
    uint16_t value;
    if (!luaval_to_uint16(L, lo, &value, funcName)) return false;
    *out = value;
    return true;
}

bool luaval_to_ssize(lua_State* L, int lo, ssize_t* out, const char*) {
    double d;
    if (!readNumber(L, lo, &d)) return false;
    *out = saturate<int64_t>(d);
    return true;
}

// The limits follow the platform's long, which has 32 bits on Windows and 64 on most other 64-bit
// systems.
bool luaval_to_long(lua_State* L, int lo, long* out, const char*) {
    double d;
    if (!readNumber(L, lo, &d)) return false;
    *out = saturate<long>(d);
    return true;
}

// Nil succeeds as an empty string and 42 gives "42"; booleans and tables fail. Numbers go through
// stringForm so that the caller's stack slot stays a number.
bool luaval_to_std_string(lua_State* L, int lo, std::string* out, const char*) {
    if (!L || !out || lua_gettop(L) < std::abs(lo)) return false;
    int type = lua_type(L, lo);
    if (type == LUA_TNIL) {
        out->clear();
        return true;
    }
    if (type == LUA_TSTRING) {
        *out = lua_tostring(L, lo);  // up to the first zero byte
        return true;
    }
    if (type == LUA_TNUMBER) {
        *out = stringForm(L, lo);
        return true;
    }
    return false;
}

// Starts a table reader: it returns false from the enclosing function unless lo holds a table,
// then declares t as its absolute index. It relies on parameters named L, lo and out. True from
// such a reader usually says only that a table was there, not that its fields were.
#define GE_TABLE_CONVERTER_PROLOGUE              \
    if (!L || !out || !lua_istable(L, lo)) return false; \
    int t = absIndex(L, lo)

// Every component is overwritten, so {x = 3} gives (3, 0) whatever out held before.
bool luaval_to_vec2(lua_State* L, int lo, ge::Vec2* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    out->x = static_cast<float>(numberField(L, t, "x"));
    out->y = static_cast<float>(numberField(L, t, "y"));
    return true;
}

bool luaval_to_vec3(lua_State* L, int lo, ge::Vec3* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    out->x = static_cast<float>(numberField(L, t, "x"));
    out->y = static_cast<float>(numberField(L, t, "y"));
    out->z = static_cast<float>(numberField(L, t, "z"));
    return true;
}

bool luaval_to_vec4(lua_State* L, int lo, ge::Vec4* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    out->x = static_cast<float>(numberField(L, t, "x"));
    out->y = static_cast<float>(numberField(L, t, "y"));
    out->z = static_cast<float>(numberField(L, t, "z"));
    out->w = static_cast<float>(numberField(L, t, "w"));
    return true;
}

bool luaval_to_size(lua_State* L, int lo, ge::Size* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    out->width = static_cast<float>(numberField(L, t, "width"));
    out->height = static_cast<float>(numberField(L, t, "height"));
    return true;
}

// Colour, dimensions and the shadow details are written only when the table has them, so the
// caller's initial values act as their defaults. Name, size, alignments and the two enabled flags
// are set on every successful call.
bool luaval_to_fontdefinition(lua_State* L, int lo, ge::FontDefinition* out, const char* funcName) {
    GE_TABLE_CONVERTER_PROLOGUE;
    lua_getfield(L, t, "fontName");
    out->_fontName = lua_isstring(L, -1) ? stringForm(L, -1) : "Arial";
    lua_pop(L, 1);
    lua_getfield(L, t, "fontSize");
    // An absent size means 32, but a present value that is not numeric gives 0; the text "24"
    // gives 24.
    out->_fontSize = lua_isnil(L, -1) ? 32 : saturate<int>(lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0);
    lua_pop(L, 1);
    out->_alignment = static_cast<ge::TextHAlignment>(saturate<int>(numberField(L, t, "fontAlignmentH")));
    out->_vertAlignment = static_cast<ge::TextVAlignment>(saturate<int>(numberField(L, t, "fontAlignmentV")));
    // Tells an absent field from one that holds 0, which numberField cannot do.
    auto present = [&](const char* name) {
        lua_getfield(L, t, name);
        bool given = !lua_isnil(L, -1);
        lua_pop(L, 1);
        return given;
    };
    // Leaves the field on the stack and returns its absolute index, so each use must be followed
    // by a pop.
    auto field = [&](const char* name) {
        lua_getfield(L, t, name);
        return lua_gettop(L);
    };
    if (present("fontFillColor")) {
        luaval_to_color3b(L, field("fontFillColor"), &out->_fontFillColor, funcName);
        lua_pop(L, 1);
    }
    if (present("fontDimensions")) {
        luaval_to_size(L, field("fontDimensions"), &out->_dimensions, funcName);
        lua_pop(L, 1);
    }
    lua_getfield(L, t, "shadowEnabled");
    // Lua's truth rules apply: 0 and "" switch the shadow on, and only nil and false leave it off.
    // The stroke flag below works the same way.
    out->_shadow._shadowEnabled = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (out->_shadow._shadowEnabled) {
        if (present("shadowOffset")) {
            luaval_to_size(L, field("shadowOffset"), &out->_shadow._shadowOffset, funcName);
            lua_pop(L, 1);
        }
        if (present("shadowBlur")) out->_shadow._shadowBlur = static_cast<float>(numberField(L, t, "shadowBlur"));
        if (present("shadowOpacity")) {
            out->_shadow._shadowOpacity = static_cast<float>(numberField(L, t, "shadowOpacity"));
        }
    }
    lua_getfield(L, t, "strokeEnabled");
    out->_stroke._strokeEnabled = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (out->_stroke._strokeEnabled) {
        if (present("strokeColor")) {
            luaval_to_color3b(L, field("strokeColor"), &out->_stroke._strokeColor, funcName);
            lua_pop(L, 1);
        }
        // An absent stroke size is reset to 1, whereas an absent shadow blur or opacity keeps what
        // out already had.
        out->_stroke._strokeSize = present("strokeSize") ? static_cast<float>(numberField(L, t, "strokeSize")) : 1.0f;
    }
    return true;
}

bool luaval_to_ttfconfig(lua_State* L, int lo, ge::TTFConfig* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    // The config stores a bare character pointer, so the text has to outlive this call. It remains
    // valid until the next conversion replaces the string; code that keeps a config longer needs
    // its own copy of the text.
    static std::string customGlyphs;
    *out = ge::TTFConfig();
    lua_getfield(L, t, "fontFilePath");
    out->fontFilePath = lua_isstring(L, -1) ? stringForm(L, -1) : "";
    lua_pop(L, 1);
    // The size is cut to a whole number before it is stored as a float: 18.7 gives 18.
    out->fontSize = static_cast<float>(saturate<int>(numberField(L, t, "fontSize")));
    lua_getfield(L, t, "glyphs");
    int glyphs = lua_isnumber(L, -1) ? saturate<int>(lua_tonumber(L, -1)) : 1;
    lua_pop(L, 1);
    // Values outside the collections read as the default one.
    out->glyphs = glyphs >= 0 && glyphs <= 3 ? static_cast<ge::GlyphCollection>(glyphs)
                                             : ge::GlyphCollection::DYNAMIC;
    lua_getfield(L, t, "customGlyphs");
    // Only a real string counts here; a number, which fontFilePath would accept, gives an empty
    // glyph list.
    customGlyphs = lua_type(L, -1) == LUA_TSTRING ? stringForm(L, -1) : "";
    lua_pop(L, 1);
    out->customGlyphs = customGlyphs.c_str();
    lua_getfield(L, t, "distanceFieldEnabled");
    // Requires an actual boolean, so a value such as 1 reads as false.
    out->distanceFieldEnabled = lua_isboolean(L, -1) && lua_toboolean(L, -1);
    lua_pop(L, 1);
    out->outlineSize = saturate<int>(numberField(L, t, "outlineSize"));
    return true;
}

bool luaval_to_rect(lua_State* L, int lo, ge::Rect* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    out->origin.x = static_cast<float>(numberField(L, t, "x"));
    out->origin.y = static_cast<float>(numberField(L, t, "y"));
    out->size.width = static_cast<float>(numberField(L, t, "width"));
    out->size.height = static_cast<float>(numberField(L, t, "height"));
    return true;
}

bool luaval_to_color3b(lua_State* L, int lo, ge::Color3B* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    out->r = byteField(L, t, "r");
    out->g = byteField(L, t, "g");
    out->b = byteField(L, t, "b");
    return true;
}

// An absent alpha reads as 0, so a table with only r, g and b gives a fully transparent colour.
bool luaval_to_color4b(lua_State* L, int lo, ge::Color4B* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    out->r = byteField(L, t, "r");
    out->g = byteField(L, t, "g");
    out->b = byteField(L, t, "b");
    out->a = byteField(L, t, "a");
    return true;
}

bool luaval_to_color4f(lua_State* L, int lo, ge::Color4F* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    out->r = static_cast<float>(numberField(L, t, "r"));
    out->g = static_cast<float>(numberField(L, t, "g"));
    out->b = static_cast<float>(numberField(L, t, "b"));
    out->a = static_cast<float>(numberField(L, t, "a"));
    return true;
}

bool luaval_to_blendfunc(lua_State* L, int lo, ge::BlendFunc* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    out->src = saturate<uint32_t>(numberField(L, t, "src"));
    out->dst = saturate<uint32_t>(numberField(L, t, "dst"));
    return true;
}

bool luaval_to_affinetransform(lua_State* L, int lo, ge::AffineTransform* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    out->a = static_cast<float>(numberField(L, t, "a"));
    out->b = static_cast<float>(numberField(L, t, "b"));
    out->c = static_cast<float>(numberField(L, t, "c"));
    out->d = static_cast<float>(numberField(L, t, "d"));
    out->tx = static_cast<float>(numberField(L, t, "tx"));
    out->ty = static_cast<float>(numberField(L, t, "ty"));
    return true;
}

bool luaval_to_mat4(lua_State* L, int lo, ge::Mat4* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    // A table of another length is refused before anything is written. Among the sixteen, an
    // element that is not a number becomes 0, and Lua's element 1 lands in m[0].
    if (lua_objlen(L, t) != 16) return false;
    for (int i = 0; i < 16; ++i) {
        lua_rawgeti(L, t, i + 1);
        out->m[i] = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_gevalue(lua_State* L, int lo, ge::Value* out, const char*) {
    if (!L || !out || lua_gettop(L) < std::abs(lo)) return false;
    return valueFromLua(L, absIndex(L, lo), out, 0);
}

// Starts at depth 1 because the outer table already counts as one level. Entries are added to the
// map, and keys that out already had and the table lacks remain.
bool luaval_to_gevaluemap(lua_State* L, int lo, ge::ValueMap* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    return mapFromLua(L, t, out, 1);
}

bool luaval_to_gevaluemapintkey(lua_State* L, int lo, ge::ValueMapIntKey* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    lua_pushnil(L);
    while (lua_next(L, t)) {
        int keyType = lua_type(L, -2);
        if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
            ge::Value value;
            if (valueFromLua(L, lua_gettop(L), &value, 1)) {
                // The key's text is read as a decimal prefix: "12" gives 12, 2.7 gives 2 and "abc"
                // gives 0. Keys that end up equal overwrite one another in traversal order.
                int key = static_cast<int>(std::strtol(stringForm(L, -2).c_str(), nullptr, 10));
                (*out)[key] = std::move(value);
            }
        }
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_gevaluevector(lua_State* L, int lo, ge::ValueVector* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    return vectorFromLua(L, t, out, 1);
}

// Appends to whatever out already holds. Numbers are taken as text, and elements of other types
// are skipped without failing the call.
bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* out, const char*) {
    if (!L || !out || lua_gettop(L) < std::abs(lo)) return false;
    GE_TABLE_CONVERTER_PROLOGUE;
    size_t len = lua_objlen(L, t);
    for (size_t i = 1; i <= len; ++i) {
        lua_rawgeti(L, t, static_cast<int>(i));
        int type = lua_type(L, -1);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) out->push_back(stringForm(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_std_vector_float(lua_State* L, int lo, std::vector<float>* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    size_t len = lua_objlen(L, t);
    for (size_t i = 1; i <= len; ++i) {
        lua_rawgeti(L, t, static_cast<int>(i));
        // Skipped elements leave no gap, so {1, "2", true} appends 1 and 2.
        if (lua_isnumber(L, -1)) out->push_back(static_cast<float>(lua_tonumber(L, -1)));
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_std_vector_int(lua_State* L, int lo, std::vector<int>* out, const char*) {
    GE_TABLE_CONVERTER_PROLOGUE;
    size_t len = lua_objlen(L, t);
    for (size_t i = 1; i <= len; ++i) {
        lua_rawgeti(L, t, static_cast<int>(i));
        if (lua_isnumber(L, -1)) out->push_back(saturate<int32_t>(lua_tonumber(L, -1)));
        lua_pop(L, 1);
    }
    return true;
}

#undef GE_TABLE_CONVERTER_PROLOGUE

// Hands the caller a new array to free with delete[]. One element that is not a table makes the
// whole call fail, with the array freed and both outputs untouched.
bool luaval_to_array_of_vec2(lua_State* L, int lo, ge::Vec2** points, int* numPoints, const char* funcName) {
    if (!L || !points || !numPoints || !lua_istable(L, lo)) return false;
    int t = absIndex(L, lo);
    size_t len = lua_objlen(L, t);
    // An empty table succeeds without setting points or numPoints, so callers must initialise both
    // beforehand.
    if (len == 0) return true;
    // The count is returned as an int, so a longer table is refused before memory is allocated.
    if (len > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
    auto* array = new ge::Vec2[len];
    for (size_t i = 1; i <= len; ++i) {
        lua_rawgeti(L, t, static_cast<int>(i));
        bool ok = lua_istable(L, -1) && luaval_to_vec2(L, lua_gettop(L), &array[i - 1], funcName);
        lua_pop(L, 1);
        if (!ok) {
            delete[] array;
            return false;
        }
    }
    *points = array;
    *numPoints = static_cast<int>(len);
    return true;
}

// ---- pushers ----

void vec2_to_luaval(lua_State* L, const ge::Vec2& v) {
    if (!L) return;
    lua_createtable(L, 0, 2);
    setNumberField(L, "x", v.x);
    setNumberField(L, "y", v.y);
}

void vec3_to_luaval(lua_State* L, const ge::Vec3& v) {
    if (!L) return;
    lua_createtable(L, 0, 3);
    setNumberField(L, "x", v.x);
    setNumberField(L, "y", v.y);
    setNumberField(L, "z", v.z);
}

void vec4_to_luaval(lua_State* L, const ge::Vec4& v) {
    if (!L) return;
    lua_createtable(L, 0, 4);
    setNumberField(L, "x", v.x);
    setNumberField(L, "y", v.y);
    setNumberField(L, "z", v.z);
    setNumberField(L, "w", v.w);
}

void size_to_luaval(lua_State* L, const ge::Size& s) {
    if (!L) return;
    lua_createtable(L, 0, 2);
    setNumberField(L, "width", s.width);
    setNumberField(L, "height", s.height);
}

void rect_to_luaval(lua_State* L, const ge::Rect& r) {
    if (!L) return;
    lua_createtable(L, 0, 4);
    setNumberField(L, "x", r.origin.x);
    setNumberField(L, "y", r.origin.y);
    setNumberField(L, "width", r.size.width);
    setNumberField(L, "height", r.size.height);
}

void color3b_to_luaval(lua_State* L, const ge::Color3B& c) {
    if (!L) return;
    lua_createtable(L, 0, 3);
    setNumberField(L, "r", c.r);
    setNumberField(L, "g", c.g);
    setNumberField(L, "b", c.b);
}

// Uses the field names that luaval_to_ttfconfig reads, so a config can go to Lua and back.
void ttfconfig_to_luaval(lua_State* L, const ge::TTFConfig& config) {
    if (!L) return;
    lua_createtable(L, 0, 6);
    lua_pushstring(L, config.fontFilePath.c_str());
    lua_setfield(L, -2, "fontFilePath");
    setNumberField(L, "fontSize", config.fontSize);
    setNumberField(L, "glyphs", static_cast<int>(config.glyphs));
    // The glyph pointer may be null; a script then sees an empty string.
    lua_pushstring(L, config.customGlyphs ? config.customGlyphs : "");
    lua_setfield(L, -2, "customGlyphs");
    lua_pushboolean(L, config.distanceFieldEnabled);
    lua_setfield(L, -2, "distanceFieldEnabled");
    setNumberField(L, "outlineSize", config.outlineSize);
}

void color4b_to_luaval(lua_State* L, const ge::Color4B& c) {
    if (!L) return;
    lua_createtable(L, 0, 4);
    setNumberField(L, "r", c.r);
    setNumberField(L, "g", c.g);
    setNumberField(L, "b", c.b);
    setNumberField(L, "a", c.a);
}

void color4f_to_luaval(lua_State* L, const ge::Color4F& c) {
    if (!L) return;
    lua_createtable(L, 0, 4);
    setNumberField(L, "r", c.r);
    setNumberField(L, "g", c.g);
    setNumberField(L, "b", c.b);
    setNumberField(L, "a", c.a);
}

void blendfunc_to_luaval(lua_State* L, const ge::BlendFunc& f) {
    if (!L) return;
    lua_createtable(L, 0, 2);
    setNumberField(L, "src", f.src);
    setNumberField(L, "dst", f.dst);
}

// The mirror of luaval_to_mat4: m[0] becomes element 1 and m[15] element 16, in one flat table.
void mat4_to_luaval(lua_State* L, const ge::Mat4& m) {
    if (!L) return;
    lua_createtable(L, 16, 0);
    for (int i = 0; i < 16; ++i) {
        lua_pushnumber(L, m.m[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

void affinetransform_to_luaval(lua_State* L, const ge::AffineTransform& t) {
    if (!L) return;
    lua_createtable(L, 0, 6);
    setNumberField(L, "a", t.a);
    setNumberField(L, "b", t.b);
    setNumberField(L, "c", t.c);
    setNumberField(L, "d", t.d);
    setNumberField(L, "tx", t.tx);
    setNumberField(L, "ty", t.ty);
}

// A null array or a count of 0 or less still pushes a table, only an empty one, so the stack grows
// by one either way.
void vec2_array_to_luaval(lua_State* L, const ge::Vec2* points, int count) {
    if (!L) return;
    lua_createtable(L, count > 0 ? count : 0, 0);
    for (int i = 0; points && i < count; ++i) {
        vec2_to_luaval(L, points[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

// Containers recurse through pushContained back into this function. A null value on its own
// becomes nil here, while inside a container it is left out.
void gevalue_to_luaval(lua_State* L, const ge::Value& value) {
    if (!L) return;
    using T = ge::Value::Type;
    switch (value.getType()) {
        case T::NONE: lua_pushnil(L); break;
        case T::BYTE: lua_pushinteger(L, value.asInt()); break;
        // Integers may hold 64 bits: the nearest Lua number, not a saturated int.
        case T::INTEGER: lua_pushnumber(L, value.asDouble()); break;
        case T::FLOAT:
        case T::DOUBLE: lua_pushnumber(L, value.asDouble()); break;
        case T::BOOLEAN: lua_pushboolean(L, value.asBool()); break;
        case T::STRING: {
            std::string text = value.asString();
            lua_pushlstring(L, text.data(), text.size());
            break;
        }
        case T::VECTOR: gevaluevector_to_luaval(L, value.asValueVector()); break;
        case T::MAP: gevaluemap_to_luaval(L, value.asValueMap()); break;
        case T::INT_KEY_MAP: gevaluemapintkey_to_luaval(L, value.asIntKeyMap()); break;
    }
}

void gevaluemap_to_luaval(lua_State* L, const ge::ValueMap& map) {
    if (!L) return;
    // Each nested container keeps its table and key on the stack while the inner one is built, so
    // every level asks for its own slots.
    lua_checkstack(L, 4);
    lua_createtable(L, 0, static_cast<int>(map.size()));
    for (const auto& [key, value] : map) {
        lua_pushlstring(L, key.data(), key.size());
        if (pushContained(L, value)) {
            lua_rawset(L, -3);
        } else {
            // Nothing was pushed for the value, so the waiting key has to be removed to bring the
            // table back to the top.
            lua_pop(L, 1);
        }
    }
}

void gevaluemapintkey_to_luaval(lua_State* L, const ge::ValueMapIntKey& map) {
    if (!L) return;
    lua_checkstack(L, 4);
    lua_createtable(L, 0, static_cast<int>(map.size()));
    for (const auto& [key, value] : map) {
        // Keys are pushed as decimal text, so 7 becomes "7" and a script must index with the
        // string. luaval_to_gevaluemapintkey turns such keys back into integers.
        lua_pushstring(L, std::to_string(key).c_str());
        if (pushContained(L, value)) {
            lua_rawset(L, -3);
        } else {
            lua_pop(L, 1);
        }
    }
}

void gevaluevector_to_luaval(lua_State* L, const ge::ValueVector& vec) {
    if (!L) return;
    lua_checkstack(L, 4);
    lua_createtable(L, static_cast<int>(vec.size()), 0);
    int index = 1;
    for (const ge::Value& value : vec) {
        // The index moves only when something was pushed. Omitted values leave no holes that would
        // make the Lua length unreliable, but later elements shift down: 1, null, 3 becomes {1,
        // 3}.
        if (pushContained(L, value)) lua_rawseti(L, -2, index++);
    }
}

void std_vector_string_to_luaval(lua_State* L, const std::vector<std::string>& strings) {
    if (!L) return;
    lua_createtable(L, static_cast<int>(strings.size()), 0);
    int index = 1;
    for (const std::string& s : strings) {
        // Pushing with the length keeps zero bytes within a string.
        lua_pushlstring(L, s.data(), s.size());
        lua_rawseti(L, -2, index++);
    }
}
