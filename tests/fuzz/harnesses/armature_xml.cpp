// The fuzzing harness of armature files in their XML form, each armature made and played.
#include "Harness.h"

GE_FUZZ_HARNESS(armature_xml, "armature files in their XML form, each armature made and played", {{"armature/hero.xml"}}) {
    ge::fuzz::writeContent("fuzz.xml", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::playArmatures("fuzz.xml");
    return 0;
}
