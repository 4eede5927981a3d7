/*
 * Gathers small view helpers: frame and layer edits, button layouts, icon loading, timers,
 * colours, generated images, text escapes and a label that reports its full height. The frame
 * setters all go through change(), and imageWithColor() serves the button backgrounds. Most
 * helpers keep no state; icon loading does, in a table of the latest request per image view that
 * decides which finished load may still set its picture. KSShowLabel needs applyFrame() before
 * applyText(), which reuses the remembered position and width.
 */
#include "channel/core/KSViewHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <map>

#include "channel/core/URLEncode.h"
#include "core/StringUtils.h"
#include "views/ImageLoader.h"

namespace ui = platform::ui;

namespace ks_view {

namespace {
// Edits a copy of the frame and hands it back through setFrame(), so the view sees one complete
// change. The null check here covers each setter built on it.
template <class Change>
void change(ui::View* view, Change edit) {
    if (!view) return;
    ui::Rect frame = view->frame();
    edit(frame);
    view->setFrame(frame);
}
}  // namespace

void setX(ui::View* view, double x) { change(view, [&](ui::Rect& f) { f.x = x; }); }
void setY(ui::View* view, double y) { change(view, [&](ui::Rect& f) { f.y = y; }); }
void setWidth(ui::View* view, double width) { change(view, [&](ui::Rect& f) { f.width = width; }); }
void setHeight(ui::View* view, double height) { change(view, [&](ui::Rect& f) { f.height = height; }); }
// Uses the current width, so set the width first: x = 100 with a width of 40 puts the left edge at
// 80.
void setCenterX(ui::View* view, double x) { change(view, [&](ui::Rect& f) { f.x = x - f.width / 2; }); }
void setCenterY(ui::View* view, double y) { change(view, [&](ui::Rect& f) { f.y = y - f.height / 2; }); }
double right(const ui::View* view) { return view ? view->frame().x + view->frame().width : 0; }
double bottom(const ui::View* view) { return view ? view->frame().y + view->frame().height : 0; }
// Moves the view and keeps its width: a right edge of 300 with a width of 80 gives x = 220.
// setBottom() does the same with the height.
void setRight(ui::View* view, double value) { change(view, [&](ui::Rect& f) { f.x = value - f.width; }); }
void setBottom(ui::View* view, double value) { change(view, [&](ui::Rect& f) { f.y = value - f.height; }); }

void setLayerBorderWidth(ui::View* view, double width, const ui::Color& color) {
    if (!view) return;
    view->layer().borderWidth = width;
    view->layer().borderColor = color;
}

ui::Color borderUIColor(const ui::View* view) {
    return view ? view->layer().borderColor : ui::Layer{}.borderColor;
}

void setBorderUIColor(ui::View* view, const ui::Color& color) {
    if (view) view->layer().borderColor = color;
}

void setLayerCornerRadius(ui::View* view, double radius) {
    if (!view) return;
    view->layer().cornerRadius = radius;
    // The radius alone rounds the view's own background; clipping also cuts its content to the
    // rounded shape.
    view->setClipsToBounds(true);
}

void setCornerRadius(ui::View* view, double radius, unsigned int corners) {
    if (!view) return;
    // The mask takes the bounds as they are now, so call this after layout, and again after a
    // resize.
    view->layer().maskRect = view->bounds();
    view->layer().maskCornerRadius = radius;
    view->layer().maskCorners = corners & ui::corner::kAll;
}

void setShadowWithCornerRadius(ui::View* view, double cornerRadius, double shadowRadius, ui::Size offset) {
    if (!view) return;
    ui::Layer& layer = view->layer();
    layer.shadowColor = ui::Color::white(230 / 255.0);
    // A layer that masks to its bounds also cuts off its shadow, which lies outside them.
    layer.masksToBounds = false;
    layer.cornerRadius = cornerRadius;
    layer.shadowRadius = shadowRadius;
    layer.shadowOffset = offset;
    layer.shadowOpacity = 0.9;
}

void setShadow(ui::View* view) { setShadowWithCornerRadius(view, 5, 3, {0, 0}); }

void setShadowWithRadius(ui::View* view, double cornerRadius) { setShadowWithCornerRadius(view, cornerRadius, 3, {0, 0}); }

// Places image and title around each other: style 0 puts the image above the title, 1 to the left,
// 2 below and 3 to the right. The insets come from the present image and title, so call it again
// when either changes.
void layoutButtonWithEdgeInsetsStyle(ui::Button* button, int style, double space) {
    if (!button) return;
    ui::Image* image = button->currentImage();
    const double iw = image ? image->size().width : 0, ih = image ? image->size().height : 0;
    const ui::Size title =
        button->currentTitle().empty() ? ui::Size{} : button->titleLabel()->intrinsicContentSize();
    // Each part moves by half the space. With a 20 by 20 image, a 60 by 16 title and space 10,
    // style 0 gives title insets {0, -20, -25, 0} and image insets {-21, 0, 0, -60}.
    const double tw = title.width, th = title.height, s = space / 2;
    ui::EdgeInsets titleInsets, imageInsets;
    switch (style) {
    case 0:
        titleInsets = {0, -iw, -ih - s, 0};
        imageInsets = {-th - s, 0, 0, -tw};
        break;
    case 1:
        titleInsets = {0, s, 0, -s};
        imageInsets = {0, -s, 0, s};
        break;
    case 2:
        titleInsets = {-ih - s, -iw, 0, 0};
        imageInsets = {0, 0, -th - s, -tw};
        break;
    case 3:
        titleInsets = {0, -iw - s, 0, iw + s};
        imageInsets = {0, tw + s, 0, -tw - s};
        break;
    default: break;
    }
    button->setTitleEdgeInsets(titleInsets);
    button->setImageEdgeInsets(imageInsets);
    // Lays out at once, so the frames already follow the new insets when the caller reads them.
    button->layoutSubviews();
}

void setBackgroundColor(ui::Button* button, const ui::Color& color, ui::ControlState state) {
    // The colour goes in as a one-pixel background image, because background images can be set per
    // control state.
    if (button) button->setBackgroundImage(imageWithColor(color).get(), state);
}

ge::RefPtr<ui::BarButtonItem> itemWithAction(std::function<void()> action, const std::string& image,
                                             const std::string& highImage, ui::Size size) {
    auto button = ui::Button::create();
    ge::RefPtr<ui::Image> normal = ui::Image::named(image);
    button->setBackgroundImage(normal.get(), ui::ControlState::Normal);
    button->setBackgroundImage(ui::Image::named(highImage).get(), ui::ControlState::Highlighted);
    if (action) button->addAction(ui::ControlEvent::TouchUpInside, [action](ui::Control*) { action(); });
    // Only the width decides: with a width of 0, a given height is dropped too and the normal
    // image's size is used. Without that image the button has no area.
    if (size.width == 0) size = normal ? normal->size() : ui::Size{};
    button->setFrame({0, 0, size.width, size.height});
    return ui::BarButtonItem::create(button.get());
}

namespace {
// The latest address each image view was given, by view (an entry goes
// when its load ends; the load keeps the view alive until then).
std::map<const ui::ImageView*, std::pair<std::string, uint64_t>>& latestIcons() {
    static std::map<const ui::ImageView*, std::pair<std::string, uint64_t>> latest;
    return latest;
}
}  // namespace

// Shows the placeholder first and the loaded picture later, unless a newer call for the same view
// came in between. The counter and the table have no lock, so calls and load callbacks must share
// one thread.
void setGameIconWithUrlStr(ui::ImageView* view, const std::string& address, const std::string& placeIcon) {
    if (!view) return;
    static uint64_t requests = 0;
    if (!URLEncode::isURL(address)) {
        // Dropping the entry makes a load still under way for this view end without effect, so it
        // cannot replace what is shown now. With no placeholder name the current picture stays,
        // whereas a valid address clears it.
        latestIcons().erase(view);
        if (!placeIcon.empty()) view->setImage(sdkImageNamed(placeIcon).get());
        return;
    }
    view->setImage(placeIcon.empty() ? nullptr : sdkImageNamed(placeIcon).get());
    const uint64_t request = ++requests;
    // Recorded before load() is called, so the entry is there even if the callback runs at once.
    latestIcons()[view] = {address, request};
    // Besides keeping the view alive, this stops its address, the table's key, from being reused
    // by another view while the load runs.
    ge::RefPtr<ui::ImageView> keep(view);
    ui::ImageLoader::shared().load(address, [keep, request](ui::Image* image) {
        auto found = latestIcons().find(keep.get());
        // If request 7 is followed by 8 for the same view, the answer to 7 finds 8 here and is
        // ignored, whichever arrives first.
        if (found == latestIcons().end() || found->second.second != request) return;
        latestIcons().erase(found);
        // A failed load leaves the placeholder in place; its entry is already gone.
        if (image) keep->setImage(image);
    });
}

}  // namespace ks_view

namespace ks_timer {

ge::RefPtr<ui::Timer> wy_scheduledTimerWithTimeInterval(double interval, bool repeats, ui::Timer::Block block) {
    return ui::Timer::scheduled(interval, repeats, std::move(block));
}

void pause(ui::Timer* timer) {
    // Postponing keeps the timer valid, so resume() can start it again. An invalidated timer
    // cannot be revived, hence the check in all three functions.
    if (timer && timer->isValid()) timer->postponeFiring();
}

void resume(ui::Timer* timer) {
    if (timer && timer->isValid()) timer->setNextFiring(0);
}

void resumeWithTimeInterval(ui::Timer* timer, double seconds) {
    if (timer && timer->isValid()) timer->setNextFiring(seconds);
}

}  // namespace ks_timer

ge::RefPtr<ZOQImageTitleBtn> ZOQImageTitleBtn::create(const ui::Rect& frame) { return ui::make<ZOQImageTitleBtn>(frame); }

// Gives the same insets as style 0 of layoutButtonWithEdgeInsetsStyle() with a space of 10: image
// above, title below. They are computed once from the present title and image and do not follow
// later changes.
void ZOQImageTitleBtn::awakeFromNib() {
    ui::Image* image = currentImage();
    const double iw = image ? image->size().width : 0, ih = image ? image->size().height : 0;
    const ui::Size title = currentTitle().empty() ? ui::Size{} : titleLabel()->intrinsicContentSize();
    setTitleEdgeInsets({0, -iw, -5 - ih, 0});
    setImageEdgeInsets({-5 - title.height, 0, 0, -title.width});
    layoutSubviews();
}

namespace ks_color {

namespace {
// Knows upper-case letters only; colorWithHexString() raises the text first.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

// Reads six hexadecimal digits with an optional "0x" or "#" in front and blanks around them: "
// #ff8000 " becomes FF8000, or 255, 128, 0. Text of another length gives the clear colour, so the
// short form "#FFF" is not accepted.
ui::Color colorWithHexString(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    std::string s = text.substr(begin, end - begin);
    for (char& c : s) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (s.size() < 6) return ui::Color::clear();
    if (s.rfind("0X", 0) == 0) s.erase(0, 2);
    if (s.rfind("#", 0) == 0) s.erase(0, 1);
    if (s.size() != 6) return ui::Color::clear();
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        int high = hexDigit(s[2 * i]), low = hexDigit(s[2 * i + 1]);
        // An unreadable pair reads as 0, as a hexadecimal scan would.
        channel[i] = high < 0 || low < 0 ? 0 : high * 16 + low;
    }
    return {channel[0] / 255.0, channel[1] / 255.0, channel[2] / 255.0, 1.0};
}

ui::Color fromHexValue(uint32_t value) {
    // An alpha byte of 0 counts as "not given" and means opaque, so 0xFF8000 is solid orange and
    // 0x80FF0000 is red at 128 / 255. For a fully transparent colour, use the overload that takes
    // alpha.
    uint32_t alpha = value >> 24 & 0xFF;
    return fromHexValue(value, alpha ? alpha / 255.0 : 1.0);
}

ui::Color fromHexValue(uint32_t value, double alpha) {
    return {(value >> 16 & 0xFF) / 255.0, (value >> 8 & 0xFF) / 255.0, (value & 0xFF) / 255.0, alpha};
}

ui::Color fromShortHexValue(uint32_t value, double alpha) {
    // Dividing by 15 maps F to exactly 1, so 0xF80 gives 1, 0.533 and 0. Bits above the low twelve
    // are ignored.
    return {(value >> 8 & 0xF) / 15.0, (value >> 4 & 0xF) / 15.0, (value & 0xF) / 15.0, alpha};
}

}  // namespace ks_color

namespace {
// Clamped before the cast, since a value above 1 would otherwise wrap round to a dark byte.
uint8_t byte(double channel) { return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 255)); }
}  // namespace

ge::RefPtr<ui::Image> imageWithColor(const ui::Color& color) {
    return ui::Image::fromPixels(1, 1, {byte(color.r), byte(color.g), byte(color.b), byte(color.a)});
}

// Type 1 runs left to right, 2 from the top left to the bottom right, 3 from the top right to the
// bottom left, and any other value top to bottom. The picture is opaque: the colours' alpha is not
// used.
ge::RefPtr<ui::Image> gradientColorImageFromColors(const std::vector<ui::Color>& colors, int type, ui::Size size) {
    int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    if (colors.empty() || width <= 0 || height <= 0 || width > 4096 || height > 4096) return nullptr;
    double x0 = 0, y0 = 0, x1 = 0, y1 = height;
    if (type == 1) x1 = width, y1 = 0;
    if (type == 2) x1 = width, y1 = height;
    if (type == 3) x0 = width, x1 = 0, y1 = height;
    // This is the squared length. Dividing the dot product below by it gives the position
    // directly, without a square root: at width 100 and type 1, pixel 49 lies at 49.5 * 100 /
    // 10000 = 0.495.
    double dx = x1 - x0, dy = y1 - y0, length = dx * dx + dy * dy;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Where the pixel's centre falls along the gradient, 0 to 1,
            // extended beyond both ends.
            double t = length > 0 ? ((x + 0.5 - x0) * dx + (y + 0.5 - y0) * dy) / length : 0;
            t = std::clamp(t, 0.0, 1.0);
            ui::Color c = colors.front();
            if (colors.size() > 1) {
                double at = t * static_cast<double>(colors.size() - 1);
                // With three colours, t = 0.75 gives at = 1.5, halfway between the second and
                // third. At t = 1 the limit keeps i at 1 and f becomes 1, so colors[i + 1] stays
                // in range.
                size_t i = std::min(static_cast<size_t>(at), colors.size() - 2);
                double f = at - static_cast<double>(i);
                const ui::Color& a = colors[i];
                const ui::Color& b = colors[i + 1];
                c = {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, 1};
            }
            uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            p[0] = byte(c.r), p[1] = byte(c.g), p[2] = byte(c.b), p[3] = 255;
        }
    }
    return ui::Image::fromPixels(width, height, std::move(pixels));
}

double getLabelHeightByWidth(double width, const std::string& title, const ui::Font& font) {
    return ui::measureText(title, font, width, 0).height;
}

ge::RefPtr<ui::Image> sdkImageNamed(const std::string& name) { return ui::Image::named(URLEncode::getImagePath(name)); }

namespace ks_emoji {

std::string emojiText(const std::string& text) {
    std::u32string wide;
    if (!ge::StringUtils::UTF8ToUTF32(text, wide)) return text;
    std::string out;
    auto escape = [&](unsigned unit) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", unit);
        out += buffer;
    };
    for (char32_t c : wide) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x10000) {
            escape(static_cast<unsigned>(c));
        } else {
            // Characters above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, whose upper
            // bits give d83d and whose low ten bits give de00.
            unsigned v = static_cast<unsigned>(c) - 0x10000;
            escape(0xD800 + (v >> 10));
            escape(0xDC00 + (v & 0x3FF));
        }
    }
    return out;
}

std::string emojiImage(const std::string& text) {
    auto unitAt = [&](size_t at, unsigned* unit) {
        // The length is checked before any character is read, so asking for a position past the
        // end, as the look-ahead for a second unit may do, simply returns false.
        if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return false;
        unsigned value = 0;
        for (size_t k = at + 2; k < at + 6; ++k) {
            char c = text[k];
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        *unit = value;
        return true;
    };
    std::u32string wide;
    std::string out;
    for (size_t at = 0; at < text.size();) {
        unsigned unit = 0, low = 0;
        if (unitAt(at, &unit)) {
            // A high surrogate counts only with a low one right behind it. d83d and de00 give
            // 0x10000 + 0xF400 + 0x200 = 0x1F600, and both escapes, twelve characters, are
            // consumed.
            if (unit >= 0xD800 && unit < 0xDC00 && unitAt(at + 6, &low) && low >= 0xDC00 && low < 0xE000) {
                wide = U"";
                wide.push_back(static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                at += 12;
            } else if (unit < 0xD800 || unit >= 0xE000) {
                wide = U"";
                wide.push_back(static_cast<char32_t>(unit));
                at += 6;
            } else {
                // A lone surrogate has no character of its own. Only its backslash is copied here
                // and the rest follows as plain text, so the escape survives unchanged.
                out += text[at++];
                continue;
            }
            std::string bytes;
            ge::StringUtils::UTF32ToUTF8(wide, bytes);
            out += bytes;
        } else {
            out += text[at++];
        }
    }
    return out;
}

}  // namespace ks_emoji

ge::RefPtr<KSShowLabel> KSShowLabel::create(const ui::Rect& frame) { return ui::make<KSShowLabel>(frame); }

KSShowLabel::KSShowLabel(const ui::Rect& frame) { applyFrame(frame); }

// Keeps the position and width for applyText(). The height is not kept, because applyText() works
// out its own.
void KSShowLabel::applyFrame(const ui::Rect& frame) {
    setFrame(frame);
    _x = frame.x;
    _y = frame.y;
    _width = frame.width;
    setNumberOfLines(0);
}

// Shows the text folded to one line and records in maxHeight and rows what the whole text would
// need, so a caller can decide whether to unfold it.
void KSShowLabel::applyText(const std::string& text) {
    setText(text);
    double lineHeight = ui::measureText("无", font(), 0, 1).height;
    setFrame({_x, _y, _width, lineHeight});
    ui::Size fitted = ui::measureText(text, font(), w, 0);
    maxHeight = static_cast<int32_t>(std::ceil(fitted.height));
    // The division drops the fraction: a fitted height of 54 with lines of 18 gives 3 rows. A line
    // height of 0 gives 0 rows instead of a division by zero.
    rows = lineHeight > 0 ? static_cast<int32_t>(fitted.height / lineHeight) : 0;
}
