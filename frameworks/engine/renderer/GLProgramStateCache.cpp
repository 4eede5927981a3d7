/*
 * Looks states up by program pointer in a lazily created singleton and builds a missing one on the
 * spot, so repeated requests for a program return the same object.
 */
#include "renderer/GLProgramStateCache.h"

#include "renderer/GLProgramState.h"

namespace ge {

namespace {
GLProgramStateCache* g_sharedStateCache = nullptr;
}  // namespace

GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (!g_sharedStateCache) g_sharedStateCache = new GLProgramStateCache();
    return g_sharedStateCache;
}

void GLProgramStateCache::destroyInstance() {
    delete g_sharedStateCache;
    g_sharedStateCache = nullptr;
}

GLProgramStateCache::GLProgramStateCache() { _states.max_load_factor(1.0f); }

GLProgramStateCache::~GLProgramStateCache() = default;

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program) {
    auto it = _states.find(program);
    if (it != _states.end()) return it->second.get();

    auto* state = new GLProgramState();
    // A state that fails to initialise is released and not stored, so the next request for that
    // program tries again.
    if (!state->init(program)) {
        state->release();
        return nullptr;
    }
    // The map keeps the creation reference: it holds the only one.
    _states.emplace(program, RefPtr<GLProgramState>::adopt(state));
    return state;
}

}  // namespace ge
