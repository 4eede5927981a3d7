/*
 * Fills and reads one display slot: create returns an autoreleased object, so a caller that keeps
 * it must retain it, and each setter replaces one held reference without touching the other two.
 */
#include "armature/DecorativeDisplay.h"

namespace studio {

DecorativeDisplay* DecorativeDisplay::create() {
    auto* display = new DecorativeDisplay();
    if (!display->init()) {
        delete display;
        return nullptr;
    }
    display->autorelease();
    return display;
}

DecorativeDisplay::~DecorativeDisplay() = default;

void DecorativeDisplay::setDisplay(ge::Node* display) {
    if (_display.get() != display) _display = display;
}

void DecorativeDisplay::setDisplayData(DisplayData* data) {
    if (_displayData.get() != data) _displayData = data;
}

void DecorativeDisplay::setColliderDetector(ColliderDetector* detector) {
    if (_colliderDetector.get() != detector) _colliderDetector = detector;
}

}  // namespace studio
