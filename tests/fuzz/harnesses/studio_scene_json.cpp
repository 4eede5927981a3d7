// The fuzzing harness of studio scenes in JSON.
#include "Harness.h"
#include "studio-scenes/SceneReader.h"

GE_FUZZ_HARNESS(studio_scene_json, "studio scenes in JSON", {{"studio/scenes/scene.json"}, {"studio/scenes/attr.json"}, {"studio/scenes/triggers.jq.json"}}) {
    ge::fuzz::writeContent("fuzz.json", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::copyFixture("studio/scenes/red.png", "red.png");
    // resetAfterInput destroys the SceneReader after every input, so the instance is fetched here
    // each time and must not be kept from one input to the next.
    ge::fuzz::showAndStep(studio::SceneReader::getInstance()->createNodeWithSceneFile("fuzz.json"));
    return 0;
}
