#pragma once
// Static helpers for widget trees: searches by tag, name and action tag
// (depth first, through widget children only), UTF-8 substrings by
// character, the layout pass over layout components, and a node's box in the
// GL view's frame coordinates.
#include <cstddef>
#include <string>

#include "core/math/Geometry.h"

namespace ge {
class Node;
}

namespace ge::ui {

class Widget;

class Helper {
public:
    static Widget* seekWidgetByTag(Widget* root, int tag);
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    static Widget* seekActionWidgetByActionTag(Widget* root, int tag);
    // Characters start .. start + length - 1 of the UTF-8 text; empty for a
    // start past the end, a bad lead byte, or a character cut off by the end.
    static std::string getSubStringOfUTF8String(const std::string& text, std::string::size_type start,
                                                std::string::size_type length);
    // Re-applies the layout component ("__ui_layout") of each direct child of
    // `root` against the child's parent: the position first, then the size.
    // Components of another class under that name are passed over.
    static void doLayout(Node* root);
    static void changeLayoutSystemActiveState(bool active) { s_layoutSystemActive = active; }
    static bool isLayoutSystemActive() { return s_layoutSystemActive; }
    // Origin at the top left of the view's frame.
    static Rect getScreenRect(Node* node);

private:
    static bool s_layoutSystemActive;
};

}  // namespace ge::ui
