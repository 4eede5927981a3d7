/*
 * Answers false for every scene, null included, without looking at it.
 */
#include "director/TransitionSeam.h"

namespace ge::transitionseam {

bool isTransitionScene(Scene*) { return false; }

}  // namespace ge::transitionseam
