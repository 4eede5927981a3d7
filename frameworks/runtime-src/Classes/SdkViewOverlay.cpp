/*
 * Draws the SDK's windows over the game as engine nodes, and feeds those windows touches and time.
 * Each visit discards the child nodes and rebuilds them from the view trees, windows by level and
 * parents before subviews; text labels outlive this in a cache keyed by view. Views measure from
 * the top left and nodes from the bottom left, so drawing and touches both convert through
 * _screenHeight, which the rebuild refreshes. The director owns the single installed overlay as
 * its notification node, and the destructor takes back what initOverlay registered.
 */
#include "SdkViewOverlay.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/TextInputControl.h"
#include "core/Director.h"
#include "core/EngineSettings.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/Touch.h"
#include "platform-linux/SystemTextRenderer.h"
#include "renderer/TextureCache.h"
#include "scene/DrawNode.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerTouch.h"
#include "scene/Sprite.h"
#include "text/Label.h"
#include "views/Clock.h"
#include "views/Controls.h"
#include "views/Window.h"

namespace ge {
namespace ui = platform::ui;

namespace {

constexpr const char* kFontSetting = "sdk.viewFont";
constexpr const char* kDefaultFont = "WenQuanYi Micro Hei";

// A plain pointer without ownership. The destructor clears it, so it does not outlive the overlay
// when the director lets go of it by another way than uninstall.
SdkViewOverlay*& installed() {
    static SdkViewOverlay* overlay = nullptr;
    return overlay;
}

// The alpha built up along the view tree multiplies the colour's own: 0.5 in a half transparent
// view gives 0.25.
Color4F color4F(const ui::Color& c, double alpha) {
    return Color4F(float(c.r), float(c.g), float(c.b), float(std::clamp(c.a * alpha, 0.0, 1.0)));
}

TextHAlignment horizontal(ui::TextAlignment alignment) {
    switch (alignment) {
        case ui::TextAlignment::Center: return TextHAlignment::CENTER;
        case ui::TextAlignment::Right: return TextHAlignment::RIGHT;
        default: return TextHAlignment::LEFT;
    }
}

}  // namespace

SdkViewOverlay* SdkViewOverlay::install() {
    // A repeated install returns the overlay already there.
    if (installed()) return installed();
    Director* director = Director::getInstance();
    if (!director) return nullptr;
    auto* overlay = new SdkViewOverlay();
    if (!overlay->initOverlay()) {
        delete overlay;
        return nullptr;
    }
    director->setNotificationNode(overlay);  // retains it
    // Gives up the reference from new once the director holds its own, which leaves the director
    // as owner. Released before that call, the overlay would be destroyed too early.
    overlay->release();
    installed() = overlay;
    return overlay;
}

void SdkViewOverlay::uninstall() {
    SdkViewOverlay* overlay = installed();
    if (!overlay) return;
    // Cleared before the node is taken from the director, since that may destroy the overlay. A
    // notification node that someone else has set since is left in place.
    installed() = nullptr;
    if (Director* director = Director::getInstance()) {
        if (director->getNotificationNode() == overlay) director->setNotificationNode(nullptr);
    }
}

SdkViewOverlay* SdkViewOverlay::current() { return installed(); }

// The touch handlers and the per-frame step capture this overlay, so both must be gone before it
// is. The listener is missing when initOverlay gave up early.
SdkViewOverlay::~SdkViewOverlay() {
    if (installed() == this) installed() = nullptr;
    ui::setTextMeasurer(nullptr);
    Director* director = Director::getInstance();
    if (director && _listener) director->getEventDispatcher()->removeEventListener(_listener.get());
    if (director && director->getScheduler()) director->getScheduler()->unscheduleUpdate(this);
}

bool SdkViewOverlay::initOverlay() {
    if (!Node::init()) return false;
    Director* director = Director::getInstance();
    const std::string fontName = EngineSettings::getInstance().getString(kFontSetting, kDefaultFont);
    _fontName = fontName;
    // Measuring resolves the font itself, on the first SDK text.
    ui::setTextMeasurer([fontName](const std::string& text, const ui::Font& font, double maxWidth, int lines) {
        systemtext::TextStyle style;
        style.fontName = fontName;
        // Rounded to a whole size of at least 1: 15.5 becomes 16 and 12.4 becomes 12.
        style.fontSize = std::max(1, int(font.size + 0.5));
        int width = 0, height = 0;
        if (text.empty() || !systemtext::measureText(text.c_str(), style, &width, &height)) {
            // A text that cannot be measured still takes a line's height, 1.2 times the font size,
            // but no width.
            return ui::Size{0, text.empty() ? 0 : font.size * 1.2};
        }
        double w = width, h = height;
        if (maxWidth > 0 && w > maxWidth) {
            // The rows are estimated from the single-line width, rounded up and without regard to
            // word breaks. A width of 250 in 100 gives int(349 / 100) = 3 rows; with lines at 2 it
            // is 2, and lines at 0 sets no limit.
            int rows = int((w + maxWidth - 1) / maxWidth);
            if (lines > 0) rows = std::min(rows, lines);
            h *= rows;
            w = maxWidth;
        }
        return ui::Size{w, h};
    });

    _listener = EventListenerTouchOneByOne::create();
    _listener->setSwallowTouches(true);
    auto toView = [this](Touch* touch) {
        Vec2 p = touch->getLocation();
        // Flips the vertical axis: on a screen 640 high, a touch at 100 from the bottom is at 540
        // in view coordinates.
        return ui::Point{p.x, _screenHeight - p.y};
    };
    _listener->onTouchBegan = [toView](Touch* touch, Event*) {
        // The result decides whether the overlay claims the touch. With swallowing on, a claimed
        // touch is kept from the listeners after it, and one that no view takes goes on to the
        // game.
        return ui::Application::shared().handleTouch(ui::TouchPhase::Began, touch->getId(), toView(touch));
    };
    _listener->onTouchMoved = [toView](Touch* touch, Event*) {
        ui::Application::shared().handleTouch(ui::TouchPhase::Moved, touch->getId(), toView(touch));
    };
    _listener->onTouchEnded = [toView](Touch* touch, Event*) {
        ui::Application::shared().handleTouch(ui::TouchPhase::Ended, touch->getId(), toView(touch));
    };
    _listener->onTouchCancelled = [toView](Touch* touch, Event*) {
        ui::Application::shared().handleTouch(ui::TouchPhase::Cancelled, touch->getId(), toView(touch));
    };
    // Priorities run from the lowest number up, so one next to the smallest int puts the overlay
    // ahead of the game's listeners.
    director->getEventDispatcher()->addEventListenerWithFixedPriority(_listener.get(), INT_MIN + 1);
    // Registered with this as its target, which is what the destructor unschedules by.
    director->getScheduler()->schedulePerFrame([this](float dt) { step(dt); }, this, INT_MIN + 1, false);
    return true;
}

// Resolved on first use. The flag is set before the lookup, so a missing font is searched for and
// logged once and not again for each label.
const std::string& SdkViewOverlay::fontFile() const {
    if (!_fontResolved) {
        _fontResolved = true;
        _fontFile = systemtext::resolveFontFile(_fontName);
        if (_fontFile.empty()) ge::log("SDK views: no font for \"%s\"; labels are not drawn", _fontName.c_str());
    }
    return _fontFile;
}

void SdkViewOverlay::step(float dt) {
    // The clock goes first, so that view changes made as it advances are laid out in the same
    // step.
    ui::Clock::shared().advance(dt);
    ui::Application::shared().layoutIfNeeded();
}

void SdkViewOverlay::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // The rebuild replaces the children, so it has to come before Node::visit walks them.
    rebuild();
    Node::visit(renderer, parentTransform, parentFlags);
}

// Shapes that follow each other share the last DrawNode. Once a sprite or label is on top, a new
// one is started, or a later shape would land beneath it: background, label, background takes two
// draw nodes.
DrawNode* SdkViewOverlay::currentDrawNode() {
    const auto& children = getChildren();
    if (!children.empty()) {
        if (auto* draw = dynamic_cast<DrawNode*>(children.back())) return draw;
    }
    DrawNode* draw = DrawNode::create();
    addChild(draw, _order++);
    return draw;
}

void SdkViewOverlay::rebuild() {
    Director* director = Director::getInstance();
    Size visible = director->getVisibleSize();
    ui::Rect screen{0, 0, visible.width, visible.height};
    // Set before the layout below, so the windows are laid out for the current size in this same
    // frame.
    if (!(ui::Application::shared().mainScreenBounds() == screen)) ui::Application::shared().setMainScreenBounds(screen);
    _screenHeight = visible.height;
    removeAllChildren();
    _order = 0;
    // Every cached label starts as unused, drawing marks those it needs, and the loop at the end
    // drops the rest.
    for (auto& entry : _labels) entry.second.used = false;
    ui::Application::shared().layoutIfNeeded();
    std::vector<ui::Window*> windows;
    for (auto& window : ui::Application::shared().windows()) windows.push_back(window.get());
    // The sort runs on a copy, so the application's own order is untouched. Being stable, it keeps
    // windows of equal level in that order, the later one on top.
    std::stable_sort(windows.begin(), windows.end(),
                     [](ui::Window* a, ui::Window* b) { return a->windowLevel() < b->windowLevel(); });
    for (ui::Window* window : windows) {
        if (window->isHidden()) continue;
        Placement at;
        at.x = window->frame().x;
        at.y = window->frame().y;
        addView(window, at, 1.0);
    }
    // Drops the labels of views that were not drawn this time, including views that no longer
    // exist, whose addresses are the keys. A view shown again gets a new label.
    for (auto it = _labels.begin(); it != _labels.end();) {
        if (it->second.used) ++it;
        else it = _labels.erase(it);
    }
    _showsViews = !getChildren().empty();
}

// Gives the placement of a subview from that of its parent: where its top left corner lands on the
// screen and the total turn. The frame is in the parent's coordinates, so the corner goes through
// the parent's own mapping.
SdkViewOverlay::Placement SdkViewOverlay::Placement::child(const ui::View* view) const {
    const ui::Rect& f = view->frame();
    const double turn = view->presentationRotation();
    Placement inner = *this;
    // A view without a turn of its own still inherits its parent's angle through the copy.
    if (turn == 0) {
        inner.x = screenX(f.x, f.y);
        inner.y = screenY(f.x, f.y);
        return inner;
    }
    // The view turns about its anchor: its origin goes round the anchor.
    const double ax = f.width * view->anchorPoint().x, ay = f.height * view->anchorPoint().y;
    const double c = std::cos(turn), s = std::sin(turn);
    // The anchor point stays fixed while the origin circles it. A 100 by 50 view at (10, 20),
    // turned a quarter about its middle, has ax = 50, ay = 25, c = 0 and s = 1, so its origin
    // moves to (85, -5).
    const double ox = f.x + ax - (ax * c - ay * s), oy = f.y + ay - (ax * s + ay * c);
    inner.x = screenX(ox, oy);
    inner.y = screenY(ox, oy);
    // Turns add up down the tree, and the cosine and sine are renewed to match the sum.
    inner.angle = angle + turn;
    inner.cosine = std::cos(inner.angle);
    inner.sine = std::sin(inner.angle);
    return inner;
}

// Draws one view and then its subviews. The order is background, images, border, text, subviews,
// and the rising _order keeps later nodes above earlier ones. Nothing is clipped to a parent's
// bounds.
void SdkViewOverlay::addView(ui::View* view, const Placement& at, double alpha) {
    if (view->isHidden()) return;
    alpha *= view->alpha();
    // The product only shrinks for alphas up to 1, so a view this faint is skipped together with
    // its whole subtree.
    if (alpha < 0.01) return;
    const ui::Rect& f = view->frame();
    const double x = at.x, y = at.y;
    const bool turned = at.angle != 0;
    // GL coordinates: origin at the bottom left.
    auto gl = [&](double px, double py) {
        return Vec2(float(at.screenX(px, py)), float(_screenHeight - at.screenY(px, py)));
    };
    // For views without a turn. With a screen 640 high, a view at y = 100 and 50 high spans 490 to
    // 540 from the bottom.
    Vec2 bottomLeft(float(x), float(_screenHeight - (y + f.height)));
    Vec2 topRight(float(x + f.width), float(_screenHeight - y));
    if (!view->backgroundColor().isClear()) {
        // An axis-aligned rectangle cannot show a turn, so a turned view is drawn as a polygon of
        // its four mapped corners.
        if (turned) {
            Vec2 corners[4] = {gl(0, 0), gl(f.width, 0), gl(f.width, f.height), gl(0, f.height)};
            Color4F colour = color4F(view->backgroundColor(), alpha);
            currentDrawNode()->drawSolidPoly(corners, 4, colour);
        } else {
            currentDrawNode()->drawSolidRect(bottomLeft, topRight, color4F(view->backgroundColor(), alpha));
        }
    }
    // An image stretched over a rectangle of the view's bounds.
    auto drawImage = [&](ui::Image* image, const ui::Rect& r) {
        if (!image || image->path().empty() || r.width <= 0 || r.height <= 0) return;
        if (Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image->path())) {
            Sprite* sprite = Sprite::createWithTexture(texture);
            // The anchor is the sprite's bottom left corner, so the position below is that corner
            // of the rectangle, which has the larger y in view coordinates. The rotation pivots
            // there too.
            sprite->setAnchorPoint(Vec2::ZERO);
            sprite->setPosition(turned ? gl(r.x, r.y + r.height)
                                       : Vec2(float(x + r.x), float(_screenHeight - (y + r.y + r.height))));
            sprite->setRotation(float(at.angle * 180 / M_PI));  // clockwise, as the view turns
            // Scaled from the image's own size: an image 50 wide over a rectangle 100 wide gets 2.
            sprite->setScaleX(float(r.width / image->size().width));
            sprite->setScaleY(float(r.height / image->size().height));
            sprite->setOpacity(uint8_t(std::clamp(alpha, 0.0, 1.0) * 255));
            addChild(sprite, _order++);
        }
    };
    const ui::Rect bounds = view->bounds();
    ui::Image* image = view->layer().contents.get();
    // An image view's own image replaces the layer's contents, even when it has none.
    if (auto* imageView = dynamic_cast<ui::ImageView*>(view)) image = imageView->image();
    if (auto* button = dynamic_cast<ui::Button*>(view)) {
        // A button draws its background over the full bounds first, then its current image in its
        // own rectangle; without a current image the layer's contents are used.
        drawImage(button->currentBackgroundImage(), bounds);
        if (button->currentImage()) drawImage(button->currentImage(), button->imageRect());
        else drawImage(image, bounds);
    } else {
        drawImage(image, bounds);
    }
    if (view->layer().borderWidth > 0 && !view->layer().borderColor.isClear()) {
        if (turned) {
            Vec2 corners[4] = {gl(0, 0), gl(f.width, 0), gl(f.width, f.height), gl(0, f.height)};
            currentDrawNode()->drawPoly(corners, 4, true, color4F(view->layer().borderColor, alpha));
        } else {
            currentDrawNode()->drawRect(bottomLeft, topRight, color4F(view->layer().borderColor, alpha));
        }
    }
    if (auto* label = dynamic_cast<ui::Label*>(view)) addText(label, at, alpha);
    if (auto* field = dynamic_cast<ui::TextField*>(view)) addField(field, at, alpha);
    // Each subview receives the multiplied alpha and a placement derived from this one.
    for (auto& subview : view->subviews()) addView(subview.get(), at.child(subview.get()), alpha);
}

void SdkViewOverlay::addText(ui::Label* label, const Placement& at, double alpha) {
    addTextRun(label, label->text(), label->font(), label->textColor(), int(label->textAlignment()),
               label->drawingTextRect(), label->numberOfLines() != 1, at, alpha);
}

// Shows one text for a view, reusing its cached label while the key matches, and returns the node,
// or null when there is nothing to draw. Text fields use the returned node to place their caret.
Label* SdkViewOverlay::addTextRun(const ui::View* owner, const std::string& text, const ui::Font& font,
                                  const ui::Color& colour, int alignmentValue, const ui::Rect& rect, bool wraps,
                                  const Placement& at, double alpha) {
    // The fontFile() call also fills _fontFile, which the label's configuration reads below.
    if (text.empty() || fontFile().empty()) return nullptr;
    const auto alignment = ui::TextAlignment(alignmentValue);
    char key[160];
    // The key covers what the label is built from; position and rotation are left out because they
    // are set anew each time. A fading view changes the alpha and so gets a new label at each
    // step. The width counts only for wrapping text. The text itself is joined on afterwards, as
    // it may exceed the buffer.
    std::snprintf(key, sizeof key, "%g|%d|%d|%g|%g,%g,%g,%g|", font.size, font.bold, alignmentValue,
                  wraps ? rect.width : 0.0, colour.r, colour.g, colour.b, colour.a * alpha);
    std::string fullKey = std::string(key) + text;
    CachedLabel& cached = _labels[owner];
    if (!cached.node || cached.key != fullKey) {
        TTFConfig config(_fontFile, float(font.size), GlyphCollection::DYNAMIC, nullptr, false, 0, false, font.bold);
        Label* made = Label::createWithTTF(config, text, horizontal(alignment), wraps ? int(rect.width) : 0);
        if (!made) return nullptr;
        made->setTextColor(Color4B(uint8_t(colour.r * 255), uint8_t(colour.g * 255), uint8_t(colour.b * 255),
                                   uint8_t(std::clamp(colour.a * alpha, 0.0, 1.0) * 255)));
        cached.node = made;
        cached.key = fullKey;
    }
    cached.used = true;
    Label* node = cached.node.get();
    float anchorX = alignment == ui::TextAlignment::Center  ? 0.5f
                    : alignment == ui::TextAlignment::Right ? 1.0f
                                                            : 0.0f;
    // The alignment picks the point of the rectangle that the label's anchor sits on: centred text
    // in a rectangle at x = 10 and 100 wide is placed at 60. Vertically it is the middle in each
    // case.
    const double localX = rect.x + rect.width * anchorX, localY = rect.y + rect.height * 0.5;
    node->setAnchorPoint(Vec2(anchorX, 0.5f));
    node->setPosition(Vec2(float(at.screenX(localX, localY)), float(_screenHeight - at.screenY(localX, localY))));
    node->setRotation(float(at.angle * 180 / M_PI));
    addChild(node, _order++);
    return node;
}

// Maps the corners one by one, so the same code serves turned and upright views.
void SdkViewOverlay::fillRect(const ui::Rect& r, const ui::Color& colour, const Placement& at, double alpha) {
    auto gl = [&](double px, double py) {
        return Vec2(float(at.screenX(px, py)), float(_screenHeight - at.screenY(px, py)));
    };
    Vec2 corners[4] = {gl(r.x, r.y), gl(r.maxX(), r.y), gl(r.maxX(), r.maxY()), gl(r.x, r.maxY())};
    currentDrawNode()->drawSolidPoly(corners, 4, color4F(colour, alpha));
}

namespace {

// What a field shows for its text: the text, or a bullet per character of a
// secure one (a surrogate pair is one character).
std::string shownFieldText(const platform::TextInputControl& input) {
    if (!input.isSecureTextEntry()) return input.text();
    std::string bullets;
    const std::u16string& typed = input.utf16Text();
    for (size_t i = 0; i < typed.size(); ++i) {
        // The second half of a pair is skipped only right after a first half, so a lone half still
        // gets its own bullet.
        if (typed[i] >= 0xDC00 && typed[i] <= 0xDFFF && i > 0 && typed[i - 1] >= 0xD800 && typed[i - 1] <= 0xDBFF)
            continue;
        bullets += "\xE2\x80\xA2";
    }
    return bullets;
}

// The start of each UTF-8 character of the text.
std::vector<size_t> characterStarts(const std::string& text) {
    std::vector<size_t> starts;
    // Bytes of the form 10xxxxxx continue a character. Cutting at the other positions never splits
    // one: the bytes 61 C3 A9 give the starts 0 and 1.
    for (size_t i = 0; i < text.size(); ++i)
        if ((uint8_t(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

}  // namespace

void SdkViewOverlay::addField(ui::TextField* field, const Placement& at, double alpha) {
    // The platform's defaults: a light grey placeholder, black text, the
    // tint colour's caret.
    static const ui::Color kPlaceholder = ui::Color::white(0.7);
    static const ui::Color kCaret = ui::Color::rgba(0, 0.478, 1);
    const platform::TextInputControl& input = field->input();
    const ui::Rect box = field->textRect();
    const bool editing = field->isEditing();
    const bool empty = input.utf16Text().empty();
    ui::Color colour = ui::Color::black();
    if (empty) colour = kPlaceholder;
    else if (const auto& set = input.textColor()) colour = ui::Color::rgba(set->r, set->g, set->b, set->a);
    const ui::Font font = field->font();

    // A text wider than the box is cut to fit (nothing clips the overlay):
    // while edited its end shows, where typing goes; else its start.
    CachedLabel& cached = _labels[field];
    char key[64];
    // Holds what the cut depends on. Colour and alpha do not change the width, so a fade does not
    // measure the text again.
    std::snprintf(key, sizeof key, "%g|%d|%g|%d|%d|", font.size, font.bold, box.width, editing, empty);
    const std::string source = empty ? input.placeholder() : shownFieldText(input);
    const std::string fitKey = key + source;
    if (cached.fitKey != fitKey) {
        std::string fit = source;
        if (box.width > 0 && ui::measureText(fit, font, 0, 1).width > box.width) {
            const std::vector<size_t> starts = characterStarts(source);
            // The most characters that fit, found by halving.
            size_t low = 0, high = starts.size();
            auto cut = [&](size_t keep) {
                // Handled first, because the tail case below would otherwise read one past the
                // last start.
                if (keep == 0) return std::string();
                // For "hello" with 2 characters kept, an edited field shows "lo" from starts[3],
                // and one at rest shows "he", up to starts[2]. A placeholder keeps its start even
                // while the field is edited.
                if (editing && !empty) return source.substr(starts[starts.size() - keep]);
                return keep == starts.size() ? source : source.substr(0, starts[keep]);
            };
            while (low < high) {
                // The halving keeps a count that fits in low, beginning with 0, the empty text.
                // The middle is rounded up so that each round makes progress: with low 3 and high
                // 4, rounding down would test 3 for ever.
                const size_t mid = (low + high + 1) / 2;
                if (ui::measureText(cut(mid), font, 0, 1).width <= box.width) low = mid;
                else high = mid - 1;
            }
            fit = cut(low);
        }
        cached.fitKey = fitKey;
        cached.fitText = fit;
    }
    cached.used = true;
    const std::string shown = cached.fitText;
    // Uses the same cache entry under a key of its own, so the fitted text and the label are
    // renewed independently. No wrapping, since the text was already cut to one line.
    Label* node = addTextRun(field, shown, font, colour, int(ui::TextAlignment::Left), box, false, at, alpha);
    if (!editing) return;
    // The caret after the text (before the placeholder), a line's height.
    const double textWidth = node && !empty ? node->getContentSize().width : 0;
    const double lineHeight = std::min(box.height, font.size * 1.2);
    // Keeps the caret, 2 wide, inside the box: for a box from 10 to 110 it stops at 108. The inner
    // max covers a box narrower than the caret, where the upper bound would fall below the lower
    // one, which std::clamp does not allow.
    const double caretX = std::clamp(box.x + textWidth, box.x, std::max(box.x, box.maxX() - 2));
    fillRect({caretX, box.midY() - lineHeight / 2, 2, lineHeight}, kCaret, at, alpha);
}

}  // namespace ge
