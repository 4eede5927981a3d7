// The fuzzing harness of animation property lists over the sprite sheets they name.
#include "Harness.h"

GE_FUZZ_HARNESS(animations, "animation property lists over the sprite sheets they name", {}) {
    auto parts = ge::fuzz::splitParts(data, size, 2);
    ge::fuzz::writeContent("fuzz.plist", parts[0]);
    ge::fuzz::writeContent("a.plist", parts[1]);
    ge::fuzz::copyFixture("sheets/sheet.png", "sheet.png");
    ge::fuzz::playAnimations("fuzz.plist");
    return 0;
}
