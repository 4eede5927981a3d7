// The fuzzing harness of timelines of node files in JSON, played on the file's node.
#include "Harness.h"
#include "studio-nodes/CSLoader.h"

GE_FUZZ_HARNESS(timeline_json, "timelines of node files in JSON, played on the file's node", {}) {
    ge::fuzz::writeContent("fuzz.json", std::string_view(reinterpret_cast<const char*>(data), size));
    ge::fuzz::playTimeline("fuzz.json");
    return 0;
}
