/*
 * Finds widgets in a tree, reapplies layout settings to children, cuts UTF-8 text by characters
 * and converts a node's box to window coordinates. The three widget searches share one recursive
 * walk and differ only in the test they hand it. Nothing is kept between calls except the switch
 * that turns doLayout on or off.
 */
#include "ui/Helper.h"

#include <functional>
#include <vector>

#include "core/Director.h"
#include "platform-linux/GLView.h"
#include "ui/LayoutComponent.h"
#include "ui/Widget.h"

namespace ge::ui {

bool Helper::s_layoutSystemActive = true;

namespace {

// Tests a widget before its children and returns the first match. Only children that are widgets
// are entered, so one that sits below a plain node is not found.
Widget* seek(Widget* root, const std::function<bool(Widget*)>& matches) {
    if (!root) return nullptr;
    if (matches(root)) return root;
    for (Node* child : root->getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* found = seek(widget, matches)) return found;
        }
    }
    return nullptr;
}

// The byte length of the character starting with `lead`; 0 for a byte that
// cannot start one.
size_t characterLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

}  // namespace

// Covers the direct children of root only. Each component is given back the values it already
// holds, so that its setters run again.
void Helper::doLayout(Node* root) {
    if (!s_layoutSystemActive || !root) return;
    for (Node* child : root->getChildren()) {
        auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::COMPONENT_NAME));
        if (!component || !child->getParent()) continue;
        if (component->isUsingPercentPosition()) {
            component->setPercentPosition(component->getPercentPosition());
        } else if (component->getReferencePoint() != LayoutComponent::ReferencePoint::BOTTOM_LEFT) {
            component->setRelativePosition(component->getRelativePosition());
        }
        if (component->isUsingPercentContentSize()) {
            component->setPercentContentSize(component->getPercentContentSize());
        }
    }
}

Widget* Helper::seekWidgetByTag(Widget* root, int tag) {
    return seek(root, [tag](Widget* widget) { return widget->getTag() == tag; });
}

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name) {
    return seek(root, [&name](Widget* widget) { return widget->getName() == name; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int tag) {
    return seek(root, [tag](Widget* widget) { return widget->getActionTag() == tag; });
}

// Both start and length count characters, not bytes. For a text of one, two and one bytes the
// starts are 0, 1 and 3, so start 1 with length 1 gives the two bytes from 1 up to 3.
std::string Helper::getSubStringOfUTF8String(const std::string& text, std::string::size_type start,
                                             std::string::size_type length) {
    if (length == 0 || text.empty()) return {};
    // The byte offset where each character starts; a bad lead byte or a
    // character the text's end cuts off makes the whole text unusable.
    std::vector<size_t> starts;
    for (size_t offset = 0; offset < text.size();) {
        const size_t size = characterLength(static_cast<unsigned char>(text[offset]));
        if (size == 0 || size > text.size() - offset) return {};
        starts.push_back(offset);
        offset += size;
    }
    if (start >= starts.size()) return {};
    const size_t first = starts[start];
    // Comparing with the characters left, rather than adding first, keeps a huge length such as
    // npos from overflowing.
    const size_t end = (length >= starts.size() - start) ? text.size() : starts[start + length];
    return text.substr(first, end - first);
}

Rect Helper::getScreenRect(Node* node) {
    Director* director = Director::getInstance();
    GLView* view = director ? director->getOpenGLView() : nullptr;
    if (!node || !view) return Rect::ZERO;
    const Size frame = view->getFrameSize();
    const Size win = director->getWinSize();
    const Size size = node->getContentSize();
    const Vec2 lb = node->convertToWorldSpace(Vec2::ZERO);
    const Vec2 rt = node->convertToWorldSpace(Vec2(size.width, size.height));
    const float sx = view->getScaleX();
    const float sy = view->getScaleY();
    // World y grows upwards and the result's y downwards, so the top edge comes from rt. With a
    // 960 by 640 frame, a 480 by 320 window size and scale 2, a 100 by 50 node at (40, 20) gives x
    // 80, y 500 and size 200 by 100.
    return Rect(frame.width / 2.0f + (lb.x - win.width / 2.0f) * sx, frame.height / 2.0f - (rt.y - win.height / 2.0f) * sy,
                (rt.x - lb.x) * sx, (rt.y - lb.y) * sy);
}

}  // namespace ge::ui
