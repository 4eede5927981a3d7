// Hand-written functions of the text classes: the TTF label creator, which
// takes either a TTF configuration or a font file and size.
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/lua_ge_manual.h"
#include "text/Label.h"

namespace {

// ge.Label:createWithTTF(config, text [, hAlignment [, maxLineWidth]])
// ge.Label:createWithTTF(text, fontFile, fontSize [, dimensions [, hAlignment [, vAlignment]]])
int lua_ge_Label_createWithTTF(lua_State* L) {
    // Two labels for errors: `name` is the script-side spelling used by the conversions and the
    // count error, `binding` the C++ function's name passed to invalidArguments.
    const char* name = "ge.Label:createWithTTF";
    const char* binding = "lua_ge_Label_createWithTTF";
    int argc = lua_gettop(L) - 1;
    // A table in the first place selects the configuration form. argc leaves out the class at
    // stack index 1, so argument n is read from index n + 1.
    if (argc >= 2 && argc <= 4 && lua_istable(L, 2)) {
        ge::TTFConfig config;
        std::string text;
        int hAlignment = 0;
        int maxLineWidth = 0;
        bool ok = luaval_to_ttfconfig(L, 2, &config, name) && luaval_to_std_string(L, 3, &text, name);
        // Once one conversion has failed, `ok &&` skips the later ones. An optional argument that
        // was not passed keeps its default of 0.
        if (argc >= 3) ok = ok && luaval_to_int32(L, 4, &hAlignment, name);
        if (argc >= 4) ok = ok && luaval_to_int32(L, 5, &maxLineWidth, name);
        if (!ok) return ge::lua::invalidArguments(L, binding);
        ge::Label* label =
            ge::Label::createWithTTF(config, text, static_cast<ge::TextHAlignment>(hAlignment), maxLineWidth);
        object_to_luaval<ge::Label>(L, "ge.Label", label);
        return 1;
    }
    // Traced: createWithTTF("Hi", "a.ttf", 24, size) has argc 4, so indices 2 to 5 are converted,
    // and both alignments stay 0.
    if (argc >= 3 && argc <= 6) {
        std::string text;
        std::string font;
        double size = 0;
        ge::Size dimensions;
        int hAlignment = 0;
        int vAlignment = 0;
        bool ok = luaval_to_std_string(L, 2, &text, name) && luaval_to_std_string(L, 3, &font, name) &&
                  luaval_to_number(L, 4, &size, name);
        if (argc >= 4) ok = ok && luaval_to_size(L, 5, &dimensions, name);
        if (argc >= 5) ok = ok && luaval_to_int32(L, 6, &hAlignment, name);
        if (argc >= 6) ok = ok && luaval_to_int32(L, 7, &vAlignment, name);
        if (!ok) return ge::lua::invalidArguments(L, binding);
        ge::Label* label =
            ge::Label::createWithTTF(text, font, static_cast<float>(size), dimensions,
                                     static_cast<ge::TextHAlignment>(hAlignment),
                                     static_cast<ge::TextVAlignment>(vAlignment));
        object_to_luaval<ge::Label>(L, "ge.Label", label);
        return 1;
    }
    // Reached when the count fits neither form. The 2 reported as expected is the smallest count
    // that the configuration form takes.
    return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d\n ", name, argc, 2);
}

}  // namespace

// A null state registers nothing and returns 0.
int register_ge_text_manual(lua_State* L) {
    if (!L) return 0;
    ge::lua::addClassFunction(L, "ge.Label", "createWithTTF", lua_ge_Label_createWithTTF);
    return 0;
}
