// The fuzzing harness of builder documents (.sbi) with the sub-documents they embed.
#include "Harness.h"

GE_FUZZ_HARNESS(scenebuilder, "builder documents (.sbi) with the sub-documents they embed", {{"scenebuilder/loaders.sbi"}, {"scenebuilder/fade.sbi"}, {"scenebuilder/embed.sbi", "scenebuilder/embed2.sbi"}, {"scenebuilder/many.sbi"}, {"scenebuilder/owner.sbi"}, {"scenebuilder/panel.sbi"}, {"scenebuilder/script.sbi"}, {"scenebuilder/self.sbi"}}) {
    // A one-file seed leaves the last two parts empty, and a.sbi and b.sbi are then written as
    // empty files. The embed.sbi seed has two files, so the bytes of embed2.sbi land in a.sbi.
    auto parts = ge::fuzz::splitParts(data, size, 3);
    ge::fuzz::writeContent("fuzz.sbi", parts[0]);
    ge::fuzz::writeContent("a.sbi", parts[1]);
    ge::fuzz::writeContent("b.sbi", parts[2]);
    ge::fuzz::copyFixture("scenebuilder/red.png", "red.png");
    ge::fuzz::readBuilderDocument("fuzz.sbi");
    return 0;
}
