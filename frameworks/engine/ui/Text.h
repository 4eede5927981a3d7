/*
 * Three widgets that show text, each through a Label held as a plain pointer that starts null.
 * Apart from Widget they share no base: each overrides the same hooks to build the label, follow a
 * size change, lay the label out and copy itself. A dirty flag in each starts true, so a new
 * widget counts as not yet laid out. Text keeps font and press-scale settings beside its label,
 * while the other two keep the string itself and the data of their font or map.
 */
#pragma once
// The text widget: one Label in a system font or a TTF file (a font name
// the file system knows is a file), with a text area, alignments, colour,
// effects and an optional grow-while-pressed effect.
#include <string>

#include "core/FontDefinition.h"
#include "ui/Widget.h"

namespace ge {
class Label;
}

namespace ge::ui {

class Text : public Widget {
public:
    // The numbers are written out, so reordering the names does not change a value.
    enum class Type { SYSTEM = 0, TTF = 1 };

    static Text* create();
    static Text* create(const std::string& textContent, const std::string& fontName, float fontSize);
    static Ref* createInstance();

    std::string getDescription() const override;
    bool init() override;
    // Virtual, so a subclass can replace the setup with arguments. Overriding just one of the two
    // init overloads there hides the other by name unless a using declaration brings it back.
    virtual bool init(const std::string& textContent, const std::string& fontName, float fontSize);

    void setString(const std::string& text);
    const std::string& getString() const;
    ssize_t getStringLength() const;
    void setFontSize(float size);
    // The size is kept as an int, so the result is a whole number although setFontSize takes a
    // float.
    float getFontSize() const { return static_cast<float>(_fontSize); }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    Type getType() const { return _type; }
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;
    void setMaxLineWidth(unsigned int width);
    void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                      int blurRadius = 0);
    // TTF texts only.
    void enableOutline(const Color4B& outlineColor, int outlineSize = 1);
    void enableGlow(const Color4B& glowColor);
    void disableEffect();
    // Stores the flag and nothing more; the current scale stays as it is at the moment of the
    // call.
    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    // Hands out the label itself, so a caller can change it without passing through the setters
    // above.
    Label* getLabelRenderer() const { return _labelRenderer; }

    Text();
    ~Text() override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    // Does nothing, so entering the disabled state changes no scale through this hook.
    void onPressStateChangedToDisabled() override {}
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void labelChanged();

    bool _touchScaleChangeEnabled = false;
    float _normalScaleValueX = 1.0f;
    float _normalScaleValueY = 1.0f;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    float _onSelectedScaleOffset = 0.5f;
    Label* _labelRenderer = nullptr;  // a protected child
    bool _labelRendererAdaptDirty = true;
    Type _type = Type::SYSTEM;
};

// Text in a bitmap font.
class TextBMFont : public Widget {
public:
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& filename);
    static Ref* createInstance();

    std::string getDescription() const override;
    void setFntFile(const std::string& fileName);
    // Only stored until a font file is set.
    void setString(const std::string& value);
    // Answers from the stored copy, not the label, so a string set before the font file can
    // already be read back.
    const std::string& getString() const { return _stringValue; }
    ssize_t getStringLength() const;

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    Label* getLabelRenderer() const { return _labelBMFontRenderer; }

    TextBMFont();
    ~TextBMFont() override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    Label* _labelBMFontRenderer = nullptr;  // a protected child
    bool _fntFileHasInit = false;
    std::string _fntFileName;
    std::string _stringValue;
    bool _labelBMFontRendererAdaptDirty = true;
};

// Text drawn from a character-map image.
class TextAtlas : public Widget {
public:
    static TextAtlas* create();
    static TextAtlas* create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap);
    static Ref* createInstance();

    std::string getDescription() const override;
    // The cell size and start character describe the image, so they are given together with it;
    // the string alone can be changed later with setString.
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);
    void setString(const std::string& value);
    const std::string& getString() const;
    ssize_t getStringLength() const;
    // Public here but protected in Text and TextBMFont, so outside code can ask for the layout
    // through a TextAtlas pointer.
    void adaptRenderers() override;

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    Label* getLabelRenderer() const { return _labelAtlasRenderer; }

    TextAtlas();
    ~TextAtlas() override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    Label* _labelAtlasRenderer = nullptr;  // a protected child
    std::string _stringValue;
    std::string _charMapFileName;
    int _itemWidth = 0;
    int _itemHeight = 0;
    std::string _startCharMap;
    bool _labelAtlasRendererAdaptDirty = true;
};

}  // namespace ge::ui
