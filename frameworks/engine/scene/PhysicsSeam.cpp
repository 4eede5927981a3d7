/*
 * Holds one global pointer, null until install sets it; nothing here deletes it.
 */
#include "scene/PhysicsSeam.h"

namespace ge {
namespace physicsseam {
namespace {
PhysicsSeam* g_seam = nullptr;
}

void install(PhysicsSeam* seam) { g_seam = seam; }

PhysicsSeam* get() { return g_seam; }

}  // namespace physicsseam
}  // namespace ge
