/*
 * Creates and copies layout parameters. The base clone() calls two virtual steps:
 * createCloneInstance() picks the class of the copy, then copyProperties() fills it. Each override
 * of copyProperties() runs the base version first for the margin, then casts the model to its own
 * class, so a model of another kind passes on its margin and nothing more.
 */
#include "ui/LayoutParameter.h"

namespace ge::ui {

LayoutParameter* LayoutParameter::create() { return createWith<LayoutParameter>(); }

LayoutParameter* LayoutParameter::clone() {
    LayoutParameter* copy = createCloneInstance();
    // A failed creation is returned to the caller as null.
    if (copy) copy->copyProperties(this);
    return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance() { return create(); }

void LayoutParameter::copyProperties(LayoutParameter* model) {
    if (model) _margin = model->_margin;
}

LinearLayoutParameter* LinearLayoutParameter::create() { return createWith<LinearLayoutParameter>(); }

LayoutParameter* LinearLayoutParameter::createCloneInstance() { return create(); }

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) _linearGravity = linear->_linearGravity;
}

RelativeLayoutParameter* RelativeLayoutParameter::create() { return createWith<RelativeLayoutParameter>(); }

LayoutParameter* RelativeLayoutParameter::createCloneInstance() { return create(); }

// The _put flag is left out because it belongs to a layout pass, so a clone starts as not yet
// placed.
void RelativeLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        _relativeAlign = relative->_relativeAlign;
        _relativeLayoutName = relative->_relativeLayoutName;
        _relativeWidgetName = relative->_relativeWidgetName;
    }
}

SnapLayoutParameter* SnapLayoutParameter::create() { return createWith<SnapLayoutParameter>(); }

LayoutParameter* SnapLayoutParameter::createCloneInstance() { return create(); }

void SnapLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    if (auto* snap = dynamic_cast<SnapLayoutParameter*>(model)) {
        _row = snap->_row;
        _column = snap->_column;
    }
}

}  // namespace ge::ui
