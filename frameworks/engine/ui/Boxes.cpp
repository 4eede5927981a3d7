/*
 * Builds layouts whose init fixes the layout type once Layout::init has succeeded. Creation with a
 * size goes through initWithSize and the shared initBox, which runs that same init first.
 */
#include "ui/Boxes.h"

namespace ge::ui {

namespace {

// The size is set only on a box whose init succeeded. As init is virtual, a subclass's override
// runs here too, and a false result is passed back to the caller.
template <typename Box>
bool initBox(Box* box, const Size& size) {
    if (!box->init()) return false;
    box->setContentSize(size);
    return true;
}

}  // namespace

HBox* HBox::create() { return createWith<HBox>(&HBox::init); }
HBox* HBox::create(const Size& size) { return createWith<HBox>(&HBox::initWithSize, size); }
bool HBox::initWithSize(const Size& size) { return initBox(this, size); }
bool HBox::init() {
    if (!Layout::init()) return false;
    setLayoutType(Type::HORIZONTAL);
    return true;
}

VBox* VBox::create() { return createWith<VBox>(&VBox::init); }
VBox* VBox::create(const Size& size) { return createWith<VBox>(&VBox::initWithSize, size); }
bool VBox::initWithSize(const Size& size) { return initBox(this, size); }
bool VBox::init() {
    if (!Layout::init()) return false;
    setLayoutType(Type::VERTICAL);
    return true;
}

RelativeBox* RelativeBox::create() { return createWith<RelativeBox>(&RelativeBox::init); }
RelativeBox* RelativeBox::create(const Size& size) {
    return createWith<RelativeBox>(&RelativeBox::initWithSize, size);
}
bool RelativeBox::initWithSize(const Size& size) { return initBox(this, size); }
bool RelativeBox::init() {
    if (!Layout::init()) return false;
    setLayoutType(Type::RELATIVE);
    return true;
}

}  // namespace ge::ui
