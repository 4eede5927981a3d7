#pragma once
// The engine's text node. A TTF label lays its text out letter by letter
// from a shared FreeType atlas (FontAtlasCache) and draws one quad per
// visible letter from one quad batch per atlas page; a system-font label
// draws its whole text into one texture with the platform text renderer.
// Every setter only marks the content dirty: it is rebuilt once, on the next
// visit or when a size is asked for.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/FontDefinition.h"
#include "core/RefPtr.h"
#include "core/math/Color.h"
#include "core/math/Mat4.h"
#include "renderer/CustomCommand.h"
#include "renderer/TextureProtocol.h"
#include "renderer/Types.h"
#include "scene/Node.h"
#include "text/FontAtlasCache.h"

namespace ge {

class DrawNode;
class EventListenerCustom;
class FontAtlas;
struct FontLetterDefinition;
class LabelLetter;
class QuadCommand;
class Sprite;
class SpriteBatchNode;
class Texture2D;

class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;
    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

enum class LabelEffect { NORMAL = 0, OUTLINE, SHADOW, GLOW, ITALICS, BOLD, UNDERLINE, STRIKETHROUGH, ALL };

class Label : public Node, public LabelProtocol, public BlendProtocol {
public:
    enum class LabelType { TTF = 0, BMFONT = 1, CHARMAP = 2, STRING_TEXTURE = 3 };

    struct LetterInfo {
        char32_t utf32Char = 0;
        bool valid = true;
        float positionX = 0;  // points: the glyph box's left and top
        float positionY = 0;
        int atlasIndex = -1;
        int lineIndex = 0;
    };

    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size(0, 0),
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // Null, with a log line, when the font file is missing or unusable.
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size(0, 0),
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    // Null, with a log line, when the descriptor or its page image cannot be loaded.
    static Label* createWithBMFont(const std::string& bmfontPath, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    // Null when the character map cannot be loaded or its cell size is not positive.
    static Label* createWithCharMap(const std::string& plistFile);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                    int startCharMap);

    // --- font sources ---------------------------------------------------------
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    // fontSize 0: the size the descriptor gives, in points.
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO,
                                   float fontSize = 0);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    FontAtlas* getFontAtlas() const { return _fontAtlas.get(); }
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    FontDefinition getFontDefinition() const;
    LabelType getLabelType() const { return _currentLabelType; }

    // --- effects --------------------------------------------------------------
    // The blur radius is not used.
    virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    // TTF labels get an outlined atlas of that size; system-font labels a
    // stroke. A size of -1 changes only the colour of an outline already on.
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    // TTF labels only: switches to a distance-field atlas.
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();
    virtual void disableEffect(LabelEffect effect);
    void enableItalics();
    // A second copy of the text 0.9 points to the right, one more unit of kerning.
    void enableBold();
    void enableUnderline();
    void enableStrikethrough();

    LabelEffect getLabelEffectType() const { return _currLabelEffect; }
    const Color4F& getEffectColor() const { return _effectColorF; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    const Size& getShadowOffset() const { return _shadowOffset; }
    const Color4F& getShadowColor() const { return _shadowColor4F; }
    float getOutlineSize() const { return _outlineSize; }
    bool isBoldEnabled() const { return _boldEnabled; }
    bool isStrikethroughEnabled() const { return _strikethroughEnabled; }
    DrawNode* getUnderlineNode() const { return _underlineNode; }
    Sprite* getShadowSprite() const { return _shadowNode.get(); }

    // --- text and layout ------------------------------------------------------
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _utf8Text; }
    int getStringNumLines();
    int getStringLength();

    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }

    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    // Applied only while the label width is 0.
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return truncated(_maxLineWidth); }
    void setWidth(float width) { setDimensions(width, _labelHeight); }
    float getWidth() const { return truncated(_labelWidth); }
    void setHeight(float height) { setDimensions(_labelWidth, height); }
    float getHeight() const { return truncated(_labelHeight); }
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _labelDimensions; }

    void setLineHeight(float height);
    float getLineHeight() const;
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }
    void setClipMarginEnabled(bool clipEnabled) { _clipEnabled = clipEnabled; }
    bool isClipMarginEnabled() const { return _clipEnabled; }

    // Rebuilds the content now (it is otherwise rebuilt on the next visit).
    virtual void updateContent();

    // The letter at a character index as a sprite that stays in the label's
    // batched drawing (the same one each time); null for system-font labels,
    // indexes outside the text and letters the layout did not place.
    virtual Sprite* getLetter(int letterIndex);

    // --- node -----------------------------------------------------------------
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    std::string getDescription() const override;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    bool fillsContentSize() const override { return true; }
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    void setGlobalZOrder(float globalZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // What the last layout produced (tests and tools read it).
    const std::vector<LetterInfo>& getLettersInfo() const { return _lettersInfo; }
    const std::vector<float>& getLinesWidth() const { return _linesWidth; }
    const std::vector<float>& getLinesOffsetX() const { return _linesOffsetX; }
    float getTextDesiredHeight() const { return _textDesiredHeight; }
    bool isContentDirty() const { return _contentDirty; }
    // Quads laid out in the batch of page `page` (0 when there is none).
    ssize_t getPageQuadCount(int page) const;
    // The quads of page `page` (null when there is no such page).
    const V3F_C4B_T2F_Quad* getPageQuads(int page) const;
    Sprite* getTextSprite() const { return _textSprite.get(); }

protected:
    Label(TextHAlignment hAlignment = TextHAlignment::LEFT, TextVAlignment vAlignment = TextVAlignment::TOP);
    ~Label() override;
    friend struct ge::CreateAccess;

    bool initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                     const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);
    bool initWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                     int maxLineWidth);
    // setTTFConfig as the font's load: false, with one line naming the font
    // file, when it cannot be used.
    bool useTTFConfig(const TTFConfig& config);

    void updateColor() override;
    virtual bool alignText();
    virtual void updateShaderProgram();
    void reset();

    // --- layout (one pass per rebuild) ----------------------------------------
    bool multilineTextWrapByWord();
    bool multilineTextWrapByChar();
    bool multilineTextWrap(const std::function<int(const std::u32string&, int, int)>& nextTokenLength);
    int getFirstCharLen(const std::u32string& text, int startIndex, int textLength) const;
    int getFirstWordLen(const std::u32string& text, int startIndex, int textLength) const;
    void recordLetterInfo(const Vec2& point, char32_t utf32Char, int letterIndex, int lineIndex);
    void recordPlaceholderInfo(int letterIndex, char32_t utf32Char);
    void updateBMFontScale();
    float letterScale() const;
    void computeAlignmentOffset();
    bool updateQuads();
    void updateLetterSprites();
    void placeLetter(LabelLetter* letter, const LetterInfo& info, const FontLetterDefinition& definition);

    void createSpriteForSystemFont(const FontDefinition& fontDef);
    // A character map's atlas, or a reset label when there is none.
    bool useCharMapAtlas(FontAtlas* atlas);
    void createShadowSpriteForSystemFont(const FontDefinition& fontDef);
    void drawUnderline();
    void releaseBatchNodes();
    // Whether a TTF label's pages can be drawn as plain quad commands that
    // batch with sprites: no effect, shadow or handed-out letters, the stock
    // program, and a text colour whose product with the vertex colour is
    // exact in bytes (the same pixels as the label program's uniform).
    bool drawsTextAsQuads() const;
    void drawTextBatches(const Mat4& transform);
    void onAtlasReset(FontAtlas* atlas);
    static float truncated(float value) {
        if (!(value > 0)) return 0;
        return value < 4294967296.0f ? static_cast<float>(static_cast<uint32_t>(value)) : 4294967295.0f;
    }

    LabelType _currentLabelType = LabelType::STRING_TEXTURE;
    bool _contentDirty = false;
    std::u32string _utf32Text;
    std::string _utf8Text;
    int _numberOfLines = 0;

    std::string _bmFontPath;
    TTFConfig _fontConfig;
    std::string _customGlyphs;  // what _fontConfig.customGlyphs points at
    float _outlineSize = 0;
    bool _systemFontDirty = false;
    std::string _systemFont = "Helvetica";
    float _systemFontSize = 12;
    RefPtr<Sprite> _textSprite;
    RefPtr<Sprite> _shadowNode;

    RefPtr<FontAtlas> _fontAtlas;
    std::vector<RefPtr<SpriteBatchNode>> _batchNodes;
    std::vector<LetterInfo> _lettersInfo;

    int _lengthOfString = 0;
    float _lineHeight = 0;
    float _additionalKerning = 0;
    int* _horizontalKernings = nullptr;
    bool _lineBreakWithoutSpaces = false;
    float _maxLineWidth = 0;
    Size _labelDimensions;
    float _labelWidth = 0;
    float _labelHeight = 0;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;

    float _textDesiredHeight = 0;
    std::vector<float> _linesWidth;
    std::vector<float> _linesOffsetX;
    float _letterOffsetY = 0;
    float _tailoredTopY = 0;
    float _tailoredBottomY = 0;

    LabelEffect _currLabelEffect = LabelEffect::NORMAL;
    Color4F _effectColorF = Color4F::BLACK;
    Color4B _textColor = Color4B::WHITE;
    Color4F _textColorF = Color4F::WHITE;

    CustomCommand _customCommand;
    Mat4 _shadowTransform;
    int _uniformEffectType = -1;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    Color4F _shadowColor4F = Color4F::BLACK;
    Color4B _shadowColor4B = Color4B::BLACK;
    bool _boldEnabled = false;
    DrawNode* _underlineNode = nullptr;  // a child
    bool _strikethroughEnabled = false;
    // One per page batch: bitmap and character-map labels, and TTF labels
    // drawn as plain quads (drawsTextAsQuads).
    std::vector<std::unique_ptr<QuadCommand>> _quadCommands;
    // The program of TTF text drawn as plain quads (vertex colours), and the
    // stock label program's state they stand in for (null after another).
    RefPtr<GLProgramState> _quadProgramState;
    RefPtr<GLProgramState> _stockProgramState;
    // The page quads' colours include the text colour (drawn as plain quads).
    bool _quadsHoldTextColor = false;
    int _uniformEffectColor = -1;
    int _uniformTextColor = -1;

    bool _useDistanceField = false;
    bool _useA8Shader = false;
    bool _clipEnabled = false;
    bool _blendFuncDirty = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _insideBounds = true;
    bool _isOpacityModifyRGB = false;

    float _bmFontSize = -1;
    float _bmfontScale = 1.0f;

    std::unordered_map<int, LabelLetter*> _letters;  // children, not retained here
    RefPtr<EventListenerCustom> _resetListener;
};

}  // namespace ge
