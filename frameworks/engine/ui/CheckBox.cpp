/*
 * Shows a check box by switching the visibility of five sprites held in one array, indexed by
 * role. Loading an image or changing the size only marks images dirty; adaptRenderers later scales
 * and centres the marked ones. The press-state hooks pick which background and which cross are
 * seen, while setSelected owns the selection, shows or hides the plain cross and reports the
 * change. A released tap goes through the same setSelected, so listeners hear taps and calls
 * alike.
 */
#include "ui/CheckBox.h"

#include "scene/Sprite.h"

namespace ge::ui {

CheckBox::CheckBox() { setTouchEnabled(true); }
CheckBox::~CheckBox() = default;

CheckBox* CheckBox::create() { return createWith<CheckBox>([](CheckBox* box) { return box->init(); }); }

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType) {
    return createWith<CheckBox>([&](CheckBox* box) {
        return box->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    });
}

Ref* CheckBox::createInstance() { return create(); }

std::string CheckBox::getDescription() const { return "CheckBox"; }

bool CheckBox::init() {
    if (!Widget::init()) return false;
    // The field starts out true, so this call counts as a change and hides the cross. In create()
    // no listener is set yet, so the report reaches none.
    setSelected(false);
    return true;
}

bool CheckBox::init(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                    const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                    TextureResType texType) {
    if (!Widget::init()) return false;
    setSelected(false);
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

void CheckBox::initRenderer() {
    for (Image& image : _images) {
        image.renderer = Sprite::create();
        // A sprite that could not be made leaves a null renderer, which is why the other methods
        // test it before use.
        if (!image.renderer) continue;
        addProtectedChild(image.renderer, -1, -1);
        image.renderer->markAsPartOf(this);
    }
}

void CheckBox::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType) {
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

bool CheckBox::loadImage(Image& image, const std::string& file, TextureResType texType) {
    // An empty name cannot clear an image. Loading "a.png" twice as LOCAL stops here the second
    // time; the same name with another type goes on and loads.
    if (file.empty() || (image.file == file && image.texType == texType)) return false;
    image.file = file;
    image.texType = texType;
    if (image.renderer) {
        if (texType == TextureResType::LOCAL) {
            image.renderer->setTexture(file);
        } else {
            image.renderer->setSpriteFrame(file);
        }
    }
    refreshDisplayedRGBA();
    image.adaptDirty = true;
    return true;
}

void CheckBox::loadTextureBackGround(const std::string& file, TextureResType texType) {
    Image& image = _images[BACKGROUND];
    // Only the background offers its size to the widget; the other four images are fitted to
    // whatever size results. A skipped load leaves the size alone.
    if (loadImage(image, file, texType) && image.renderer) updateSizeFromRenderer(image.renderer->getContentSize());
}

void CheckBox::loadTextureBackGroundSelected(const std::string& file, TextureResType texType) {
    loadImage(_images[BACKGROUND_SELECTED], file, texType);
}

void CheckBox::loadTextureFrontCross(const std::string& file, TextureResType texType) {
    loadImage(_images[FRONT_CROSS], file, texType);
}

void CheckBox::loadTextureBackGroundDisabled(const std::string& file, TextureResType texType) {
    loadImage(_images[BACKGROUND_DISABLED], file, texType);
}

void CheckBox::loadTextureFrontCrossDisabled(const std::string& file, TextureResType texType) {
    loadImage(_images[FRONT_CROSS_DISABLED], file, texType);
}

void CheckBox::setSelected(bool selected) {
    if (_isSelected == selected) return;
    // Stored before the report, so a callback that asks isSelected() gets the new value, and one
    // that sets the same value again returns at once instead of recursing.
    _isSelected = selected;
    if (Sprite* cross = _images[FRONT_CROSS].renderer) cross->setVisible(selected);
    dispatchSelectChangedEvent(selected);
}

void CheckBox::dispatchSelectChangedEvent(bool selected) {
    // Keeps the box alive if a callback drops the last other reference to it; the editor callback
    // is still read from the box after the first one returns.
    RefPtr<CheckBox> guard(this);
    const EventType type = selected ? EventType::SELECTED : EventType::UNSELECTED;
    // Copies: a callback may replace the callbacks while it runs.
    if (ccCheckBoxCallback callback = _checkBoxEventCallback) callback(this, type);
    if (ccWidgetEventCallback editor = _ccEventCallback) editor(this, static_cast<int>(type));
}

void CheckBox::releaseUpEvent() {
    // Held over both calls, because the toggle still needs the box after the base class has
    // handled the release.
    RefPtr<CheckBox> guard(this);
    Widget::releaseUpEvent();
    // Toggled after the base call, so code run by that call still sees the old selection.
    setSelected(!_isSelected);
}

namespace {
void show(Sprite* sprite, bool visible) {
    if (sprite) sprite->setVisible(visible);
}
}  // namespace

void CheckBox::onPressStateChangedToNormal() {
    show(_images[BACKGROUND].renderer, true);
    show(_images[BACKGROUND_SELECTED].renderer, false);
    show(_images[BACKGROUND_DISABLED].renderer, false);
    show(_images[FRONT_CROSS_DISABLED].renderer, false);
    // Brings back the cross that the disabled look hid. There is no need to hide it when
    // unselected, since setSelected(false) has done so.
    if (_isSelected) show(_images[FRONT_CROSS].renderer, true);
}

// Leaves the plain cross as it is, so a selected box keeps its cross over the pressed background.
void CheckBox::onPressStateChangedToPressed() {
    show(_images[BACKGROUND].renderer, false);
    show(_images[BACKGROUND_SELECTED].renderer, true);
    show(_images[BACKGROUND_DISABLED].renderer, false);
    show(_images[FRONT_CROSS_DISABLED].renderer, false);
}

void CheckBox::onPressStateChangedToDisabled() {
    show(_images[BACKGROUND].renderer, false);
    show(_images[BACKGROUND_SELECTED].renderer, false);
    show(_images[BACKGROUND_DISABLED].renderer, true);
    // The plain cross gives way to the disabled one, which appears only when the box is selected.
    show(_images[FRONT_CROSS].renderer, false);
    if (_isSelected) show(_images[FRONT_CROSS_DISABLED].renderer, true);
}

Node* CheckBox::getVirtualRenderer() { return _images[BACKGROUND].renderer; }

Size CheckBox::getVirtualRendererSize() const {
    const Sprite* background = _images[BACKGROUND].renderer;
    return background ? background->getContentSize() : Size::ZERO;
}

void CheckBox::onSizeChanged() {
    Widget::onSizeChanged();
    // Every image depends on the widget's size, so all are marked; the fitting itself waits for
    // adaptRenderers.
    for (Image& image : _images) image.adaptDirty = true;
}

void CheckBox::fitImage(Image& image) {
    Sprite* sprite = image.renderer;
    if (!sprite) return;
    if (_ignoreSize) {
        sprite->setScale(1.0f);
    } else {
        const Size size = sprite->getContentSize();
        // An image with no area, such as a sprite with nothing loaded, would mean a division by
        // zero below. It keeps scale 1 and its position; a later load marks it dirty again.
        if (size.width <= 0 || size.height <= 0) {
            sprite->setScale(1.0f);
            return;
        }
        // Each axis is stretched on its own, so proportions may change: a 40 x 20 image in an 80 x
        // 80 box gets scales 2 and 4.
        sprite->setScaleX(_contentSize.width / size.width);
        sprite->setScaleY(_contentSize.height / size.height);
    }
    sprite->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
}

void CheckBox::adaptRenderers() {
    for (Image& image : _images) {
        if (!image.adaptDirty) continue;
        fitImage(image);
        image.adaptDirty = false;
    }
}

Widget* CheckBox::createCloneInstance() { return create(); }

void CheckBox::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<CheckBox*>(widget);
    if (!model) return;
    // Names that are empty in the model are skipped by loadImage, so the matching images here stay
    // as they were.
    loadTextureBackGround(model->_images[BACKGROUND].file, model->_images[BACKGROUND].texType);
    loadTextureBackGroundSelected(model->_images[BACKGROUND_SELECTED].file,
                                  model->_images[BACKGROUND_SELECTED].texType);
    loadTextureFrontCross(model->_images[FRONT_CROSS].file, model->_images[FRONT_CROSS].texType);
    loadTextureBackGroundDisabled(model->_images[BACKGROUND_DISABLED].file,
                                  model->_images[BACKGROUND_DISABLED].texType);
    loadTextureFrontCrossDisabled(model->_images[FRONT_CROSS_DISABLED].file,
                                  model->_images[FRONT_CROSS_DISABLED].texType);
    // The selection is copied before the callbacks, so a fresh clone does not report this change
    // to the model's listeners.
    setSelected(model->_isSelected);
    _checkBoxEventCallback = model->_checkBoxEventCallback;
    _ccEventCallback = model->_ccEventCallback;
}

}  // namespace ge::ui
