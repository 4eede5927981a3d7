/*
 * Passes text, font, alignment and effect calls on to one child Label that lays out and draws the
 * text, and keeps the wrapper's own content size in step with it. Setters that can change the
 * extent of the text raise _contentDirty, and visit() then copies the child's size once; the size
 * queries copy it on every call. The child is made in the constructor, before an init method runs.
 * If that failed, setters do nothing, the init methods return false and getters give fallback
 * values.
 */
#include "text/LabelTTF.h"

#include <algorithm>

#include "core/StringUtils.h"

namespace ge {

LabelTTF* LabelTTF::create() { return createWith<LabelTTF>(); }

LabelTTF* LabelTTF::create(const std::string& str, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return createWith<LabelTTF>(&LabelTTF::initWithString, str, fontName, fontSize, dimensions, hAlignment,
                                vAlignment);
}

LabelTTF* LabelTTF::createWithFontDefinition(const std::string& str, const FontDefinition& textDefinition) {
    return createWith<LabelTTF>(&LabelTTF::initWithStringAndTextDefinition, str, textDefinition);
}

LabelTTF::LabelTTF() {
    // Made here and not in the init methods, which merely test the pointer and fail when no Label
    // could be created.
    _renderLabel = Label::create();
    if (_renderLabel) {
        // The copied content size describes the same rectangle as the text only while the child's
        // bottom-left corner sits on the wrapper's origin.
        _renderLabel->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        addChild(_renderLabel);
        _renderLabel->markAsPartOf(this);
    }
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // Colour and opacity set on the wrapper have to cascade, because the visible text belongs to
    // the child.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
}

LabelTTF::~LabelTTF() = default;

bool LabelTTF::initWithString(const std::string& str, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (!_renderLabel) return false;
    _renderLabel->setString(str);
    _renderLabel->setSystemFontSize(fontSize);
    _renderLabel->setDimensions(dimensions.width, dimensions.height);
    _renderLabel->setAlignment(hAlignment, vAlignment);
    _renderLabel->setSystemFontName(fontName);
    _contentDirty = true;
    return true;
}

bool LabelTTF::initWithStringAndTextDefinition(const std::string& str, const FontDefinition& textDefinition) {
    if (!_renderLabel) return false;
    _renderLabel->setFontDefinition(textDefinition);
    _renderLabel->setString(str);
    _contentDirty = true;
    return true;
}

void LabelTTF::setString(const std::string& label) {
    if (!_renderLabel) return;
    _renderLabel->setString(label);
    _contentDirty = true;
}

const std::string& LabelTTF::getString() const {
    // A static string gives the returned reference something that outlives the call when there is
    // no child.
    static const std::string empty;
    return _renderLabel ? _renderLabel->getString() : empty;
}

void LabelTTF::setBlendFunc(const BlendFunc& blendFunc) {
    if (_renderLabel) _renderLabel->setBlendFunc(blendFunc);
}

const BlendFunc& LabelTTF::getBlendFunc() const {
    return _renderLabel ? _renderLabel->getBlendFunc() : BlendFunc::ALPHA_PREMULTIPLIED;
}

void LabelTTF::setFlippedX(bool flippedX) {
    // Mirroring is a scale of -1 on the child, so the wrapper's own scale stays free for callers;
    // any X scale set directly on the child is overwritten.
    if (_renderLabel) _renderLabel->setScaleX(flippedX ? -1.0f : 1.0f);
}

void LabelTTF::setFlippedY(bool flippedY) {
    if (_renderLabel) _renderLabel->setScaleY(flippedY ? -1.0f : 1.0f);
}

void LabelTTF::setTextDefinition(const FontDefinition& theDefinition) {
    if (!_renderLabel) return;
    _renderLabel->setFontDefinition(theDefinition);
    _contentDirty = true;
}

const FontDefinition& LabelTTF::getTextDefinition() {
    // Refreshes the member copy and returns a reference to it, so a reference kept from an earlier
    // call changes with the next one.
    if (_renderLabel) _textDefinition = _renderLabel->getFontDefinition();
    return _textDefinition;
}

void LabelTTF::enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool /*updateTexture*/) {
    if (!_renderLabel) return;
    // Opacity is clamped to 0..1 before it becomes a byte: 0.5 gives 127 (127.5 cut off) and 1.7
    // gives 255. The blur loses its fraction too, 2.9 becoming 2.
    _renderLabel->enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(std::clamp(shadowOpacity, 0.0f, 1.0f) * 255)),
                               shadowOffset, static_cast<int>(shadowBlur));
    _contentDirty = true;
}

void LabelTTF::disableShadow(bool /*updateTexture*/) {
    if (!_renderLabel) return;
    _renderLabel->disableEffect();
    _contentDirty = true;
}

void LabelTTF::enableStroke(const Color3B& strokeColor, float strokeSize, bool /*updateTexture*/) {
    if (!_renderLabel) return;
    // The size is cut to a whole number, so 1.8 asks for an outline of 1; the outline is fully
    // opaque.
    _renderLabel->enableOutline(Color4B(strokeColor.r, strokeColor.g, strokeColor.b, 255),
                                static_cast<int>(strokeSize));
    _contentDirty = true;
}

void LabelTTF::disableStroke(bool /*updateTexture*/) {
    if (!_renderLabel) return;
    _renderLabel->disableEffect();
    _contentDirty = true;
}

void LabelTTF::setFontFillColor(const Color3B& tintColor, bool /*updateTexture*/) {
    // A colour does not alter the extent of the text, so the size is not marked stale.
    if (_renderLabel) _renderLabel->setTextColor(Color4B(tintColor.r, tintColor.g, tintColor.b, 255));
}

TextHAlignment LabelTTF::getHorizontalAlignment() const {
    return _renderLabel ? _renderLabel->getHorizontalAlignment() : TextHAlignment::LEFT;
}

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment) {
    if (!_renderLabel) return;
    // The Label takes both alignments in one call, so the vertical one is read back and handed
    // over unchanged.
    _renderLabel->setAlignment(alignment, _renderLabel->getVerticalAlignment());
    _contentDirty = true;
}

TextVAlignment LabelTTF::getVerticalAlignment() const {
    return _renderLabel ? _renderLabel->getVerticalAlignment() : TextVAlignment::TOP;
}

void LabelTTF::setVerticalAlignment(TextVAlignment verticalAlignment) {
    if (!_renderLabel) return;
    _renderLabel->setAlignment(_renderLabel->getHorizontalAlignment(), verticalAlignment);
    _contentDirty = true;
}

const Size& LabelTTF::getDimensions() const { return _renderLabel ? _renderLabel->getDimensions() : Size::ZERO; }

void LabelTTF::setDimensions(const Size& dim) {
    if (!_renderLabel) return;
    _renderLabel->setDimensions(dim.width, dim.height);
    _contentDirty = true;
}

float LabelTTF::getFontSize() const { return _renderLabel ? _renderLabel->getSystemFontSize() : 0; }

void LabelTTF::setFontSize(float fontSize) {
    if (!_renderLabel) return;
    _renderLabel->setSystemFontSize(fontSize);
    _contentDirty = true;
}

const std::string& LabelTTF::getFontName() const {
    static const std::string empty;
    return _renderLabel ? _renderLabel->getSystemFontName() : empty;
}

void LabelTTF::setFontName(const std::string& fontName) {
    if (!_renderLabel) return;
    _renderLabel->setSystemFontName(fontName);
    _contentDirty = true;
}

std::string LabelTTF::getDescription() const {
    return StringUtils::format("<LabelTTF | FontName = %s, FontSize = %f, Label = '%s'>", getFontName().c_str(),
                               static_cast<double>(getFontSize()), getString().c_str());
}

void LabelTTF::copyLabelSize() const {
    // The cast lets const queries store the new size, so even a read through a const reference can
    // modify this node.
    if (_renderLabel) const_cast<LabelTTF*>(this)->setContentSize(_renderLabel->getContentSize());
}

const Size& LabelTTF::getContentSize() const {
    // A caller that has just changed the string gets the new size without waiting for a visit.
    // _contentDirty is left raised, so the next visit copies the size once more.
    copyLabelSize();
    return Node::getContentSize();
}

Rect LabelTTF::getBoundingBox() const {
    // Refreshed first, so that the box is not built from the size of an earlier string.
    copyLabelSize();
    return Node::getBoundingBox();
}

void LabelTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (_contentDirty) {
        // Done ahead of Node::visit(), since with a middle anchor the node's placement depends on
        // its size. Clearing the flag spares later frames the copy while nothing changes.
        copyLabelSize();
        _contentDirty = false;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

}  // namespace ge
