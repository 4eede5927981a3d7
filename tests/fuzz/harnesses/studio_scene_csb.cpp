// The fuzzing harness of studio scenes in the binary form.
#include "Harness.h"
#include "studio-scenes/SceneReader.h"

GE_FUZZ_HARNESS(studio_scene_csb, "studio scenes in the binary form", {{"studio/scenes/scene.csb"}}) {
    ge::fuzz::writeContent("fuzz.csb", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::copyFixture("studio/scenes/red.png", "red.png");
    ge::fuzz::showAndStep(studio::SceneReader::getInstance()->createNodeWithSceneFile("fuzz.csb"));
    return 0;
}
