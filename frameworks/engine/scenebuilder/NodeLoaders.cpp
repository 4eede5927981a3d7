/*
 * Turns parsed builder properties into setter calls on concrete node classes, and keeps the table
 * that finds the right loader by class name. A loader makes its node in createNode; its apply
 * overrides then test the node's dynamic type and the property name, call a setter on a match and
 * otherwise hand the same arguments to their base class. A property therefore climbs the class
 * chain until some level claims it, with NodeLoader as the last stop. Claiming a property without
 * using it is also a decision, since the base then never sees it. The library at the end creates
 * the standard loaders on first use, retains them and lends them out until it is purged or
 * destroyed.
 */
#include "scenebuilder/NodeLoaders.h"

#include <string>

#include "core/FontDefinition.h"
#include "core/Log.h"
#include "effects/ParticleSystemQuad.h"
#include "extension/ControlButton.h"
#include "extension/ScrollView.h"
#include "menus/Menu.h"
#include "menus/MenuItem.h"
#include "renderer/Texture2D.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scenebuilder/NodeLoaderLibrary.h"
#include "scenebuilder/SBReader.h"
#include "text/Label.h"
#include "ui/Scale9Sprite.h"

namespace scenebuilder {

namespace {
// Compares the text, not the pointers, and is case-sensitive. The name must not be null, because a
// std::string is built from it.
bool is(const char* name, const char* wanted) { return std::string(name) == wanted; }

// The control state of a "|1", "|2" or "|3" suffix after the base name, or
// 0 when the name is not the base with one of them.
int stateSuffix(const char* name, const char* base) {
    const std::string n = name;
    const std::string b = base;
    // The length test comes first, so the later index and back() are in range and a longer name
    // with the same beginning is refused. With base "title", "title|2" has 5 + 2 characters, '|'
    // at index 5 and ends in 2, giving 2; "titleTTF|1" has 10 characters and gives 0.
    if (n.size() != b.size() + 2 || n.compare(0, b.size(), b) != 0 || n[b.size()] != '|') return 0;
    switch (n.back()) {
        case '1': return 1;
        case '2': return 2;
        // The results 1, 2 and 4 are separate bits to be cast to Control::State, which is why
        // suffix 3 does not yield 3. Zero is left free to mean no match, so callers can test the
        // result directly.
        case '3': return 4;
        default: return 0;
    }
}

// Callers write scenebuilder::create<T>() in full. Inside a loader's member function a bare create
// would find the class's own static create first and hide this template.
template <typename T>
T* create() {
    return ge::createWith<T>();
}
}  // namespace

// ---- tinted nodes ------------------------------------------------------------

template <class Base, class Drawn>
void TintedNodeLoader<Base, Drawn>::applyColor3(ge::Node* node, ge::Node* parent, const char* name,
                                                const ge::Color3B& value, SBReader* reader) {
    // The cast serves only as a type test, since setColor is called through the plain node
    // pointer. If the node is not a Drawn, "color" goes to Base like any other name.
    if (dynamic_cast<Drawn*>(node) && is(name, "color"))
        node->setColor(value);
    else
        Base::applyColor3(node, parent, name, value, reader);
}

// Follows the same rule for "opacity"; the byte is passed on unchanged, so 0 to 255 is the full
// range.
template <class Base, class Drawn>
void TintedNodeLoader<Base, Drawn>::applyByte(ge::Node* node, ge::Node* parent, const char* name, unsigned char value,
                                              SBReader* reader) {
    if (dynamic_cast<Drawn*>(node) && is(name, "opacity"))
        node->setOpacity(value);
    else
        Base::applyByte(node, parent, name, value, reader);
}

template <class Base, class Drawn>
void TintedNodeLoader<Base, Drawn>::applyBlendFunc(ge::Node* node, ge::Node* parent, const char* name,
                                                   const ge::BlendFunc& value, SBReader* reader) {
    // Here the cast result itself is needed, because setBlendFunc is called on Drawn and not on
    // the node as the colour and opacity setters are.
    auto* drawn = dynamic_cast<Drawn*>(node);
    if (drawn && is(name, "blendFunc"))
        drawn->setBlendFunc(value);
    else
        Base::applyBlendFunc(node, parent, name, value, reader);
}

// ---- layers ----------------------------------------------------------------

LayerLoader* LayerLoader::create() { return scenebuilder::create<LayerLoader>(); }
ge::Node* LayerLoader::createNode(ge::Node*, SBReader*) { return ge::Layer::create(); }

// The layer test is repeated in each branch so that a node of another class falls through to the
// base even when the name matches.
void LayerLoader::applyCheck(ge::Node* node, ge::Node* parent, const char* name, bool value, SBReader* reader) {
    auto* layer = dynamic_cast<ge::Layer*>(node);
    if (layer && is(name, "isTouchEnabled")) {
        layer->setTouchEnabled(value);
    } else if (layer && is(name, "isAccelerometerEnabled")) {
        layer->setAccelerometerEnabled(value);
    } else if (layer && (is(name, "isMouseEnabled") || is(name, "isKeyboardEnabled"))) {
        // These two names are claimed but only logged. As the call does not go on to NodeLoader,
        // they are not kept as custom properties either.
        ge::log("The property '%s' is not supported!", name);
    } else {
        NodeLoader::applyCheck(node, parent, name, value, reader);
    }
}

// The template's member functions are defined in this source file, so other files cannot
// instantiate them. Each Base and Drawn pair in use therefore needs an explicit instantiation
// here, or linking fails.
template class TintedNodeLoader<LayerLoader, ge::LayerColor>;

LayerColorLoader* LayerColorLoader::create() { return scenebuilder::create<LayerColorLoader>(); }
ge::Node* LayerColorLoader::createNode(ge::Node*, SBReader*) { return ge::LayerColor::create(); }

LayerGradientLoader* LayerGradientLoader::create() { return scenebuilder::create<LayerGradientLoader>(); }
ge::Node* LayerGradientLoader::createNode(ge::Node*, SBReader*) { return ge::LayerGradient::create(); }

// A gradient has two colours and two opacities, each with its own property name. The single
// "color" and "opacity" are not matched by this loader and go on to LayerLoader.
void LayerGradientLoader::applyColor3(ge::Node* node, ge::Node* parent, const char* name, const ge::Color3B& value,
                                      SBReader* reader) {
    auto* layer = dynamic_cast<ge::LayerGradient*>(node);
    if (layer && is(name, "startColor"))
        layer->setStartColor(value);
    else if (layer && is(name, "endColor"))
        layer->setEndColor(value);
    else
        LayerLoader::applyColor3(node, parent, name, value, reader);
}

void LayerGradientLoader::applyByte(ge::Node* node, ge::Node* parent, const char* name, unsigned char value,
                                    SBReader* reader) {
    auto* layer = dynamic_cast<ge::LayerGradient*>(node);
    if (layer && is(name, "startOpacity"))
        layer->setStartOpacity(value);
    else if (layer && is(name, "endOpacity"))
        layer->setEndOpacity(value);
    else
        LayerLoader::applyByte(node, parent, name, value, reader);
}

void LayerGradientLoader::applyBlendFunc(ge::Node* node, ge::Node* parent, const char* name,
                                         const ge::BlendFunc& value, SBReader* reader) {
    // Written out here for LayerGradient; the fallback goes to LayerLoader and does not pass
    // through TintedNodeLoader.
    auto* layer = dynamic_cast<ge::LayerGradient*>(node);
    if (layer && is(name, "blendFunc"))
        layer->setBlendFunc(value);
    else
        LayerLoader::applyBlendFunc(node, parent, name, value, reader);
}

// The gradient direction is stored as a point property, so it arrives here and not in
// applyPosition. The value is handed over as parsed, without normalising.
void LayerGradientLoader::applyPoint(ge::Node* node, ge::Node* parent, const char* name, const ge::Vec2& value,
                                     SBReader* reader) {
    auto* layer = dynamic_cast<ge::LayerGradient*>(node);
    if (layer && is(name, "vector"))
        layer->setVector(value);
    else
        LayerLoader::applyPoint(node, parent, name, value, reader);
}

MenuLoader* MenuLoader::create() { return scenebuilder::create<MenuLoader>(); }
ge::Node* MenuLoader::createNode(ge::Node*, SBReader*) {
    auto* menu = ge::Menu::create();
    // The menu starts with an empty size of its own. The null test is needed because the size is
    // set before the pointer is returned, and a failed create must still come back as null.
    if (menu) menu->setContentSize(ge::Size(0.0f, 0.0f));
    return menu;
}

// ---- sprites and labels ----------------------------------------------------

template class TintedNodeLoader<NodeLoader, ge::Sprite>;
// The same Base with another Drawn is a separate class, so the sprite instantiation above does not
// cover labels.
template class TintedNodeLoader<NodeLoader, ge::Label>;

SpriteLoader* SpriteLoader::create() { return scenebuilder::create<SpriteLoader>(); }
ge::Node* SpriteLoader::createNode(ge::Node*, SBReader*) { return ge::Sprite::create(); }

// A missing frame is reported and leaves the sprite's current frame in place. The property still
// counts as handled, so the base is not asked.
void SpriteLoader::applySpriteFrame(ge::Node* node, ge::Node* parent, const char* name, ge::SpriteFrame* value,
                                    SBReader* reader) {
    auto* sprite = dynamic_cast<ge::Sprite*>(node);
    if (sprite && is(name, "displayFrame")) {
        if (value)
            sprite->setSpriteFrame(value);
        else
            ge::log("ERROR: SpriteFrame nullptr");
    } else {
        NodeLoader::applySpriteFrame(node, parent, name, value, reader);
    }
}

void SpriteLoader::applyFlip(ge::Node* node, ge::Node* parent, const char* name, bool* value, SBReader* reader) {
    auto* sprite = dynamic_cast<ge::Sprite*>(node);
    // A null value fails this test and goes to the base, so the two elements below are read only
    // when the array exists. For example {true, false} mirrors the sprite horizontally and leaves
    // it upright.
    if (sprite && value && is(name, "flip")) {
        sprite->setFlippedX(value[0]);
        sprite->setFlippedY(value[1]);
    } else {
        NodeLoader::applyFlip(node, parent, name, value, reader);
    }
}

LabelBMFontLoader* LabelBMFontLoader::create() { return scenebuilder::create<LabelBMFontLoader>(); }
// The label is created empty; applyFntFile and applyText give it its font and text as those
// properties arrive.
ge::Node* LabelBMFontLoader::createNode(ge::Node*, SBReader*) { return ge::Label::create(); }

void LabelBMFontLoader::applyFntFile(ge::Node* node, ge::Node* parent, const char* name, const char* value,
                                     SBReader* reader) {
    auto* label = dynamic_cast<ge::Label*>(node);
    // The font must come through the "fntFile" property. "fontName" and "fontSize" are names of
    // LabelTTFLoader and are not matched by this loader.
    if (label && is(name, "fntFile"))
        label->setBMFontFilePath(value, ge::Vec2::ZERO, 0.0f);
    else
        NodeLoader::applyFntFile(node, parent, name, value, reader);
}

void LabelBMFontLoader::applyText(ge::Node* node, ge::Node* parent, const char* name, const char* value,
                                  SBReader* reader) {
    auto* label = dynamic_cast<ge::Label*>(node);
    if (label && is(name, "string"))
        label->setString(value);
    else
        NodeLoader::applyText(node, parent, name, value, reader);
}

// Makes the same ge::Label class as LabelBMFontLoader. What separates the two is the set of
// properties they accept: this one sets a system font by name and size.
LabelTTFLoader* LabelTTFLoader::create() { return scenebuilder::create<LabelTTFLoader>(); }
ge::Node* LabelTTFLoader::createNode(ge::Node*, SBReader*) { return ge::Label::create(); }

void LabelTTFLoader::applyFontTTF(ge::Node* node, ge::Node* parent, const char* name, const char* value,
                                  SBReader* reader) {
    auto* label = dynamic_cast<ge::Label*>(node);
    if (label && is(name, "fontName"))
        label->setSystemFontName(value);
    else
        NodeLoader::applyFontTTF(node, parent, name, value, reader);
}

void LabelTTFLoader::applyText(ge::Node* node, ge::Node* parent, const char* name, const char* value,
                               SBReader* reader) {
    auto* label = dynamic_cast<ge::Label*>(node);
    if (label && is(name, "string"))
        label->setString(value);
    else
        NodeLoader::applyText(node, parent, name, value, reader);
}

// The font size belongs to the float-scale type, so an applyFloat override would never receive it.
// Any scaling has to be done by the time the value gets here, as it goes to the label unchanged.
void LabelTTFLoader::applyFloatScale(ge::Node* node, ge::Node* parent, const char* name, float value,
                                     SBReader* reader) {
    auto* label = dynamic_cast<ge::Label*>(node);
    if (label && is(name, "fontSize"))
        label->setSystemFontSize(value);
    else
        NodeLoader::applyFloatScale(node, parent, name, value, reader);
}

void LabelTTFLoader::applyIntegerLabeled(ge::Node* node, ge::Node* parent, const char* name, int value,
                                         SBReader* reader) {
    auto* label = dynamic_cast<ge::Label*>(node);
    // setAlignment always takes both axes, so the one not being set is read back from the label.
    // If vertical is already 1 and horizontal arrives as 2, the call is (2, 1); the two properties
    // can thus come in either order without undoing each other. The casts check nothing, so stored
    // numbers must match the enums.
    if (label && is(name, "horizontalAlignment"))
        label->setAlignment(static_cast<ge::TextHAlignment>(value), label->getVerticalAlignment());
    else if (label && is(name, "verticalAlignment"))
        label->setAlignment(label->getHorizontalAlignment(), static_cast<ge::TextVAlignment>(value));
    else
        NodeLoader::applyIntegerLabeled(node, parent, name, value, reader);
}

// "dimensions" is the text box given to the label; "contentSize" is a different property and
// passes on to the base.
void LabelTTFLoader::applySize(ge::Node* node, ge::Node* parent, const char* name, const ge::Size& value,
                               SBReader* reader) {
    auto* label = dynamic_cast<ge::Label*>(node);
    if (label && is(name, "dimensions"))
        label->setDimensions(value.width, value.height);
    else
        NodeLoader::applySize(node, parent, name, value, reader);
}

// ---- nine-slice sprites and scroll views -----------------------------------

Scale9SpriteLoader* Scale9SpriteLoader::create() { return scenebuilder::create<Scale9SpriteLoader>(); }
// The anchor is put at the lower left corner at creation, as a default. It has to be set here,
// before any property is applied, so that an anchor from the document can still replace it.
ge::Node* Scale9SpriteLoader::createNode(ge::Node*, SBReader*) {
    auto* sprite = ge::ui::Scale9Sprite::create();
    if (sprite) sprite->setAnchorPoint(ge::Vec2::ZERO);
    return sprite;
}

void Scale9SpriteLoader::applySpriteFrame(ge::Node* node, ge::Node* parent, const char* name, ge::SpriteFrame* value,
                                          SBReader* reader) {
    auto* sprite = dynamic_cast<ge::ui::Scale9Sprite*>(node);
    if (sprite && is(name, "spriteFrame")) {
        // A null frame is skipped without a log line, unlike in SpriteLoader, and the property is
        // still treated as handled.
        if (value) sprite->setSpriteFrame(value, ge::Rect::ZERO);
    } else {
        NodeLoader::applySpriteFrame(node, parent, name, value, reader);
    }
}

// Colour and opacity follow the same rule as in TintedNodeLoader, but this loader treats
// "blendFunc" differently, as the override further down shows.
void Scale9SpriteLoader::applyColor3(ge::Node* node, ge::Node* parent, const char* name, const ge::Color3B& value,
                                     SBReader* reader) {
    if (dynamic_cast<ge::ui::Scale9Sprite*>(node) && is(name, "color"))
        node->setColor(value);
    else
        NodeLoader::applyColor3(node, parent, name, value, reader);
}

void Scale9SpriteLoader::applyByte(ge::Node* node, ge::Node* parent, const char* name, unsigned char value,
                                   SBReader* reader) {
    if (dynamic_cast<ge::ui::Scale9Sprite*>(node) && is(name, "opacity"))
        node->setOpacity(value);
    else
        NodeLoader::applyByte(node, parent, name, value, reader);
}

void Scale9SpriteLoader::applyBlendFunc(ge::Node* node, ge::Node* parent, const char* name, const ge::BlendFunc& value,
                                        SBReader* reader) {
    // The early return keeps the base from receiving the property, so it is dropped for these
    // sprites; any other name or node class continues as usual.
    if (dynamic_cast<ge::ui::Scale9Sprite*>(node) && is(name, "blendFunc")) return;  // not kept
    NodeLoader::applyBlendFunc(node, parent, name, value, reader);
}

void Scale9SpriteLoader::applySize(ge::Node* node, ge::Node* parent, const char* name, const ge::Size& value,
                                   SBReader* reader) {
    auto* sprite = dynamic_cast<ge::ui::Scale9Sprite*>(node);
    // Must return instead of falling through, or the base would receive a size that competes with
    // the preferred one. With "contentSize" 100 x 50 and "preferedSize" 200 x 80, only 200 x 80
    // reaches the sprite, in whichever order they are read.
    if (sprite && is(name, "contentSize")) return;  // the preferred size decides
    // The key is compared letter by letter with the one in the documents, so its spelling here
    // must stay as it is.
    if (sprite && is(name, "preferedSize"))
        sprite->setPreferredSize(value);
    else
        NodeLoader::applySize(node, parent, name, value, reader);
}

// Each inset is a property of its own and changes one edge, so edges the document does not mention
// keep the values the sprite was created with.
void Scale9SpriteLoader::applyFloat(ge::Node* node, ge::Node* parent, const char* name, float value,
                                    SBReader* reader) {
    auto* sprite = dynamic_cast<ge::ui::Scale9Sprite*>(node);
    if (sprite && is(name, "insetLeft"))
        sprite->setInsetLeft(value);
    else if (sprite && is(name, "insetTop"))
        sprite->setInsetTop(value);
    else if (sprite && is(name, "insetRight"))
        sprite->setInsetRight(value);
    else if (sprite && is(name, "insetBottom"))
        sprite->setInsetBottom(value);
    else
        NodeLoader::applyFloat(node, parent, name, value, reader);
}

ScrollViewLoader* ScrollViewLoader::create() { return scenebuilder::create<ScrollViewLoader>(); }
ge::Node* ScrollViewLoader::createNode(ge::Node*, SBReader*) { return ge::extension::ScrollView::create(); }

// For a scroll view the document's "contentSize" means the visible window, so it becomes the view
// size and the base does not see it. The scrolled content comes separately, as the container node.
void ScrollViewLoader::applySize(ge::Node* node, ge::Node* parent, const char* name, const ge::Size& value,
                                 SBReader* reader) {
    auto* view = dynamic_cast<ge::extension::ScrollView*>(node);
    if (view && is(name, "contentSize"))
        view->setViewSize(value);
    else
        NodeLoader::applySize(node, parent, name, value, reader);
}

void ScrollViewLoader::applyCheck(ge::Node* node, ge::Node* parent, const char* name, bool value, SBReader* reader) {
    auto* view = dynamic_cast<ge::extension::ScrollView*>(node);
    if (view && is(name, "clipsToBounds"))
        view->setClippingToBounds(value);
    else if (view && is(name, "bounces"))
        view->setBounceable(value);
    else
        NodeLoader::applyCheck(node, parent, name, value, reader);
}

void ScrollViewLoader::applySBFile(ge::Node* node, ge::Node* parent, const char* name, ge::Node* value,
                                   SBReader* reader) {
    auto* view = dynamic_cast<ge::extension::ScrollView*>(node);
    if (view && is(name, "container")) {
        // The new container must be in place before updateInset runs, so that the inset is worked
        // out for it. The update also runs when value is null, on whatever container the view
        // already has.
        if (value) view->setContainer(value);
        view->updateInset();
    } else {
        NodeLoader::applySBFile(node, parent, name, value, reader);
    }
}

// The scroll view's scale is one float applied to both axes through setScale, so it arrives here
// and not as an x and y pair in applyScaleLock.
void ScrollViewLoader::applyFloat(ge::Node* node, ge::Node* parent, const char* name, float value, SBReader* reader) {
    if (dynamic_cast<ge::extension::ScrollView*>(node) && is(name, "scale"))
        node->setScale(value);
    else
        NodeLoader::applyFloat(node, parent, name, value, reader);
}

void ScrollViewLoader::applyIntegerLabeled(ge::Node* node, ge::Node* parent, const char* name, int value,
                                           SBReader* reader) {
    auto* view = dynamic_cast<ge::extension::ScrollView*>(node);
    // The number is cast without a range check and must be a valid Direction.
    if (view && is(name, "direction"))
        view->setDirection(static_cast<ge::extension::ScrollView::Direction>(value));
    else
        NodeLoader::applyIntegerLabeled(node, parent, name, value, reader);
}

// ---- sub-documents ---------------------------------------------------------

SBFileLoader* SBFileLoader::create() { return scenebuilder::create<SBFileLoader>(); }
ge::Node* SBFileLoader::createNode(ge::Node*, SBReader*) { return SBFile::create(); }

// The node made by this loader is a placeholder that carries the root of another document. The
// value is passed on without a null test, unlike the container of a scroll view, so a null root
// reaches setEmbeddedRoot too.
void SBFileLoader::applySBFile(ge::Node* node, ge::Node* parent, const char* name, ge::Node* value,
                               SBReader* reader) {
    auto* placeholder = dynamic_cast<SBFile*>(node);
    if (placeholder && is(name, "sbFile"))
        placeholder->setEmbeddedRoot(value);
    else
        NodeLoader::applySBFile(node, parent, name, value, reader);
}

// ---- menu items ------------------------------------------------------------

void MenuItemLoader::applyCheck(ge::Node* node, ge::Node* parent, const char* name, bool value, SBReader* reader) {
    // Tests for the general MenuItem class, so the rule holds for any kind of menu item and not
    // just the image one.
    auto* item = dynamic_cast<ge::MenuItem*>(node);
    if (item && is(name, "isEnabled"))
        item->setEnabled(value);
    else
        NodeLoader::applyCheck(node, parent, name, value, reader);
}

void MenuItemLoader::applyBlock(ge::Node* node, ge::Node* parent, const char* name, BlockData* value,
                                SBReader* reader) {
    auto* item = dynamic_cast<ge::MenuItem*>(node);
    // The fallback comes first here, inverted from the other overrides, so the rest of the
    // function can rely on a menu item and the name "block".
    if (!item || !is(name, "block")) {
        NodeLoader::applyBlock(node, parent, name, value, reader);
        return;
    }
    // Both halves are needed to make a call, so an incomplete block leaves the item without a new
    // callback. It is still claimed and does not go to the base.
    if (!value || !value->target || !value->selMenuHandler) return;
    // The target is the owner or the document root: holding it here would tie
    // the tree to itself, so it is named weakly, and an item a script kept
    // past its owner calls nothing.
    ge::WeakRef<ge::Ref> target = value->target;
    // The handler is copied into a local so that the lambda captures the member pointer itself.
    // Capturing value would tie the callback to the lifetime of the BlockData.
    SEL_MenuHandler handler = value->selMenuHandler;
    item->setCallback([target, handler](ge::Ref* sender) {
        // The target is looked up on every activation, not once at load time, because it may
        // disappear between two of them. The handler is a member of the target and receives the
        // activated item as its sender.
        if (ge::Ref* owner = target.get()) (owner->*handler)(sender);
    });
}

MenuItemImageLoader* MenuItemImageLoader::create() { return scenebuilder::create<MenuItemImageLoader>(); }
ge::Node* MenuItemImageLoader::createNode(ge::Node*, SBReader*) { return ge::MenuItemImage::create(); }

// Each name sets one of the item's three looks. A null frame leaves that look as it was, and since
// the name was recognised the base is not called.
void MenuItemImageLoader::applySpriteFrame(ge::Node* node, ge::Node* parent, const char* name, ge::SpriteFrame* value,
                                           SBReader* reader) {
    auto* item = dynamic_cast<ge::MenuItemImage*>(node);
    if (item && is(name, "normalSpriteFrame")) {
        if (value) item->setNormalSpriteFrame(value);
    } else if (item && is(name, "selectedSpriteFrame")) {
        if (value) item->setSelectedSpriteFrame(value);
    } else if (item && is(name, "disabledSpriteFrame")) {
        if (value) item->setDisabledSpriteFrame(value);
    } else {
        NodeLoader::applySpriteFrame(node, parent, name, value, reader);
    }
}

// ---- controls --------------------------------------------------------------

void ControlLoader::applyCheck(ge::Node* node, ge::Node* parent, const char* name, bool value, SBReader* reader) {
    // Works on the general Control class; ControlButtonLoader falls back to this version, so
    // "enabled" and "selected" work for buttons too.
    auto* control = dynamic_cast<ge::extension::Control*>(node);
    if (control && is(name, "enabled"))
        control->setEnabled(value);
    else if (control && is(name, "selected"))
        control->setSelected(value);
    else
        NodeLoader::applyCheck(node, parent, name, value, reader);
}

void ControlLoader::applyBlockControl(ge::Node* node, ge::Node* parent, const char* name, BlockControlData* value,
                                      SBReader* reader) {
    auto* control = dynamic_cast<ge::extension::Control*>(node);
    if (control && is(name, "geControl")) {
        // The inner test is kept apart from the name test on purpose of control flow: an
        // incomplete block ends here with nothing registered, whereas a joined condition would
        // send it to the base as an unknown property.
        if (value && value->target && value->selControlHandler)
            control->addTargetWithActionForControlEvents(
                value->target, value->selControlHandler,
                static_cast<ge::extension::Control::EventType>(value->controlEvents));
    } else {
        NodeLoader::applyBlockControl(node, parent, name, value, reader);
    }
}

ControlButtonLoader* ControlButtonLoader::create() { return scenebuilder::create<ControlButtonLoader>(); }
ge::Node* ControlButtonLoader::createNode(ge::Node*, SBReader*) { return ge::extension::ControlButton::create(); }

using ButtonState = ge::extension::Control::State;

void ControlButtonLoader::applyCheck(ge::Node* node, ge::Node* parent, const char* name, bool value,
                                     SBReader* reader) {
    auto* button = dynamic_cast<ge::extension::ControlButton*>(node);
    if (button && is(name, "zoomOnTouchDown"))
        button->setZoomOnTouchDown(value);
    else
        ControlLoader::applyCheck(node, parent, name, value, reader);
}

void ControlButtonLoader::applyString(ge::Node* node, ge::Node* parent, const char* name, const char* value,
                                      SBReader* reader) {
    auto* button = dynamic_cast<ge::extension::ControlButton*>(node);
    // The suffix is worked out before the button test, and both must hold. For "title|3"
    // stateSuffix returns 4, which is cast to the state; plain "title" gives 0 and goes to
    // ControlLoader.
    if (const int state = stateSuffix(name, "title"); button && state)
        button->setTitleForState(value, static_cast<ButtonState>(state));
    else
        ControlLoader::applyString(node, parent, name, value, reader);
}

void ControlButtonLoader::applyFontTTF(ge::Node* node, ge::Node* parent, const char* name, const char* value,
                                       SBReader* reader) {
    auto* button = dynamic_cast<ge::extension::ControlButton*>(node);
    // "title", "titleTTF" and "titleTTFSize" begin alike, and the exact length test in stateSuffix
    // keeps them apart. "titleTTFSize|2" has 14 characters, while "titleTTF" accepts only 10 and
    // "title" only 7.
    if (const int state = stateSuffix(name, "titleTTF"); button && state)
        button->setTitleTTFForState(value, static_cast<ButtonState>(state));
    else
        ControlLoader::applyFontTTF(node, parent, name, value, reader);
}

void ControlButtonLoader::applyFloatScale(ge::Node* node, ge::Node* parent, const char* name, float value,
                                          SBReader* reader) {
    auto* button = dynamic_cast<ge::extension::ControlButton*>(node);
    // The size comes through the float-scale type, like the font size of LabelTTFLoader, so it is
    // matched here and not beside the font name.
    if (const int state = stateSuffix(name, "titleTTFSize"); button && state)
        button->setTitleTTFSizeForState(value, static_cast<ButtonState>(state));
    else
        ControlLoader::applyFloatScale(node, parent, name, value, reader);
}

void ControlButtonLoader::applyPoint(ge::Node* node, ge::Node* parent, const char* name, const ge::Vec2& value,
                                     SBReader* reader) {
    auto* button = dynamic_cast<ge::extension::ControlButton*>(node);
    // This point places the title inside the button; the button's own anchor is another property
    // and goes on to the base.
    if (button && is(name, "labelAnchorPoint"))
        button->setLabelAnchorPoint(value);
    else
        ControlLoader::applyPoint(node, parent, name, value, reader);
}

void ControlButtonLoader::applySize(ge::Node* node, ge::Node* parent, const char* name, const ge::Size& value,
                                    SBReader* reader) {
    auto* button = dynamic_cast<ge::extension::ControlButton*>(node);
    // Only the preferred size is claimed. Unlike Scale9SpriteLoader, this loader lets
    // "contentSize" continue to its base.
    if (button && is(name, "preferedSize"))
        button->setPreferredSize(value);
    else
        ControlLoader::applySize(node, parent, name, value, reader);
}

void ControlButtonLoader::applySpriteFrame(ge::Node* node, ge::Node* parent, const char* name, ge::SpriteFrame* value,
                                           SBReader* reader) {
    auto* button = dynamic_cast<ge::extension::ControlButton*>(node);
    if (const int state = stateSuffix(name, "backgroundSpriteFrame"); button && state) {
        // A null frame leaves the background of that state unchanged. Only the three suffixed
        // names are matched, so a bare "backgroundSpriteFrame" goes to ControlLoader.
        if (value) button->setBackgroundSpriteFrameForState(value, static_cast<ButtonState>(state));
    } else {
        ControlLoader::applySpriteFrame(node, parent, name, value, reader);
    }
}

void ControlButtonLoader::applyColor3(ge::Node* node, ge::Node* parent, const char* name, const ge::Color3B& value,
                                      SBReader* reader) {
    auto* button = dynamic_cast<ge::extension::ControlButton*>(node);
    // Colours the title for one state only; the node's own "color" has no suffix and passes to the
    // base.
    if (const int state = stateSuffix(name, "titleColor"); button && state)
        button->setTitleColorForState(value, static_cast<ButtonState>(state));
    else
        ControlLoader::applyColor3(node, parent, name, value, reader);
}

// ---- particle systems ------------------------------------------------------

ParticleSystemQuadLoader* ParticleSystemQuadLoader::create() {
    return scenebuilder::create<ParticleSystemQuadLoader>();
}
ge::Node* ParticleSystemQuadLoader::createNode(ge::Node*, SBReader*) { return ge::ParticleSystemQuad::create(); }

void ParticleSystemQuadLoader::applyIntegerLabeled(ge::Node* node, ge::Node* parent, const char* name, int value,
                                                   SBReader* reader) {
    auto* system = dynamic_cast<ge::ParticleSystemQuad*>(node);
    // The mode is a labelled integer cast straight to ParticleSystem::Mode, so the numbers in the
    // document must match that enum.
    if (system && is(name, "emitterMode"))
        system->setEmitterMode(static_cast<ge::ParticleSystem::Mode>(value));
    else
        NodeLoader::applyIntegerLabeled(node, parent, name, value, reader);
}

void ParticleSystemQuadLoader::applyPoint(ge::Node* node, ge::Node* parent, const char* name, const ge::Vec2& value,
                                          SBReader* reader) {
    auto* system = dynamic_cast<ge::ParticleSystemQuad*>(node);
    // "posVar" is the spread of the emission position, not the node's position, and is therefore a
    // plain point that needs no container size.
    if (system && is(name, "posVar"))
        system->setPosVar(value);
    else if (system && is(name, "gravity"))
        system->setGravity(value);
    else
        NodeLoader::applyPoint(node, parent, name, value, reader);
}

void ParticleSystemQuadLoader::applyFloat(ge::Node* node, ge::Node* parent, const char* name, float value,
                                          SBReader* reader) {
    auto* system = dynamic_cast<ge::ParticleSystemQuad*>(node);
    if (system && is(name, "emissionRate"))
        system->setEmissionRate(value);
    else if (system && is(name, "duration"))
        system->setDuration(value);
    else
        NodeLoader::applyFloat(node, parent, name, value, reader);
}

void ParticleSystemQuadLoader::applyInteger(ge::Node* node, ge::Node* parent, const char* name, int value,
                                            SBReader* reader) {
    auto* system = dynamic_cast<ge::ParticleSystemQuad*>(node);
    if (system && is(name, "totalParticles"))
        system->setTotalParticles(value);
    else
        NodeLoader::applyInteger(node, parent, name, value, reader);
}

void ParticleSystemQuadLoader::applyFloatVar(ge::Node* node, ge::Node* parent, const char* name, float* value,
                                             SBReader* reader) {
    using System = ge::ParticleSystem;
    // One row ties a property name to the pair of setters that take its value and its variance.
    // Plain pointers to members suffice because all of them take one float and return nothing.
    struct Setter {
        const char* name;
        void (System::*value)(float);
        void (System::*variance)(float);
    };
    // Built once and shared by all calls. A further float property with a variance needs only a
    // row here, provided its name is unique, since the search stops at the first match.
    static const Setter setters[] = {
        {"life", &System::setLife, &System::setLifeVar},
        {"startSize", &System::setStartSize, &System::setStartSizeVar},
        {"endSize", &System::setEndSize, &System::setEndSizeVar},
        {"startSpin", &System::setStartSpin, &System::setStartSpinVar},
        {"endSpin", &System::setEndSpin, &System::setEndSpinVar},
        {"angle", &System::setAngle, &System::setAngleVar},
        {"speed", &System::setSpeed, &System::setSpeedVar},
        {"tangentialAccel", &System::setTangentialAccel, &System::setTangentialAccelVar},
        {"radialAccel", &System::setRadialAccel, &System::setRadialAccelVar},
        {"startRadius", &System::setStartRadius, &System::setStartRadiusVar},
        {"endRadius", &System::setEndRadius, &System::setEndRadiusVar},
        {"rotatePerSecond", &System::setRotatePerSecond, &System::setRotatePerSecondVar},
    };
    auto* system = dynamic_cast<ge::ParticleSystemQuad*>(node);
    // Null values and other node classes skip the table, so value[0] and value[1] are read only
    // from a real pair. For "angle" with {90, 10} the calls are setAngle(90) and setAngleVar(10).
    if (system && value) {
        for (const auto& setter : setters) {
            if (is(name, setter.name)) {
                (system->*setter.value)(value[0]);
                (system->*setter.variance)(value[1]);
                // Leaves the function at once, because the line after the loop passes whatever was
                // not matched to the base.
                return;
            }
        }
    }
    // Reached by unknown names, by null values and by nodes that are not particle systems.
    NodeLoader::applyFloatVar(node, parent, name, value, reader);
}

void ParticleSystemQuadLoader::applyColor4FVar(ge::Node* node, ge::Node* parent, const char* name, ge::Color4F* value,
                                               SBReader* reader) {
    auto* system = dynamic_cast<ge::ParticleSystemQuad*>(node);
    // The null test is part of each condition, so a missing array goes to the base instead of
    // being indexed. Element 0 is the colour, element 1 its variance.
    if (system && value && is(name, "startColor")) {
        system->setStartColor(value[0]);
        system->setStartColorVar(value[1]);
    } else if (system && value && is(name, "endColor")) {
        system->setEndColor(value[0]);
        system->setEndColorVar(value[1]);
    } else {
        NodeLoader::applyColor4FVar(node, parent, name, value, reader);
    }
}

void ParticleSystemQuadLoader::applyBlendFunc(ge::Node* node, ge::Node* parent, const char* name,
                                              const ge::BlendFunc& value, SBReader* reader) {
    auto* system = dynamic_cast<ge::ParticleSystemQuad*>(node);
    if (system && is(name, "blendFunc"))
        system->setBlendFunc(value);
    else
        NodeLoader::applyBlendFunc(node, parent, name, value, reader);
}

void ParticleSystemQuadLoader::applyTexture(ge::Node* node, ge::Node* parent, const char* name, ge::Texture2D* value,
                                            SBReader* reader) {
    auto* system = dynamic_cast<ge::ParticleSystemQuad*>(node);
    if (system && is(name, "texture")) {
        system->setTexture(value);
        // The texture is set even when it is null, but additive blending is switched on only when
        // there is one.
        if (value) system->setBlendAdditive(true);
    } else {
        NodeLoader::applyTexture(node, parent, name, value, reader);
    }
}

// ---- the library -----------------------------------------------------------

namespace {
// Holds the reference that came from new, which destroyInstance gives back. No lock protects it,
// so creation and destruction belong on one thread.
NodeLoaderLibrary* g_library = nullptr;
}

NodeLoaderLibrary* NodeLoaderLibrary::getInstance() {
    if (!g_library) {
        // The pointer is stored before the loaders are registered, so a nested call to getInstance
        // during registration would get this same library and not start a second one.
        g_library = new NodeLoaderLibrary();
        g_library->registerStandardLoaders();
    }
    return g_library;
}

void NodeLoaderLibrary::destroyInstance() {
    if (g_library) {
        auto* library = g_library;
        // Cleared before the release, so nothing that runs during destruction can obtain the dying
        // library through getInstance. A later getInstance builds a fresh one with the standard
        // loaders only; loaders registered by the application have to be registered again.
        g_library = nullptr;
        library->release();
    }
}

// Gives back the references taken in registerNodeLoader. After an earlier purge the map is empty
// and this does nothing.
NodeLoaderLibrary::~NodeLoaderLibrary() { purge(true); }

// The strings are the class names looked up for documents and differ from the C++ class names, so
// renaming a class must not change them. MenuItemLoader and ControlLoader are shared behaviour
// only and get no entry. The function is public, so a library made by hand can be filled with the
// same set.
void NodeLoaderLibrary::registerStandardLoaders() {
    registerNodeLoader("GENode", NodeLoader::create());
    registerNodeLoader("GELayer", LayerLoader::create());
    registerNodeLoader("GELayerColor", LayerColorLoader::create());
    registerNodeLoader("GELayerGradient", LayerGradientLoader::create());
    registerNodeLoader("GESprite", SpriteLoader::create());
    registerNodeLoader("GELabelBMFont", LabelBMFontLoader::create());
    registerNodeLoader("GELabelTTF", LabelTTFLoader::create());
    registerNodeLoader("GEScale9Sprite", Scale9SpriteLoader::create());
    registerNodeLoader("GEScrollView", ScrollViewLoader::create());
    registerNodeLoader("SBFile", SBFileLoader::create());
    registerNodeLoader("GEMenu", MenuLoader::create());
    registerNodeLoader("GEMenuItemImage", MenuItemImageLoader::create());
    registerNodeLoader("GEControlButton", ControlButtonLoader::create());
    registerNodeLoader("GEParticleSystemQuad", ParticleSystemQuadLoader::create());
}

void NodeLoaderLibrary::registerNodeLoader(const char* className, NodeLoader* loader) {
    if (!className || !loader) return;
    // Checked before retain, so a refused loader gains no reference. Overwriting the entry instead
    // would lose the pointer to the old loader along with the reference held on it. To replace a
    // standard loader, purge first and then register.
    if (_loaders.count(className)) return;
    // The library takes its own reference, so the caller may drop its own once the call returns.
    loader->retain();
    _loaders[className] = loader;
}

// The result is borrowed: no reference is added, so retain it if it must survive a purge. Unknown
// names give null, which the caller has to handle.
NodeLoader* NodeLoaderLibrary::getNodeLoader(const char* className) const {
    if (!className) return nullptr;
    // Uses find because the method is const, and because operator[] would add an empty entry for
    // each unknown name.
    auto it = _loaders.find(className);
    return it == _loaders.end() ? nullptr : it->second;
}

// With true, the library's references are released. With false they are only forgotten, so the
// caller must have taken them over, or the loaders stay alive.
void NodeLoaderLibrary::purge(bool releaseLoaders) {
    if (releaseLoaders) {
        for (auto& entry : _loaders) entry.second->release();
    }
    // Emptying the map in both cases keeps the destructor's own purge from releasing the same
    // loaders a second time.
    _loaders.clear();
}

}  // namespace scenebuilder
