// The fuzzing harness of OBJ models with their material file.
#include "Harness.h"

GE_FUZZ_HARNESS(model_obj, "OBJ models with their material file", {{"obj/cube.obj", "obj/cube.mtl"}}) {
    auto parts = ge::fuzz::splitParts(data, size, 2);
    ge::fuzz::writeContent("fuzz.obj", parts[0]);
    ge::fuzz::writeContent("cube.mtl", parts[1]);
    ge::fuzz::copyFixture("sprite/red2.png", "red.png");
    ge::fuzz::showModel("fuzz.obj");
    return 0;
}
