/*
 * Draws a view tree in software into an RGBA buffer and returns it as an image.
 * captureImageFromView() prepares a white canvas, then draw() walks the tree from the back to the
 * front, passing down each view's position and accumulated opacity. Backgrounds, borders and texts
 * all end in Canvas::blend(), the one place where pixels are written and clipped.
 */
#include "channel/core/KSViewCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform-linux/SystemTextRenderer.h"
#include "views/Controls.h"

namespace ks_capture {
namespace {

namespace ui = platform::ui;

struct Canvas {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    // Source-over of a straight colour with the extra opacity `alpha`.
    void blend(int x, int y, double r, double g, double b, double alpha) {
        // Drops pixels outside the canvas, so drawText() can place a bitmap partly over an edge
        // without checks of its own.
        if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0) return;
        uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
        const double keep = 1 - alpha;
        // Black at alpha 0.5 over white gives 0 + 255 * 0.5 = 127.5, stored as 128. Colour parts
        // must lie in 0 to 1, or the sum may not fit a byte.
        p[0] = static_cast<uint8_t>(std::lround(r * 255 * alpha + p[0] * keep));
        p[1] = static_cast<uint8_t>(std::lround(g * 255 * alpha + p[1] * keep));
        p[2] = static_cast<uint8_t>(std::lround(b * 255 * alpha + p[2] * keep));
        p[3] = static_cast<uint8_t>(std::lround(255 * alpha + p[3] * keep));
    }
    // Edges grow outwards to whole pixels with no partial coverage: x = 10.4 and width 20 fill
    // columns 10 to 30.
    void fill(const ui::Rect& rect, const ui::Color& color, double opacity) {
        const int x0 = static_cast<int>(std::floor(rect.x)), y0 = static_cast<int>(std::floor(rect.y));
        const int x1 = static_cast<int>(std::ceil(rect.x + rect.width)), y1 = static_cast<int>(std::ceil(rect.y + rect.height));
        // The loops are cut to the canvas first, so a view far larger than the picture costs no
        // extra steps.
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) blend(x, y, color.r, color.g, color.b, color.a * opacity);
    }
};

uint8_t channel(double value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }

// The text drawn in the box, aligned by `alignment` (low nibble across:
// 1 left, 3 centre; high nibble 3: centred down).
void drawText(Canvas& canvas, const std::string& text, const ui::Rect& box, const ui::Font& font,
              const ui::Color& color, uint8_t alignment, double opacity) {
    if (text.empty() || box.width < 1 || box.height < 1) return;
    ge::systemtext::TextStyle style;
    style.fontName = font.name;
    style.fontSize = std::max(1, static_cast<int>(std::lround(font.size)));
    style.width = static_cast<float>(box.width);
    style.height = static_cast<float>(box.height);
    style.fillColor = ge::Color3B(channel(color.r), channel(color.g), channel(color.b));
    style.alignment = alignment;
    ge::systemtext::TextBitmap bitmap;
    if (!ge::systemtext::renderText(text.c_str(), style, 4096, &bitmap)) return;
    const int left = static_cast<int>(std::lround(box.x)), top = static_cast<int>(std::lround(box.y));
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const unsigned char* p = &bitmap.pixels[(static_cast<size_t>(y) * static_cast<size_t>(bitmap.width) + static_cast<size_t>(x)) * 4];
            // Skipping empty pixels also keeps the division by a below away from zero. A stored 64
            // with alpha 128 becomes 64 / 255 / 0.502, which is 0.5.
            if (p[3] == 0) continue;
            const double a = p[3] / 255.0;
            // Premultiplied glyph pixels back to straight colour.
            canvas.blend(left + x, top + y, p[0] / 255.0 / a, p[1] / 255.0 / a, p[2] / 255.0 / a, a * opacity * color.a);
        }
    }
    // The bitmap's pixels are released here by hand, so a return added after the successful
    // renderText() call would leak them.
    std::free(bitmap.pixels);
}

// originX and originY are the view's top left corner in the picture, not its frame origin. The
// captured view starts at 0, 0 wherever it lies in its own parent.
void draw(Canvas& canvas, ui::View* view, double originX, double originY, double opacity) {
    // The whole subtree is left out, not just this view.
    if (view->isHidden() || view->alpha() <= 0.01) return;
    // Opacity multiplies on the way down: a child at 0.5 inside a parent at 0.5 is drawn at 0.25.
    opacity *= view->alpha();
    const ui::Rect box{originX, originY, view->frame().width, view->frame().height};
    canvas.fill(box, view->backgroundColor(), opacity);
    const ui::Layer& layer = view->layer();
    if (layer.borderWidth > 0) {
        const double w = layer.borderWidth;
        // The four strips lie inside the box, so a border never widens the view. It is drawn
        // before the subviews, which can cover it.
        canvas.fill({box.x, box.y, box.width, w}, layer.borderColor, opacity);
        canvas.fill({box.x, box.y + box.height - w, box.width, w}, layer.borderColor, opacity);
        canvas.fill({box.x, box.y, w, box.height}, layer.borderColor, opacity);
        canvas.fill({box.x + box.width - w, box.y, w, box.height}, layer.borderColor, opacity);
    }
    if (auto* field = dynamic_cast<ui::TextField*>(view)) {
        const platform::TextInputControl& input = field->input();
        const std::u16string typed = input.utf16Text();
        const ui::Rect inset{box.x + 6, box.y, box.width - 12, box.height};
        if (typed.empty()) {
            drawText(canvas, input.placeholder(), inset, field->font(), ui::Color::white(0.7), 0x31, opacity);
        } else {
            std::string shown;
            if (input.isSecureTextEntry()) {
                // One bullet per UTF-16 unit, so a character outside the basic plane shows two.
                // The typed text itself is not passed to drawText().
                for (size_t i = 0; i < typed.size(); ++i) shown += "\xE2\x80\xA2";  // a bullet
            } else {
                shown = field->text();
            }
            drawText(canvas, shown, inset, field->font(), ui::Color::black(), 0x31, opacity);
        }
        return;  // a field's own parts are drawn above
    }
    if (auto* button = dynamic_cast<ui::Button*>(view)) {
        drawText(canvas, button->currentTitle(), box, button->titleLabel()->font(), button->currentTitleColor(), 0x33, opacity);
        // Subviews of a button are not visited, so its title is drawn by this one call.
        return;
    }
    if (auto* label = dynamic_cast<ui::Label*>(view)) {
        const uint8_t across = label->textAlignment() == ui::TextAlignment::Center  ? 3
                               : label->textAlignment() == ui::TextAlignment::Right ? 2
                                                                                      : 1;
        // The high nibble centres the text down the box, so a centred label passes 0x30 | 3 =
        // 0x33. Unlike fields and buttons, a label goes on to its subviews.
        drawText(canvas, label->text(), box, label->font(), label->textColor(), static_cast<uint8_t>(0x30 | across), opacity);
    }
    // Later subviews paint over earlier ones. Children are clipped to the canvas only, not to
    // their parent's box.
    for (const ge::RefPtr<ui::View>& subview : view->subviews()) {
        draw(canvas, subview.get(), originX + subview->frame().x, originY + subview->frame().y, opacity);
    }
}

}  // namespace

ge::RefPtr<ui::Image> captureImageFromView(ui::View* view, ui::Size size) {
    if (!view) return nullptr;
    // One side of zero or less replaces both with the view's bounds. A given size does not scale
    // the view: a smaller one crops it and a larger one leaves white around it.
    if (size.width <= 0 || size.height <= 0) size = view->bounds().size();
    const int width = static_cast<int>(std::lround(size.width)), height = static_cast<int>(std::lround(size.height));
    // Checked before the buffer is allocated, which caps it at 4096 * 4096 * 4 bytes, or 64 MiB.
    if (width < 1 || height < 1 || width > 4096 || height > 4096) return nullptr;
    Canvas canvas{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0)};
    // An opaque picture, as the album keeps it.
    canvas.fill({0, 0, size.width, size.height}, ui::Color::white(1), 1);
    draw(canvas, view, 0, 0, 1);
    return ui::Image::fromPixels(width, height, std::move(canvas.rgba));
}

}  // namespace ks_capture
