// The fuzzing harness of 3D bundles (.c3b) made into sprites and animated.
#include "Harness.h"

GE_FUZZ_HARNESS(model_c3b, "3D bundles (.c3b) made into sprites and animated", {{"bundles/skinned/strip.c3b"}, {"bundles/layouts/v0.1/model.c3b"}, {"bundles/layouts/v0.2/cycle.c3b"}, {"bundles/layouts/v0.5/model.c3b"}, {"bundles/layouts/v1.2/model.c3b"}, {"bundles/forms/v0.4/model.c3b"}}) {
    ge::fuzz::writeContent("fuzz.c3b", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::copyFixture("bundles/skinned/red.png", "red.png");
    ge::fuzz::showModel("fuzz.c3b");
    return 0;
}
