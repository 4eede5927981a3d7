// The fuzzing harness of UI files in JSON, with the files they name.
#include "Harness.h"
#include "studio/GUIReader.h"
#include "ui/Widget.h"

GE_FUZZ_HARNESS(ui_json, "UI files in JSON, with the files they name", {{"studio/ui/main/Start.json"}, {"studio/ui/readers.json"}, {"studio/ui/old.json"}, {"studio/ui/deep.json"}}) {
    auto parts = ge::fuzz::splitParts(data, size, 3);
    ge::fuzz::writeContent("fuzz.json", parts[0]);
    ge::fuzz::writeContent("a.json", parts[1]);
    ge::fuzz::writeContent("b.json", parts[2]);
    ge::fuzz::copyFixture("studio/ui/main/a.png", "a.png");
    ge::fuzz::showAndStep(studio::GUIReader::getInstance()->widgetFromJsonFile("fuzz.json"));
    return 0;
}
