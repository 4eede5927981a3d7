#pragma once
// The older bitmap-font label: a node wrapping one Label (its child,
// anchored at its bottom-left corner) that forwards to it and takes its
// content size.
#include <string>

#include "text/Label.h"

namespace ge {

class LabelBMFont : public Node, public LabelProtocol, public BlendProtocol {
public:
    static LabelBMFont* create();
    // Null, with a log line, when the descriptor cannot be used.
    static LabelBMFont* create(const std::string& str, const std::string& fntFile, float width = 0,
                               TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);
    bool initWithString(const std::string& str, const std::string& fntFile, float width = 0,
                        TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    void setString(const std::string& newString) override;
    const std::string& getString() const override;
    virtual void setAlignment(TextHAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    virtual Sprite* getLetter(int index);

    // The content size is not brought up to date here.
    void setFntFile(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getFntFile() const { return _fntFile; }

    std::string getDescription() const override;
    const Size& getContentSize() const override;
    // The inner label's letter at index `tag`, not a child with that tag.
    Node* getChildByTag(int tag) const override;
    Rect getBoundingBox() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override;

    Label* getRenderLabel() const { return _label; }

    ~LabelBMFont() override;

protected:
    LabelBMFont();
    friend struct ge::CreateAccess;

    void sized();

    std::string _fntFile;
    Label* _label = nullptr;  // a child
};

}  // namespace ge
