// The fuzzing harness of UI files in the studio binary form.
#include "Harness.h"
#include "studio/GUIReader.h"
#include "ui/Widget.h"

GE_FUZZ_HARNESS(ui_binary, "UI files in the studio binary form", {{"studio/ui/main/Start.bin"}, {"studio/ui/readers.bin"}, {"studio/ui/flags.bin"}, {"studio/ui/main/Start-z.bin"}}) {
    ge::fuzz::writeContent("fuzz.csb", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::copyFixture("studio/ui/main/a.png", "a.png");
    ge::fuzz::showAndStep(studio::GUIReader::getInstance()->widgetFromBinaryFile("fuzz.csb"));
    return 0;
}
