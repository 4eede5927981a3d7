/*
 * Gives callers a text node with string, font, alignment, shadow and stroke settings, while the
 * wrapped Label holds the text and its layout. The static functions that take a string run the
 * matching init method on the new object. After that, setters change the child at once and mark
 * the size stale where the extent may differ, and visit() or a size query brings it up to date.
 */
#pragma once
// The older system-font label: a node wrapping one Label (its child,
// anchored at its bottom-left corner) that forwards to it. Its content size
// follows the Label's at its next visit or size query after a change.
#include <string>

#include "text/Label.h"

namespace ge {

class LabelTTF : public Node, public LabelProtocol, public BlendProtocol {
public:
    static LabelTTF* create();
    static LabelTTF* create(const std::string& str, const std::string& fontName, float fontSize,
                            const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
    static LabelTTF* createWithFontDefinition(const std::string& str, const FontDefinition& textDefinition);
    bool initWithString(const std::string& str, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithStringAndTextDefinition(const std::string& str, const FontDefinition& textDefinition);

    void setString(const std::string& label) override;
    const std::string& getString() const override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    virtual void setFlippedX(bool flippedX);
    virtual void setFlippedY(bool flippedY);

    void setTextDefinition(const FontDefinition& theDefinition);
    // Not const, because it refreshes _textDefinition from the child before returning it.
    const FontDefinition& getTextDefinition();
    // The updateTexture arguments here and below are accepted but ignored; the child is changed at
    // once either way.
    void enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool updateTexture = true);
    void disableShadow(bool updateTexture = true);
    void enableStroke(const Color3B& strokeColor, float strokeSize, bool updateTexture = true);
    void disableStroke(bool updateTexture = true);
    void setFontFillColor(const Color3B& tintColor, bool updateTexture = true);

    TextHAlignment getHorizontalAlignment() const;
    void setHorizontalAlignment(TextHAlignment alignment);
    TextVAlignment getVerticalAlignment() const;
    void setVerticalAlignment(TextVAlignment verticalAlignment);
    const Size& getDimensions() const;
    void setDimensions(const Size& dim);
    float getFontSize() const;
    void setFontSize(float fontSize);
    const std::string& getFontName() const;
    void setFontName(const std::string& fontName);

    std::string getDescription() const override;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // Changes made directly on the child do not raise _contentDirty, so the wrapper's size then
    // follows at the next size query, not at a visit.
    Label* getRenderLabel() const { return _renderLabel; }

    ~LabelTTF() override;

protected:
    LabelTTF();
    friend struct ge::CreateAccess;

    // Const so that the const size queries can call it, although it updates the node's stored
    // size.
    void copyLabelSize() const;

    Label* _renderLabel = nullptr;  // a child
    // Raised by the setters and cleared by visit() alone.
    bool _contentDirty = false;
    // Holds the last result of getTextDefinition() so that a reference can be returned;
    // setTextDefinition() does not write it.
    FontDefinition _textDefinition;
};

}  // namespace ge
