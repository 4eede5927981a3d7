// The fuzzing harness of armature files in their JSON form, each armature made and played.
#include "Harness.h"

GE_FUZZ_HARNESS(armature_json, "armature files in their JSON form, each armature made and played", {{"armature/hero.ExportJson"}}) {
    ge::fuzz::writeContent("fuzz.ExportJson", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::playArmatures("fuzz.ExportJson");
    return 0;
}
