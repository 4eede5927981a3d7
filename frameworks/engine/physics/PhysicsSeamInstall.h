#pragma once
// Hands the node and the scene (below this library) the physics operations
// they call. The Director's registrar calls it once before main.
namespace ge {
namespace physics {

void installSceneHooks();

}  // namespace physics
}  // namespace ge
