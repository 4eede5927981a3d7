/*
 * Puts the edit box's work behind an abstract interface and fills in the part that is the same on
 * each platform. A setting from the box is stored here, shown on a label where it affects one, and
 * passed to the matching native hook. The control's reports come back through the three
 * editBoxEditing methods, which tell the box's delegate and script handler. initWithSize has to
 * come before the other calls, because it creates the control that the native hooks work on.
 */
#pragma once
// The platform-independent half of the edit box: the two inactive labels,
// the stored text and settings, and the editing callbacks that the native
// control calls. A platform class implements the native hooks.
#include <string>

#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"

namespace ge {
class Label;
class Renderer;
}  // namespace ge

namespace ge::ui {

class EditBox;
class EditBoxDelegate;

class EditBoxImpl {
public:
    virtual ~EditBoxImpl() = default;
    virtual bool initWithSize(const Size& size) = 0;
    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const Color4B& color) = 0;
    virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const Color4B& color) = 0;
    // The int is the position in EditBox::InputMode, so 0 is ANY and 6 is SINGLE_LINE; reordering
    // that enumeration changes what the platform code selects.
    virtual void setInputMode(int inputMode) = 0;
    virtual void setInputFlag(int inputFlag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setReturnType(int returnType) = 0;
    virtual bool isEditing() = 0;
    virtual void setText(const char* text) = 0;
    virtual const char* getText() = 0;
    virtual void setPlaceHolder(const char* text) = 0;
    // On Linux a distance of zero or more is dropped unless this box is being edited, while a
    // negative one goes to the view either way.
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const Vec2& position) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const Size& size) = 0;
    virtual void setAnchorPoint(const Vec2& anchorPoint) = 0;
    virtual void updatePosition(float dt) = 0;
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) = 0;
    virtual void onEnter() = 0;
};

class EditBoxImplCommon : public EditBoxImpl {
public:
    // Stores the pointer and no more: the native hooks are still pure virtual while this
    // constructor runs, so the control waits for initWithSize.
    explicit EditBoxImplCommon(EditBox* editBox);
    ~EditBoxImplCommon() override;

    bool initWithSize(const Size& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const Color4B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const Color4B& color) override;
    void setInputMode(int inputMode) override;
    void setInputFlag(int inputFlag) override;
    void setMaxLength(int maxLength) override;
    int getMaxLength() override { return _maxLength; }
    void setReturnType(int returnType) override;
    void setText(const char* text) override;
    // The pointer goes stale when _text next changes. The Linux class overrides this to read the
    // control itself, so the result can differ from _text.
    const char* getText() override { return _text.c_str(); }
    void setPlaceHolder(const char* text) override;
    void openKeyboard() override;
    void closeKeyboard() override;
    // Empty because the labels are children of the box and move with it; a platform whose control
    // is placed separately overrides this, setAnchorPoint and updatePosition.
    void setPosition(const Vec2&) override {}
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2&) override {}
    void updatePosition(float) override {}
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    virtual void refreshInactiveText();
    virtual void onEndEditing(const std::string& text);

    // --- what the native control reports ---------------------------------------
    void editBoxEditingDidBegin();
    void editBoxEditingChanged(const std::string& text);
    void editBoxEditingDidEnd(const std::string& text);

    // --- native hooks ------------------------------------------------------------
    virtual void createNativeControl(const Rect& frame) = 0;
    virtual void setNativeFont(const char* fontName, int fontSize) = 0;
    virtual void setNativeFontColor(const Color4B& color) = 0;
    virtual void setNativePlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setNativePlaceholderFontColor(const Color4B& color) = 0;
    virtual void setNativeInputMode(int inputMode) = 0;
    virtual void setNativeInputFlag(int inputFlag) = 0;
    virtual void setNativeReturnType(int returnType) = 0;
    virtual void setNativeText(const char* text) = 0;
    virtual void setNativePlaceHolder(const char* text) = 0;
    virtual void setNativeVisible(bool visible) = 0;
    virtual void updateNativeFrame(const Rect& rect) = 0;
    virtual void setNativeContentSize(const Size& size) = 0;
    virtual const char* getNativeDefaultFontName() = 0;
    virtual void nativeOpenKeyboard() = 0;
    virtual void nativeCloseKeyboard() = 0;
    // Does nothing by default: a platform can instead ask getMaxLength at each edit, as the Linux
    // class does.
    virtual void setNativeMaxLength(int) {}

    Label* getTextLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _labelPlaceHolder; }
    EditBox* getEditBox() const { return _editBox; }
    int getInputFlag() const { return _editBoxInputFlag; }
    int getInputMode() const { return _editBoxInputMode; }

protected:
    void initInactiveLabels(const Size& size);
    void placeInactiveLabels();
    // The native font (of the text or the placeholder), then the label's.
    void applyFont(Label* label, const char* fontName, int fontSize, bool placeholder);
    // The text as the inactive label shows it (masked for passwords).
    std::string displayedText(const std::string& text) const;
    // The x scale of the text label's node-to-world transform.
    float labelWorldScaleX() const;

    EditBoxDelegate* _delegate = nullptr;  // never set here: the box's is used
    EditBox* _editBox;                      // not retained: it owns this
    Label* _label = nullptr;                // children of the edit box
    Label* _labelPlaceHolder = nullptr;
    // 6 is SINGLE_LINE, and the 4 below is INITIAL_CAPS_ALL_CHARACTERS, the same defaults as the
    // box's.
    int _editBoxInputMode = 6;
    int _editBoxInputFlag = 4;
    int _keyboardReturnType = 0;
    std::string _text;
    std::string _placeHolder;
    Color4B _colText = Color4B::WHITE;
    Color4B _colPlaceHolder{166, 166, 166, 255};
    // Negative means no limit: the Linux class then accepts each change, and its unsigned
    // comparison turns -1 into 4294967295, which no real text reaches.
    int _maxLength = -1;
    // In the box's own units. It is zero until the first setContentSize, so the label placing done
    // from initWithSize is provisional and setContentSize repeats it.
    Size _contentSize;
};

// The platform's implementation for an edit box (the edit box owns it).
EditBoxImpl* createEditBoxImpl(EditBox* editBox);

}  // namespace ge::ui
