#pragma once
// What a generated module registers, written by the binding generator next to
// the bindings so that tests can check a live Lua state against it.
#include <string>
#include <vector>

namespace ge::lua {

struct BoundClass {
    std::string luaType;   // "ge.Node"
    std::string luaBase;   // "ge.Ref", or "" for none
    std::string typeIdName;
    int describedFunctions = 0;  // registered or pending
    std::vector<std::string> functions;
};

struct BindingManifest {
    std::string module;
    int describedClasses = 0;    // in the description, registered or pending
    int describedFunctions = 0;
    std::vector<BoundClass> classes;  // registered, each after its base
};

}  // namespace ge::lua
