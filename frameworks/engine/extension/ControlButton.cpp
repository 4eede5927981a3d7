/*
 * Draws a button from a title label and a background chosen by control state, and turns touches
 * into highlight changes and control events. Titles, colours, labels and backgrounds sit in tables
 * keyed by state, whose lookups fall back to the NORMAL entry. needsLayout is the centre of the
 * class: it hides the current pair, picks the pair for _state, sizes the background and the
 * button, then shows the result. Setters change a table or field and then call it. The touch
 * handlers update the pushed and highlighted flags before they send an event, so subscribers see
 * the new state.
 */
#include "extension/ControlButton.h"

#include "actions/ActionInterval.h"
#include "core/Log.h"
#include "core/Touch.h"
#include "scene/SpriteFrame.h"
#include "text/Label.h"
#include "ui/Scale9Sprite.h"

namespace ge::extension {

namespace {

constexpr int kNormal = static_cast<int>(Control::State::NORMAL);
// The font getters return a reference, so the empty result needs storage that outlives the call.
const std::string kEmpty;

}  // namespace

ControlButton::~ControlButton() = default;

ControlButton* ControlButton::create() { return createWith<ControlButton>(&ControlButton::init); }

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite) {
    return createWith<ControlButton>(&ControlButton::initWithLabelAndBackgroundSprite, label, backgroundSprite);
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize) {
    return createWith<ControlButton>(&ControlButton::initWithTitleAndFontNameAndFontSize, title, fontName, fontSize);
}

ControlButton* ControlButton::create(ui::Scale9Sprite* backgroundSprite) {
    return createWith<ControlButton>(&ControlButton::initWithBackgroundSprite, backgroundSprite);
}

std::string ControlButton::getDescription() const { return "ControlButton"; }

bool ControlButton::init() {
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Helvetica", 12),
                                            ui::Scale9Sprite::create());
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                        float fontSize) {
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont(title, fontName, fontSize),
                                            ui::Scale9Sprite::create());
}

bool ControlButton::initWithBackgroundSprite(ui::Scale9Sprite* sprite) {
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Arial", 30), sprite);
}

bool ControlButton::initWithLabelAndBackgroundSprite(Node* node, ui::Scale9Sprite* backgroundSprite) {
    // The node must be a Node and a LabelProtocol at once. The cast of a null node is null, so the
    // same test rejects it.
    auto* label = dynamic_cast<LabelProtocol*>(node);
    if (!label || !backgroundSprite) {
        log("ControlButton: a title label with a string and a background sprite are needed");
        return false;
    }
    if (!Control::init()) return false;
    _isPushed = false;
    // Opens needsLayout, which Control::init has already called through its virtual setters while
    // the button had no parts.
    _parentInited = true;
    _doesAdjustBackgroundImage = true;
    needsLayout();
    // A zero size selects automatic sizing, where the background follows the title plus the
    // margins.
    setPreferredSize(Size::ZERO);
    _zoomOnTouchDown = true;
    _scaleRatio = 1.1f;
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setTitleLabel(node);
    setBackgroundSprite(backgroundSprite);
    // The state tables are still empty, so the loops in setColor and setOpacity reach no label or
    // background here.
    setColor(Color3B::WHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);
    // The label's own text and colour become the NORMAL entries. needsLayout writes table values
    // back to the label, and other states fall back to these entries until they get their own.
    setTitleForState(label->getString(), State::NORMAL);
    setTitleColorForState(node->getColor(), State::NORMAL);
    setTitleLabelForState(node, State::NORMAL);
    setBackgroundSpriteForState(backgroundSprite, State::NORMAL);
    setLabelAnchorPoint(Vec2(0.5f, 0.5f));
    needsLayout();
    return true;
}

void ControlButton::setTitleLabel(Node* label) {
    // A refused node leaves the current label in place.
    if (mayKeep(label, Keeping::Beside, "ControlButton::setTitleLabel")) _titleLabel = label;
}

void ControlButton::setBackgroundSprite(ui::Scale9Sprite* sprite) {
    if (mayKeep(sprite, Keeping::Beside, "ControlButton::setBackgroundSprite")) _backgroundSprite = sprite;
}

// Lists the current pair as well as the table entries. The current label and background usually
// come from the tables, so the same node may appear twice.
void ControlButton::appendHeldNodes(std::vector<const Node*>& held) const {
    if (_titleLabel) held.push_back(_titleLabel.get());
    if (_backgroundSprite) held.push_back(_backgroundSprite.get());
    for (const auto& entry : _titleLabelDispatchTable) held.push_back(entry.second);
    for (const auto& entry : _backgroundSpriteDispatchTable) held.push_back(entry.second);
}

// The margins count on both sides of the title and take effect while the background adjusts to it.
// A fixed preferred size leaves them out.
void ControlButton::setMargins(int marginH, int marginV) {
    _marginV = marginV;
    _marginH = marginH;
    needsLayout();
}

void ControlButton::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    needsLayout();
}

void ControlButton::setSelected(bool selected) {
    Control::setSelected(selected);
    needsLayout();
}

void ControlButton::setHighlighted(bool highlighted) {
    // The state is set before the base call, because that call already runs needsLayout, which
    // picks the parts by _state.
    _state = highlighted ? State::HIGHLIGHTED : State::NORMAL;
    Control::setHighlighted(highlighted);
    // An earlier zoom may still be running, and two scale actions at once would both write the
    // scale.
    if (getActionByTag(kZoomActionTag)) stopActionByTag(kZoomActionTag);
    needsLayout();
    if (_zoomOnTouchDown) {
        // The button grows just while it is highlighted, enabled and not selected. In other cases
        // the target is 1.0, so the same code shrinks it back on release.
        const float scale = (isHighlighted() && isEnabled() && !isSelected()) ? _scaleRatio : 1.0f;
        Action* zoom = ScaleTo::create(0.05f, scale);
        // The tag is how the next call finds and stops this action.
        zoom->setTag(kZoomActionTag);
        runAction(zoom);
    }
}

void ControlButton::setPreferredSize(const Size& size) {
    if (size.width == 0 && size.height == 0) {
        _doesAdjustBackgroundImage = true;
    } else {
        _doesAdjustBackgroundImage = false;
        // The size goes to the backgrounds of all states, so a change of state does not change the
        // button's size.
        for (const auto& entry : _backgroundSpriteDispatchTable) entry.second->setPreferredSize(size);
    }
    _preferredSize = size;
    needsLayout();
}

void ControlButton::setAdjustBackgroundImage(bool adjust) {
    _doesAdjustBackgroundImage = adjust;
    needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Vec2& anchor) {
    _labelAnchorPoint = anchor;
    if (_titleLabel) _titleLabel->setAnchorPoint(anchor);
}

// Looks for the state's own title, then for the NORMAL one, and gives an empty string when neither
// exists.
std::string ControlButton::getTitleForState(State state) {
    auto it = _titleDispatchTable.find(static_cast<int>(state));
    if (it != _titleDispatchTable.end()) return it->second;
    it = _titleDispatchTable.find(kNormal);
    return it != _titleDispatchTable.end() ? it->second : std::string();
}

void ControlButton::setTitleForState(const std::string& title, State state) {
    // The old entry is erased first and an empty title is not stored, so setting an empty title
    // makes the state fall back to the NORMAL title.
    _titleDispatchTable.erase(static_cast<int>(state));
    if (!title.empty()) _titleDispatchTable[static_cast<int>(state)] = title;
    if (getState() == state) needsLayout();
}

Color3B ControlButton::getTitleColorForState(State state) const {
    auto it = _titleColorDispatchTable.find(static_cast<int>(state));
    if (it != _titleColorDispatchTable.end()) return it->second;
    it = _titleColorDispatchTable.find(kNormal);
    // White is the last resort when neither the state nor NORMAL has a colour.
    return it != _titleColorDispatchTable.end() ? it->second : Color3B::WHITE;
}

void ControlButton::setTitleColorForState(const Color3B& color, State state) {
    _titleColorDispatchTable[static_cast<int>(state)] = color;
    if (getState() == state) needsLayout();
}

// A state without its own label shares the NORMAL one, so changes made through the returned
// pointer can show in several states. The result is null when NORMAL has none either.
Node* ControlButton::getTitleLabelForState(State state) {
    Node* label = _titleLabelDispatchTable.at(static_cast<int>(state));
    return label ? label : _titleLabelDispatchTable.at(kNormal);
}

void ControlButton::setTitleLabelForState(Node* label, State state) {
    // The check comes before the old label is removed, so a refusal changes nothing.
    if (!mayKeep(label, Keeping::AsChild, "ControlButton::setTitleLabelForState")) return;
    const int key = static_cast<int>(state);
    if (Node* previous = _titleLabelDispatchTable.at(key)) {
        // Removing the child and erasing the entry both drop references, and previous is still
        // compared afterwards.
        RefPtr<Node> keep(previous);
        removeChild(previous, true);
        _titleLabelDispatchTable.erase(key);
        // The removed label must not stay on as the current one, unless the same label is being
        // added again below.
        if (previous == _titleLabel.get() && previous != label) _titleLabel = nullptr;
    }
    // A null label ends here with the entry gone, so the state falls back to the NORMAL label.
    if (!label) return;
    _titleLabelDispatchTable.insert(key, label);
    // Labels of all states are children at the same time. Each starts hidden and needsLayout shows
    // the one in use, otherwise they would be drawn over one another.
    label->setVisible(false);
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Order 1 puts the title above the backgrounds, which are added without an explicit order.
    addChild(label, 1);
    if (getState() == state) needsLayout();
}

// Builds a new label of size 12 and replaces the state's old one, so a size set earlier is lost.
// Call setTitleTTFSizeForState after this, not before.
void ControlButton::setTitleTTFForState(const std::string& fontName, State state) {
    setTitleLabelForState(Label::createWithSystemFont(getTitleForState(state), fontName, 12), state);
}

// A title node that is not a Label gives the empty string, and a state without its own label
// reports the NORMAL label's font.
const std::string& ControlButton::getTitleTTFForState(State state) {
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getSystemFontName() : kEmpty;
}

void ControlButton::setTitleTTFSizeForState(float size, State state) {
    // For a state without its own label the lookup gives the NORMAL label, so that one is resized.
    if (auto* label = dynamic_cast<Label*>(getTitleLabelForState(state))) label->setSystemFontSize(size);
}

float ControlButton::getTitleTTFSizeForState(State state) {
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getSystemFontSize() : 0.0f;
}

void ControlButton::setTitleBMFontForState(const std::string& fntFile, State state) {
    setTitleLabelForState(Label::createWithBMFont(fntFile, getTitleForState(state)), state);
}

const std::string& ControlButton::getTitleBMFontForState(State state) {
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getBMFontFilePath() : kEmpty;
}

ui::Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state) {
    ui::Scale9Sprite* sprite = _backgroundSpriteDispatchTable.at(static_cast<int>(state));
    return sprite ? sprite : _backgroundSpriteDispatchTable.at(kNormal);
}

// Follows the same steps as setTitleLabelForState: check, remove the old node, then add the new
// one hidden.
void ControlButton::setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state) {
    if (!mayKeep(sprite, Keeping::AsChild, "ControlButton::setBackgroundSpriteForState")) return;
    const int key = static_cast<int>(state);
    if (ui::Scale9Sprite* previous = _backgroundSpriteDispatchTable.at(key)) {
        RefPtr<ui::Scale9Sprite> keep(previous);
        removeChild(previous, true);
        _backgroundSpriteDispatchTable.erase(key);
        if (previous == _backgroundSprite.get() && previous != sprite) _backgroundSprite = nullptr;
    }
    if (!sprite) return;
    _backgroundSpriteDispatchTable.insert(key, sprite);
    sprite->setVisible(false);
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    addChild(sprite);
    if (_preferredSize.width != 0 || _preferredSize.height != 0) {
        // Setting a size one unit larger first makes the second call a real change. For 100 by 40
        // the sprite gets 101 by 41 and then 100 by 40.
        sprite->setPreferredSize(Size(_preferredSize.width + 1, _preferredSize.height + 1));
        sprite->setPreferredSize(_preferredSize);
    }
    if (getState() == state) needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state) {
    // A null frame is ignored. To clear a state's background, pass null to
    // setBackgroundSpriteForState.
    if (!spriteFrame) return;
    setBackgroundSpriteForState(ui::Scale9Sprite::createWithSpriteFrame(spriteFrame), state);
}

// Runs after each change of state, text, colour or size. The order matters: the text decides the
// title's size, that may decide the background's size, and both decide the size and centre of the
// button.
void ControlButton::needsLayout() {
    if (!_parentInited) return;
    // The outgoing pair is hidden before the new one is chosen, because the pointers to it are
    // overwritten below.
    if (_titleLabel) _titleLabel->setVisible(false);
    if (_backgroundSprite) _backgroundSprite->setVisible(false);
    setLabelAnchorPoint(_labelAnchorPoint);

    _currentTitle = getTitleForState(_state);
    _currentTitleColor = getTitleColorForState(_state);
    setTitleLabel(getTitleLabelForState(_state));
    // An empty title leaves the text that the label already has.
    if (auto* label = dynamic_cast<LabelProtocol*>(_titleLabel.get()); label && !_currentTitle.empty()) {
        label->setString(_currentTitle);
    }
    // This centre comes from the old content size and is provisional. The parts are placed again
    // once the new size is known.
    const Vec2 centre(getContentSize().width / 2, getContentSize().height / 2);
    if (_titleLabel) {
        _titleLabel->setColor(_currentTitleColor);
        _titleLabel->setPosition(centre);
    }
    setBackgroundSprite(getBackgroundSpriteForState(_state));
    if (_backgroundSprite) _backgroundSprite->setPosition(centre);

    // Measured after setString, since the bounding box depends on the text.
    const Size titleSize = _titleLabel ? _titleLabel->getBoundingBox().size : Size::ZERO;
    if (_backgroundSprite) {
        if (_doesAdjustBackgroundImage) {
            // A title of 60 by 20 with margins 10 and 5 gives a background of 80 by 30.
            _backgroundSprite->setContentSize(
                // In floats: a script's margins may be any int.
                Size(titleSize.width + static_cast<float>(_marginH) * 2.0f,
                     titleSize.height + static_cast<float>(_marginV) * 2.0f));
        } else {
            Size preferred = _backgroundSprite->getPreferredSize();
            // A dimension of zero or less is taken from the title: 100 by 0 with a title of 60 by
            // 20 becomes 100 by 20.
            if (preferred.width <= 0) preferred.width = titleSize.width;
            if (preferred.height <= 0) preferred.height = titleSize.height;
            _backgroundSprite->setContentSize(preferred);
        }
    }
    const Rect rectTitle = _titleLabel ? _titleLabel->getBoundingBox() : Rect::ZERO;
    const Rect rectBackground = _backgroundSprite ? _backgroundSprite->getBoundingBox() : Rect::ZERO;
    // The button must contain both parts. With both anchored at their middles, a title of 60 by 20
    // over a background of 100 by 10 gives 100 by 20.
    const Rect maxRect = ControlUtils::RectUnion(rectTitle, rectBackground);
    setContentSize(Size(maxRect.size.width, maxRect.size.height));

    // The content size has just changed, so the centre is computed again, otherwise the parts
    // would sit off the middle.
    const Vec2 newCentre(getContentSize().width / 2, getContentSize().height / 2);
    if (_titleLabel) {
        _titleLabel->setPosition(newCentre);
        _titleLabel->setVisible(true);
    }
    if (_backgroundSprite) {
        _backgroundSprite->setPosition(newCentre);
        _backgroundSprite->setVisible(true);
    }
}

void ControlButton::setOpacity(uint8_t opacity) {
    Control::setOpacity(opacity);
    // Hidden labels and backgrounds are updated as well, so a later change of state shows them
    // with the right opacity.
    for (const auto& entry : _backgroundSpriteDispatchTable) entry.second->setOpacity(opacity);
    for (const auto& entry : _titleLabelDispatchTable) entry.second->setOpacity(opacity);
}

void ControlButton::updateDisplayedOpacity(uint8_t parentOpacity) {
    Control::updateDisplayedOpacity(parentOpacity);
    for (const auto& entry : _backgroundSpriteDispatchTable) entry.second->updateDisplayedOpacity(parentOpacity);
    for (const auto& entry : _titleLabelDispatchTable) entry.second->updateDisplayedOpacity(parentOpacity);
}

void ControlButton::setColor(const Color3B& color) {
    Control::setColor(color);
    for (const auto& entry : _backgroundSpriteDispatchTable) entry.second->setColor(color);
    // needsLayout sets the current label's colour again from the title colour table, so this tint
    // lasts on it until the next layout. setTitleColorForState gives a lasting title colour.
    for (const auto& entry : _titleLabelDispatchTable) entry.second->setColor(color);
}

void ControlButton::updateDisplayedColor(const Color3B& parentColor) {
    Control::updateDisplayedColor(parentColor);
    for (const auto& entry : _backgroundSpriteDispatchTable) entry.second->updateDisplayedColor(parentColor);
    for (const auto& entry : _titleLabelDispatchTable) entry.second->updateDisplayedColor(parentColor);
}

bool ControlButton::onTouchBegan(Touch* touch, Event*) {
    // isVisible tells about the button itself, so the parents are checked separately: a button
    // inside a hidden panel must not claim the touch.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    _isPushed = true;
    setHighlighted(true);
    // The event goes out last. A subscriber may release the button, and no member is used after
    // this call.
    sendActionsForControlEvents(EventType::TOUCH_DOWN);
    return true;
}

void ControlButton::onTouchMoved(Touch* touch, Event*) {
    // A subscriber may disable or select the button during the touch. The highlight is then
    // removed and the move raises no event.
    if (!isEnabled() || !isPushed() || isSelected()) {
        if (isHighlighted()) setHighlighted(false);
        return;
    }
    // The highlighted flag remembers on which side of the edge the previous move was. A touch that
    // leaves, moves on outside and returns raises DRAG_EXIT, DRAG_OUTSIDE and DRAG_ENTER in turn.
    const bool inside = isTouchInside(touch);
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(EventType::DRAG_ENTER);
    } else if (inside && isHighlighted()) {
        sendActionsForControlEvents(EventType::DRAG_INSIDE);
    } else if (!inside && isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(EventType::DRAG_EXIT);
    } else {
        sendActionsForControlEvents(EventType::DRAG_OUTSIDE);
    }
}

void ControlButton::onTouchEnded(Touch* touch, Event*) {
    // Keeps the button alive until the method returns, even if a subscriber removes it.
    RefPtr<ControlButton> keep(this);
    _isPushed = false;
    setHighlighted(false);
    // The position is tested before the event is sent, and a release raises one of the two events,
    // never both.
    sendActionsForControlEvents(isTouchInside(touch) ? EventType::TOUCH_UP_INSIDE : EventType::TOUCH_UP_OUTSIDE);
}

// Resets the button as a release does, but the position plays no part, so subscribers can tell a
// cancelled touch from a click.
void ControlButton::onTouchCancelled(Touch*, Event*) {
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(EventType::TOUCH_CANCEL);
}

}  // namespace ge::extension
