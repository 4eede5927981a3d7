// The fuzzing harness of node files in the binary form (.csb), with the node files they name.
#include "Harness.h"
#include "studio-nodes/CSLoader.h"

GE_FUZZ_HARNESS(node_csb, "node files in the binary form (.csb), with the node files they name", {}) {
    auto parts = ge::fuzz::splitParts(data, size, 3);
    ge::fuzz::writeContent("fuzz.csb", parts[0]);
    ge::fuzz::writeContent("a.csb", parts[1]);
    ge::fuzz::writeContent("b.csb", parts[2]);
    ge::fuzz::copyFixture("sprite/red2.png", "red.png");
    ge::fuzz::showAndStep(ge::CSLoader::createNode("fuzz.csb"));
    return 0;
}

static const ge::fuzz::SeedMakerRegistration geFuzzSeeds("node_csb", &ge::fuzz::writeConvertedNodeSeeds);
