#pragma once
// The edit box's native side on this platform: it drives the platform's
// text control (platform/app/TextInputControl.h), a single-line field or a
// multi-line view by input mode, is the control's delegate, limits the text
// (UTF-16 units, never splitting a surrogate pair), maps input modes, flags
// and return types to keyboard settings, places the control over the box
// and asks the platform view to slide up for the keyboard. While the
// control is edited the box shows what it holds, as the phone draws its
// field over the game: the text (masked as the box masks it; a single-line
// box the end of its last line, when that is wider than the box; a
// multi-line box its lines, each wider than the box broken onto the next,
// the last ones when they do not all fit in its height) or else the
// placeholder, and a blinking caret where the next letter goes. Those two nodes are made
// at the first editing and hidden when it ends: a box at rest draws
// nothing more than before.
//
// Keyboard types: ANY 0, EMAIL 7, NUMERIC 8, PHONE 5, URL 3, DECIMAL 8,
// others 0. Flags: PASSWORD secure entry, SENSITIVE autocorrection 1,
// the caps flags autocapitalisation 1, 2, 3. Return keys: DONE 9, SEND 7,
// SEARCH 6, GO 1, others 0.
#include <memory>
#include <string>

#include "app/TextInputControl.h"
#include "core/RefPtr.h"
#include "ui/EditBoxImpl.h"

namespace ge {
class EglView;
class Label;
class Sprite;
}

namespace ge::ui {

class EditBoxImplLinux : public EditBoxImplCommon, public platform::TextInputControlDelegate {
public:
    explicit EditBoxImplLinux(EditBox* editBox);
    ~EditBoxImplLinux() override;

    // --- native hooks --------------------------------------------------------------
    void createNativeControl(const Rect& frame) override;
    bool isEditing() override { return _editState; }
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    void setNativeFont(const char* fontName, int fontSize) override;
    void setNativeFontColor(const Color4B& color) override;
    void setNativePlaceholderFont(const char*, int) override {}
    void setNativePlaceholderFontColor(const Color4B&) override {}
    void setNativeInputMode(int inputMode) override;
    void setNativeInputFlag(int inputFlag) override;
    void setNativeReturnType(int returnType) override;
    const char* getText() override;
    void setNativeText(const char* text) override;
    void setNativePlaceHolder(const char* text) override;
    void setNativeVisible(bool visible) override;
    void updateNativeFrame(const Rect&) override {}
    void setNativeContentSize(const Size& size) override;
    const char* getNativeDefaultFontName() override;
    void nativeOpenKeyboard() override;
    void nativeCloseKeyboard() override;
    void setPosition(const Vec2& position) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void updatePosition(float dt) override;

    // --- the control's delegate ------------------------------------------------------
    bool shouldBeginEditing(platform::TextInputControl* control) override;
    bool shouldEndEditing(platform::TextInputControl* control) override;
    bool shouldChangeCharacters(platform::TextInputControl* control, size_t location, size_t length,
                                const std::u16string& replacement) override;
    void textDidChange(platform::TextInputControl* control) override;
    bool shouldReturn(platform::TextInputControl* control) override;

    // The control now in use (replaced when the mode switches lines).
    platform::TextInputControl* getControl() const { return _textInput.get(); }

private:
    void setTextInput(std::unique_ptr<platform::TextInputControl> control);
    void applyInputFlag(int flag);
    void applyReturnType(int type);
    void placeControl();
    platform::ControlFont makeFont(const std::string& name, int size) const;
    static EglView* platformView();
    // What the control holds, shown in the box while it is edited.
    void showEditingText();
    void hideEditingText();

    std::unique_ptr<platform::TextInputControl> _textInput;
    Rect _frameRect;
    int _dataInputMode = 4;
    int _keyboardReturnType = 0;
    bool _editState = false;
    Vec2 _controlPosition;
    Vec2 _controlAnchorPoint{0.5f, 0.5f};
    std::string _textCache;
    std::string _defaultFontName;
    // Parts of the edit box, made at its first editing.
    RefPtr<Label> _editingLabel;
    RefPtr<Sprite> _caret;
};

}  // namespace ge::ui
