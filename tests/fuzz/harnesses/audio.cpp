// The fuzzing harness of sound files, decoded whole and streamed.
#include "Harness.h"

GE_FUZZ_HARNESS(audio, "sound files, decoded whole and streamed", {}) {
    ge::fuzz::writeContent("fuzz.wav", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::decodeSound("fuzz.wav");
    return 0;
}
