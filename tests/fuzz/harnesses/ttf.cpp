// The fuzzing harness of TrueType fonts drawn as labels, plain and outlined.
#include "Harness.h"

GE_FUZZ_HARNESS(ttf, "TrueType fonts drawn as labels, plain and outlined", {{"fonts/mono.ttf"}, {"fonts/nocmap.ttf"}, {"fonts/squat.ttf"}}) {
    ge::fuzz::writeContent("fuzz.ttf", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::drawTrueTypeLabels("fuzz.ttf");
    return 0;
}
