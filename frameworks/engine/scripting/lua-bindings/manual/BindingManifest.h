#pragma once
// What a generated module registers, written by the binding generator next to
// the bindings so that tests can check a live Lua state against it.
#include <cstddef>
#include <string>
#include <typeinfo>
#include <vector>

struct lua_State;

namespace ge::lua {

// One generated function and what a call with a wrong number of arguments
// raises: "<messageName> has wrong number of arguments: <wrongCount>, was
// expecting <expect>" followed by the text of its kind (likewise fewCount).
struct BoundFunction {
    // StaticWithInstanceText: a class function whose wrong-count text ends
    // as an instance function's (" \n").
    enum Kind { Instance, Static, Constructor, StaticWithInstanceText };
    std::string name;     // in the class table ("new" for a constructor)
    std::string binding;  // "lua_ge_Node_setPosition", named by "invalid 'self'" and "invalid arguments"
    int (*function)(lua_State*) = nullptr;
    Kind kind = Instance;
    bool overloaded = false;  // more than one form
    std::string messageName;  // "ge.Node:setPosition"
    int expect = 0;
    int wrongCount = 0;  // an argument count no form takes: one past the longest form
    int fewCount = -1;   // one below the shortest form, -1 when that takes none
};

struct BoundClass {
    std::string luaType;   // "ge.Node"
    std::string luaBase;   // "ge.Ref", or "" for none
    std::string typeIdName;
    int describedFunctions = 0;  // registered or pending
    std::vector<std::string> functions;
    std::vector<BoundFunction> calls;  // the same functions, in that order
};

struct BindingManifest {
    std::string module;
    int describedClasses = 0;    // in the description, registered or pending
    int describedFunctions = 0;
    std::vector<BoundClass> classes;  // registered, each after its base
};

// The generator writes a manifest as constant tables of these rows, which the
// compiler lays out as data; buildManifest makes the manifest from them on
// first use. (One initializer of thousands of strings took the compiler
// minutes and gigabytes.)
struct BoundFunctionRow {
    const char* name;
    const char* binding;
    int (*function)(lua_State*);
    BoundFunction::Kind kind;
    bool overloaded;
    const char* messageName;
    int expect;
    int wrongCount;
    int fewCount;
};

struct BoundClassRow {
    const char* luaType;
    const char* luaBase;
    const std::type_info* type;
    int describedFunctions;
    const BoundFunctionRow* calls;
    std::size_t callCount;
};

BindingManifest buildManifest(const char* module, int describedClasses, int describedFunctions,
                              const BoundClassRow* classes, std::size_t classCount);

}  // namespace ge::lua
