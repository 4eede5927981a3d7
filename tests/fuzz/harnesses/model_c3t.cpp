// The fuzzing harness of 3D bundles (.c3t) made into sprites and animated.
#include "Harness.h"

GE_FUZZ_HARNESS(model_c3t, "3D bundles (.c3t) made into sprites and animated", {{"bundles/forms/v0.2/model.c3t"}, {"bundles/forms/v0.3/model.c3t"}, {"bundles/forms/v0.4/model.c3t"}, {"bundles/forms/v0.5/model.c3t"}}) {
    ge::fuzz::writeContent("fuzz.c3t", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::copyFixture("bundles/skinned/red.png", "red.png");
    ge::fuzz::showModel("fuzz.c3t");
    return 0;
}
