/*
 * Holds the arithmetic behind the small widgets: colour conversion, text placement, progress bar
 * frames, a software renderer and a row of product buttons. In HWProgressView each colour or width
 * setter stores its value and passes it to a child view made in the constructor, while setProgress
 * alone computes the bar's frame. ProductCell finds its buttons by tag, so the constructor,
 * resetButtonWithArray and clickButton must agree on the base 1000.
 */
#include "operations/widgets/SdkWidgets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>

#include "foundation/SdkLog.h"

using ui::Color;
using ui::Rect;

Color UIColorAddition::colorWithRedGreenBlue(uint8_t red, uint8_t green, uint8_t blue) {
    return Color::rgba(red / 255.0, green / 255.0, blue / 255.0, 1.0);
}

// For example, 0xF8D560 splits into 248, 213 and 96.
Color UIColorAddition::colorWithHex(uint32_t hex) {
    return colorWithRedGreenBlue(uint8_t((hex >> 16) & 0xff), uint8_t((hex >> 8) & 0xff), uint8_t(hex & 0xff));
}

Color UIColorAddition::colorWithHexAlpha(int64_t hex, double alpha) {
    // Made unsigned before shifting, so a negative value has a defined bit pattern: -1 reads as
    // white. The alpha is passed on as given.
    auto bits = uint64_t(hex);
    return Color::rgba(double((bits >> 16) & 0xff) / 255.0, double((bits >> 8) & 0xff) / 255.0,
                       double(bits & 0xff) / 255.0, alpha);
}

Color UIColorAddition::colorWithHHex(int64_t hex) { return colorWithHexAlpha(hex, 1.0); }

Color UIColorAddition::colorFromHexValue(uint64_t hex) {
    // Values from 0 to 255 fit a float exactly, so the detour loses nothing and the result equals
    // colorWithHHex for the same bits.
    auto component = [&](int shift) { return double(float((hex >> shift) & 0xff)) / 255.0; };
    return Color::rgba(component(16), component(8), component(0), 1.0);
}

Color UIColorAddition::randomColor() {
    // Seeded once, on the first call; later calls continue the same sequence.
    static std::mt19937 generator{std::random_device{}()};
    // Drawn as int and narrowed afterwards, since the standard distribution is not defined for
    // 8-bit types.
    std::uniform_int_distribution<int> component(0, 255);
    return colorWithRedGreenBlue(uint8_t(component(generator)), uint8_t(component(generator)),
                                 uint8_t(component(generator)));
}

Color UIColorAddition::colorWithHexString(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    std::string s = text.substr(begin, end - begin);
    // Upper case lets one prefix test and the `- 'A'` below serve lower-case input too.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    // Tested before the prefix goes, so a second length test has to follow: "0X1234" passes here
    // with 6 characters, shrinks to "1234" and is turned away below.
    if (s.size() < 6) return Color::clear();
    if (s.compare(0, 2, "0X") == 0) s.erase(0, 2);
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() != 6) return Color::clear();
    // The leading hexadecimal digits of each pair (none: 0).
    auto pair = [&](size_t at) {
        // Reading stops at the first character that is not a digit: "1G" gives 1, "G1" gives 0.
        unsigned value = 0;
        for (size_t i = at; i < at + 2 && std::isxdigit(static_cast<unsigned char>(s[i])); ++i)
            value = value * 16 + unsigned(std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0' : s[i] - 'A' + 10);
        return value / 255.0;
    };
    return Color::rgba(pair(0), pair(2), pair(4), 1.0);
}

Rect JFLabel::textRectForBounds(const Rect& bounds, int numberOfLines) const {
    Rect text = ui::Label::textRectForBounds(bounds, numberOfLines);
    // With bounds at y 0 and 100 high, and text 20 high, y becomes 0, 40 or 80. Text taller than
    // the bounds starts above them in the middle and bottom cases.
    switch (_verticalAlignment) {
        case 0: text.y = bounds.y; break;
        case 2: text.y = bounds.y + bounds.height - text.height; break;
        default: text.y = bounds.y + (bounds.height - text.height) / 2; break;
    }
    return text;
}

// Builds the track and, above it, the bar. The bar has no frame until setProgress gives it one.
HWProgressView::HWProgressView(const Rect& frame) {
    setFrame(frame);
    Rect b = bounds();
    auto border = ui::View::create(b);
    border->layer().cornerRadius = b.height * 0.5;
    border->setClipsToBounds(true);
    border->setBackgroundColor(Color::clear());
    border->layer().borderColor = Color::clear();
    border->layer().borderWidth = 2;
    auto bar = ui::View::create();
    bar->setBackgroundColor(UIColorAddition::colorWithRedGreenBlue(248, 213, 96));
    // Half the bar's height for a stroke of 2: the inset is then 3 on both sides, 6 in all.
    bar->layer().cornerRadius = (b.height - 6) * 0.5;
    bar->setClipsToBounds(true);
    addSubview(border.get());
    addSubview(bar.get());
    _borderView = border.get();
    _tView = bar.get();
}

bool HWProgressView::setProgress(double progress) {
    // Refused before anything is stored, because NaN would spread into the bar's frame.
    if (std::isnan(progress)) {
        sdk_log::warning("HWProgressView: a progress that is not a number is refused");
        return false;
    }
    _progress = progress;
    double inset = _progerStokeWidth + 1;
    Rect b = bounds();
    // In a view of 206 by 26 with a stroke of 2, the inset is 3, and progress 0.5 gives a bar 100
    // wide and 20 high.
    _tView->setFrame({inset, inset, (b.width - 2 * inset) * progress, b.height - 2 * inset});
    return true;
}

void HWProgressView::setProgerssColor(const Color& color) {
    _progerssColor = color;
    _tView->setBackgroundColor(color);
}

void HWProgressView::setProgerssBackgroundColor(const Color& color) {
    _progerssBackgroundColor = color;
    _borderView->setBackgroundColor(color);
}

void HWProgressView::setProgerssStokeBackgroundColor(const Color& color) {
    _progerssStokeBackgroundColor = color;
    _borderView->layer().borderColor = color;
}

// Changes the border at once, but the bar's inset is worked out in setProgress; call that
// afterwards to move the bar.
void HWProgressView::setProgerStokeWidth(double width) {
    _progerStokeWidth = width;
    _borderView->layer().borderWidth = width;
}

namespace {

// Paints a rectangle over what the buffer holds. Edges are widened to whole pixels, so x 0.5 with
// width 1 covers pixels 0 and 1 fully, and are then cut to the image, which keeps the index inside
// the buffer.
void blend(std::vector<uint8_t>& pixels, int width, int height, const Rect& rect, const Color& color, double alpha) {
    double a = std::clamp(color.a * alpha, 0.0, 1.0);
    if (a <= 0) return;
    int x0 = std::max(0, int(std::floor(rect.x))), y0 = std::max(0, int(std::floor(rect.y)));
    int x1 = std::min(width, int(std::ceil(rect.maxX()))), y1 = std::min(height, int(std::ceil(rect.maxY())));
    const double source[3] = {color.r, color.g, color.b};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // The stored colour is already multiplied by alpha: pure red at 0.5 over an empty
            // pixel gives red 128 and alpha 128.
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::lround(source[c] * 255 * a + p[c] * (1 - a)));
            p[3] = uint8_t(std::lround(255 * a + p[3] * (1 - a)));
        }
    }
}

// Draws a view, then its subviews in order, so later ones cover earlier ones and the parent's
// border. (ox, oy) is the view's origin in the image. A hidden view drops its whole subtree, and
// alpha multiplies downwards: 0.5 inside 0.5 is drawn at 0.25.
void renderInto(std::vector<uint8_t>& pixels, int width, int height, ui::View* view, double ox, double oy,
                double alpha) {
    if (view->isHidden()) return;
    alpha *= view->alpha();
    Rect frame{ox, oy, view->frame().width, view->frame().height};
    blend(pixels, width, height, frame, view->backgroundColor(), alpha);
    double border = view->layer().borderWidth;
    if (border > 0) {
        const Color& c = view->layer().borderColor;
        blend(pixels, width, height, {frame.x, frame.y, frame.width, border}, c, alpha);
        blend(pixels, width, height, {frame.x, frame.maxY() - border, frame.width, border}, c, alpha);
        // The side strips leave out the top and bottom ones, so that a translucent border is not
        // blended twice at the corners.
        blend(pixels, width, height, {frame.x, frame.y + border, border, frame.height - 2 * border}, c, alpha);
        blend(pixels, width, height, {frame.maxX() - border, frame.y + border, border, frame.height - 2 * border}, c,
              alpha);
    }
    for (auto& subview : view->subviews())
        renderInto(pixels, width, height, subview.get(), ox + subview->frame().x, oy + subview->frame().y, alpha);
}

}  // namespace

ge::RefPtr<ui::Image> UIImageExtension::rendImageWithView(ui::View* view) {
    if (!view) return nullptr;
    int width = int(std::lround(view->frame().width));
    int height = int(std::lround(view->frame().height));
    // Checked before allocating: the largest size allowed, 16384 by 16384, already takes 1 GiB at
    // four bytes a pixel.
    if (width < 1 || height < 1 || width > 16384 || height > 16384) return nullptr;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    // Starting at 0, 0 ignores the view's position in its parent.
    renderInto(pixels, width, height, view, 0, 0, 1.0);
    return ui::Image::fromPixels(width, height, std::move(pixels));
}

ProductButton::ProductButton(const Rect& frame) : ui::Button(frame) {
    titleLabel()->setTextAlignment(ui::TextAlignment::Center);
    setTitleColor(Color::black());
    titleLabel()->setFont(ui::Font::system(14));
}

Rect ProductButton::imageRectForContentRect(const Rect& content) const {
    return {0, 0, content.width, content.height * 0.7};
}

Rect ProductButton::titleRectForContentRect(const Rect& content) const {
    // Taking the remainder instead of a second factor makes the title end where the content does:
    // 100 splits into 70 and 30.
    return {0, content.height * 0.7, content.width, content.height - content.height * 0.7};
}

ProductCell::ProductCell(const std::string& reuseIdentifier) : _reuseIdentifier(reuseIdentifier) {
    for (int i = 0; i < 4; ++i) {
        // Four buttons of 80 stand side by side and take up 320.
        auto button = ui::make<ProductButton>(Rect{80.0 * i, 0, 80, 100});
        button->setTag(1000 + i);
        button->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control* sender) { clickButton(sender); });
        addSubview(button.get());
    }
}

// With two entries, tags 1000 and 1001 are shown and the other two hidden; entries past the fourth
// have no button. Only the array's size is used, not its contents.
void ProductCell::resetButtonWithArray(const ge::ValueVector& array) {
    for (int i = 0; i < 4; ++i) {
        auto* button = dynamic_cast<ui::Button*>(viewWithTag(1000 + i));
        if (!button) continue;
        sdk_log::debug("%d", button->tag());
        if (size_t(i) < array.size()) {
            button->setTitle("ttt");
            button->setHidden(false);
        } else {
            button->setHidden(true);
        }
    }
}

void ProductCell::clickButton(ui::Control* button) {
    if (!button) return;
    // Numbers the button across all rows of four: row 2 with tag 1003 gives 2 * 4 + 3 = 11.
    sdk_log::debug("click button by %lld", static_cast<long long>(cellRow * 4 + button->tag() - 1000));
}
