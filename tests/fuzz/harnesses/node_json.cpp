// The fuzzing harness of node files in JSON, with the node files they name.
#include "Harness.h"
#include "studio-nodes/CSLoader.h"

GE_FUZZ_HARNESS(node_json, "node files in JSON, with the node files they name", {}) {
    auto parts = ge::fuzz::splitParts(data, size, 3);
    ge::fuzz::writeContent("fuzz.json", parts[0]);
    ge::fuzz::writeContent("a.json", parts[1]);
    ge::fuzz::writeContent("b.json", parts[2]);
    ge::fuzz::copyFixture("sprite/red2.png", "red.png");
    ge::fuzz::showAndStep(ge::CSLoader::createNode("fuzz.json"));
    return 0;
}
