#pragma once
// What a component's serialize receives from a scene file: its JSON object,
// or its attribute array in a studio binary document with the loader that
// owns it. Exactly one of the two sources is set.
#include <rapidjson/document.h>

namespace studio {

class StudioLoader;
struct stExpStudioNode;

struct ComponentDescription {
    const rapidjson::Value* jsonValue = nullptr;
    const stExpStudioNode* binaryNode = nullptr;
    StudioLoader* binaryLoader = nullptr;
};

}  // namespace studio
