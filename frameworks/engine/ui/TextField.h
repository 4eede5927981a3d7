#pragma once
// The widget for typed text without a native text view. Its renderer is an
// editable label (UIGETextField, its own text-field delegate) inside a
// clipping layout, with a blinking caret. Touching it attaches the
// keyboard, touching elsewhere detaches it. It limits the text to a number
// of characters, can mask it with a one-character style text, and reports
// attach, detach, insert and delete one frame after they happen, in that
// order. Main thread only.
#include <functional>
#include <string>

#include "text/TextFieldTTF.h"
#include "ui/Widget.h"

namespace ge {
class Sprite;
}

namespace ge::ui {

class Layout;

class UIGETextField : public TextFieldTTF, public TextFieldDelegate {
public:
    static UIGETextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);

    void onEnter() override;
    void insertText(const char* text, size_t length) override;
    void deleteBackward() override;

    bool onTextFieldAttachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t length) override;
    bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* deletedText, size_t length) override;

    void setMaxLengthEnabled(bool enable) { _maxLengthEnabled = enable; }
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }
    // The mask follows at once: on shows the style text per character, off
    // the text itself.
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled() const { return _passwordEnabled; }
    // Only one printable ASCII byte other than space is taken.
    void setPasswordStyleText(const std::string& styleText);
    const std::string& getPasswordStyleText() const { return _passwordStyleText; }
    // Shows the mask of `text` as the label's text.
    void setPasswordText(const std::string& text);

    void setAttachWithIME(bool attach) { _attachWithIMEFlag = attach; }
    bool getAttachWithIME() const { return _attachWithIMEFlag; }
    void setDetachWithIME(bool detach) { _detachWithIMEFlag = detach; }
    bool getDetachWithIME() const { return _detachWithIMEFlag; }
    void setInsertText(bool insert) { _insertTextFlag = insert; }
    bool getInsertText() const { return _insertTextFlag; }
    void setDeleteBackward(bool deleteBackward) { _deleteBackwardFlag = deleteBackward; }
    bool getDeleteBackward() const { return _deleteBackwardFlag; }

    ~UIGETextField() override;

protected:
    UIGETextField();
    friend struct ge::CreateAccess;

private:
    bool _maxLengthEnabled = false;
    int _maxLength = 0;
    bool _passwordEnabled = false;
    std::string _passwordStyleText = "*";
    bool _attachWithIMEFlag = false;
    bool _detachWithIMEFlag = false;
    bool _insertTextFlag = false;
    bool _deleteBackwardFlag = false;
};

class TextField : public Widget {
public:
    enum class EventType { ATTACH_WITH_IME = 0, DETACH_WITH_IME = 1, INSERT_TEXT = 2, DELETE_BACKWARD = 3 };
    using ccTextFieldCallback = std::function<void(Ref*, EventType)>;
    using SEL_TextFieldEvent = void (Ref::*)(Ref*, EventType);

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);
    static Ref* createInstance();

    std::string getDescription() const override;
    bool init() override;

    // --- text and font -------------------------------------------------------
    void setString(const std::string& text);
    const std::string& getString() const;
    // What the label shows: the placeholder's length while empty and
    // detached, the mask's in password mode.
    int getStringLength() const;
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const;
    void setPlaceHolderColor(const Color3B& color);
    void setPlaceHolderColor(const Color4B& color);
    const Color4B& getPlaceHolderColor() const;
    void setTextColor(const Color4B& color);
    // A name the file system knows is a TrueType file; any other is a
    // system font.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    // 0 left, 1 centre, 2 right; 0 top, 1 centre, 2 bottom.
    void setTextHorizontalAlignment(int alignment);
    int getTextHorizontalAlignment() const { return _textHorizontalAlignment; }
    void setTextVerticalAlignment(int alignment);
    int getTextVerticalAlignment() const { return _textVerticalAlignment; }
    void setTextAreaSize(const Size& size);

    // --- limits and password -------------------------------------------------
    void setMaxLengthEnabled(bool enable);
    bool isMaxLengthEnabled() const;
    void setMaxLength(int length);
    int getMaxLength() const;
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled() const;
    void setPasswordStyleText(const char* styleText);
    const char* getPasswordStyleText() const { return _passwordStyleText.c_str(); }

    // --- touch and keyboard --------------------------------------------------
    void setTouchAreaEnabled(bool enable) { _useTouchArea = enable; }
    void setTouchSize(const Size& size);
    Size getTouchSize() const { return Size(_touchWidth, _touchHeight); }
    bool hitTest(const Vec2& worldPoint) const override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void attachWithIME();
    virtual void didNotSelectSelf();
    void setAttachWithIME(bool attach);
    bool getAttachWithIME() const;
    void setDetachWithIME(bool detach);
    bool getDetachWithIME() const;
    void setInsertText(bool insert);
    bool getInsertText() const;
    void setDeleteBackward(bool deleteBackward);
    bool getDeleteBackward() const;

    // --- events --------------------------------------------------------------
    void addEventListener(const ccTextFieldCallback& callback) { _eventCallback = callback; }
    // The older form: a member of a target object.
    void addEventListenerTextField(Ref* target, SEL_TextFieldEvent selector);

    // --- widget --------------------------------------------------------------
    void setContentSize(const Size& contentSize) override;
    void onEnter() override;
    void update(float delta) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    UIGETextField* getTextFieldRenderer() const { return _textFieldRenderer; }
    Sprite* getCursorSprite() const { return _cursorSprite; }

    TextField();
    ~TextField() override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    virtual Sprite* createCursorSprite();

    void textChanged();
    void dispatchEvent(EventType type);
    void placeRendererAndCursor();

    UIGETextField* _textFieldRenderer = nullptr;  // inside the clipping layout
    Layout* _clippingLayout = nullptr;            // a protected child
    Sprite* _cursorSprite = nullptr;              // a protected child
    float _touchWidth = 0.0f;
    float _touchHeight = 0.0f;
    bool _useTouchArea = false;
    Ref* _textFieldEventListener = nullptr;  // not retained
    SEL_TextFieldEvent _textFieldEventSelector = nullptr;
    ccTextFieldCallback _eventCallback;
    std::string _passwordStyleText;
    bool _textFieldRendererAdaptDirty = true;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    int _fontType = 0;  // 0 system font, 1 TrueType file
    int _textHorizontalAlignment = 0;
    int _textVerticalAlignment = 1;
};

}  // namespace ge::ui
