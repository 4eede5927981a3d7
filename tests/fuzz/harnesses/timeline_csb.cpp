// The fuzzing harness of timelines of node files in the binary form, played on the file's node.
#include "Harness.h"
#include "studio-nodes/CSLoader.h"

GE_FUZZ_HARNESS(timeline_csb, "timelines of node files in the binary form, played on the file's node", {}) {
    ge::fuzz::writeContent("fuzz.csb", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::playTimeline("fuzz.csb");
    return 0;
}

static const ge::fuzz::SeedMakerRegistration geFuzzSeeds("timeline_csb", &ge::fuzz::writeConvertedNodeSeeds);
