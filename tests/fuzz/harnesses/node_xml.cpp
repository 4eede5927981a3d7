// The fuzzing harness of node files in the editor's XML form (.csd), converted as they are read.
#include "Harness.h"
#include "studio-nodes/CSLoader.h"

GE_FUZZ_HARNESS(node_xml, "node files in the editor's XML form (.csd), converted as they are read", {}) {
    auto parts = ge::fuzz::splitParts(data, size, 2);
    ge::fuzz::writeContent("fuzz.csd", parts[0]);
    ge::fuzz::writeContent("a.csd", parts[1]);
    ge::fuzz::copyFixture("sprite/red2.png", "red.png");
    ge::fuzz::showAndStep(ge::CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator("fuzz.csd"));
    return 0;
}
