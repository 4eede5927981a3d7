#include "actions/ActionInstant.h"

namespace ge {

void ActionInstant::step(float dt) { update(1.0f); }

}  // namespace ge
