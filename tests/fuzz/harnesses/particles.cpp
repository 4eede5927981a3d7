// The fuzzing harness of particle definitions (property lists with embedded images).
#include "Harness.h"
#include "effects/ParticleSystemQuad.h"

GE_FUZZ_HARNESS(particles, "particle definitions (property lists with embedded images)", {{"particles/finite.plist"}, {"particles/forever.plist"}, {"particles/radius.plist"}, {"particles/embedded_gzip.plist"}, {"particles/embedded_zlib.plist"}, {"particles/flipped.plist"}}) {
    ge::fuzz::writeContent("fuzz.plist", std::string_view(reinterpret_cast<const char*>(data), size));
    // Gives a definition that names red.png a well-formed image to load. It is copied, not written
    // with writeContent, so only a read of fuzz.plist makes the input count as read.
    ge::fuzz::copyFixture("sprite/red2.png", "red.png");
    ge::fuzz::showAndStep(ge::ParticleSystemQuad::create("fuzz.plist"));
    return 0;
}
