/*
 * Keeps one process-wide list of plain function pointers and calls them in the order they were
 * added.
 */
#include "core/PurgeHooks.h"

#include <algorithm>
#include <vector>

namespace ge {
namespace {

// Built on first use, so a static initializer elsewhere can already add hooks.
std::vector<PurgeHook>& hooks() {
    static std::vector<PurgeHook> list;
    return list;
}

}  // namespace

void addDirectorPurgeHook(PurgeHook hook) {
    std::vector<PurgeHook>& list = hooks();
    if (hook && std::find(list.begin(), list.end(), hook) == list.end()) list.push_back(hook);
}

void runDirectorPurgeHooks() {
    // A copy: a hook may add another.
    const std::vector<PurgeHook> list = hooks();
    for (PurgeHook hook : list) hook();
}

}  // namespace ge
