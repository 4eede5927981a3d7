/*
 * Expands the generator's constant row tables into a manifest that owns its strings, keeping
 * classes and functions in table order. The C strings and the type pointer of each row must not be
 * null: a class without a base has "" there.
 */
#include "scripting/lua-bindings/manual/BindingManifest.h"

namespace ge::lua {

BindingManifest buildManifest(const char* module, int describedClasses, int describedFunctions,
                              const BoundClassRow* classes, std::size_t classCount) {
    BindingManifest manifest;
    manifest.module = module;
    manifest.describedClasses = describedClasses;
    manifest.describedFunctions = describedFunctions;
    manifest.classes.reserve(classCount);
    for (std::size_t i = 0; i < classCount; ++i) {
        const BoundClassRow& row = classes[i];
        // This reference stays valid because the next emplace_back comes only after the row is
        // done.
        BoundClass& bound = manifest.classes.emplace_back();
        bound.luaType = row.luaType;
        bound.luaBase = row.luaBase;
        bound.typeIdName = row.type->name();
        bound.describedFunctions = row.describedFunctions;
        bound.functions.reserve(row.callCount);
        bound.calls.reserve(row.callCount);
        for (std::size_t j = 0; j < row.callCount; ++j) {
            const BoundFunctionRow& call = row.calls[j];
            // Names and calls grow in the same pass, so index j means the same function in both
            // lists.
            bound.functions.emplace_back(call.name);
            bound.calls.push_back(BoundFunction{call.name, call.binding, call.function, call.kind, call.overloaded,
                                                call.messageName, call.expect, call.wrongCount, call.fewCount});
        }
    }
    return manifest;
}

}  // namespace ge::lua
