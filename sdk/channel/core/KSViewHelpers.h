#pragma once
// The channel SDK's interface conventions: frames changed through named
// edges, colours given as hexadecimal text or numbers, images from the SDK's
// resource bundle, escaped emoji texts, and a label that measures its own
// text.
#include <cstdint>
#include <string>
#include <vector>

#include "views/Controls.h"
#include "views/Image.h"

namespace ks_view {

// Frame edges: each setter replaces one value of the frame.
void setX(platform::ui::View* view, double x);
void setY(platform::ui::View* view, double y);
void setWidth(platform::ui::View* view, double width);
void setHeight(platform::ui::View* view, double height);
void setCenterX(platform::ui::View* view, double x);
void setCenterY(platform::ui::View* view, double y);
double right(const platform::ui::View* view);
double bottom(const platform::ui::View* view);
// Moves the view so that its right (bottom) edge lies at the value.
void setRight(platform::ui::View* view, double right);
void setBottom(platform::ui::View* view, double bottom);
void setLayerBorderWidth(platform::ui::View* view, double width, const platform::ui::Color& color);
void setLayerCornerRadius(platform::ui::View* view, double radius);

}  // namespace ks_view

namespace ks_color {
// "#RRGGBB", "0XRRGGBB" or "RRGGBB" (white space around it and either case);
// anything else is the clear colour.
platform::ui::Color colorWithHexString(const std::string& text);
// 0xAARRGGBB: alpha from the top byte, 1 when it is zero.
platform::ui::Color fromHexValue(uint32_t value);
platform::ui::Color fromHexValue(uint32_t value, double alpha);
// 0xRGB, each digit of 15.
platform::ui::Color fromShortHexValue(uint32_t value, double alpha = 1.0);
}  // namespace ks_color

// A 1 × 1 image of the colour.
ge::RefPtr<platform::ui::Image> imageWithColor(const platform::ui::Color& color);
// An opaque image of the size (pixels at scale 1) with a linear gradient
// through the colours, evenly spaced: type 0 top to bottom, 1 left to
// right, 2 top left to bottom right, 3 top right to bottom left, any other
// top to bottom. Null for no colours or an empty size.
ge::RefPtr<platform::ui::Image> gradientColorImageFromColors(const std::vector<platform::ui::Color>& colors, int type,
                                                              platform::ui::Size size);
// The height of a label of that width, text and font, any number of lines.
double getLabelHeightByWidth(double width, const std::string& title, const platform::ui::Font& font);

// The image of that name in the SDK's resource bundle ("REVID.bundle"), or
// in the main bundle when there is none.
ge::RefPtr<platform::ui::Image> sdkImageNamed(const std::string& name);

namespace ks_emoji {
// Every character outside ASCII written as "\uXXXX" (UTF-16 units).
std::string emojiText(const std::string& text);
// The reverse: "\uXXXX" escapes (pairs for characters past U+FFFF) turned
// back into characters; a broken escape stays as it is.
std::string emojiImage(const std::string& text);
}  // namespace ks_emoji

// A label that measures its own text against the width `w`: `rows` lines,
// `maxHeight` points (rounded up).
class KSShowLabel : public platform::ui::Label {
public:
    static ge::RefPtr<KSShowLabel> create(const platform::ui::Rect& frame = {});
    explicit KSShowLabel(const platform::ui::Rect& frame = {});
    void applyFrame(const platform::ui::Rect& frame);
    void applyText(const std::string& text);

    double w = 0;
    int32_t rows = 0;
    int32_t maxHeight = 0;

private:
    double _x = 0, _y = 0, _width = 0;
};
