#pragma once
// Waits for the transition scenes (TransitionScene, with the effects). The
// Director asks whether a scene is a transition between two scenes: a
// transition enters and leaves the scenes it joins itself. No transition
// scene exists yet, so the answer is always false; when they land, the body
// becomes the type test and this seam goes.
namespace ge {

class Scene;

namespace transitionseam {

bool isTransitionScene(Scene* scene);

}  // namespace transitionseam
}  // namespace ge
