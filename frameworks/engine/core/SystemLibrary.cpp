/*
 * Loads shared libraries at run time through dlopen and dlsym, logging and returning null when a
 * library or function cannot be had.
 */
#include "core/SystemLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>

#include "core/Log.h"

namespace ge::systemlibrary {

namespace {
// Holds the caller's pointer, not a copy, so the text must outlive later opens.
std::atomic<const char*> g_missing{nullptr};
}  // namespace

void* open(const char* soname, const char* feature) {
    const char* missing = g_missing.load();
    void* library = missing && std::strcmp(missing, soname) == 0
                        ? nullptr
                        : dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) log("ge: %s is not available: cannot load %s", feature, soname);
    return library;
}

// A null library from a failed open may be passed; it logs again.
void* function(void* library, const char* soname, const char* name, const char* feature) {
    void* address = library ? dlsym(library, name) : nullptr;
    if (!address) log("ge: %s is not available: %s has no %s", feature, soname, name);
    return address;
}

void makeMissingForTesting(const char* soname) { g_missing.store(soname); }

}  // namespace ge::systemlibrary
