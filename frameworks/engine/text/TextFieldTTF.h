#pragma once
// An editable label bound to the input-method dispatcher. It shows a
// placeholder (in its own colour) while it holds no text and is detached,
// appends typed UTF-8 text at the end, removes the last character on
// backspace and can show its text masked, one bullet per byte. A newline
// ends the input: the text before it is kept, the rest dropped, and the
// field detaches. An optional delegate may veto attaching, detaching, each
// insertion and deletion, and may draw the field itself. Attaching opens
// the keyboard through the Director's GL view, detaching closes it.
// Main thread only.
#include <cstddef>
#include <string>

#include "core/IMEDelegate.h"
#include "text/Label.h"

namespace ge {

class TextFieldTTF;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // True vetoes.
    virtual bool onTextFieldAttachWithIME(TextFieldTTF* sender) { return false; }
    virtual bool onTextFieldDetachWithIME(TextFieldTTF* sender) { return false; }
    virtual bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t length) { return false; }
    // `deletedText` points at the character about to go, inside the text.
    virtual bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* deletedText, size_t length) {
        return false;
    }
    // True: the delegate drew the field and the label does not.
    virtual bool onVisit(TextFieldTTF* sender, Renderer* renderer, const Mat4& transform, uint32_t flags) {
        return false;
    }
};

class TextFieldTTF : public Label, public IMEDelegate {
public:
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                  float fontSize);
    bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);

    TextFieldDelegate* getDelegate() const { return _delegate; }
    void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }
    int getCharCount() const { return _charCount; }

    bool attachWithIME() override;
    bool detachWithIME() override;
    bool isAttachedWithIME() const { return _attachedWithIME; }

    virtual const Color4B& getPlaceHolderColor() const { return _placeHolderColor; }
    virtual void setPlaceHolderColor(const Color3B& color);
    virtual void setPlaceHolderColor(const Color4B& color);
    virtual void setPlaceHolder(const std::string& text);
    virtual const std::string& getPlaceHolder() const { return _placeHolder; }
    virtual void setSecureTextEntry(bool value);
    virtual bool isSecureTextEntry() const { return _secureTextEntry; }

    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void insertText(const char* text, size_t length) override;
    void deleteBackward() override;
    const std::string& getContentText() override { return _inputText; }

    // The entered text (not the displayed one).
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _inputText; }
    // Shown only while there is text.
    void setTextColor(const Color4B& color) override;
    const Color4B& getTextColor() const { return _textColor; }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    ~TextFieldTTF() override;

protected:
    TextFieldTTF();
    friend struct ge::CreateAccess;

    // Shows the placeholder or the (masked) text, in the matching colour.
    void showContent(const std::string& display);

    TextFieldDelegate* _delegate = nullptr;
    int _charCount = 0;
    std::string _inputText;
    bool _attachedWithIME = false;
    std::string _placeHolder;
    Color4B _placeHolderColor{127, 127, 127, 255};
    Color4B _textColor = Color4B::WHITE;
    bool _secureTextEntry = false;
};

}  // namespace ge
