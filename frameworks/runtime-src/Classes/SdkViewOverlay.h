#pragma once
// Draws the SDK's window stack (platform/views) over the game, and hands
// the engine's touches to the SDK's windows first.
//
// The overlay is the Director's notification node, so it is drawn after the
// running scene every frame: backgrounds and borders with a draw node, layer
// contents and image views as sprites from the texture cache, labels,
// button titles and text fields (their text, bullets for a secure one, the
// placeholder while empty, the caret while edited) as TTF labels in the
// SDK's font (fontconfig's match for "WenQuanYi Micro Hei", setting
// "sdk.viewFont", so Chinese text shows).
// Views are placed from their window frames (points, top-left origin) in
// the Director's visible size, which becomes the toolkit's main screen.
// Each frame it also moves the toolkit's clock by the frame's time.
//
// Its touch listener has the lowest fixed priority, so it hears a touch
// before the scene: a touch that an SDK window takes (Application::
// handleTouch) is swallowed, any other goes on to the game.
#include <map>
#include <string>

#include "scene/Node.h"
#include "core/RefPtr.h"

namespace platform::ui {
class Font;
class Label;
class TextField;
class View;
struct Color;
struct Rect;
}  // namespace platform::ui

namespace ge {

class DrawNode;
class EventListenerTouchOneByOne;
class Label;

class SdkViewOverlay : public Node {
public:
    // Makes the overlay the Director's notification node (once) and returns
    // it; null without a Director.
    static SdkViewOverlay* install();
    // Takes the overlay off (its listener and frame callback go too).
    static void uninstall();
    static SdkViewOverlay* current();

    // Rebuilds the drawing from the toolkit's windows (each visit does).
    void rebuild();
    // Whether the last drawing put any of the SDK's views on the screen (a
    // log-in or pay sheet the game opened before any scene runs shows so).
    bool showsViews() const { return _showsViews; }
    // TTF labels kept for the toolkit's labels and text fields (tests).
    size_t cachedLabels() const { return _labels.size(); }
    // The font file of the labels, found on first use (empty when none is
    // installed): fontconfig's start costs a tenth of a second, and most
    // runs never show an SDK view.
    const std::string& fontFile() const;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    ~SdkViewOverlay() override;

private:
    bool initOverlay();
    void step(float dt);
    // Where a view's own points go on the screen (top-left origin): a
    // rotation by `angle` radians (clockwise) and a move.
    struct Placement {
        double angle = 0, cosine = 1, sine = 0, x = 0, y = 0;
        double screenX(double px, double py) const { return x + px * cosine - py * sine; }
        double screenY(double px, double py) const { return y + px * sine + py * cosine; }
        Placement child(const platform::ui::View* view) const;
    };
    void addView(platform::ui::View* view, const Placement& placement, double alpha);
    void addText(platform::ui::Label* label, const Placement& placement, double alpha);
    void addField(platform::ui::TextField* field, const Placement& placement, double alpha);
    // One line or block of text of `owner` in `rect` (the owner's points),
    // kept between frames while it is unchanged; null when none is drawn.
    Label* addTextRun(const platform::ui::View* owner, const std::string& text, const platform::ui::Font& font,
                      const platform::ui::Color& colour, int alignment, const platform::ui::Rect& rect, bool wraps,
                      const Placement& placement, double alpha);
    // A filled rectangle of a view's points, turned with the view.
    void fillRect(const platform::ui::Rect& rect, const platform::ui::Color& colour, const Placement& placement,
                  double alpha);
    DrawNode* currentDrawNode();

    struct CachedLabel {
        RefPtr<Label> node;
        std::string key;
        bool used = false;
        // A text field's shown text cut to its box, and what it was cut from.
        std::string fitKey, fitText;
    };
    std::map<const platform::ui::View*, CachedLabel> _labels;
    RefPtr<EventListenerTouchOneByOne> _listener;
    std::string _fontName;
    mutable std::string _fontFile;
    mutable bool _fontResolved = false;
    float _screenHeight = 0;
    int _order = 0;
    bool _showsViews = false;
};

}  // namespace ge
