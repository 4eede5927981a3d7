// The fuzzing harness of skel skeletons: the JSON file and its atlas.
#include "Harness.h"

GE_FUZZ_HARNESS(skel, "skel skeletons: the JSON file and its atlas", {{"skel/hero.json", "skel/hero.atlas"}}) {
    auto parts = ge::fuzz::splitParts(data, size, 2);
    ge::fuzz::writeContent("fuzz.json", parts[0]);
    ge::fuzz::writeContent("fuzz.atlas", parts[1]);
    ge::fuzz::copyFixture("skel/hero.png", "hero.png");
    ge::fuzz::playSkeleton("fuzz.json", "fuzz.atlas");
    return 0;
}
