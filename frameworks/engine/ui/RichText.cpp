#include "ui/RichText.h"

#include <algorithm>
#include <vector>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "scene/Sprite.h"
#include "text/Label.h"
#include "text/TextRunMeasure.h"

namespace ge::ui {

// ---------------------------------------------------------------- elements

bool RichElement::init(int tag, const Color3B& color, uint8_t opacity) {
    _tag = tag;
    _color = color;
    _opacity = opacity;
    return true;
}

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                         const std::string& fontName, float fontSize) {
    return createWith<RichElementText>(
        [&](RichElementText* e) { return e->init(tag, color, opacity, text, fontName, fontSize); });
}

bool RichElementText::init(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                           const std::string& fontName, float fontSize) {
    _type = Type::TEXT;
    _text = text;
    _fontName = fontName;
    _fontSize = fontSize;
    return RichElement::init(tag, color, opacity);
}

RichElementImage* RichElementImage::create(int tag, const Color3B& color, uint8_t opacity,
                                           const std::string& filePath) {
    return createWith<RichElementImage>([&](RichElementImage* e) { return e->init(tag, color, opacity, filePath); });
}

bool RichElementImage::init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath) {
    _type = Type::IMAGE;
    _filePath = filePath;
    return RichElement::init(tag, color, opacity);
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, uint8_t opacity,
                                                     Node* customNode) {
    return createWith<RichElementCustomNode>(
        [&](RichElementCustomNode* e) { return e->init(tag, color, opacity, customNode); });
}

bool RichElementCustomNode::init(int tag, const Color3B& color, uint8_t opacity, Node* customNode) {
    _type = Type::CUSTOM;
    _customNode = customNode;
    return RichElement::init(tag, color, opacity);
}

// ---------------------------------------------------------------- rich text

RichText::RichText() = default;
RichText::~RichText() = default;

RichText* RichText::create() { return createWith<RichText>([](RichText* r) { return r->init(); }); }

std::string RichText::getDescription() const { return "RichText"; }

bool RichText::init() { return Widget::init(); }

void RichText::initRenderer() {
    _elementRenderersContainer = Node::create();
    if (!_elementRenderersContainer) return;
    _elementRenderersContainer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_elementRenderersContainer, 0, -1);
    _elementRenderersContainer->markAsPartOf(this);
}

// A custom node is drawn inside the text once laid out: one that draws the
// text (the text itself, an ancestor) is refused.
bool RichText::mayHoldElement(const RichElement* element, const char* setter) const {
    const auto* custom = dynamic_cast<const RichElementCustomNode*>(element);
    return !custom || mayKeep(custom->_customNode.get(), Keeping::Beside, setter);
}

void RichText::appendHeldNodes(std::vector<const Node*>& held) const {
    Widget::appendHeldNodes(held);
    for (const RichElement* element : _richElements) {
        if (const auto* custom = dynamic_cast<const RichElementCustomNode*>(element); custom && custom->_customNode) {
            held.push_back(custom->_customNode.get());
        }
    }
}

void RichText::pushBackElement(RichElement* element) {
    if (!element || !mayHoldElement(element, "RichText::pushBackElement")) return;
    _richElements.pushBack(element);
    _formatTextDirty = true;
}

void RichText::insertElement(RichElement* element, int index) {
    if (!element || !mayHoldElement(element, "RichText::insertElement")) return;
    if (index < 0 || static_cast<size_t>(index) > _richElements.size()) {
        log("RichText: element index %d is outside 0 to %zu", index, _richElements.size());
        return;
    }
    _richElements.insert(static_cast<size_t>(index), element);
    _formatTextDirty = true;
}

void RichText::removeElement(int index) {
    if (index < 0 || static_cast<size_t>(index) >= _richElements.size()) return;
    _richElements.erase(static_cast<size_t>(index));
    _formatTextDirty = true;
}

void RichText::removeElement(RichElement* element) {
    if (!element) return;
    const ssize_t index = _richElements.getIndex(element);
    if (index >= 0) _richElements.erase(static_cast<size_t>(index));
    _formatTextDirty = true;
}

void RichText::setAnchorPoint(const Vec2& anchorPoint) {
    Widget::setAnchorPoint(anchorPoint);
    if (_elementRenderersContainer) _elementRenderersContainer->setAnchorPoint(anchorPoint);
}

void RichText::ignoreContentAdaptWithSize(bool ignore) {
    if (_ignoreSize != ignore) {
        _formatTextDirty = true;
        Widget::ignoreContentAdaptWithSize(ignore);
    }
}

Size RichText::getVirtualRendererSize() const {
    return _elementRenderersContainer ? _elementRenderersContainer->getContentSize() : Size::ZERO;
}

void RichText::adaptRenderers() { formatText(); }

namespace {

// A label of `text`: TTF when the font name is a file, else the system font.
Node* makeTextLabel(const std::string& text, const std::string& fontName, float fontSize, bool fontIsFile) {
    if (fontIsFile) {
        return Label::createWithTTF(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
    }
    return Label::createWithSystemFont(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT,
                                       TextVAlignment::TOP);
}

bool isFontFile(const std::string& fontName) {
    FileUtils* files = FileUtils::getInstance();
    return files && files->isFileExist(fontName);
}

// The labels of stretches of one text run, and their widths. A run is decoded
// and measured once from its font's glyphs (TextRunMeasure), and only the
// label of each line's stretch is made. Where the font cannot be measured so,
// a stretch is measured by making its label, kept for when it is placed.
class RunLabels {
public:
    RunLabels(const std::string& text, const std::string& fontName, float fontSize)
        : _text(text), _fontName(fontName), _fontSize(fontSize), _fontIsFile(isFontFile(fontName)) {
        std::u32string characters;
        // Text that is not UTF-8 is one run of no characters whose label is
        // the whole text (a label shows such text empty).
        if (StringUtils::UTF8ToUTF32(text, characters)) {
            _starts.reserve(characters.size() + 1);
            for (size_t offset = 0; offset < text.size();) {
                _starts.push_back(offset);
                offset += byteLength(static_cast<unsigned char>(text[offset]));
            }
            _starts.push_back(text.size());
        }
        // The font (a TTF atlas, or a system font's name and size) comes
        // with a label; a font file that is no font leaves the run out.
        _sample = dynamic_cast<Label*>(makeTextLabel({}, fontName, fontSize, _fontIsFile));
        _usable = _sample || !_fontIsFile;
        _measured = _sample && !_starts.empty() && _measure.init(*_sample, characters);
    }

    // False when the font cannot make a label.
    bool usable() const { return _usable; }
    size_t size() const { return _starts.empty() ? 0 : _starts.size() - 1; }

    // The width of the label of `count` characters from `begin`; false when
    // no label can be made.
    bool width(size_t begin, size_t count, float& width) {
        if (_measured) {
            width = _measure.width(begin, count);
            return true;
        }
        _probe = makeTextLabel(stretch(begin, count), _fontName, _fontSize, _fontIsFile);
        _probeBegin = begin;
        _probeCount = count;
        if (!_probe) return false;
        width = _probe->getContentSize().width;
        return true;
    }

    // The label of `count` characters from `begin` (null when it cannot be made).
    Node* label(size_t begin, size_t count) {
        if (_probe && _probeBegin == begin && _probeCount == count) return _probe.get();
        // The sample itself is the first line's label: made with no text, it
        // is one made with this text once it is given it.
        if (_sample && !_sampleUsed) {
            _sampleUsed = true;
            _sample->setString(stretch(begin, count));
            return _sample.get();
        }
        if (!_sample || !_fontIsFile) {
            return makeTextLabel(stretch(begin, count), _fontName, _fontSize, _fontIsFile);
        }
        // Of the sample's TTF font, without looking for the font file again.
        Label* label = Label::create();
        if (!label || !label->setTTFConfig(_sample->getTTFConfig())) return nullptr;
        label->setString(stretch(begin, count));
        return label;
    }

private:
    static size_t byteLength(unsigned char lead) {
        if (lead < 0x80) return 1;
        if (lead < 0xE0) return 2;
        return lead < 0xF0 ? 3 : 4;
    }

    std::string stretch(size_t begin, size_t count) const {
        if (_starts.empty()) return _text;
        const size_t first = _starts[std::min(begin, size())];
        const size_t end = _starts[std::min(begin + count, size())];
        return _text.substr(first, end - first);
    }

    const std::string& _text;
    const std::string& _fontName;
    const float _fontSize;
    const bool _fontIsFile;
    std::vector<size_t> _starts;  // each character's first byte, then the text's size
    bool _usable = true;
    RefPtr<Label> _sample;  // a label of the run's font
    bool _sampleUsed = false;
    TextRunMeasure _measure;
    bool _measured = false;
    RefPtr<Node> _probe;  // the last stretch measured by making its label
    size_t _probeBegin = 0;
    size_t _probeCount = 0;
};

}  // namespace

Node* RichText::makeLabel(const std::string& text, const std::string& fontName, float fontSize) const {
    return makeTextLabel(text, fontName, fontSize, isFontFile(fontName));
}

void RichText::addNewLine() {
    _leftSpaceWidth = _customSize.width;
    _lineFresh = true;
    _elementRenders.emplace_back();
}

void RichText::pushToLine(Node* node) {
    if (!node) return;
    if (_elementRenders.empty()) addNewLine();
    _elementRenders.back().pushBack(node);
    _lineFresh = false;
}

void RichText::handleNodeRenderer(Node* node) {
    if (!node) return;
    const float width = node->getContentSize().width;
    _leftSpaceWidth -= width;
    if (_leftSpaceWidth < 0.0f) {
        addNewLine();
        pushToLine(node);
        _leftSpaceWidth -= width;
    } else {
        pushToLine(node);
    }
}

void RichText::handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                                  const Color3B& color, uint8_t opacity) {
    RunLabels run(text, fontName, fontSize);
    if (!run.usable()) return;
    auto place = [&](Node* label) {
        if (!label) return;
        label->setColor(color);
        label->setOpacity(opacity);
        pushToLine(label);
    };
    const size_t count = run.size();
    size_t begin = 0;  // the first character not yet placed
    // Each pass places some characters or moves to a fresh line, where at
    // least one character is always placed: the loop ends.
    while (true) {
        // A run starting beyond the end of a line (after a wider image or
        // node) is carried whole to the next line.
        if (_leftSpaceWidth < 0.0f && !_lineFresh) {
            addNewLine();
            continue;
        }
        const size_t rest = count - begin;
        // Only as much of the rest is measured as can matter for this line:
        // a stretch that doubles until it is wider than the space left (or
        // is the whole rest).
        size_t measured = std::min<size_t>(rest, kFirstMeasuredCharacters);
        float width = 0.0f;
        for (;;) {
            if (!run.width(begin, measured, width)) return;
            if (measured == rest || (width > _leftSpaceWidth && width > 0.0f)) break;
            measured = rest - measured <= measured ? rest : measured * 2;
        }
        const float left = _leftSpaceWidth - width;
        if (measured == rest && (left >= 0.0f || rest <= 1 || width <= 0.0f)) {
            if (left < 0.0f && !_lineFresh) {
                addNewLine();
                continue;
            }
            place(run.label(begin, rest));
            _leftSpaceWidth = left;
            return;
        }
        // The share of the measured characters that fits the space left
        // (width > 0 and left < 0 here, so the share is below `measured`).
        const float share = (left / width + 1.0f) * static_cast<float>(measured);
        size_t keep = share >= 1.0f ? static_cast<size_t>(std::min(share, static_cast<float>(rest))) : 0;
        if (keep < 1 && _lineFresh) keep = 1;
        keep = std::min(keep, rest - 1);
        if (keep >= 1) place(run.label(begin, keep));
        begin += keep;
        addNewLine();
    }
}

void RichText::formatText() {
    if (!_formatTextDirty || !_elementRenderersContainer) return;
    _elementRenderersContainer->removeAllChildren();
    _elementRenders.clear();
    if (_ignoreSize) {
        addNewLine();
        for (RichElement* element : _richElements) {
            Node* renderer = nullptr;
            // By the element's class: a bare RichElement has no content.
            if (auto* custom = dynamic_cast<RichElementCustomNode*>(element)) {
                renderer = custom->_customNode.get();
            } else if (auto* image = dynamic_cast<RichElementImage*>(element)) {
                renderer = Sprite::create(image->_filePath);
            } else if (auto* text = dynamic_cast<RichElementText*>(element)) {
                renderer = makeLabel(text->_text, text->_fontName, text->_fontSize);
            }
            if (!renderer) continue;  // a missing image, or no content, is skipped
            renderer->setColor(element->_color);
            renderer->setOpacity(element->_opacity);
            pushToLine(renderer);
        }
    } else {
        addNewLine();
        for (RichElement* element : _richElements) {
            if (auto* text = dynamic_cast<RichElementText*>(element)) {
                handleTextRenderer(text->_text, text->_fontName, text->_fontSize, element->_color,
                                   element->_opacity);
            } else if (auto* image = dynamic_cast<RichElementImage*>(element)) {
                handleNodeRenderer(Sprite::create(image->_filePath));
            } else if (auto* custom = dynamic_cast<RichElementCustomNode*>(element)) {
                handleNodeRenderer(custom->_customNode.get());
            }
        }
    }
    formatRenderers();
    _formatTextDirty = false;
}

void RichText::formatRenderers() {
    Node* container = _elementRenderersContainer;
    if (_ignoreSize) {
        float x = 0;
        float height = 0;
        for (Node* renderer : _elementRenders.front()) {
            renderer->setAnchorPoint(Vec2::ZERO);
            renderer->setPosition(Vec2(x, 0.0f));
            container->addChild(renderer, 1);
            const Size size = renderer->getContentSize();
            x += size.width;
            height = std::max(height, size.height);
        }
        container->setContentSize(Size(x, height));
    } else {
        float top = _customSize.height;
        for (const Vector<Node*>& line : _elementRenders) {
            float lineHeight = 0;
            for (Node* renderer : line) lineHeight = std::max(lineHeight, renderer->getContentSize().height);
            top -= lineHeight + _verticalSpace;
            float x = 0;
            for (Node* renderer : line) {
                renderer->setAnchorPoint(Vec2::ZERO);
                renderer->setPosition(Vec2(x, top));
                container->addChild(renderer, 1);
                x += renderer->getContentSize().width;
            }
        }
        container->setContentSize(_contentSize);
    }
    _elementRenders.clear();
    setContentSize(_ignoreSize ? container->getContentSize() : _customSize);
    updateSizeFromRenderer(_contentSize);
    container->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
}

}  // namespace ge::ui
