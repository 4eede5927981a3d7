// The fuzzing harness of bitmap fonts (.fnt, text and binary) drawn as labels.
#include "Harness.h"
#include "text/Label.h"

GE_FUZZ_HARNESS(bmfont, "bitmap fonts (.fnt, text and binary) drawn as labels", {{"bmfont/sans.fnt"}, {"bmfont/sans-bin.fnt"}}) {
    ge::fuzz::writeContent("fuzz.fnt", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::copyFixture("bmfont/sans.png", "sans.png");
    ge::fuzz::showAndStep(ge::Label::createWithBMFont("fuzz.fnt", "Fuzz 0123 \xe4\xbd\xa0\xe5\xa5\xbd"));
    return 0;
}
