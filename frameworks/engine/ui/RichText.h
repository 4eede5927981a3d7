#pragma once
// Rich text: a sequence of elements (text runs with their own font, size,
// colour and opacity; images; any node) shown one after another, broken into
// lines at the widget's width unless it ignores its size. Formatting runs
// lazily before the next visit, once for any number of element changes.
// Overflowing text is split in proportion to widths; a fresh line always
// takes at least one character, so any width (0 included) terminates. A run
// is measured from its font's glyphs without making labels, so its layout
// costs time in proportion to its length.
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "core/Vector.h"
#include "ui/Widget.h"

namespace ge::ui {

class RichElement : public Ref {
public:
    enum class Type { TEXT = 0, IMAGE = 1, CUSTOM = 2 };

    ~RichElement() override = default;
    bool init(int tag, const Color3B& color, uint8_t opacity);
    Type getType() const { return _type; }

protected:
    friend class RichText;
    Type _type = Type::TEXT;
    int _tag = 0;
    Color3B _color;
    uint8_t _opacity = 255;
};

class RichElementText : public RichElement {
public:
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize);
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& text, const std::string& fontName,
              float fontSize);

protected:
    friend class RichText;
    std::string _text;
    std::string _fontName;
    float _fontSize = 0;
};

class RichElementImage : public RichElement {
public:
    static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);
    RichElementImage() { _type = Type::IMAGE; }

protected:
    friend class RichText;
    std::string _filePath;
};

class RichElementCustomNode : public RichElement {
public:
    static RichElementCustomNode* create(int tag, const Color3B& color, uint8_t opacity, Node* customNode);
    bool init(int tag, const Color3B& color, uint8_t opacity, Node* customNode);
    RichElementCustomNode() { _type = Type::CUSTOM; }

protected:
    friend class RichText;
    RefPtr<Node> _customNode;
};

class RichText : public Widget {
public:
    static RichText* create();

    std::string getDescription() const override;
    bool init() override;

    void pushBackElement(RichElement* element);
    // An index outside 0 to the element count is refused with a log line.
    void insertElement(RichElement* element, int index);
    void removeElement(int index);
    void removeElement(RichElement* element);
    // Takes effect at the next format (after an element or size-mode change).
    void setVerticalSpace(float space) { _verticalSpace = space; }
    void formatText();

    void setAnchorPoint(const Vec2& anchorPoint) override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    Size getVirtualRendererSize() const override;
    Node* getElementRenderersContainer() const { return _elementRenderersContainer; }

    RichText();
    ~RichText() override;

protected:
    // Characters of a run measured first to see how much of it fits a line;
    // runs up to this long are measured whole.
    static constexpr int kFirstMeasuredCharacters = 128;

    void initRenderer() override;
    // Custom nodes are kept (mayKeep) and drawn by the text.
    bool mayHoldElement(const RichElement* element, const char* setter) const;
    void appendHeldNodes(std::vector<const Node*>& held) const override;
    void adaptRenderers() override;

    Node* makeLabel(const std::string& text, const std::string& fontName, float fontSize) const;
    void handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                            const Color3B& color, uint8_t opacity);
    void handleNodeRenderer(Node* node);
    void addNewLine();
    void pushToLine(Node* node);
    void formatRenderers();

    bool _formatTextDirty = true;
    Vector<RichElement*> _richElements;
    std::vector<Vector<Node*>> _elementRenders;
    float _leftSpaceWidth = 0;
    bool _lineFresh = true;  // nothing placed on the current line yet
    float _verticalSpace = 0;
    Node* _elementRenderersContainer = nullptr;  // a protected child
};

}  // namespace ge::ui
