/*
 * Declares a button whose look is data: tables keyed by state hold the titles, colours, label
 * nodes and backgrounds, while a separate set of current fields holds what is shown now. The
 * setters that take a State address one table entry, whereas the getters without a State read the
 * current fields, so the two can differ while another state is active. Touch, enable, select and
 * highlight overrides take part in the state changes, and needsLayout() is the hook for fitting
 * label and background together again.
 */
#pragma once
// The push button of the extension controls: a title label over a
// nine-slice background, each chosen per state (a state without an entry
// shows the NORMAL one), sized around the title with margins or to a
// preferred size, zoomed while pressed, raising the eight touch events.
#include <string>
#include <unordered_map>

#include "core/Map.h"
#include "core/RefPtr.h"
#include "extension/Control.h"
#include "ui/Scale9Sprite.h"

namespace ge {
// A forward declaration is enough, as this header uses SpriteFrame by pointer alone.
class SpriteFrame;
}

namespace ge::extension {

class ControlButton : public Control {
public:
    // The tag of the running zoom action.
    static constexpr int kZoomActionTag = static_cast<int>(0xCCCB0001);

    static ControlButton* create();
    // The label must be a node with a label's string and colour (a Label);
    // a button that cannot be built is null.
    static ControlButton* create(Node* label, ui::Scale9Sprite* backgroundSprite);
    static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);
    static ControlButton* create(ui::Scale9Sprite* backgroundSprite);

    bool init() override;
    virtual bool initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite);
    virtual bool initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                     float fontSize);
    virtual bool initWithBackgroundSprite(ui::Scale9Sprite* sprite);
    std::string getDescription() const override;

    // --- per state (an int State) ----------------------------------------
    virtual std::string getTitleForState(State state);
    virtual void setTitleForState(const std::string& title, State state);
    // Returned by value, so the result stays valid after the colour table changes.
    virtual Color3B getTitleColorForState(State state) const;
    virtual void setTitleColorForState(const Color3B& color, State state);
    virtual Node* getTitleLabelForState(State state);
    virtual void setTitleLabelForState(Node* label, State state);
    virtual void setTitleTTFForState(const std::string& fontName, State state);
    // Returned by reference: copy the string before keeping it across a change of label or font.
    virtual const std::string& getTitleTTFForState(State state);
    virtual void setTitleTTFSizeForState(float size, State state);
    virtual float getTitleTTFSizeForState(State state);
    virtual void setTitleBMFontForState(const std::string& fntFile, State state);
    virtual const std::string& getTitleBMFontForState(State state);
    virtual ui::Scale9Sprite* getBackgroundSpriteForState(State state);
    virtual void setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state);
    virtual void setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state);

    // --- plain properties ---------------------------------------------------
    virtual void setMargins(int marginH, int marginV);
    virtual int getVerticalMargin() const { return _marginV; }
    // Gives the horizontal margin, _marginH, the partner of getVerticalMargin(), and not a
    // position.
    virtual int getHorizontalOrigin() const { return _marginH; }
    virtual const Color3B& getCurrentTitleColor() const { return _currentTitleColor; }
    const std::string& getCurrentTitle() const { return _currentTitle; }
    bool isPushed() const { return _isPushed; }
    // A borrowed pointer: the button keeps its own reference in a RefPtr, so a caller holding the
    // label beyond the current state needs a reference too.
    virtual Node* getTitleLabel() { return _titleLabel.get(); }
    virtual void setTitleLabel(Node* label);
    virtual ui::Scale9Sprite* getBackgroundSprite() { return _backgroundSprite.get(); }
    virtual void setBackgroundSprite(ui::Scale9Sprite* sprite);
    virtual const Size& getPreferredSize() const { return _preferredSize; }
    virtual void setPreferredSize(const Size& size);
    void setAdjustBackgroundImage(bool adjust);
    bool doesAdjustBackgroundImage() const { return _doesAdjustBackgroundImage; }
    virtual bool getZoomOnTouchDown() const { return _zoomOnTouchDown; }
    // Stores the flag alone; a zoom already running is neither stopped nor started here.
    virtual void setZoomOnTouchDown(bool zoom) { _zoomOnTouchDown = zoom; }
    virtual float getScaleRatio() const { return _scaleRatio; }
    // Stored as given, with no range check and no change to a running zoom.
    virtual void setScaleRatio(float ratio) { _scaleRatio = ratio; }
    virtual const Vec2& getLabelAnchorPoint() const { return _labelAnchorPoint; }
    virtual void setLabelAnchorPoint(const Vec2& anchor);

    // --- overrides ------------------------------------------------------------
    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;
    void setOpacity(uint8_t opacity) override;
    // The displayed forms of opacity and colour take the parent's value, so they are overridden
    // beside setOpacity() and setColor() to cover changes that come from above.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    // The result says whether the button claims the touch; moved, ended and cancelled then follow
    // for a claimed one.
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    ControlButton() = default;
    ~ControlButton() override;

protected:
    bool _isPushed = false;
    bool _parentInited = false;  // layout ready
    bool _doesAdjustBackgroundImage = false;
    std::string _currentTitle;
    Color3B _currentTitleColor = Color3B::WHITE;
    // The label and background in use now, held apart from the per-state tables so that the
    // current pair can be reached without a lookup.
    RefPtr<Node> _titleLabel;
    RefPtr<ui::Scale9Sprite> _backgroundSprite;
    Size _preferredSize;
    bool _zoomOnTouchDown = false;
    float _scaleRatio = 0.0f;
    Vec2 _labelAnchorPoint;
    // Sparse by design: a missing key means the NORMAL entry applies. Look up with find(), since
    // operator[] would insert an empty title and hide that fallback.
    std::unordered_map<int, std::string> _titleDispatchTable;
    std::unordered_map<int, Color3B> _titleColorDispatchTable;
    Map<int, Node*> _titleLabelDispatchTable;
    Map<int, ui::Scale9Sprite*> _backgroundSpriteDispatchTable;
    // Nodes are held in four members here: the current label, the current background and the two
    // node tables.
    void appendHeldNodes(std::vector<const Node*>& held) const override;
    // Declared vertical first, while setMargins() takes the horizontal margin first; mind the
    // order when passing both.
    int _marginV = 2;
    int _marginH = 8;
};

}  // namespace ge::extension
