/*
 * Has the owner schedule its per-frame update when the component is entered; without an owner,
 * onEnter does nothing.
 */
#include "studio-scenes/ComController.h"

#include "scene/Node.h"

namespace studio {

ComController::ComController() { setName("GEComController"); }

ComController* ComController::create() { return ge::createWith<ComController>(&ComController::init); }

ge::Ref* ComController::createInstance() { return create(); }

void ComController::onEnter() {
    if (_owner) _owner->scheduleUpdate();
}

}  // namespace studio
