/*
 * Drives the press cycle of menu items: the subclasses change their look in selected(),
 * unselected() and setEnabled(), while activate() ends in the base, which calls the callback and
 * then the script engine. Each create() leads to an init method that passes through
 * initWithCallback, so an item starts enabled and unselected before its label, images or sub-items
 * are attached. What an item shows is a child node whose size it copies into its own content size,
 * because rect() is worked out from that. The flags live in the base; the subclasses read them to
 * pick a colour, an image or a sub-item.
 */
#include "menus/MenuItem.h"

#include <cstdio>
#include <limits>

#include "actions/ActionInterval.h"
#include "core/Log.h"
#include "core/ScriptEngine.h"
#include "scene/Sprite.h"
#include "text/Label.h"

namespace ge {

namespace {

// A function-local static is built on first use, so even a call made during another file's static
// initialisation finds the name ready.
std::string& defaultFontName() {
    static std::string name = "Marker Felt";
    return name;
}
int defaultFontSize = 32;

}  // namespace

// ------------------------------------------------------------------ MenuItem

MenuItem* MenuItem::create() { return create(MenuCallback()); }

MenuItem* MenuItem::create(const MenuCallback& callback) {
    return createWith<MenuItem>(&MenuItem::initWithCallback, callback);
}

MenuItem::MenuItem() = default;
MenuItem::~MenuItem() = default;

bool MenuItem::initWithCallback(const MenuCallback& callback) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _enabled = true;
    _selected = false;
    return true;
}

void MenuItem::activate() {
    if (!_enabled) return;
    // The callback may drop the last other reference to the item, yet the lines after it still
    // read _scriptType and hand this to the engine.
    RefPtr<MenuItem> keep(this);
    if (_callback) _callback(this);
    if (_scriptType != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            ScriptEvent event{kMenuClickedEvent, this};
            engine->sendEvent(&event);
        }
    }
}

void MenuItem::selected() { _selected = true; }
void MenuItem::unselected() { _selected = false; }
void MenuItem::setEnabled(bool enabled) { _enabled = enabled; }

// Position names the anchor point, so the origin lies back from it by the anchor's share of the
// size: position (100, 50), size 40 x 20 and anchor 0.5 give the origin (80, 40). Scale is not a
// factor, so a label's zoom leaves the rectangle unchanged.
Rect MenuItem::rect() const {
    return Rect(_position.x - _contentSize.width * _anchorPoint.x, _position.y - _contentSize.height * _anchorPoint.y,
                _contentSize.width, _contentSize.height);
}

void MenuItem::onExit() {
    Node::onExit();
    _target = nullptr;
}

std::string MenuItem::getDescription() const {
    // The longest text, with an eleven-character tag such as -2147483648, takes 31 bytes with its
    // terminator.
    char text[64];
    std::snprintf(text, sizeof(text), "<MenuItem | tag = %d>", _tag);
    return text;
}

// ------------------------------------------------------------------ MenuItemLabel

MenuItemLabel* MenuItemLabel::create(Node* label) { return create(label, MenuCallback()); }

MenuItemLabel* MenuItemLabel::create(Node* label, const MenuCallback& callback) {
    return createWith<MenuItemLabel>(&MenuItemLabel::initWithLabel, label, callback);
}

bool MenuItemLabel::initWithLabel(Node* label, const MenuCallback& callback) {
    initWithCallback(callback);
    _originalScale = 1.0f;
    _colorBackup = Color3B::WHITE;
    _disabledColor = Color3B(126, 126, 126);
    setLabel(label);
    // setEnabled() colours the item, not the label; cascading carries that colour down to the
    // label.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// A label that mayKeep refuses changes nothing. Past that check, a null label just removes the old
// one, and the content size stays as it was.
void MenuItemLabel::setLabel(Node* label) {
    if (!mayKeep(label, Keeping::AsChild, "MenuItemLabel::setLabel")) return;
    if (label) {
        label->setAnchorPoint(Vec2::ZERO);
        setContentSize(label->getContentSize());
        addChild(label);
    }
    // Without the comparison, a label that is already the current one would be taken out again
    // here.
    if (_label && _label.get() != label) removeChild(_label.get(), true);
    _label = label;
}

// A label that is not a LabelProtocol keeps its text; its size is read again all the same.
void MenuItemLabel::setString(const std::string& text) {
    if (auto* textLabel = dynamic_cast<LabelProtocol*>(_label.get())) textLabel->setString(text);
    if (_label) setContentSize(_label->getContentSize());
}

// Ends the zoom at once and returns to the resting scale before the callback runs, so the callback
// sees the item at rest. Every action running on the item stops, not just the zoom.
void MenuItemLabel::activate() {
    if (!_enabled) return;
    stopAllActions();
    setScale(_originalScale);
    MenuItem::activate();
}

void MenuItemLabel::selected() {
    if (!_enabled) return;
    MenuItem::selected();
    // A zoom still running means getScale() would give a value part way, so the resting scale
    // saved earlier is kept. Resting at 1.0 and selected again at 1.1, the item still aims for
    // 1.2, not 1.32.
    if (Action* zoom = getActionByTag(kZoomActionTag)) {
        stopAction(zoom);
    } else {
        _originalScale = getScale();
    }
    Action* zoom = ScaleTo::create(0.1f, _originalScale * 1.2f);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

void MenuItemLabel::unselected() {
    if (!_enabled) return;
    MenuItem::unselected();
    stopActionByTag(kZoomActionTag);
    Action* zoom = ScaleTo::create(0.1f, _originalScale);
    // The way back carries the same tag, so a selected() during it finds the zoom and does not
    // take the shrinking scale for the resting one.
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

// The colour is saved only on a real change: a second disabling would otherwise store the disabled
// colour as the backup. A red item goes grey, stays grey when disabled again, and turns red when
// enabled. The base call comes last because the comparison needs the old flag.
void MenuItemLabel::setEnabled(bool enabled) {
    if (_enabled != enabled) {
        if (enabled) {
            setColor(_colorBackup);
        } else {
            _colorBackup = getColor();
            setColor(_disabledColor);
        }
    }
    MenuItem::setEnabled(enabled);
}

// ------------------------------------------------------------------ MenuItemFont

void MenuItemFont::setFontSize(int size) { defaultFontSize = size; }
int MenuItemFont::getFontSize() { return defaultFontSize; }
void MenuItemFont::setFontName(const std::string& name) { defaultFontName() = name; }
// The reference is to the shared name itself, so a later setFontName() shows through it.
const std::string& MenuItemFont::getFontName() { return defaultFontName(); }

MenuItemFont* MenuItemFont::create(const std::string& value) { return create(value, MenuCallback()); }

MenuItemFont* MenuItemFont::create(const std::string& value, const MenuCallback& callback) {
    return createWith<MenuItemFont>(&MenuItemFont::initWithString, value, callback);
}

bool MenuItemFont::initWithString(const std::string& value, const MenuCallback& callback) {
    _fontName = defaultFontName();
    _fontSize = defaultFontSize;
    Label* label = Label::createWithSystemFont(value, _fontName, static_cast<float>(_fontSize));
    if (!label) return false;
    return initWithLabel(label, callback);
}

// The size is remembered even when the label held is not a Label, as after setLabel() with another
// node; then nothing shown changes.
void MenuItemFont::setFontSizeObj(int size) {
    _fontSize = size;
    if (auto* label = dynamic_cast<Label*>(_label.get())) {
        label->setSystemFontSize(static_cast<float>(size));
        setContentSize(label->getContentSize());
    }
}

void MenuItemFont::setFontNameObj(const std::string& name) {
    _fontName = name;
    if (auto* label = dynamic_cast<Label*>(_label.get())) {
        label->setSystemFontName(name);
        setContentSize(label->getContentSize());
    }
}

// ------------------------------------------------------------------ MenuItemSprite

namespace {
// These tags mark the children by role; replaceImage() finds the old image through its slot, not
// by tag.
constexpr int kNormalTag = 1;
constexpr int kSelectedTag = 2;
constexpr int kDisabledTag = 3;
}  // namespace

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite) {
    return create(normalSprite, selectedSprite, disabledSprite, MenuCallback());
}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, const MenuCallback& callback) {
    return create(normalSprite, selectedSprite, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                       const MenuCallback& callback) {
    return createWith<MenuItemSprite>(&MenuItemSprite::initWithNormalSprite, normalSprite, selectedSprite,
                                      disabledSprite, callback);
}

bool MenuItemSprite::initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                          const MenuCallback& callback) {
    // Must come before the setters: they run updateImagesVisibility(), which reads _enabled, and
    // its default of false would bring up the disabled image.
    initWithCallback(callback);
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    if (_normalImage) setContentSize(_normalImage->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// The slot is the member itself, passed by reference, and its RefPtr keeps the old image alive
// until the assignment. Callers first rule out the image already in the slot, which would
// otherwise be added and then removed.
void MenuItemSprite::replaceImage(RefPtr<Node>& slot, Node* image, int tag) {
    if (image) {
        addChild(image, 0, tag);
        image->setAnchorPoint(Vec2::ZERO);
    }
    if (slot) removeChild(slot.get(), true);
    slot = image;
}

// A null image empties the slot but leaves the content size. The visibility update is needed since
// a new node may arrive visible; it also hides the selected image, whatever _selected says.
void MenuItemSprite::setNormalImage(Node* image) {
    if (image == _normalImage.get() || !mayKeep(image, Keeping::AsChild, "MenuItemSprite::setNormalImage")) return;
    replaceImage(_normalImage, image, kNormalTag);
    if (image) setContentSize(image->getContentSize());
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    if (image == _selectedImage.get() || !mayKeep(image, Keeping::AsChild, "MenuItemSprite::setSelectedImage")) {
        return;
    }
    replaceImage(_selectedImage, image, kSelectedTag);
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    if (image == _disabledImage.get() || !mayKeep(image, Keeping::AsChild, "MenuItemSprite::setDisabledImage")) {
        return;
    }
    replaceImage(_disabledImage, image, kDisabledTag);
    updateImagesVisibility();
}

// Without a selected image the normal one stays up, so the item does not vanish while pressed.
// Without a normal image the flag changes but no visibility does.
void MenuItemSprite::selected() {
    MenuItem::selected();
    if (!_normalImage) return;
    if (_disabledImage) _disabledImage->setVisible(false);
    if (_selectedImage) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    if (!_normalImage) return;
    _normalImage->setVisible(true);
    if (_selectedImage) _selectedImage->setVisible(false);
    if (_disabledImage) _disabledImage->setVisible(false);
}

void MenuItemSprite::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    // The flag is set first, since updateImagesVisibility() reads it.
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility() {
    // A disabled item with no disabled image falls back to the normal one.
    const bool showDisabled = !_enabled && _disabledImage;
    if (_normalImage) _normalImage->setVisible(!showDisabled);
    if (_selectedImage) _selectedImage->setVisible(false);
    if (_disabledImage) _disabledImage->setVisible(showDisabled);
}

// ------------------------------------------------------------------ MenuItemImage

MenuItemImage* MenuItemImage::create() { return createWith<MenuItemImage>(&MenuItemImage::init); }

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage) {
    return create(normalImage, selectedImage, "", MenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage) {
    return create(normalImage, selectedImage, disabledImage, MenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const MenuCallback& callback) {
    return create(normalImage, selectedImage, "", callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const MenuCallback& callback) {
    return createWith<MenuItemImage>(&MenuItemImage::initWithNormalImage, normalImage, selectedImage, disabledImage,
                                     callback);
}

// Gives an item with no images, ready for the sprite frame setters.
bool MenuItemImage::init() { return initWithNormalImage("", "", "", MenuCallback()); }

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const MenuCallback& callback) {
    auto sprite = [](const std::string& file) -> Node* { return file.empty() ? nullptr : Sprite::create(file); };
    return initWithNormalSprite(sprite(normalImage), sprite(selectedImage), sprite(disabledImage), callback);
}

// Each call wraps the frame in a new sprite, so setting the same frame twice still swaps the
// child.
void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) { setNormalImage(Sprite::createWithSpriteFrame(frame)); }

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) {
    setSelectedImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) {
    setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

// ------------------------------------------------------------------ MenuItemToggle

MenuItemToggle* MenuItemToggle::create() { return create(nullptr); }

MenuItemToggle* MenuItemToggle::create(MenuItem* item) {
    return createWith<MenuItemToggle>(&MenuItemToggle::initWithItem, item);
}

MenuItemToggle* MenuItemToggle::createWithCallback(const MenuCallback& callback, const Vector<MenuItem*>& items) {
    return createWith<MenuItemToggle>([&](MenuItemToggle* toggle) {
        // With no sub-items yet, this leaves the index at the largest unsigned value, so
        // setSelectedIndex(0) below counts as a change and shows the first item.
        toggle->initWithItem(nullptr);
        toggle->setCallback(callback);
        for (MenuItem* item : items) toggle->addSubItem(item);
        toggle->setSelectedIndex(0);
        return true;
    });
}

MenuItemToggle::~MenuItemToggle() {
    // Sub-items that are not shown are not children, so a cleanup of the children would miss them.
    for (MenuItem* item : _subItems) item->cleanup();
}

bool MenuItemToggle::initWithItem(MenuItem* item) {
    initWithCallback(MenuCallback());
    addSubItem(item);
    // No real index equals this value; left at 0, the call below would return early and show
    // nothing.
    _selectedIndex = std::numeric_limits<unsigned int>::max();
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item) {
    if (item && mayKeep(item, Keeping::Beside, "MenuItemToggle::addSubItem")) _subItems.pushBack(item);
}

void MenuItemToggle::setSubItems(const Vector<MenuItem*>& items) {
    // All items are checked before the list is replaced, so one refusal leaves the old list whole.
    for (MenuItem* item : items) {
        if (!mayKeep(item, Keeping::Beside, "MenuItemToggle::setSubItems")) return;
    }
    _subItems = items;
}

void MenuItemToggle::setSelectedIndex(unsigned int index) {
    if (index == _selectedIndex || _subItems.empty()) return;
    if (index >= _subItems.size()) {
        log("ge: MenuItemToggle: index %u is past the %zu sub-items", index, static_cast<size_t>(_subItems.size()));
        return;
    }
    _selectedIndex = index;
    // Removed without cleanup, so the sub-item keeps its actions for the next time it is shown.
    if (Node* current = getChildByTag(kCurrentItemTag)) removeChild(current, false);
    MenuItem* item = _subItems.at(index);
    addChild(item, 0, kCurrentItemTag);
    const Size& s = item->getContentSize();
    setContentSize(s);
    // Centred for an anchor of 0.5: a 40 x 20 item sits at (20, 10) and covers the toggle exactly.
    item->setPosition(Vec2(s.width / 2, s.height / 2));
}

MenuItem* MenuItemToggle::getSelectedItem() const {
    return _selectedIndex < _subItems.size() ? _subItems.at(_selectedIndex) : nullptr;
}

// Checks the flag itself because the base would do so only after the index had moved. Of three
// items, index 2 wraps to 0; an index of 4 left over from a longer list also goes to 0, where the
// remainder alone would give 2. The sub-item's own activate() is not called.
void MenuItemToggle::activate() {
    if (!_enabled) return;
    if (!_subItems.empty()) {
        const auto count = static_cast<unsigned int>(_subItems.size());
        setSelectedIndex(_selectedIndex < count ? (_selectedIndex + 1) % count : 0);
    }
    MenuItem::activate();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    if (MenuItem* item = getSelectedItem()) item->selected();
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem()) item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    MenuItem::setEnabled(enabled);
    // Hidden sub-items are switched too, so each has the right look when its turn comes.
    for (MenuItem* item : _subItems) item->setEnabled(enabled);
}

}  // namespace ge
