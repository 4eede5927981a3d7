#include "scripting/lua-bindings/manual/LuaJson.h"

#include <rapidjson/reader.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/JsonReader.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace ge::lua {
namespace {

char g_nullAnchor;

const char* const kTooDeep = "nesting deeper than 1000 levels";
static_assert(kJsonMaxDepth == 1000 && kJsonMaxDepth == json::kMaxDepth, "kTooDeep names the limit");
const char* const kNotUtf8 = "cannot encode a string that is not UTF-8";

// ------------------------------------------------------------------ encode

// Numbers print in their shortest form that reads back to the same double,
// so integers stay integers ("3", not "3.0").
// Whole numbers are written with their digits (1000000, not "1e+06": a key
// must read back as the same text); others in their shortest exact form.
void appendNumber(std::string& out, double value) {
    char text[32];
    std::to_chars_result result{};
    if (value != 0 && value == std::floor(value) && std::fabs(value) < 0x1p63) {  // -0 keeps its sign
        result = std::to_chars(text, text + sizeof(text), static_cast<long long>(value));
    } else if (value == std::floor(value) && std::fabs(value) < 1e21) {
        result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed);
    } else {
        result = std::to_chars(text, text + sizeof(text), value);
    }
    if (result.ec == std::errc()) out.append(text, result.ptr);
}

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing
// above U+10FFFF. The decoder takes exactly these, so what encode writes
// decodes again.
bool isUtf8(const char* text, size_t length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t extra = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        if (length - i <= extra) return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (size_t k = 2; k <= extra; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
        }
        i += extra + 1;
    }
    return true;
}

void appendString(std::string& out, const char* text, size_t length) {
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xf]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
}

class Encoder {
public:
    explicit Encoder(lua_State* L) : L(L) {}

    // Encodes the value at `index` (absolute). False with `error` set when
    // the value cannot be written as JSON.
    bool encode(int index, int depth) {
        switch (lua_type(L, index)) {
        case LUA_TNIL: out += "null"; return true;
        case LUA_TBOOLEAN: out += lua_toboolean(L, index) ? "true" : "false"; return true;
        case LUA_TNUMBER: {
            double value = lua_tonumber(L, index);
            if (!std::isfinite(value)) return fail("cannot encode NaN or infinity");
            appendNumber(out, value);
            return true;
        }
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            if (!isUtf8(text, length)) return fail(kNotUtf8);
            appendString(out, text, length);
            return true;
        }
        case LUA_TLIGHTUSERDATA:
            if (lua_touserdata(L, index) == jsonNull()) {
                out += "null";
                return true;
            }
            break;
        case LUA_TTABLE: return encodeTable(index, depth + 1);
        default: break;
        }
        return fail(std::string("cannot encode a value of type ") + luaL_typename(L, index));
    }

    std::string out;
    std::string error;

private:
    bool fail(std::string message) {
        error = std::move(message);
        return false;
    }

    // A table whose keys are exactly 1..n (n > 0) is an array; any other
    // table is an object with string or number keys.
    bool isArray(int index, size_t* length) {
        size_t count = 0;
        double largest = 0;
        bool integral = true;
        lua_pushnil(L);
        while (lua_next(L, index) != 0) {
            lua_pop(L, 1);
            ++count;
            if (integral && lua_type(L, -1) == LUA_TNUMBER) {
                double key = lua_tonumber(L, -1);
                if (key >= 1 && key == std::floor(key)) {
                    if (key > largest) largest = key;
                    continue;
                }
            }
            integral = false;
        }
        *length = count;
        return integral && count > 0 && largest == static_cast<double>(count);
    }

    bool encodeTable(int index, int depth) {
        if (depth > kJsonMaxDepth) return fail(std::string(kTooDeep) + " (or a table that holds itself)");
        if (!lua_checkstack(L, 4)) return fail(kTooDeep);
        size_t length = 0;
        if (isArray(index, &length)) {
            out.push_back('[');
            for (size_t i = 1; i <= length; ++i) {
                if (i > 1) out.push_back(',');
                lua_rawgeti(L, index, static_cast<int>(i));
                bool written = encode(lua_gettop(L), depth);
                lua_pop(L, 1);
                if (!written) return false;
            }
            out.push_back(']');
            return true;
        }
        out.push_back('{');
        bool first = true;
        lua_pushnil(L);
        while (lua_next(L, index) != 0) {
            if (!first) out.push_back(',');
            first = false;
            // Keys are read from a copy: converting the key in place would
            // break the traversal.
            int keyType = lua_type(L, -2);
            if (keyType == LUA_TSTRING) {
                size_t keyLength = 0;
                const char* key = lua_tolstring(L, -2, &keyLength);
                if (!isUtf8(key, keyLength)) {
                    lua_pop(L, 2);
                    return fail(kNotUtf8);
                }
                appendString(out, key, keyLength);
            } else if (keyType == LUA_TNUMBER) {
                double key = lua_tonumber(L, -2);
                if (!std::isfinite(key)) {
                    lua_pop(L, 2);
                    return fail("cannot encode NaN or infinity");
                }
                out.push_back('"');
                appendNumber(out, key);
                out.push_back('"');
            } else {
                const std::string type = luaL_typename(L, -2);
                lua_pop(L, 2);
                return fail("cannot encode a table key of type " + type);
            }
            out.push_back(':');
            if (!encode(lua_gettop(L), depth)) {
                lua_pop(L, 2);
                return false;
            }
            lua_pop(L, 1);
        }
        out.push_back('}');
        return true;
    }

    lua_State* L;
};

// ------------------------------------------------------------------ decode

// Builds the Lua value on the stack as the reader walks the text. Every
// open array or object is one table on the stack (with its pending key when
// it is an object).
class LuaBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, LuaBuilder> {
public:
    explicit LuaBuilder(lua_State* L) : L(L) {}

    bool Null() {
        lua_pushlightuserdata(L, jsonNull());
        return place();
    }
    bool Bool(bool value) {
        lua_pushboolean(L, value);
        return place();
    }
    // Numbers arrive as their text and are converted with a correctly
    // rounded conversion (rapidjson's own full-precision arithmetic misreads
    // some numbers and reads past its tables on others).
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        double value = 0;
        if (!json::numberFromText(text, length, &value)) {
            stopReason = "Number too big to be stored in double.";
            return false;
        }
        return number(value);
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (!validText(text, length)) return false;
        lua_pushlstring(L, text, length);
        return place();
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        if (!validText(text, length)) return false;
        lua_pushlstring(L, text, length);
        return true;
    }
    bool StartObject() { return open(false); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(true); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    // Why the handler stopped the reader, when it did.
    const char* stopReason = nullptr;

private:
    struct Open {
        bool array;
        int count;
    };

    // The reader lets a lone low surrogate ("\udc00") through as the UTF-8
    // form of a surrogate (ED B0..BF ..), which is not UTF-8 at all.
    bool validText(const char* text, size_t length) {
        for (size_t i = 0; i + 1 < length; ++i) {
            if (static_cast<unsigned char>(text[i]) == 0xED && static_cast<unsigned char>(text[i + 1]) >= 0xA0) {
                stopReason = "The surrogate pair in string is invalid.";
                return false;
            }
        }
        return true;
    }

    bool number(double value) {
        lua_pushnumber(L, value);
        return place();
    }

    bool open(bool array) {
        if (_open.size() >= static_cast<size_t>(kJsonMaxDepth) || !lua_checkstack(L, 4)) {
            stopReason = kTooDeep;
            return false;
        }
        lua_newtable(L);
        _open.push_back({array, 0});
        return true;
    }

    bool close() {
        _open.pop_back();
        return place();
    }

    // Moves the value on top into the enclosing array or object.
    bool place() {
        if (_open.empty()) return true;
        Open& parent = _open.back();
        if (parent.array) {
            lua_rawseti(L, -2, ++parent.count);
        } else {
            lua_rawset(L, -3);
        }
        return true;
    }

    lua_State* L;
    std::vector<Open> _open;
};

int failure(lua_State* L, const std::string& message) {
    lua_pushnil(L);
    lua_pushstring(L, ("json: " + message).c_str());
    return 2;
}

int json_encode(lua_State* L) {
    if (lua_gettop(L) < 1) return failure(L, "nothing to encode");
    lua_settop(L, 1);
    Encoder encoder(L);
    if (!encoder.encode(1, 0)) return failure(L, encoder.error);
    lua_pushlstring(L, encoder.out.data(), encoder.out.size());
    return 1;
}

int json_decode(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) return failure(L, "expected a string to decode");
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    // A raw NUL is never valid JSON; the reader would take it for the end.
    if (const void* nul = std::memchr(text, 0, length)) {
        size_t at = static_cast<const char*>(nul) - text;
        return failure(L, "Invalid character. (at byte " + std::to_string(at) + ")");
    }
    int base = lua_gettop(L);
    LuaBuilder builder(L);
    std::string error;
    if (!json::parseEvents(text, length, builder, true, &error)) {
        lua_settop(L, base);
        return failure(L, error);
    }
    return 1;
}

}  // namespace

void* jsonNull() { return &g_nullAnchor; }

int register_json_module(lua_State* L) {
    int top = lua_gettop(L);
    lua_newtable(L);
    lua_pushcfunction(L, json_encode);
    lua_setfield(L, -2, "encode");
    lua_pushcfunction(L, json_decode);
    lua_setfield(L, -2, "decode");
    lua_pushlightuserdata(L, jsonNull());
    lua_setfield(L, -2, "null");

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, "json");
    lua_pop(L, 2);
    lua_setglobal(L, "json");
    lua_settop(L, top);
    return 1;
}

}  // namespace ge::lua
