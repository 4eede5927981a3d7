#pragma once
// The layer through which scripts read builder documents: it makes readers,
// reads files with itself as owner, names the Lua type of a loaded node and
// attaches Lua functions to loaded menu items and controls
// (lua_ge_scenebuilder_manual.cpp).
#include "scene/Layer.h"

class SBProxy : public ge::Layer {
public:
    static SBProxy* create();
    ~SBProxy() override = default;
};
