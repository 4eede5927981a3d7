/*
 * Measures text and gives the toolkit's controls their geometry, touch handling and per-state
 * content. Text sizes come from one process-wide measurer, or from an estimate while none is
 * installed, and feed the label, which in turn feeds the button's layout. Touches go through
 * Control, which keeps the highlight and sends the actions; the text field adds clearing and focus
 * on top. Button and field rectangles are computed from current state when asked for, and
 * layoutSubviews copies them to the title label, the left view and the text input. The web view
 * part checks local files against a granted path and keeps a list of visited addresses.
 */
#include "views/Controls.h"

#include <algorithm>
#include <filesystem>

#include "core/Log.h"

namespace platform::ui {

// Boldness is read from the end of the name, case included: "Sample-Bold" is bold,
// "Sample-BoldItalic" is not. The length test comes first because size() - 5 would wrap around for
// a shorter name.
Font Font::named(const std::string& name, double size) {
    bool bold = name.size() >= 5 && name.compare(name.size() - 5, 5, "-Bold") == 0;
    return {name, size, bold};
}

namespace {

// Built on first use, so it can be reached during static initialisation too. It is empty until
// setTextMeasurer fills it, and an empty function set later brings the estimate back.
TextMeasurer& installedMeasurer() {
    static TextMeasurer measurer;
    return measurer;
}

// Code points of UTF-8 text (ill-formed bytes count one each).
std::vector<uint32_t> codePoints(const std::string& text) {
    std::vector<uint32_t> points;
    for (size_t i = 0; i < text.size();) {
        auto byte = uint8_t(text[i]);
        // The lead byte's top bits give the length: 110 starts two bytes, 1110 three, 11110 four.
        // A stray continuation byte falls through to 1.
        int length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the end of the text counts its lead byte alone, which keeps the
        // loop below from reading past the end.
        if (i + size_t(length) > text.size()) length = 1;
        // The mask keeps the lead byte's payload bits. For the bytes C3 A9 the length is 2, the
        // mask 1F leaves 3, and (3 << 6) | 29 gives the point E9.
        uint32_t point = length == 1 ? byte : byte & (0x7f >> length);
        for (int k = 1; k < length; ++k) point = (point << 6) | (uint8_t(text[i + size_t(k)]) & 0x3f);
        points.push_back(point);
        i += size_t(length);
    }
    return points;
}

// Breaks between characters, not words. At font size 10 and maxWidth 12, "abc" advances 5 a
// letter: "ab" reaches 10, "c" would reach 15 and wraps, giving 10 × 24. With lines = 1 it stays
// on one line and is cut to 12 × 12. Empty text has no height.
Size estimateText(const std::string& text, const Font& font, double maxWidth, int lines) {
    double lineHeight = font.size * 1.2;
    double width = 0, widest = 0;
    int lineCount = text.empty() ? 0 : 1;
    for (uint32_t point : codePoints(text)) {
        if (point == '\n') {
            widest = std::max(widest, width);
            width = 0;
            ++lineCount;
            continue;
        }
        double advance = point < 0x80 ? font.size * 0.5 : font.size;
        // The width > 0 test keeps a character wider than maxWidth on the line it starts, instead
        // of leaving an empty line before it. On the last allowed line nothing wraps any more, and
        // the excess is capped below.
        if (maxWidth > 0 && width > 0 && width + advance > maxWidth && (lines == 0 || lineCount < lines)) {
            widest = std::max(widest, width);
            width = 0;
            ++lineCount;
        }
        width += advance;
    }
    widest = std::max(widest, width);
    if (maxWidth > 0) widest = std::min(widest, maxWidth);
    // Newlines are counted without regard to the limit, so the count is capped here.
    if (lines > 0) lineCount = std::min(lineCount, lines);
    return {widest, lineCount * lineHeight};
}

}  // namespace

void setTextMeasurer(TextMeasurer measurer) { installedMeasurer() = std::move(measurer); }

Size measureText(const std::string& text, const Font& font, double maxWidth, int lines) {
    if (installedMeasurer()) return installedMeasurer()(text, font, maxWidth, lines);
    return estimateText(text, font, maxWidth, lines);
}

// --- Label -------------------------------------------------------------------

Label::Label(const Rect& frame) {
    setFrame(frame);
    setUserInteractionEnabled(false);
}

// A width of 0 turns wrapping off, so only newlines in the text can add lines.
Size Label::intrinsicContentSize() const { return measureText(_text, _font, 0, _lines); }

Size Label::intrinsicContentSizeForWidth(double width) const {
    if (_lines == 1 || width <= 0) return intrinsicContentSize();
    Size size = measureText(_text, _font, width, _lines);
    return {std::min(size.width, width), size.height};
}

// Places the text at the top left of the bounds and never larger than them; the vertical centring
// is done by drawingTextRect.
Rect Label::textRectForBounds(const Rect& bounds, int numberOfLines) const {
    Size text = measureText(_text, _font, bounds.width, numberOfLines);
    return {bounds.x, bounds.y, std::min(text.width, bounds.width), std::min(text.height, bounds.height)};
}

Rect Label::drawingTextRect() const {
    Rect b = bounds();
    Rect text = textRectForBounds(b, _lines);
    // Only the height of the measured rectangle is used. A text 20 high in a label 40 high is
    // drawn from y = 10, over the label's full width.
    return {0, (b.height - text.height) / 2, b.width, text.height};
}

// --- ImageView ----------------------------------------------------------------

ImageView::ImageView(Image* image) : _image(image) {
    setUserInteractionEnabled(false);
    if (image) setFrame({0, 0, image->size().width, image->size().height});
}

// --- Control ------------------------------------------------------------------

ControlState Control::state() const {
    // The order of the tests is the precedence: a selected control under a finger reports
    // Highlighted, and a disabled one reports Disabled whatever else is set.
    if (!_enabled) return ControlState::Disabled;
    if (_highlighted) return ControlState::Highlighted;
    if (_selected) return ControlState::Selected;
    return ControlState::Normal;
}

void Control::sendActions(ControlEvent event) {
    // An action may release the last outside reference to this control, so one is held until the
    // loop ends.
    ge::RefPtr<View> keep(this);
    // Iterates over a copy because an action may call addAction, which can reallocate the vector.
    // Actions added that way first run at the next event.
    auto actions = _actions;
    for (auto& [kind, action] : actions)
        if (kind == event && action) action(this);
}

// A disabled control is still the touch's target, as on the platform: it
// takes the touch and does nothing, so a tap on a button that is off (a
// request in flight) never reaches the view under it.
View* Control::hitTest(Point point) {
    // The base class decides whether the point hits at all. A hit on a subview, such as a button's
    // title label, is turned into a hit on the control.
    View* hit = View::hitTest(point);
    return hit ? this : nullptr;
}

void Control::touchesBegan(const Touch&) {
    if (!_enabled) return;
    _highlighted = true;
    sendActions(ControlEvent::TouchDown);
}

// The highlight follows the finger out of the control and back in, without sending actions.
void Control::touchesMoved(const Touch& touch) { _highlighted = _enabled && pointInside(touch.locationInView(this)); }

void Control::touchesEnded(const Touch& touch) {
    // Cleared before the actions run, so they see the released state, and before the enabled test,
    // so a control disabled during the touch does not stay highlighted.
    _highlighted = false;
    if (!_enabled) return;
    sendActions(pointInside(touch.locationInView(this)) ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
}

// A cancelled touch sends no action, neither inside nor outside.
void Control::touchesCancelled(const Touch&) { _highlighted = false; }

// --- Button -------------------------------------------------------------------

Button::Button(const Rect& frame) : Control(frame) {
    _titleLabel = Label::create();
    _titleLabel->setTextAlignment(TextAlignment::Center);
    _titleLabel->setFont(Font::system(15));
    _titleLabel->setTextColor(Color::white(1));
    addSubview(_titleLabel.get());
}

void Button::setTitle(const std::string& title, ControlState state) {
    _titles[state] = title;
    // Shows the title of the current state, which need not be the state just set.
    _titleLabel->setText(currentTitle());
}

void Button::setTitleColor(const Color& color, ControlState state) {
    _titleColors[state] = color;
    _titleLabel->setTextColor(currentTitleColor());
}

void Button::setImage(Image* image, ControlState state) { _images[state] = image; }

std::string Button::currentTitle() const {
    // The fallback depends on an entry being present, not on its content: an empty title set for
    // Highlighted shows no title while highlighted. The colour and image lookups work the same
    // way, so a null image set for a state hides the normal one.
    auto found = _titles.find(state());
    if (found == _titles.end()) found = _titles.find(ControlState::Normal);
    return found == _titles.end() ? std::string() : found->second;
}

Color Button::currentTitleColor() const {
    auto found = _titleColors.find(state());
    if (found == _titleColors.end()) found = _titleColors.find(ControlState::Normal);
    return found == _titleColors.end() ? Color::white(1) : found->second;
}

Image* Button::currentImage() const {
    auto found = _images.find(state());
    if (found == _images.end()) found = _images.find(ControlState::Normal);
    return found == _images.end() ? nullptr : found->second.get();
}

Image* Button::currentBackgroundImage() const {
    auto found = _backgroundImages.find(state());
    if (found == _backgroundImages.end()) found = _backgroundImages.find(ControlState::Normal);
    return found == _backgroundImages.end() ? nullptr : found->second.get();
}

void Button::setBackgroundImage(Image* image, ControlState state) { _backgroundImages[state] = image; }

namespace {
// Moves by half the difference and keeps the size: a left inset of 10 with a right inset of 0
// shifts the rectangle 5 to the right.
Rect shifted(Rect rect, const EdgeInsets& insets) {
    rect.x += (insets.left - insets.right) / 2;
    rect.y += (insets.top - insets.bottom) / 2;
    return rect;
}
}  // namespace

Rect Button::imageRect() const {
    Image* image = currentImage();
    if (_imageInsets.isZero() && _titleInsets.isZero()) return image ? bounds() : Rect{};
    const Size imageSize = image ? image->size() : Size{};
    // This measures the text the label holds at the moment, which matches currentTitle() once
    // layoutSubviews has refreshed it.
    const Size titleSize = currentTitle().empty() ? Size{} : _titleLabel->intrinsicContentSize();
    const Rect b = bounds();
    // Image and title are centred as one block. In a button 100 wide, an image 20 wide and a title
    // 40 wide start at 20, and titleRect puts the title at 40.
    const double left = (b.width - imageSize.width - titleSize.width) / 2;
    return shifted({left, (b.height - imageSize.height) / 2, imageSize.width, imageSize.height}, _imageInsets);
}

Rect Button::titleRect() const {
    if (_imageInsets.isZero() && _titleInsets.isZero()) return bounds();
    Image* image = currentImage();
    const Size imageSize = image ? image->size() : Size{};
    const Size titleSize = currentTitle().empty() ? Size{} : _titleLabel->intrinsicContentSize();
    const Rect b = bounds();
    const double left = (b.width - imageSize.width - titleSize.width) / 2 + imageSize.width;
    return shifted({left, (b.height - titleSize.height) / 2, titleSize.width, titleSize.height}, _titleInsets);
}

void Button::layoutSubviews() {
    // The text must be set before titleRect() is called, which measures the label. This is also
    // where a change of highlight, selection or enabling reaches the label, since those setters
    // leave it alone.
    _titleLabel->setText(currentTitle());
    _titleLabel->setTextColor(currentTitleColor());
    _titleLabel->setFrame(titleRect());
}

// --- TextField ----------------------------------------------------------------

TextField::TextField(const Rect& frame)
    : Control(frame),
      _input(std::make_unique<TextInputControl>(TextInputControl::Kind::SINGLE_LINE,
                                                ge::Rect(float(frame.x), float(frame.y), float(frame.width),
                                                         float(frame.height)))) {}

TextField::~TextField() = default;

// Editing is not stored here; the input's first responder status is the only source, and the
// overlays' visibility follows from it.
bool TextField::isEditing() const { return _input->isFirstResponder(); }

bool TextField::shownIn(FieldViewMode mode, bool editing) {
    switch (mode) {
    case FieldViewMode::Never: return false;
    case FieldViewMode::WhileEditing: return editing;
    case FieldViewMode::UnlessEditing: return !editing;
    case FieldViewMode::Always: return true;
    }
    return false;
}

void TextField::setLeftView(View* view) {
    // Setting the same view again does nothing, so it is not removed and added back.
    if (view == _leftView.get()) return;
    // The field itself or one of its ancestors cannot sit inside it.
    for (const View* up = this; view && up; up = up->superview()) {
        // The refused view leaves the earlier left view in place.
        if (up == view) return;
    }
    // The old view may have been moved to another parent since, and must then stay there.
    if (_leftView && _leftView->superview() == this) _leftView->removeFromSuperview();
    _leftView = view;
    if (_leftView) addSubview(_leftView.get());
    layoutSubviews();
}

bool TextField::isLeftViewShown() const { return _leftView && shownIn(_leftViewMode, isEditing()); }

bool TextField::isClearButtonShown() const { return !text().empty() && shownIn(_clearButtonMode, isEditing()); }

Rect TextField::leftViewRect() const {
    if (!_leftView) return {};
    const Size size = _leftView->frame().size();
    return {0, (frame().height - size.height) / 2, size.width, size.height};
}

Rect TextField::clearButtonRect() const {
    const double side = kClearButtonSide;
    // In a field 200 wide and 30 high the button lies at x = 200 - 5 - 19 = 176, y = 5.5.
    return {frame().width - kClearButtonInset - side, (frame().height - side) / 2, side, side};
}

Rect TextField::textRect() const {
    Rect rect = bounds();
    if (isLeftViewShown()) {
        // Capped at the field's width, so a left view wider than the field leaves an empty text
        // area, not a negative one.
        const double inset = std::min(rect.width, leftViewRect().maxX());
        rect.x += inset;
        rect.width -= inset;
    }
    // The text ends where the button begins. With a field 200 wide and a left view 30 wide, the
    // text runs from 30 to 176, a width of 146.
    if (isClearButtonShown()) rect.width = std::max(0.0, clearButtonRect().minX() - rect.x);
    return rect;
}

void TextField::layoutSubviews() {
    if (_leftView) {
        _leftView->setFrame(leftViewRect());
        _leftView->setHidden(!isLeftViewShown());
    }
    // The input is not a subview, so it is given a rectangle converted out of this view's
    // coordinates.
    const Rect text = convertRect(textRect(), nullptr);
    _input->setFrame(ge::Rect(float(text.x), float(text.y), float(text.width), float(text.height)));
}

void TextField::touchesEnded(const Touch& touch) {
    // The base class sends the touch-up action first. If that action disables the field, the test
    // below stops the field from clearing or taking focus.
    Control::touchesEnded(touch);
    if (!isEnabled()) return;
    const Point point = touch.locationInView(this);
    if (!pointInside(point)) return;
    if (isClearButtonShown() && clearButtonRect().contains(point)) {
        // The text is emptied before the event goes out, so its actions read the new, empty text.
        setText("");
        sendActions(ControlEvent::EditingChanged);
    }
    // A tap on the clear button ends up here as well, so the field is being edited after it is
    // cleared.
    _input->becomeFirstResponder();
    // Taking focus or losing the text can change which overlays are shown, and with them the room
    // for the text.
    layoutSubviews();
}

// --- WebView ------------------------------------------------------------------

namespace {
// Resolves links and ".." so that paths can be compared as text; the end of the path need not
// exist. A failure gives an empty string, which callers treat as a refusal.
std::string canonical(const std::string& path) {
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical(path, error);
    return error ? std::string() : resolved.string();
}
}  // namespace

bool WebView::loadFileURL(const std::string& path, const std::string& readAccessPath) {
    std::error_code error;
    std::string file = canonical(path);
    std::string access = canonical(readAccessPath);
    if (file.empty() || access.empty() || !std::filesystem::is_regular_file(file, error)) {
        ge::log("WebView: no page at \"%s\"", path.c_str());
        return false;
    }
    // The character after the shared prefix must be a separator: with access to "/docs",
    // "/docs/a.html" lies within it and "/docs2/a.html" does not.
    bool within = file == access || (file.size() > access.size() && file.compare(0, access.size(), access) == 0 &&
                                     file[access.size()] == '/');
    if (!within) {
        ge::log("WebView: \"%s\" lies outside its read access", path.c_str());
        return false;
    }
    // Both are set only after every check has passed, so a refused load leaves the earlier page
    // and its access as they were.
    _loaded = file;
    _access = access;
    return true;
}

bool WebView::canRead(const std::string& path) const {
    // Before the first successful loadFileURL nothing may be read.
    if (_access.empty()) return false;
    std::string file = canonical(path);
    if (file.empty()) return false;
    if (file == _access) return true;
    // A granted folder covers what lies below it, while a granted file covers only itself. _access
    // was resolved when it was stored, so only the asked path needs resolving here.
    return std::filesystem::is_directory(_access) && file.size() > _access.size() &&
           file.compare(0, _access.size(), _access) == 0 && file[_access.size()] == '/';
}

bool WebView::preference(const std::string& key) const {
    auto found = _preferences.find(key);
    return found != _preferences.end() && found->second;
}

}  // namespace platform::ui

namespace platform::ui {

void WebView::loadURL(const std::string& url) {
    // A refused address leaves the history untouched; with no callback set, every address is
    // allowed.
    if (shouldStartLoad && !shouldStartLoad(url)) return;
    _history.assign(1, url);
}

bool WebView::followLink(const std::string& url) {
    if (shouldStartLoad && !shouldStartLoad(url)) return false;
    _history.push_back(url);
    return true;
}

const std::string& WebView::currentURL() const {
    // The method returns a reference, so the empty case needs a string that outlives the call.
    static const std::string none;
    return _history.empty() ? none : _history.back();
}

void WebView::goBack() {
    // The first entry stays, so a loaded view keeps a current address. Going back does not ask
    // shouldStartLoad again.
    if (canGoBack()) _history.pop_back();
}

}  // namespace platform::ui
