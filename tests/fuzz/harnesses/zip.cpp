// The fuzzing harness of zip packages unpacked into a staging folder.
#include "Harness.h"

GE_FUZZ_HARNESS(zip, "zip packages unpacked into a staging folder", {{"files/archive.zip"}}) {
    ge::fuzz::writeContent("fuzz.zip", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::unpackZip("fuzz.zip");
    return 0;
}
