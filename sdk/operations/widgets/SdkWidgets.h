#pragma once
// Small building blocks of the SDK's screens: the colour routines
// (`UIColorAddition`), a label with vertical alignment (`JFLabel`), a
// bordered progress bar (`HWProgressView`), a view rendered into an image
// (`UIImageExtension`), and a product button and cell.
#include <cstdint>
#include <string>

#include "core/Value.h"
#include "views/Controls.h"

namespace ui = platform::ui;

// Colours from components and hexadecimal values; each a new colour.
struct UIColorAddition {
    // red/255, green/255, blue/255, alpha 1.
    static ui::Color colorWithRedGreenBlue(uint8_t red, uint8_t green, uint8_t blue);
    // Bits 16–23, 8–15 and 0–7 (the top 8 bits are ignored).
    static ui::Color colorWithHex(uint32_t hex);
    static ui::Color colorWithHexAlpha(int64_t hex, double alpha);
    static ui::Color colorWithHHex(int64_t hex);
    static ui::Color colorFromHexValue(uint64_t hex);
    static ui::Color randomColor();
    // "RRGGBB", "#RRGGBB", "0XRRGGBB" or "0X#RRGGBB" (any case, white space
    // around it); the clear colour for anything else. A pair without a
    // leading hexadecimal digit reads as 0.
    static ui::Color colorWithHexString(const std::string& text);
};

// A label that puts its text at the top (0), middle (1, and any other
// value) or bottom (2) of its bounds.
class JFLabel : public ui::Label {
public:
    static ge::RefPtr<JFLabel> create(const ui::Rect& frame = {}) { return ui::make<JFLabel>(frame); }
    explicit JFLabel(const ui::Rect& frame = {}) : ui::Label(frame) {}
    int32_t verticalAlignment() const { return _verticalAlignment; }
    void setVerticalAlignment(int32_t alignment) { _verticalAlignment = alignment; }
    ui::Rect textRectForBounds(const ui::Rect& bounds, int numberOfLines) const override;
    ui::Rect drawingTextRect() const override {
        ui::Rect text = textRectForBounds(bounds(), numberOfLines());
        return {0, text.y, bounds().width, text.height};
    }

private:
    int32_t _verticalAlignment = 1;
};

// A progress bar: a rounded, bordered track and a bar inset by the border
// width + 1. The progress is not clamped (a bar may run past the track).
class HWProgressView : public ui::View {
public:
    static ge::RefPtr<HWProgressView> create(const ui::Rect& frame) { return ui::make<HWProgressView>(frame); }
    explicit HWProgressView(const ui::Rect& frame);

    double progress() const { return _progress; }
    // False (nothing changes) for a progress that is not a number.
    bool setProgress(double progress);
    const ui::Color& progerssColor() const { return _progerssColor; }
    void setProgerssColor(const ui::Color& color);
    const ui::Color& progerssBackgroundColor() const { return _progerssBackgroundColor; }
    void setProgerssBackgroundColor(const ui::Color& color);
    const ui::Color& progerssStokeBackgroundColor() const { return _progerssStokeBackgroundColor; }
    void setProgerssStokeBackgroundColor(const ui::Color& color);
    double progerStokeWidth() const { return _progerStokeWidth; }
    void setProgerStokeWidth(double width);
    ui::View* borderView() const { return _borderView; }
    ui::View* tView() const { return _tView; }

private:
    double _progress = 0;
    ui::Color _progerssColor = ui::Color::clear();
    ui::Color _progerssBackgroundColor = ui::Color::clear();
    ui::Color _progerssStokeBackgroundColor = ui::Color::clear();
    double _progerStokeWidth = 0;
    ui::View* _borderView = nullptr;  // held by the tree
    ui::View* _tView = nullptr;
};

// A view drawn into an image: backgrounds and borders of the view and its
// visible subviews, at scale 1 (one pixel per point). Text and images are
// the overlay's to draw and are left out. Null for an empty view.
struct UIImageExtension {
    static ge::RefPtr<ui::Image> rendImageWithView(ui::View* view);
};

// A button with its image above its title (70 % and 30 % of its height).
class ProductButton : public ui::Button {
public:
    explicit ProductButton(const ui::Rect& frame = {});
    ui::Rect titleRectForContentRect(const ui::Rect& content) const;
    ui::Rect imageRectForContentRect(const ui::Rect& content) const;
};

class ProductCellDelegate {
public:
    virtual ~ProductCellDelegate() = default;
};

// A table cell with four product buttons (tags 1000 to 1003).
class ProductCell : public ui::View {
public:
    explicit ProductCell(const std::string& reuseIdentifier);
    const std::string& reuseIdentifier() const { return _reuseIdentifier; }
    // Shows the first `array.size()` buttons, titled "ttt", hides the rest.
    void resetButtonWithArray(const ge::ValueVector& array);
    void clickButton(ui::Control* button);

    ProductCellDelegate* delegate = nullptr;  // not owned
    int64_t cellRow = 0;
    ge::ValueVector productList;

private:
    std::string _reuseIdentifier;
};
