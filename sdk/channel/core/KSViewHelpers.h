#pragma once
// The channel SDK's interface conventions: frames changed through named
// edges, colours given as hexadecimal text or numbers, images from the SDK's
// resource bundle, escaped emoji texts, and a label that measures its own
// text.
#include <cstdint>
#include <string>
#include <vector>

#include "views/Clock.h"
#include "views/Controls.h"
#include "views/Image.h"
#include "views/ViewController.h"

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
// The layer's border colour as a colour object (a screen description sets
// it by name); a null view reads as the layer's default, black.
platform::ui::Color borderUIColor(const platform::ui::View* view);
void setBorderUIColor(platform::ui::View* view, const platform::ui::Color& color);
void setLayerCornerRadius(platform::ui::View* view, double radius);
// Masks the view to its bounds (as they are now) with only `corners`
// (platform::ui::corner bits) rounded.
void setCornerRadius(platform::ui::View* view, double radius, unsigned int corners);
// A light grey shadow (230/255, opacity 0.9) that is not clipped: radius 3,
// offset (0, 0), corner radius 5; or with the given corner radius, shadow
// radius and offset.
void setShadow(platform::ui::View* view);
void setShadowWithRadius(platform::ui::View* view, double cornerRadius);
void setShadowWithCornerRadius(platform::ui::View* view, double cornerRadius, double shadowRadius,
                               platform::ui::Size offset);

// Places a button's image and title by its insets, with `space` points
// between them: 0 image above the title, 1 image left of it, 2 below, 3
// right; any other style clears the insets.
void layoutButtonWithEdgeInsetsStyle(platform::ui::Button* button, int style, double space);
// A background of the colour for the state.
void setBackgroundColor(platform::ui::Button* button, const platform::ui::Color& color,
                        platform::ui::ControlState state);
// A bar item: a button with the named images of the main bundle as its
// normal and highlighted backgrounds, of the given size (the normal image's
// when the width is 0), running the action on touch-up-inside.
ge::RefPtr<platform::ui::BarButtonItem> itemWithAction(std::function<void()> action, const std::string& image,
                                                       const std::string& highImage, platform::ui::Size size);
// Shows the picture of an http(s) address once loaded, the SDK image
// `placeIcon` meanwhile (none when empty); for anything else the
// placeholder when named, else the view is left as it is. Only the latest
// address given to a view is shown.
void setGameIconWithUrlStr(platform::ui::ImageView* view, const std::string& address, const std::string& placeIcon);

}  // namespace ks_view

namespace ks_timer {
// A timer on the toolkit's clock whose block gets the timer and holds only
// what the caller puts in it.
ge::RefPtr<platform::ui::Timer> wy_scheduledTimerWithTimeInterval(double interval, bool repeats,
                                                                  platform::ui::Timer::Block block);
// No firing until resumed; nothing for an invalidated (or null) timer.
void pause(platform::ui::Timer* timer);
// The next firing now (the clock's next advance), or `seconds` from now.
void resume(platform::ui::Timer* timer);
void resumeWithTimeInterval(platform::ui::Timer* timer, double seconds);
}  // namespace ks_timer

// A button with its image above its title, 10 points apart, as laid out
// when it is loaded (awakeFromNib, after its image and title are set).
class ZOQImageTitleBtn : public platform::ui::Button {
public:
    static ge::RefPtr<ZOQImageTitleBtn> create(const platform::ui::Rect& frame = {});
    explicit ZOQImageTitleBtn(const platform::ui::Rect& frame = {}) : Button(frame) {}
    void awakeFromNib();
};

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
