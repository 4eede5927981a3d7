#pragma once
// The text-entry widget that edits through the platform's native text
// control. Inactive, it draws its text (or placeholder) with two labels over
// a nine-slice background; a touch ended on it shows the native control with
// the keyboard; when editing ends the labels show the new text. It reports
// editing begin, changes, end and return to a delegate and to one script
// handler ("began", "changed", "ended", "return"), and moves the GL view up
// when the keyboard would cover it. It registers with the input-method
// dispatcher only to hear the keyboard notifications. Main thread only.
#include <memory>
#include <string>

#include "core/IMEDelegate.h"
#include "core/RefPtr.h"
#include "ui/Widget.h"

namespace ge::ui {

class EditBox;
class EditBoxImpl;
class Scale9Sprite;

class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* editBox) {}
    virtual void editBoxEditingDidEnd(EditBox* editBox) {}
    virtual void editBoxTextChanged(EditBox* editBox, const std::string& text) {}
    virtual void editBoxReturn(EditBox* editBox) {}
};

class EditBox : public Widget, public IMEDelegate {
public:
    enum class InputMode { ANY = 0, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };
    enum class InputFlag { PASSWORD = 0, SENSITIVE, INITIAL_CAPS_WORD, INITIAL_CAPS_SENTENCE, INITIAL_CAPS_ALL_CHARACTERS };
    enum class KeyboardReturnType { DEFAULT = 0, DONE, SEND, SEARCH, GO };

    // The background from a sprite-frame name (PLIST) or an image file.
    static EditBox* create(const Size& size, const std::string& backgroundImage,
                           TextureResType type = TextureResType::LOCAL);
    static EditBox* create(const Size& size, Scale9Sprite* background);
    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* background);

    std::string getDescription() const override;

    // --- text and fonts ----------------------------------------------------------
    // Null texts are ignored.
    void setText(const char* text);
    // "" without an implementation.
    const char* getText() const;
    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    void setFontSize(int fontSize);
    void setFontColor(const Color3B& color);
    void setFontColor(const Color4B& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const Color3B& color);
    void setPlaceholderFontColor(const Color4B& color);
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() const { return _placeHolder.c_str(); }
    int getFontSize() const { return _fontSize; }
    int getPlaceholderFontSize() const { return _placeholderFontSize; }

    // --- keyboard settings (ints of the enumerations above) ----------------------
    void setInputMode(InputMode mode);
    void setInputFlag(InputFlag flag);
    void setMaxLength(int maxLength);
    int getMaxLength() const { return _maxLength; }
    void setReturnType(KeyboardReturnType returnType);

    // --- delegate and script handler -----------------------------------------------
    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return _delegate; }
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }

    // --- node and widget -------------------------------------------------------------
    void setPosition(const Vec2& position) override;
    using Widget::setPosition;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& size) override;
    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // --- keyboard notifications ------------------------------------------------------
    void keyboardWillShow(KeyboardNotificationInfo& info) override;
    void keyboardDidShow(KeyboardNotificationInfo& info) override;
    void keyboardWillHide(KeyboardNotificationInfo& info) override;
    void keyboardDidHide(KeyboardNotificationInfo& info) override;

    // Every 0.1 s while in the scene: the native control follows the box.
    void updatePosition(float dt);
    void touchDownAction(Ref* sender, TouchEventType type);

    EditBoxImpl* getImpl() const { return _editBoxImpl.get(); }
    Scale9Sprite* getBackgroundSprite() const { return _backgroundSprite.get(); }
    // The last distance the view was moved for the keyboard.
    float getAdjustHeight() const { return _adjustHeight; }

    EditBox();
    ~EditBox() override;

protected:
    void adaptRenderers() override;

    std::unique_ptr<EditBoxImpl> _editBoxImpl;
    EditBoxDelegate* _delegate = nullptr;
    InputMode _editBoxInputMode = InputMode::SINGLE_LINE;
    InputFlag _editBoxInputFlag = InputFlag::INITIAL_CAPS_ALL_CHARACTERS;
    KeyboardReturnType _keyboardReturnType = KeyboardReturnType::DEFAULT;
    RefPtr<Scale9Sprite> _backgroundSprite;
    Size _backgroundSize;
    std::string _text;
    std::string _placeHolder;
    std::string _fontName;
    std::string _placeholderFontName;
    int _fontSize = -1;
    int _placeholderFontSize = -1;
    Color4B _colText = Color4B::WHITE;
    Color4B _colPlaceHolder{166, 166, 166, 255};
    int _maxLength = 0;
    float _adjustHeight = 0.0f;
    int _scriptEditBoxHandler = 0;
};

}  // namespace ge::ui
