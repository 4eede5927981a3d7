// The fuzzing harness of armature files in their CSB form, each armature made and played.
#include "Harness.h"

GE_FUZZ_HARNESS(armature_csb, "armature files in their CSB form, each armature made and played", {{"armature/hero.csb"}, {"armature/order.csb"}, {"armature/edges.csb"}, {"armature/hero-z.csb"}}) {
    ge::fuzz::writeContent("fuzz.csb", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::playArmatures("fuzz.csb");
    return 0;
}
