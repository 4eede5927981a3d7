#include "ui/RichText.h"

#include <algorithm>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "scene/Sprite.h"
#include "text/Label.h"
#include "ui/Helper.h"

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
}

void RichText::pushBackElement(RichElement* element) {
    if (!element) return;
    _richElements.pushBack(element);
    _formatTextDirty = true;
}

void RichText::insertElement(RichElement* element, int index) {
    if (!element) return;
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

Node* RichText::makeLabel(const std::string& text, const std::string& fontName, float fontSize) const {
    FileUtils* files = FileUtils::getInstance();
    if (files && files->isFileExist(fontName)) {
        return Label::createWithTTF(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
    }
    return Label::createWithSystemFont(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT,
                                       TextVAlignment::TOP);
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

void RichText::handleTextRenderer(const std::string& fullText, const std::string& fontName, float fontSize,
                                  const Color3B& color, uint8_t opacity) {
    std::string text = fullText;
    // Each pass places some characters or moves to a fresh line, where at
    // least one character is always placed: the loop ends.
    while (true) {
        // A run starting beyond the end of a line (after a wider image or
        // node) is carried whole to the next line.
        if (_leftSpaceWidth < 0.0f && !_lineFresh) {
            addNewLine();
            continue;
        }
        const int count = StringUtils::countUTF8Characters(text);
        // Only as much of the text is laid out as can matter for this line: a
        // prefix that doubles until it is wider than the space left (or is
        // the whole run), so a long run costs time in proportion to its
        // length, not to its length times its lines.
        int measured = std::min(count, kFirstMeasuredCharacters);
        Node* label = nullptr;
        float width = 0.0f;
        for (;;) {
            const std::string probe =
                measured == count ? text : Helper::getSubStringOfUTF8String(text, 0, static_cast<size_t>(measured));
            label = makeLabel(probe, fontName, fontSize);
            if (!label) return;
            width = label->getContentSize().width;
            if (measured == count || (width > _leftSpaceWidth && width > 0.0f)) break;
            measured = count - measured <= measured ? count : measured * 2;
        }
        const float left = _leftSpaceWidth - width;
        if (measured == count && (left >= 0.0f || count <= 1 || width <= 0.0f)) {
            if (left < 0.0f && !_lineFresh) {
                addNewLine();
                continue;
            }
            label->setColor(color);
            label->setOpacity(opacity);
            pushToLine(label);
            _leftSpaceWidth = left;
            return;
        }
        int keep = static_cast<int>((left / width + 1.0f) * static_cast<float>(measured));
        if (keep < 1 && _lineFresh) keep = 1;
        keep = std::min(keep, count - 1);
        if (keep >= 1) {
            const std::string head = Helper::getSubStringOfUTF8String(text, 0, static_cast<size_t>(keep));
            if (Node* part = makeLabel(head, fontName, fontSize)) {
                part->setColor(color);
                part->setOpacity(opacity);
                pushToLine(part);
            }
        }
        text = Helper::getSubStringOfUTF8String(text, static_cast<size_t>(std::max(keep, 0)),
                                                static_cast<size_t>(count - std::max(keep, 0)));
        addNewLine();
        if (text.empty()) return;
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
