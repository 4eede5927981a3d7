#include "ui/EditBoxImplLinux.h"

#include <algorithm>
#include <vector>

#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/StringUtils.h"
#include "core/math/AffineTransform.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLView.h"
#include "scene/Sprite.h"
#include "text/Label.h"
#include "text/TextRunMeasure.h"
#include "ui/Caret.h"
#include "ui/EditBox.h"

namespace ge::ui {

namespace {

using platform::TextInputControl;

// The system font of this platform's controls.
constexpr char kSystemFontName[] = "Helvetica";

int keyboardTypeFor(int inputMode) {
    switch (inputMode) {
        case 1: return 7;  // e-mail address
        case 2: return 8;  // decimal pad
        case 3: return 5;  // phone pad
        case 4: return 3;  // URL
        case 5: return 8;  // decimal pad
        default: return 0;
    }
}

int returnKeyFor(int returnType) {
    switch (returnType) {
        case 1: return 9;  // done
        case 2: return 7;  // send
        case 3: return 6;  // search
        case 4: return 1;  // go
        default: return 0;
    }
}

GLView* glView() {
    Director* director = Director::getInstance();
    return director ? director->getOpenGLView() : nullptr;
}

float glScaleX() {
    GLView* view = glView();
    return view ? view->getScaleX() : 1.0f;
}

float glScaleY() {
    GLView* view = glView();
    return view ? view->getScaleY() : 1.0f;
}

bool isLeadSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }

// Where the edited text is drawn: over the box's own labels.
constexpr int kEditingZOrder = 10000;
// The caret: 2 points wide, shown for this long after each change, then
// hidden and shown again as long.
constexpr float kCaretWidthPoints = 2.0f;
constexpr float kCaretBlink = 0.5f;

// The end of `text` that the label shows within `width`: the whole text
// when it fits, else its shortest end wider than nothing that fits (the
// widths of a text's ends grow with their length).
std::string endThatFits(const Label& label, const std::string& text, float width) {
    std::u32string characters;
    if (!StringUtils::UTF8ToUTF32(text, characters)) return text;
    TextRunMeasure measure;
    if (!measure.init(label, characters)) return text;
    const size_t count = measure.size();
    if (measure.width(0, count) <= width) return text;
    size_t fits = count;  // the first character of the longest end that fits
    size_t low = 0;
    size_t high = count;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (measure.width(middle, count - middle) <= width) {
            fits = middle;
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    std::string end;
    StringUtils::UTF32ToUTF8(characters.substr(fits), end);
    return end;
}

// What a multi-line box shows of `text` within `width`: its lines (one per
// line break), a line wider than the box broken after its last space that
// fits, else after its last character that fits (at least one); how far
// apart they are; and how wide the last one is (the caret goes after it).
struct ShownLines {
    std::vector<std::string> lines;
    float lineHeight = 0;
    float lastWidth = 0;
};

ShownLines linesThatFit(const Label& label, const std::string& text, float width) {
    ShownLines shown;
    std::u32string characters;
    TextRunMeasure measure;
    if (!StringUtils::UTF8ToUTF32(text, characters) || !measure.init(label, characters)) {
        // A text that cannot be measured: its own lines, one line a font size apart.
        shown.lineHeight = label.getSystemFontSize();
        size_t begin = 0;
        for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
            shown.lines.push_back(text.substr(begin, end - begin));
        }
        shown.lines.push_back(text.substr(begin));
        return shown;
    }
    shown.lineHeight = measure.lineHeight();
    const auto add = [&](size_t begin, size_t end) {
        std::string line;
        StringUtils::UTF32ToUTF8(characters.substr(begin, end - begin), line);
        shown.lines.push_back(std::move(line));
        shown.lastWidth = measure.width(begin, end - begin);
    };
    for (size_t begin = 0;;) {
        size_t end = characters.find(U'\n', begin);
        if (end == std::u32string::npos) end = characters.size();
        for (size_t at = begin;;) {
            // The longest start of [at, end) that fits, found by doubling and
            // then halving (widths grow with length): a line costs what it
            // shows, however long the text.
            const size_t rest = end - at;
            size_t fits = 0;
            size_t tooWide = rest + 1;
            for (size_t n = 1;; n *= 2) {
                n = std::min(n, rest);
                if (measure.width(at, n) > width) {
                    tooWide = n;
                    break;
                }
                fits = n;
                if (n == rest) break;
            }
            if (fits == rest) {
                add(at, end);
                break;
            }
            while (tooWide - fits > 1) {
                const size_t middle = fits + (tooWide - fits) / 2;
                if (measure.width(at, middle) <= width) {
                    fits = middle;
                } else {
                    tooWide = middle;
                }
            }
            // After its last space that fits, else after what fits (a
            // letter wider than the box still takes a line of its own).
            size_t take = std::max<size_t>(fits, 1);
            for (size_t i = at + take; i > at + 1; --i) {
                if (characters[i - 1] == U' ') {
                    take = i - at;
                    break;
                }
            }
            add(at, at + take);
            at += take;
        }
        if (end == characters.size()) break;
        begin = end + 1;
    }
    return shown;
}

}  // namespace

EditBoxImpl* createEditBoxImpl(EditBox* editBox) { return new EditBoxImplLinux(editBox); }

EditBoxImplLinux::EditBoxImplLinux(EditBox* editBox) : EditBoxImplCommon(editBox) {}

EditBoxImplLinux::~EditBoxImplLinux() {
    // The box is going: its control leaves without reporting to it.
    if (_textInput) {
        _textInput->setDelegate(nullptr);
        _textInput->resignFirstResponder();
        _textInput->setInSuperview(false);
    }
}

EglView* EditBoxImplLinux::platformView() {
    GLView* view = glView();
    return view ? static_cast<EglView*>(view->getEAGLView()) : nullptr;
}

static float contentScaleFactor() {
    EglView* view = static_cast<EglView*>(glView() ? glView()->getEAGLView() : nullptr);
    return view ? view->getContentScaleFactor() : 1.0f;
}

// --------------------------------------------------------------------- the control

void EditBoxImplLinux::createNativeControl(const Rect& frame) {
    const float c = contentScaleFactor();
    _frameRect = Rect(0, 0, frame.size.width * glScaleX() / c, frame.size.height * glScaleY() / c);
    _editState = false;
    _dataInputMode = 4;
    _keyboardReturnType = 0;
    setTextInput(std::make_unique<TextInputControl>(TextInputControl::Kind::SINGLE_LINE, _frameRect));
}

void EditBoxImplLinux::setTextInput(std::unique_ptr<TextInputControl> control) {
    control->setHidden(true);
    control->setReturnKeyType(0);
    control->setDelegate(this);
    const TextInputControl* old = _textInput.get();
    control->setTextColor(old && old->textColor() ? old->textColor() : platform::ControlColor{1, 1, 1, 1});
    control->setText(old ? old->text() : "");
    control->setPlaceholder(old ? old->placeholder() : "");
    control->setFont(old && old->font() ? old->font()
                                        : platform::ControlFont{"", static_cast<float>(_frameRect.size.height * 2 / 3)});
    // Secure entry is the control's own state: a new control keeps it, so a
    // password never shows in clear after a switch of lines.
    if (old) control->setSecureTextEntry(old->isSecureTextEntry());
    if (_textInput) {
        _textInput->setDelegate(nullptr);
        _textInput->resignFirstResponder();
        _textInput->setInSuperview(false);
    }
    _textInput = std::move(control);
    applyInputFlag(_dataInputMode);
    applyReturnType(_keyboardReturnType);
}

void EditBoxImplLinux::setNativeInputMode(int inputMode) {
    const bool multiLine = inputMode == 0;
    if (multiLine != _textInput->isMultiLine()) {
        setTextInput(std::make_unique<TextInputControl>(
            multiLine ? TextInputControl::Kind::MULTI_LINE : TextInputControl::Kind::SINGLE_LINE,
            _frameRect));
    }
    _textInput->setKeyboardType(keyboardTypeFor(inputMode));
}

void EditBoxImplLinux::setNativeInputFlag(int inputFlag) {
    _dataInputMode = inputFlag;
    applyInputFlag(inputFlag);
    if (_editState) showEditingText();
}

void EditBoxImplLinux::applyInputFlag(int flag) {
    switch (flag) {
        case 0: _textInput->setSecureTextEntry(true); break;
        case 1: _textInput->setAutocorrectionType(1); break;
        case 2: _textInput->setAutocapitalizationType(1); break;
        case 3: _textInput->setAutocapitalizationType(2); break;
        case 4: _textInput->setAutocapitalizationType(3); break;
        default: break;
    }
}

void EditBoxImplLinux::setNativeReturnType(int returnType) {
    _keyboardReturnType = returnType;
    applyReturnType(returnType);
}

void EditBoxImplLinux::applyReturnType(int type) { _textInput->setReturnKeyType(returnKeyFor(type)); }

platform::ControlFont EditBoxImplLinux::makeFont(const std::string& name, int size) const {
    const float points = size == -1 ? _textInput->frame().size.height * 2 / 3
                                    : static_cast<float>(static_cast<int>(glScaleX() * size / contentScaleFactor()));
    return platform::ControlFont{name, points};
}

void EditBoxImplLinux::setNativeFont(const char* fontName, int fontSize) {
    _textInput->setFont(makeFont(fontName ? fontName : "", fontSize));
}

void EditBoxImplLinux::setNativeFontColor(const Color4B& color) {
    _textInput->setTextColor(platform::ControlColor{color.r / 255.0f, color.g / 255.0f, color.b / 255.0f,
                                                    color.a / 255.0f});
}

const char* EditBoxImplLinux::getText() {
    std::u16string text = _textInput->utf16Text();
    std::erase(text, u'\uFFFC');  // object replacement characters
    _textCache = platform::utf16ToUtf8(text);
    return _textCache.c_str();
}

void EditBoxImplLinux::setNativeText(const char* text) {
    const std::string value = text ? text : "";
    if (value != _textInput->text()) _textInput->setText(value);
    if (_editState) showEditingText();
}

void EditBoxImplLinux::setNativePlaceHolder(const char* text) { _textInput->setPlaceholder(text ? text : ""); }

void EditBoxImplLinux::setNativeVisible(bool visible) { _textInput->setHidden(!visible); }

void EditBoxImplLinux::setNativeContentSize(const Size& size) {
    const float c = contentScaleFactor();
    Rect frame = _textInput->frame();
    frame.size = Size(size.width / c, size.height / c);
    _textInput->setFrame(frame);
}

const char* EditBoxImplLinux::getNativeDefaultFontName() {
    const auto& font = _textInput->font();
    _defaultFontName = font && !font->name.empty() ? font->name : kSystemFontName;
    return _defaultFontName.c_str();
}

void EditBoxImplLinux::nativeOpenKeyboard() {
    _textInput->setHidden(false);
    _textInput->setInSuperview(true);
    if (!_textInput->becomeFirstResponder()) return;
    if (EglView* view = platformView()) view->showKeyboard();
}

void EditBoxImplLinux::nativeCloseKeyboard() {
    _textInput->resignFirstResponder();
    _textInput->setInSuperview(false);
}

void EditBoxImplLinux::doAnimationWhenKeyboardMove(float duration, float distance) {
    if (!_editState && distance >= 0) return;
    if (EglView* view = platformView()) view->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

// ------------------------------------------------------------------------ placing

void EditBoxImplLinux::setPosition(const Vec2& position) {
    _controlPosition = position;
    placeControl();
}

void EditBoxImplLinux::setAnchorPoint(const Vec2& anchorPoint) {
    log("[Edit text] anchor point = (%f, %f)", anchorPoint.x, anchorPoint.y);
    _controlAnchorPoint = anchorPoint;
    setPosition(_controlPosition);
}

void EditBoxImplLinux::updatePosition(float) {
    if (_textInput) placeControl();
}

void EditBoxImplLinux::placeControl() {
    if (!_textInput) return;
    const Size size = _editBox->getContentSize();
    Rect rect = RectApplyAffineTransform(Rect(0, 0, size.width, size.height),
                                         _editBox->getNodeToWorldAffineTransform());
    GLView* view = glView();
    const Vec2 viewport = view ? view->getViewPortRect().origin : Vec2::ZERO;
    const float x = rect.origin.x * glScaleX() + viewport.x;
    const float y = (rect.origin.y + rect.size.height) * glScaleY() + viewport.y;
    EglView* platform = platformView();
    const float c = platform ? platform->getContentScaleFactor() : 1.0f;
    const float h = platform ? static_cast<float>(platform->getHeight()) : 0.0f;
    Rect frame = _textInput->frame();
    frame.origin = Vec2(x / c, (h - y) / c);
    _textInput->setFrame(frame);
}

// ------------------------------------------------------------ the control's delegate

bool EditBoxImplLinux::shouldBeginEditing(TextInputControl*) {
    _editState = true;
    EglView* view = platformView();
    if (view && view->isKeyboardShown()) {
        // Next turn of the loop: re-align the view for this box.
        if (Director* director = Director::getInstance()) {
            director->getScheduler()->performFunctionInEngineThread([] {
                if (EglView* again = platformView()) again->doAnimationWhenAnotherEditBeClicked();
            });
        }
    }
    showEditingText();
    editBoxEditingDidBegin();
    return true;
}

bool EditBoxImplLinux::shouldEndEditing(TextInputControl* control) {
    _editState = false;
    hideEditingText();
    if (control->isMultiLine()) refreshInactiveText();
    editBoxEditingDidEnd(control->text());
    if (EglView* view = platformView()) view->hideKeyboard();
    return true;
}

bool EditBoxImplLinux::shouldChangeCharacters(TextInputControl* control, size_t location, size_t length,
                                              const std::u16string& replacement) {
    const int max = getMaxLength();
    if (max < 0) return true;
    const size_t current = control->utf16Text().size();
    if (location + length > current) return false;
    return static_cast<size_t>(max) + length >= current + replacement.size();
}

void EditBoxImplLinux::textDidChange(TextInputControl* control) {
    const int max = getMaxLength();
    std::u16string text = control->utf16Text();
    if (static_cast<unsigned>(max) < text.size()) {
        size_t cut = static_cast<size_t>(max);
        // Never half a surrogate pair.
        if (cut > 0 && isLeadSurrogate(text[cut - 1])) --cut;
        text.resize(cut);
        control->setText(platform::utf16ToUtf8(text));
    }
    if (_editState) showEditingText();
    editBoxEditingChanged(control->text());
}

bool EditBoxImplLinux::shouldReturn(TextInputControl* control) {
    if (control == _textInput.get()) control->resignFirstResponder();
    return false;
}

// ------------------------------------------------------- what the control shows

void EditBoxImplLinux::showEditingText() {
    Label* inactive = getTextLabel();
    Label* placeholder = getPlaceholderLabel();
    if (!inactive || !placeholder) return;
    if (!_editingLabel) {
        _editingLabel = Label::create();
        if (!_editingLabel) return;
        _editBox->addChild(_editingLabel.get(), kEditingZOrder);
        _editingLabel->markAsPartOf(_editBox);
    }
    if (!_caret) {
        _caret = createCaretSprite();
        if (!_caret) return;
        _caret->setAnchorPoint(Vec2(0.0f, 0.5f));
        _editBox->addChild(_caret.get(), kEditingZOrder);
        _caret->markAsPartOf(_editBox);
    }
    // In the text label's font, colour and place, inside the box's insets
    // (a font or colour the box is given while edited shows from the next
    // change: the box gives them to the control before its label).
    _editingLabel->setSystemFontName(inactive->getSystemFontName());
    _editingLabel->setSystemFontSize(inactive->getSystemFontSize());
    _editingLabel->setTextColor(inactive->getTextColor());
    const Vec2 at = inactive->getPosition();
    const std::string text = displayedText(getText());
    const float room = std::max(0.0f, _editBox->getContentSize().width - 2 * at.x - kCaretWidthPoints);
    // Measured before it is drawn: the label draws its text once a change.
    Vec2 caretAt = at;
    if (_textInput->isMultiLine()) {
        // The lines that fit in the box's height, centred on it as one line
        // is; when they do not all fit, the last ones: the caret is at the
        // end of the text.
        const ShownLines shown = linesThatFit(*_editingLabel, text, room);
        const float lineHeight = std::max(1.0f, shown.lineHeight);
        const size_t rows = std::max<size_t>(1, static_cast<size_t>(_editBox->getContentSize().height / lineHeight));
        const size_t first = shown.lines.size() > rows ? shown.lines.size() - rows : 0;
        std::string lines;
        for (size_t i = first; i < shown.lines.size(); ++i) {
            if (i > first) lines += '\n';
            lines += shown.lines[i];
        }
        const float count = static_cast<float>(shown.lines.size() - first);
        _editingLabel->setAnchorPoint(Vec2(0.0f, 1.0f));
        _editingLabel->setPosition(Vec2(at.x, at.y + count * lineHeight / 2));
        _editingLabel->setString(lines);
        _editingLabel->setVisible(lines.find_first_not_of('\n') != std::string::npos);
        caretAt = Vec2(at.x + shown.lastWidth, at.y - (count - 1) * lineHeight / 2);
    } else {
        // The end of the last line that fits, the caret after it.
        const size_t lineStart = text.rfind('\n');
        const std::string line = lineStart == std::string::npos ? text : text.substr(lineStart + 1);
        _editingLabel->setAnchorPoint(Vec2(0.0f, 0.5f));
        _editingLabel->setPosition(at);
        _editingLabel->setString(endThatFits(*_editingLabel, line, room));
        _editingLabel->setVisible(!line.empty());
        caretAt.x += line.empty() ? 0.0f : _editingLabel->getContentSize().width;
    }
    inactive->setVisible(false);
    placeholder->setVisible(text.empty());

    // The caret: solid after each change, then blinking.
    const Color4B& colour = inactive->getTextColor();
    _caret->setColor(Color3B(colour.r, colour.g, colour.b));
    _caret->setScaleX(kCaretWidthPoints / kCaretWidth);
    _caret->setScaleY(inactive->getSystemFontSize() / kCaretHeight);
    _caret->setPosition(caretAt);
    _caret->stopAllActions();
    _caret->setVisible(true);
    _caret->runAction(RepeatForever::create(Sequence::createWithTwoActions(
        Sequence::createWithTwoActions(DelayTime::create(kCaretBlink), Hide::create()),
        Sequence::createWithTwoActions(DelayTime::create(kCaretBlink), Show::create()))));
}

void EditBoxImplLinux::hideEditingText() {
    if (_editingLabel) _editingLabel->setVisible(false);
    if (_caret) {
        _caret->stopAllActions();
        _caret->setVisible(false);
    }
}

}  // namespace ge::ui
