// The fuzzing harness of hot-update manifests: a local and a remote one, compared as an update compares them.
#include "Harness.h"

GE_FUZZ_HARNESS(manifest, "hot-update manifests: a local and a remote one, compared as an update compares them", {}) {
    auto parts = ge::fuzz::splitParts(data, size, 2);
    ge::fuzz::writeContent("project.manifest", parts[0]);
    ge::fuzz::writeContent("remote.manifest", parts[1]);
    ge::fuzz::compareManifests("project.manifest", "remote.manifest");
    return 0;
}
