/*
 * Wraps one inner Label and forwards text, font, alignment, line width and blending to it. The
 * constructor creates that child, and the forwarding methods check the pointer because creation
 * can fail. Setters that alter the layout finish with sized(), which copies the inner label's
 * content size to this node, and getContentSize repeats the copy on reading.
 */
#include "text/LabelBMFont.h"

#include <new>

#include "core/Log.h"
#include "core/StringUtils.h"
#include "scene/Sprite.h"

namespace ge {

LabelBMFont* LabelBMFont::create() { return createWith<LabelBMFont>(); }

LabelBMFont* LabelBMFont::create(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    return createWith<LabelBMFont>(&LabelBMFont::initWithString, str, fntFile, width, alignment, imageOffset);
}

// A failed Label::create leaves _label null, and initWithString then returns false.
LabelBMFont::LabelBMFont() {
    _label = Label::create();
    if (_label) {
        // The inner label's bottom-left corner sits at this node's origin, so equal content sizes
        // make the two boxes coincide even though this node is anchored at its middle.
        _label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        addChild(_label);
        _label->markAsPartOf(this);
    }
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // Lets an opacity set on this node reach the inner label.
    setCascadeOpacityEnabled(true);
}

LabelBMFont::~LabelBMFont() = default;

bool LabelBMFont::initWithString(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    // The font is loaded before anything else is stored, so a failure leaves _fntFile and the text
    // as they were.
    if (!_label || !_label->setBMFontFilePath(fntFile, imageOffset)) {
        log("LabelBMFont: cannot use the bitmap font %s", fntFile.c_str());
        return false;
    }
    _fntFile = fntFile;
    // The width limits line length; it does not fix the inner label's own width.
    _label->setMaxLineWidth(width);
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    _label->setString(str);
    sized();
    return true;
}

// Asking the inner label for its size makes it rebuild dirty content at once, so every setter that
// ends here pays for a layout when something changed.
void LabelBMFont::sized() {
    if (_label) setContentSize(_label->getContentSize());
}

void LabelBMFont::setString(const std::string& newString) {
    if (!_label) return;
    _label->setString(newString);
    sized();
}

const std::string& LabelBMFont::getString() const {
    // Static, so the returned reference stays valid when there is no inner label.
    static const std::string empty;
    return _label ? _label->getString() : empty;
}

void LabelBMFont::setAlignment(TextHAlignment alignment) {
    if (!_label) return;
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    sized();
}

void LabelBMFont::setWidth(float width) {
    if (!_label) return;
    _label->setMaxLineWidth(width);
    sized();
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    if (!_label) return;
    _label->setLineBreakWithoutSpace(breakWithoutSpace);
    sized();
}

void LabelBMFont::setBlendFunc(const BlendFunc& blendFunc) {
    if (_label) _label->setBlendFunc(blendFunc);
}

const BlendFunc& LabelBMFont::getBlendFunc() const {
    return _label ? _label->getBlendFunc() : BlendFunc::ALPHA_PREMULTIPLIED;
}

Sprite* LabelBMFont::getLetter(int index) { return _label ? _label->getLetter(index) : nullptr; }

void LabelBMFont::setFntFile(const std::string& fntFile, const Vec2& imageOffset) {
    if (fntFile == _fntFile || !_label) return;
    _fntFile = fntFile;
    _label->setBMFontFilePath(fntFile, imageOffset);
}

std::string LabelBMFont::getDescription() const {
    return StringUtils::format("<LabelBMFont | Tag = %d, Label = '%s'>", getTag(), getString().c_str());
}

const Size& LabelBMFont::getContentSize() const {
    // The const_cast is needed because sized() stores the fresh size in this node, whose base
    // getter then returns it by reference.
    const_cast<LabelBMFont*>(this)->sized();
    return Node::getContentSize();
}

Node* LabelBMFont::getChildByTag(int tag) const { return _label ? _label->getLetter(tag) : nullptr; }

Rect LabelBMFont::getBoundingBox() const { return Node::getBoundingBox(); }

void LabelBMFont::setColor(const Color3B& color) {
    if (_label) _label->setColor(color);
}

void LabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    if (_label) _label->setOpacityModifyRGB(isOpacityModifyRGB);
    // Covers children added from outside too; the inner label is among the children and simply
    // receives the same value again.
    for (Node* child : getChildren()) child->setOpacityModifyRGB(isOpacityModifyRGB);
}

bool LabelBMFont::isOpacityModifyRGB() const { return _label && _label->isOpacityModifyRGB(); }

}  // namespace ge
