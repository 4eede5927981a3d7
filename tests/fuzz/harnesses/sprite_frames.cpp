// The fuzzing harness of sprite sheets (frame property lists), their frames drawn.
#include "Harness.h"

GE_FUZZ_HARNESS(sprite_frames, "sprite sheets (frame property lists), their frames drawn", {{"sheets/sheet-v0.plist"}, {"sheets/sheet-v1.plist"}, {"sheets/sheet-v2.plist"}, {"sheets/sheet-v3.plist"}, {"plist/sheet-v3.bplist"}}) {
    ge::fuzz::writeContent("fuzz.plist", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::copyFixture("sheets/sheet.png", "sheet.png");
    ge::fuzz::drawSpriteFrames("fuzz.plist");
    return 0;
}
