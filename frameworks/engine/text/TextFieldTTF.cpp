/*
 * Turns a Label into an editable field that shows the typed text, bullets in its place, or a
 * placeholder. Input arrives through insertText() and deleteBackward(), where a delegate may veto
 * each change; accepted text goes through setString(), which stores it and passes the display form
 * to showContent(). _inputText holds the real text, and the Label's own string is only what is
 * shown. Attaching to and detaching from the IME also opens and closes the keyboard.
 */
#include "text/TextFieldTTF.h"

#include "core/Director.h"
#include "platform-linux/GLView.h"

namespace ge {

namespace {

constexpr char kBullet[] = "\xE2\x80\xA2";  // U+2022

// In UTF-8 every byte after the first of a character has the form 10xxxxxx.
bool isContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Counts the bytes that begin a character, so a two-byte letter such as U+00E9 counts once.
int countCharacters(const char* text, size_t length) {
    int count = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!isContinuationByte(static_cast<unsigned char>(text[i]))) ++count;
    }
    return count;
}

void setKeyboardOpen(bool open) {
    Director* director = Director::getInstance();
    GLView* view = director ? director->getOpenGLView() : nullptr;
    if (view) view->setIMEKeyboardState(open);
}

}  // namespace

TextFieldTTF::TextFieldTTF() = default;
TextFieldTTF::~TextFieldTTF() = default;

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                     float fontSize) {
    return createWith<TextFieldTTF>(&TextFieldTTF::initWithPlaceHolder, placeholder, fontName, fontSize);
}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize) {
    _placeHolder = placeholder;
    setSystemFontName(fontName);
    setSystemFontSize(fontSize);
    // The calls name Label because this class's own setters would store the placeholder and its
    // colour as the user's text and text colour.
    Label::setTextColor(_placeHolderColor);
    Label::setString(_placeHolder);
    return true;
}

// ---------------------------------------------------------------- attaching

bool TextFieldTTF::attachWithIME() {
    const bool attached = IMEDelegate::attachWithIME();
    // The keyboard and the flag follow only when the base class accepts, so a refusal by the
    // delegate changes neither.
    if (attached) {
        _attachedWithIME = true;
        setKeyboardOpen(true);
    }
    return attached;
}

bool TextFieldTTF::detachWithIME() {
    const bool detached = IMEDelegate::detachWithIME();
    if (detached) {
        _attachedWithIME = false;
        setKeyboardOpen(false);
    }
    return detached;
}

// The delegate returns true to refuse, hence the negation; without a delegate attaching is
// allowed.
bool TextFieldTTF::canAttachWithIME() { return _delegate ? !_delegate->onTextFieldAttachWithIME(this) : true; }

bool TextFieldTTF::canDetachWithIME() { return _delegate ? !_delegate->onTextFieldDetachWithIME(this) : true; }

// ------------------------------------------------------------------- editing

void TextFieldTTF::insertText(const char* text, size_t length) {
    std::string insert(text, length);
    const size_t newline = insert.find('\n');
    const bool hasNewline = newline != std::string::npos;
    // Only the part before the first newline is inserted and the rest is dropped: "ab\ncd" adds
    // "ab", then the newline ends the editing.
    if (hasNewline) insert.resize(newline);

    if (!insert.empty()) {
        // A veto here also skips the newline handling below, so the field stays attached.
        if (_delegate && _delegate->onTextFieldInsertText(this, insert.c_str(), insert.size())) return;
        _charCount += countCharacters(insert.data(), insert.size());
        setString(_inputText + insert);
    }
    if (!hasNewline) return;
    // A delegate that takes the newline keeps the field attached.
    if (_delegate && _delegate->onTextFieldInsertText(this, "\n", 1)) return;
    detachWithIME();
}

void TextFieldTTF::deleteBackward() {
    const size_t length = _inputText.size();
    if (length == 0) return;
    // Steps back to the first byte of the last character so that it is removed whole. For "a"
    // followed by U+20AC, 4 bytes in all, start moves from 3 to 1 and 3 bytes go.
    size_t start = length - 1;
    while (start > 0 && isContinuationByte(static_cast<unsigned char>(_inputText[start]))) --start;
    const size_t deleteLength = length - start;
    if (_delegate && _delegate->onTextFieldDeleteBackward(this, _inputText.data() + start, deleteLength)) return;
    if (start > 0) {
        setString(_inputText.substr(0, start));
        return;
    }
    // Removing the last character shows an empty line in the text colour, where setString("")
    // could bring the placeholder back.
    _inputText.clear();
    _charCount = 0;
    Label::setTextColor(_textColor);
    Label::setString("");
}

// ---------------------------------------------------------------- displaying

void TextFieldTTF::setString(const std::string& text) {
    std::string display;
    if (text.empty()) {
        _inputText.clear();
    } else {
        _inputText = text;
        if (_secureTextEntry) {
            // The bullet takes three bytes in UTF-8.
            display.reserve(_inputText.size() * 3);
            for (size_t i = 0; i < _inputText.size(); ++i) display += kBullet;
        } else {
            display = _inputText;
        }
    }
    showContent(display);
    _charCount = countCharacters(_inputText.data(), _inputText.size());
}

// Reads _inputText to choose between text and placeholder, so the caller has to update it first.
// An attached field stays blank when empty instead of showing the placeholder.
void TextFieldTTF::showContent(const std::string& display) {
    if (!_inputText.empty() || _attachedWithIME) {
        Label::setTextColor(_textColor);
        Label::setString(display);
    } else {
        Label::setTextColor(_placeHolderColor);
        Label::setString(_placeHolder);
    }
}

void TextFieldTTF::setTextColor(const Color4B& color) {
    _textColor = color;
    // While the field is empty the colour is only stored; showContent() applies it once there is
    // text.
    if (!_inputText.empty()) Label::setTextColor(_textColor);
}

void TextFieldTTF::setPlaceHolderColor(const Color3B& color) {
    setPlaceHolderColor(Color4B(color.r, color.g, color.b, 255));
}

void TextFieldTTF::setPlaceHolderColor(const Color4B& color) {
    _placeHolderColor = color;
    if (_inputText.empty()) Label::setTextColor(_placeHolderColor);
}

void TextFieldTTF::setPlaceHolder(const std::string& text) {
    _placeHolder = text;
    if (_inputText.empty()) {
        Label::setTextColor(_placeHolderColor);
        Label::setString(_placeHolder);
    }
}

void TextFieldTTF::setSecureTextEntry(bool value) {
    if (_secureTextEntry == value) return;
    _secureTextEntry = value;
    // Setting the same text again rebuilds the display in the new mode, since the real text is
    // kept in _inputText.
    setString(_inputText);
}

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A delegate that returns true takes over the visit, and the label is then not drawn here.
    if (_delegate && _delegate->onVisit(this, renderer, parentTransform, parentFlags)) return;
    Label::visit(renderer, parentTransform, parentFlags);
}

}  // namespace ge
