#pragma once
// The toolkit's controls: labels, image views, buttons and text fields.
// Their content is data that tests read and the view overlay draws.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/TextInputControl.h"
#include "foundation/URLSession.h"
#include "views/Image.h"
#include "views/View.h"

namespace platform::ui {

// Measures text: the size of `text` in `font`, wrapped at `maxWidth`
// (0: no wrapping) over at most `lines` lines (0: any number). The default
// estimates (half the font size for ASCII characters, the whole size for
// others, lines 1.2 × the size); the view overlay installs the engine's
// font metrics.
using TextMeasurer = std::function<Size(const std::string& text, const Font& font, double maxWidth, int lines)>;
void setTextMeasurer(TextMeasurer measurer);
Size measureText(const std::string& text, const Font& font, double maxWidth, int lines);

class Label : public View {
public:
    static ge::RefPtr<Label> create(const Rect& frame = {}) { return make<Label>(frame); }
    explicit Label(const Rect& frame = {});
    const char* kindName() const override { return "Label"; }

    const std::string& text() const { return _text; }
    void setText(const std::string& text) { _text = text; }
    const Font& font() const { return _font; }
    void setFont(const Font& font) { _font = font; }
    const Color& textColor() const { return _textColor; }
    void setTextColor(const Color& color) { _textColor = color; }
    TextAlignment textAlignment() const { return _alignment; }
    void setTextAlignment(TextAlignment alignment) { _alignment = alignment; }
    // 0: as many lines as fit.
    int numberOfLines() const { return _lines; }
    void setNumberOfLines(int lines) { _lines = lines; }
    // A line through the whole text (a former price).
    bool isStrikethrough() const { return _strikethrough; }
    void setStrikethrough(bool struck) { _strikethrough = struck; }

    Size intrinsicContentSize() const override;
    // Wrapped at `width` when the label takes more than one line.
    Size intrinsicContentSizeForWidth(double width) const override;
    // Where the text goes inside `bounds`: the measured text's size, at the
    // left of the bounds and centred vertically, as the platform's label.
    virtual Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;
    // The rectangle the overlay draws the text in (this view's
    // coordinates): the label's width, the text's height, centred
    // vertically, as the platform's label draws.
    virtual Rect drawingTextRect() const;

private:
    std::string _text;
    Font _font = Font::system(17);
    Color _textColor = Color::black();
    TextAlignment _alignment = TextAlignment::Natural;
    int _lines = 1;
    bool _strikethrough = false;
};

class ImageView : public View {
public:
    static ge::RefPtr<ImageView> create(Image* image = nullptr) { return make<ImageView>(image); }
    explicit ImageView(Image* image = nullptr);
    const char* kindName() const override { return "ImageView"; }
    Image* image() const { return _image.get(); }
    void setImage(Image* image) { _image = image; }

private:
    ge::RefPtr<Image> _image;
};

enum class ControlState { Normal, Highlighted, Disabled, Selected };
enum class ControlEvent { TouchDown, TouchUpInside, TouchUpOutside, EditingChanged };

// A control sends actions for its events; a button tracks its touch.
class Control : public View {
public:
    using Action = std::function<void(Control*)>;
    explicit Control(const Rect& frame = {}) : View() { setFrame(frame); }
    bool isControl() const override { return true; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected) { _selected = selected; }
    bool isHighlighted() const { return _highlighted; }
    ControlState state() const;
    void addAction(ControlEvent event, Action action) { _actions.emplace_back(event, std::move(action)); }
    void sendActions(ControlEvent event);
    // Final: every control kind is hit the same way, enabled or not.
    View* hitTest(Point point) final;

    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;

private:
    bool _enabled = true;
    bool _selected = false;
    bool _highlighted = false;
    std::vector<std::pair<ControlEvent, Action>> _actions;
};

class Button : public Control {
public:
    static ge::RefPtr<Button> create(const Rect& frame = {}) { return make<Button>(frame); }
    explicit Button(const Rect& frame = {});
    const char* kindName() const override { return "Button"; }

    void setTitle(const std::string& title, ControlState state = ControlState::Normal);
    void setTitleColor(const Color& color, ControlState state = ControlState::Normal);
    void setImage(Image* image, ControlState state = ControlState::Normal);
    // Stretched over the whole button, under the image and the title.
    void setBackgroundImage(Image* image, ControlState state = ControlState::Normal);
    // The title, colour and images for the current state (the normal
    // state's where the current one has none).
    std::string currentTitle() const;
    Color currentTitleColor() const;
    Image* currentImage() const;
    Image* currentBackgroundImage() const;

    // Insets move the image and the title from their places: with any set,
    // the image (at its size) and the title (at its measured size) sit side
    // by side, centred, each shifted by half its insets' difference (left
    // minus right, top minus bottom). Without insets an image fills the
    // button and the title label covers it.
    const EdgeInsets& imageEdgeInsets() const { return _imageInsets; }
    void setImageEdgeInsets(const EdgeInsets& insets) { _imageInsets = insets; }
    const EdgeInsets& titleEdgeInsets() const { return _titleInsets; }
    void setTitleEdgeInsets(const EdgeInsets& insets) { _titleInsets = insets; }
    Rect imageRect() const;
    Rect titleRect() const;
    // The label that draws the title (its font is the title's font).
    Label* titleLabel() const { return _titleLabel.get(); }
    void layoutSubviews() override;

private:
    std::map<ControlState, std::string> _titles;
    std::map<ControlState, Color> _titleColors;
    std::map<ControlState, ge::RefPtr<Image>> _images;
    std::map<ControlState, ge::RefPtr<Image>> _backgroundImages;
    EdgeInsets _imageInsets;
    EdgeInsets _titleInsets;
    ge::RefPtr<Label> _titleLabel;
};

// A one-line text field: the platform's text control (app/TextInputControl)
// with a frame in the tree. A tap makes it the first responder.
// When a field's overlay (its left view, its clear button) is shown.
enum class FieldViewMode { Never, WhileEditing, UnlessEditing, Always };

class TextField : public Control {
public:
    // The clear button: a square of this side at the right end, centred.
    static constexpr double kClearButtonSide = 19;
    static constexpr double kClearButtonInset = 5;

    static ge::RefPtr<TextField> create(const Rect& frame = {}) { return make<TextField>(frame); }
    explicit TextField(const Rect& frame = {});
    ~TextField() override;
    const char* kindName() const override { return "TextField"; }
    TextInputControl& input() { return *_input; }
    const TextInputControl& input() const { return *_input; }
    std::string text() const { return _input->text(); }
    void setText(const std::string& text) { _input->setText(text); }
    Font font() const { return _font; }
    void setFont(const Font& font) { _font = font; }
    bool isEditing() const;

    // A view at the left end (a blank one insets the text); it becomes a
    // subview, placed at its own size at the left, centred, while shown.
    View* leftView() const { return _leftView.get(); }
    void setLeftView(View* view);
    void setLeftViewMode(FieldViewMode mode) { _leftViewMode = mode; }
    FieldViewMode leftViewMode() const { return _leftViewMode; }
    bool isLeftViewShown() const;
    // Shown only over some text; a tap on it empties the field.
    void setClearButtonMode(FieldViewMode mode) { _clearButtonMode = mode; }
    FieldViewMode clearButtonMode() const { return _clearButtonMode; }
    bool isClearButtonShown() const;
    Rect leftViewRect() const;
    Rect clearButtonRect() const;
    // Where the text goes: the bounds less the overlays shown.
    Rect textRect() const;

    void layoutSubviews() override;
    void touchesEnded(const Touch& touch) override;

private:
    static bool shownIn(FieldViewMode mode, bool editing);

    std::unique_ptr<TextInputControl> _input;
    Font _font = Font::system(15);
    ge::RefPtr<View> _leftView;
    FieldViewMode _leftViewMode = FieldViewMode::Never;
    FieldViewMode _clearButtonMode = FieldViewMode::Never;
};

// A web view that records what it was asked to load and with which file
// access; it shows nothing. Addresses load for real: every navigation (the
// first, and each one a page makes by script) is first put to the
// navigation policy; an allowed http(s) one is fetched with the request's
// headers, and a scripted redirect of its page (`location.href = "…"`,
// `location.replace("…")`, `window.location = "…"` or a refresh meta tag)
// becomes the next navigation, at most kMaxScriptedNavigations in a row.
// An allowed address of another scheme cannot be shown: the load fails.
class WebView : public View {
public:
    static ge::RefPtr<WebView> create(const Rect& frame = {}) { return make<WebView>(frame); }
    explicit WebView(const Rect& frame = {}) { setFrame(frame); }
    const char* kindName() const override { return "WebView"; }

    // Loads a local file, granting the page read access to `readAccessPath`
    // (a file or a folder). False (nothing loaded) when the file is missing
    // or does not lie within the access path.
    bool loadFileURL(const std::string& path, const std::string& readAccessPath);
    // Whether the loaded page may read the path.
    bool canRead(const std::string& path) const;
    const std::string& loadedPath() const { return _loaded; }
    const std::string& readAccessPath() const { return _access; }
    // Preferences by key ("allowFileAccessFromFileURLs"), false unless set.
    void setPreference(const std::string& key, bool value) { _preferences[key] = value; }
    bool preference(const std::string& key) const;

    // Web addresses: a load starts the page's history afresh; a link the
    // page follows is asked about first (shouldStartLoad) and, when
    // allowed, becomes the newest entry, which goBack leaves again.
    void loadURL(const std::string& url);
    bool followLink(const std::string& url);
    std::function<bool(const std::string& url)> shouldStartLoad;
    const std::string& currentURL() const;
    bool canGoBack() const { return _history.size() > 1; }
    void goBack();

    // --- loading addresses ---------------------------------------------------
    static constexpr int kMaxScriptedNavigations = 8;
    // Whether a navigation to the address may go on; unset allows all.
    using NavigationPolicy = std::function<bool(const std::string& url)>;
    void setNavigationPolicy(NavigationPolicy policy) { _policy = std::move(policy); }
    // Called when a fetch starts, and when the load ends (ok, or the error).
    void setLoadObservers(std::function<void()> started, std::function<void(bool ok, const std::string& error)> ended) {
        _started = std::move(started);
        _ended = std::move(ended);
    }
    // Starts loading (an earlier load in flight is dropped).
    void loadRequest(const URLRequest& request);
    void stopLoading() { ++_generation; }
    // Every address put to the policy, in order.
    const std::vector<std::string>& navigations() const { return _navigations; }
    // The last page shown: its address and body.
    const std::string& pageURL() const { return _pageURL; }
    const std::string& pageBody() const { return _pageBody; }
    bool isLoading() const { return _loading; }
    // The address a page's script sends the browser to, resolved against
    // the page's own address; empty when it sends it nowhere.
    static std::string scriptedRedirect(const std::string& body, const std::string& pageURL);

private:
    void navigate(URLRequest request, int hops, int redirects, unsigned generation);
    void finish(bool ok, const std::string& error);

    std::vector<std::string> _history;
    std::string _loaded;
    std::string _access;
    std::map<std::string, bool> _preferences;
    NavigationPolicy _policy;
    std::function<void()> _started;
    std::function<void(bool, const std::string&)> _ended;
    std::vector<std::string> _navigations;
    std::string _pageURL;
    std::string _pageBody;
    bool _loading = false;
    unsigned _generation = 0;
};

}  // namespace platform::ui
