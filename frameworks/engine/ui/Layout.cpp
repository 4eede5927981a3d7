/*
 * Arranges child widgets, paints an optional background behind them and can clip them to its own
 * box. Changes to children, size or type raise _doLayoutDirty; the next visit() then runs a layout
 * manager chosen by _layoutType before anything is drawn. Background image and colour nodes are
 * protected children with negative z orders. Clipping works either by a stencil shape or by a
 * scissor box: the visit methods queue commands around the children, and their callbacks change
 * the GL state when the renderer runs them.
 */
#include "ui/Layout.h"

#include <algorithm>

#include "core/Director.h"
#include "core/ObjectFactory.h"
#include "platform-linux/GLView.h"
#include "renderer/Renderer.h"
#include "scene/DrawNode.h"
#include "scene/Layer.h"
#include "ui/Scale9Sprite.h"

namespace ge::ui {

Layout::Layout() = default;

Layout::~Layout() = default;

Layout* Layout::create() { return createWith<Layout>(&Layout::init); }

Ref* Layout::createInstance() { return create(); }

std::string Layout::getDescription() const { return "Layout"; }

bool Layout::init() {
    if (!Widget::init()) return false;
    onPassFocusToChild = [this](FocusDirection d, Widget* base) { return findNearestChildWidgetIndex(d, base); };
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    return true;
}

// ---------------------------------------------------------------- children

void Layout::supplyTheLayoutParameterLackToChild(Widget* child) {
    // Gives the child a default parameter of the kind the current layout type needs. One of the
    // right kind is kept with its settings; one of another kind is replaced and its settings are
    // lost. Children that are not widgets arrive here as null from the casts in the callers.
    if (!child) return;
    LayoutParameter* current = child->getLayoutParameter();
    const LayoutParameter::Type currentType = current ? current->getLayoutType() : LayoutParameter::Type::NONE;
    switch (_layoutType) {
    case Type::VERTICAL:
    case Type::HORIZONTAL:
        if (currentType != LayoutParameter::Type::LINEAR) child->setLayoutParameter(LinearLayoutParameter::create());
        break;
    case Type::SNAP_VERTICAL:
    case Type::SNAP_HORIZONTAL:
        if (currentType != LayoutParameter::Type::SNAP) child->setLayoutParameter(SnapLayoutParameter::create());
        break;
    case Type::RELATIVE:
        if (currentType != LayoutParameter::Type::RELATIVE) {
            child->setLayoutParameter(RelativeLayoutParameter::create());
        }
        break;
    // Other layout types use no parameter, so whatever the child has is left alone.
    default:
        break;
    }
}

void Layout::addChild(Node* child) {
    if (!child) return;
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChild(Node* child, int localZOrder) {
    if (!child) return;
    addChild(child, localZOrder, child->getTag());
}

void Layout::addChild(Node* child, int localZOrder, int tag) {
    // Supplied before the child is attached, so it already has a matching parameter when the next
    // layout pass reads it.
    supplyTheLayoutParameterLackToChild(dynamic_cast<Widget*>(child));
    Widget::addChild(child, localZOrder, tag);
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    supplyTheLayoutParameterLackToChild(dynamic_cast<Widget*>(child));
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren() {
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

// ---------------------------------------------------------------- layout

void Layout::setLayoutType(Type type) {
    _layoutType = type;
    // The loop walks a copy, so it does not depend on _children staying unchanged while parameters
    // are replaced. Going from VERTICAL to HORIZONTAL keeps the linear parameters; going to
    // RELATIVE replaces them.
    const Vector<Node*> children = _children;
    for (Node* child : children) supplyTheLayoutParameterLackToChild(dynamic_cast<Widget*>(child));
    _doLayoutDirty = true;
}

LayoutManager* Layout::createLayoutManager() {
    switch (_layoutType) {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    case Type::SNAP_VERTICAL:
        return SnapVerticalLayoutManager::create();
    case Type::SNAP_HORIZONTAL:
        return SnapHorizontalLayoutManager::create();
    default:
        // No manager means the children keep the positions they were given.
        return nullptr;
    }
}

void Layout::forceDoLayout(bool markDirty) {
    // Without markDirty a clean layout is left as it is.
    if (markDirty) _doLayoutDirty = true;
    doLayout();
}

void Layout::doLayout() {
    if (!_doLayoutDirty) return;
    // Sorting comes first so that the manager meets the children in their sorted order.
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager()) {
        // Holds a reference for the length of the pass and drops it at the end of this block.
        RefPtr<LayoutManager> keep(manager);
        manager->doLayout(this);
    }
    // Cleared after the pass, so marks raised while the manager moves and resizes things are
    // dropped too and do not cause another pass on the next visit.
    _doLayoutDirty = false;
}

// ---------------------------------------------------------------- lifecycle

void Layout::onEnter() {
    Widget::onEnter();
    // The stencil is not in any child list, so enter and exit have to be passed on to it by hand.
    if (_clippingStencil) _clippingStencil->onEnter();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit() {
    Widget::onExit();
    if (_clippingStencil) _clippingStencil->onExit();
}

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    // Does nothing unless stencil clipping is on; otherwise the stencil shape is redrawn at the
    // new size.
    setStencilClippingSize();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    if (_backGroundImage) {
        _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
        // Only a nine-slice background stretches with the layout; a plain one keeps its size and
        // is just centred again.
        if (_backGroundScale9Enabled) _backGroundImage->setPreferredSize(_contentSize);
    }
    if (_colorRender) _colorRender->setContentSize(_contentSize);
    if (_gradientRender) _gradientRender->setContentSize(_contentSize);
}

// ---------------------------------------------------------------- background image

void Layout::setBackGroundImage(const std::string& fileName, TextureResType texType) {
    // An empty name leaves the present background alone; removeBackGroundImage() is the way to
    // take it off.
    if (fileName.empty()) return;
    // The sprite is made on first use and then reused for later images.
    if (!_backGroundImage) {
        _backGroundImage = Scale9Sprite::create();
        if (!_backGroundImage) return;
        _backGroundImage->setScale9Enabled(false);
        addProtectedChild(_backGroundImage, -1, -1);
        _backGroundImage->markAsPartOf(this);
        _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
        _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    }
    // Kept for copySpecialProperties(), which loads the same image into a clone.
    _backGroundImageFileName = fileName;
    _bgImageTexType = texType;
    switch (texType) {
    case TextureResType::LOCAL:
        _backGroundImage->initWithFile(fileName);
        break;
    case TextureResType::PLIST:
        _backGroundImage->initWithSpriteFrameName(fileName);
        break;
    }
    if (_backGroundScale9Enabled) _backGroundImage->setPreferredSize(_contentSize);
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
    // Colour and opacity come from the members, so values set before there was an image take
    // effect now.
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::removeBackGroundImage() {
    if (!_backGroundImage) return;
    _backGroundImage->letGoOfPart();
    removeProtectedChild(_backGroundImage, true);
    // Cleared so that the setters, which test this pointer, do not touch the removed sprite.
    _backGroundImage = nullptr;
    // With an empty name, a clone taken from this layout loads no background.
    _backGroundImageFileName.clear();
    _backGroundImageTextureSize = Size::ZERO;
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (_backGroundScale9Enabled == enabled) return;
    _backGroundScale9Enabled = enabled;
    // The sprite is created here even if no image has been named yet; a later setBackGroundImage()
    // finds it and loads into it.
    if (!_backGroundImage) {
        _backGroundImage = Scale9Sprite::create();
        if (!_backGroundImage) return;
        _backGroundImage->setScale9Enabled(false);
        addProtectedChild(_backGroundImage, -1, -1);
        _backGroundImage->markAsPartOf(this);
        setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
    }
    _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    // setBackGroundImageCapInsets() forwards insets only while the mode is on, so those stored
    // earlier are passed on again here.
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    _backGroundImageCapInsets = capInsets;
    if (_backGroundScale9Enabled && _backGroundImage) _backGroundImage->setCapInsets(capInsets);
}

void Layout::setBackGroundImageColor(const Color3B& color) {
    _backGroundImageColor = color;
    if (_backGroundImage) _backGroundImage->setColor(color);
}

void Layout::setBackGroundImageOpacity(uint8_t opacity) {
    _backGroundImageOpacity = opacity;
    if (_backGroundImage) _backGroundImage->setOpacity(opacity);
}

// ---------------------------------------------------------------- background colour

void Layout::removeBackGroundPart(Node* part) {
    // Accepts null, so callers need not check whether the part exists. The pointer is passed by
    // value, which is why each caller clears its own member afterwards.
    if (!part) return;
    part->letGoOfPart();
    removeProtectedChild(part, true);
}

void Layout::setBackGroundColorType(BackGroundColorType type) {
    if (_colorType == type) return;
    // The node of the old type goes before the new one is built, so at most one of _colorRender
    // and _gradientRender exists at a time.
    switch (_colorType) {
    case BackGroundColorType::NONE:
        removeBackGroundPart(_colorRender);
        removeBackGroundPart(_gradientRender);
        _colorRender = nullptr;
        _gradientRender = nullptr;
        break;
    case BackGroundColorType::SOLID:
        removeBackGroundPart(_colorRender);
        _colorRender = nullptr;
        break;
    case BackGroundColorType::GRADIENT:
        removeBackGroundPart(_gradientRender);
        _gradientRender = nullptr;
        break;
    }
    // Set before the new node is created. Should that creation fail, the type stays recorded and
    // the setters skip the null node.
    _colorType = type;
    switch (_colorType) {
    case BackGroundColorType::SOLID:
        _colorRender = LayerColor::create();
        if (!_colorRender) return;
        // A new node starts from the stored size, opacity and colour, so these may be set before
        // the type is chosen.
        _colorRender->setContentSize(_contentSize);
        _colorRender->setOpacity(_opacity);
        _colorRender->setColor(_color);
        // Z order -2 puts the colour behind the background image, which sits at -1.
        addProtectedChild(_colorRender, -2, -1);
        _colorRender->markAsPartOf(this);
        break;
    case BackGroundColorType::GRADIENT:
        _gradientRender = LayerGradient::create();
        if (!_gradientRender) return;
        _gradientRender->setContentSize(_contentSize);
        _gradientRender->setOpacity(_opacity);
        _gradientRender->setStartColor(_startColor);
        _gradientRender->setEndColor(_endColor);
        _gradientRender->setVector(_alongVector);
        addProtectedChild(_gradientRender, -2, -1);
        _gradientRender->markAsPartOf(this);
        break;
    default:
        break;
    }
}

void Layout::setBackGroundColor(const Color3B& color) {
    // Stored even without a solid node; setBackGroundColorType() applies it when one is made.
    _color = color;
    if (_colorRender) _colorRender->setColor(color);
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor) {
    _startColor = startColor;
    if (_gradientRender) _gradientRender->setStartColor(startColor);
    _endColor = endColor;
    if (_gradientRender) _gradientRender->setEndColor(endColor);
}

void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    _opacity = opacity;
    // Only the node of the current type is updated; the stored value reaches the other kind when
    // it is created.
    if (_colorType == BackGroundColorType::GRADIENT && _gradientRender) _gradientRender->setOpacity(opacity);
    if (_colorType == BackGroundColorType::SOLID && _colorRender) _colorRender->setOpacity(opacity);
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
    _alongVector = vector;
    if (_gradientRender) _gradientRender->setVector(vector);
}

// ---------------------------------------------------------------- clipping

void Layout::setClippingEnabled(bool enabled) {
    if (enabled == _clippingEnabled) return;
    _clippingEnabled = enabled;
    // Scissor clipping needs no node of its own, so the flag alone is enough.
    if (_clippingType != ClippingType::STENCIL) return;
    if (enabled) {
        StencilLayer::checkStencilBits();
        _clippingStencil = DrawNode::create();
        // A running layout has already had its onEnter(), which would otherwise have passed the
        // call on to the stencil.
        if (_clippingStencil && _running) _clippingStencil->onEnter();
        setStencilClippingSize();
    } else {
        if (_clippingStencil && _running) _clippingStencil->onExit();
        _clippingStencil = nullptr;
    }
}

void Layout::setClippingType(ClippingType type) {
    if (type == _clippingType) return;
    // Switching off under the old type and on again under the new one lets setClippingEnabled()
    // drop or build the stencil as needed. From SCISSOR to STENCIL with clipping on, the first
    // call only clears the flag and the second creates the stencil.
    const bool enabled = isClippingEnabled();
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(enabled);
}

void Layout::setStencilClippingSize() {
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || !_clippingStencil) return;
    const Vec2 rect[4] = {Vec2::ZERO, Vec2(_contentSize.width, 0.0f), Vec2(_contentSize.width, _contentSize.height),
                          Vec2(0.0f, _contentSize.height)};
    const Color4F green(0.0f, 1.0f, 0.0f, 1.0f);
    // The old shape must go first, or a layout shrunk from 200 to 100 wide would still have the
    // 200 wide polygon in its stencil.
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(rect, 4, green, 0.0f, green);
}

const Rect& Layout::getClippingRect() {
    // The result is cached until a resize, an enter or a moved transform during a clipped visit
    // marks it dirty.
    if (!_clippingRectDirty) return _clippingRect;
    const Vec2 world = convertToWorldSpace(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    // For a layout that is not rotated, a and d are the world scale factors: a width of 200 under
    // a scale of 0.5 gives 100.
    const float scissorWidth = _contentSize.width * t.a;
    const float scissorHeight = _contentSize.height * t.d;
    _clippingParent = nullptr;
    // Finds the nearest clipping layout above this one. The walk ends at the first ancestor that
    // is not a Layout.
    for (Node* parent = _parent; parent; parent = parent->getParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (!layout) break;
        if (layout->isClippingEnabled()) {
            _clippingParent = layout;
            break;
        }
    }
    Rect rect(world.x - scissorWidth * _anchorPoint.x, world.y - scissorHeight * _anchorPoint.y, scissorWidth,
              scissorHeight);
    if (_clippingParent) {
        // The parent's box is already cut by its own clipping parent, so one step up is enough to
        // take in the whole chain.
        const Rect parentRect = _clippingParent->getClippingRect();
        const float leftOffset = world.x - parentRect.origin.x;
        // Example with a zero anchor: this box spans 50 to 250 and the parent 100 to 200. The left
        // offset is -50, so the box starts at 100 with width 150; the right offset is 50, which
        // leaves width 100, the overlap.
        if (leftOffset < 0.0f) {
            rect.origin.x = parentRect.origin.x;
            rect.size.width += leftOffset;
        }
        const float rightOffset = (world.x + scissorWidth) - (parentRect.origin.x + parentRect.size.width);
        if (rightOffset > 0.0f) rect.size.width -= rightOffset;
        const float topOffset = (world.y + scissorHeight) - (parentRect.origin.y + parentRect.size.height);
        if (topOffset > 0.0f) rect.size.height -= topOffset;
        const float bottomOffset = world.y - parentRect.origin.y;
        if (bottomOffset < 0.0f) {
            rect.origin.y = parentRect.origin.y;
            rect.size.height += bottomOffset;
        }
        // Boxes that do not overlap give negative sizes, which glScissor rejects. With this box at
        // 300 to 400 and the parent at 0 to 200, the width comes to 100 - 200 = -100 and is raised
        // to 0, so nothing is drawn.
        rect.size.width = std::max(rect.size.width, 0.0f);
        rect.size.height = std::max(rect.size.height, 0.0f);
    }
    _clippingRect = rect;
    _clippingRectDirty = false;
    return _clippingRect;
}

// ---------------------------------------------------------------- visit

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    // Renderers are fitted and children placed before any drawing, so the frame shows the current
    // arrangement.
    adaptRenderers();
    doLayout();
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // A moved clipping layout clips where it is now, not where it was.
    if (parentFlags & FLAGS_TRANSFORM_DIRTY || _transformUpdated) _clippingRectDirty = true;
    switch (_clippingType) {
    case ClippingType::STENCIL:
        stencilClippingVisit(renderer, parentTransform, parentFlags);
        break;
    case ClippingType::SCISSOR:
        scissorClippingVisit(renderer, parentTransform, parentFlags);
        break;
    }
}

void Layout::visitSortedChildren(Renderer* renderer, uint32_t flags) {
    // Draws in the order: children below zero, protected children below zero, the layout itself,
    // the other protected children, the other children. Both lists must be sorted, because the
    // loops stop at the first z order of zero or more and the later loops go on from the same
    // index. With children at -1 and 2 and a background image at -1, the child at -1 comes first
    // and the image is drawn over it.
    sortAllChildren();
    sortAllProtectedChildren();
    const auto& children = _children.raw();
    const auto& protectedChildren = _protectedChildren.raw();
    size_t i = 0;
    for (; i < children.size(); ++i) {
        Node* child = children[i];
        if (!child || child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    size_t j = 0;
    for (; j < protectedChildren.size(); ++j) {
        Node* child = protectedChildren[j];
        if (!child || child->getLocalZOrder() >= 0) break;
        visitProtectedChild(child, renderer, flags);
    }
    if (isVisitableByVisitingCamera()) draw(renderer, _modelViewTransform, flags);
    for (; j < protectedChildren.size(); ++j) visitProtectedChild(protectedChildren[j], renderer, flags);
    for (; i < children.size(); ++i) children[i]->visit(renderer, _modelViewTransform, flags);
}

void Layout::visitProtectedChild(Node* child, Renderer* renderer, uint32_t flags) {
    child->visit(renderer, _modelViewTransform, flags);
}

// Shared by both stencil visits, which differ only in the visitContent they pass. It queues begin,
// the stencil shape, applyTest, the content and end, in that order. The lambdas do not run here
// but when the renderer executes the commands. The commands are members because the renderer is
// given their addresses, and locals would be gone by then.
template <class VisitContent>
void Layout::visitInsideStencil(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags,
                                VisitContent visitContent) {
    // Returns before anything is pushed, so the matrix and group stacks stay balanced.
    if (!_visible || !renderer) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // Commands added up to popGroup() go into this group's own queue, which keeps those of nodes
    // outside the layout from falling between begin and end.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand, this);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmdStencil.init(_globalZOrder);
    _beforeVisitCmdStencil.func = [this] { _stencilLayer.begin(false); };
    renderer->addCommand(&_beforeVisitCmdStencil, this);

    // The shape has to come between begin and applyTest, since it defines the area the content is
    // tested against.
    if (_clippingStencil) _clippingStencil->visit(renderer, _modelViewTransform, flags);

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [this] { _stencilLayer.applyTest(); };
    renderer->addCommand(&_afterDrawStencilCmd, this);

    // The flags worked out above are handed on, so the content need not process the parent's flags
    // a second time.
    visitContent(flags);

    _afterVisitCmdStencil.init(_globalZOrder);
    _afterVisitCmdStencil.func = [this] { _stencilLayer.end(); };
    renderer->addCommand(&_afterVisitCmdStencil, this);

    renderer->popGroup();
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
}

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    visitInsideStencil(renderer, parentTransform, parentFlags,
                       [&](uint32_t flags) { visitSortedChildren(renderer, flags); });
}

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!renderer) return;
    // Brackets the normal visit with two commands that set and restore the scissor box.
    // ProtectedNode::visit is called directly, past Widget::visit; visit() has already run
    // adaptRenderers() and doLayout().
    _beforeVisitCmdScissor.init(_globalZOrder);
    _beforeVisitCmdScissor.func = [this] { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeVisitCmdScissor, this);
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
    renderer->addCommand(&_afterVisitCmdScissor, this);
}

void Layout::visitListedChildren(Renderer* renderer, uint32_t flags, const Vector<Node*>& children) {
    // The layout draws itself first, then the listed nodes in the order given. They are not sorted
    // by z order, and protected children such as the background are not visited.
    if (isVisitableByVisitingCamera()) draw(renderer, _modelViewTransform, flags);
    for (Node* child : children) {
        if (child) child->visit(renderer, _modelViewTransform, flags);
    }
}

void Layout::visitWithChildren(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags,
                               const Vector<Node*>& children) {
    if (!_visible || !renderer) return;
    // The same preparation as in visit(), but only the nodes in the caller's list are drawn
    // afterwards.
    adaptRenderers();
    doLayout();
    if (_clippingEnabled) {
        if (parentFlags & FLAGS_TRANSFORM_DIRTY || _transformUpdated) _clippingRectDirty = true;
        // A copy: a visited node may change the caller's list.
        const Vector<Node*> listed = children;
        if (_clippingType == ClippingType::STENCIL) {
            stencilClippingVisitChildren(renderer, parentTransform, parentFlags, listed);
        } else {
            scissorClippingVisitChildren(renderer, parentTransform, parentFlags, listed);
        }
        return;
    }
    // This path does not go through a base class visit, so it works out the flags and sets the
    // model-view matrix itself.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    visitListedChildren(renderer, flags, children);
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
}

void Layout::stencilClippingVisitChildren(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags,
                                          const Vector<Node*>& children) {
    visitInsideStencil(renderer, parentTransform, parentFlags,
                       [&](uint32_t flags) { visitListedChildren(renderer, flags, children); });
}

void Layout::scissorClippingVisitChildren(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags,
                                          const Vector<Node*>& children) {
    if (!_visible || !renderer) return;
    // Same bracket as scissorClippingVisit(), with the matrix handling written out because the
    // listed nodes are visited here directly.
    _beforeVisitCmdScissor.init(_globalZOrder);
    _beforeVisitCmdScissor.func = [this] { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeVisitCmdScissor, this);
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    visitListedChildren(renderer, flags, children);
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
    renderer->addCommand(&_afterVisitCmdScissor, this);
}

void Layout::onBeforeVisitScissor() {
    // Runs when the renderer reaches the command, not during the visit. The previous state is kept
    // per layout, so nesting works like a stack: an inner layout saves the outer one's box and
    // puts it back when it ends.
    _scissorWasEnabled = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, _savedScissorBox);
    // Worked out only now, after the visit has marked the box dirty if the layout moved.
    const Rect clip = getClippingRect();
    glEnable(GL_SCISSOR_TEST);
    if (GLView* view = Director::getInstance()->getOpenGLView()) {
        view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
    } else {
        // Without a view the values go to GL as pixels, with fractions cut off: 10.7 becomes 10.
        glScissor(static_cast<GLint>(clip.origin.x), static_cast<GLint>(clip.origin.y),
                  static_cast<GLsizei>(clip.size.width), static_cast<GLsizei>(clip.size.height));
    }
}

void Layout::onAfterVisitScissor() {
    // The enclosing box comes back, so an outer scissor layout keeps clipping
    // its later children.
    glScissor(_savedScissorBox[0], _savedScissorBox[1], _savedScissorBox[2], _savedScissorBox[3]);
    // The test stays on if it was on before, since an enclosing scissor layout may still need it.
    if (!_scissorWasEnabled) glDisable(GL_SCISSOR_TEST);
}

// ---------------------------------------------------------------- clone

Widget* Layout::createCloneInstance() { return create(); }

void Layout::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Layout*>(widget);
    if (!model) return;
    // The mode is set before the image, so the load below already sizes a nine-slice background to
    // the layout.
    setBackGroundImageScale9Enabled(model->_backGroundScale9Enabled);
    setBackGroundImage(model->_backGroundImageFileName, model->_bgImageTexType);
    setBackGroundImageCapInsets(model->_backGroundImageCapInsets);
    // The type comes before the colours, opacity and vector so that the node exists when those
    // setters forward their values. The opacity setter also checks _colorType to pick the node.
    setBackGroundColorType(model->_colorType);
    setBackGroundColor(model->_color);
    setBackGroundColor(model->_startColor, model->_endColor);
    setBackGroundColorOpacity(model->_opacity);
    setBackGroundColorVector(model->_alongVector);
    setLayoutType(model->_layoutType);
    setClippingEnabled(model->_clippingEnabled);
    // If the types differ, this switches clipping off and on again, so a stencil made or left out
    // by the call above is put right for the model's type.
    setClippingType(model->_clippingType);
    _isInterceptTouch = model->_isInterceptTouch;
    _loopFocus = model->_loopFocus;
    _passFocusToChild = model->_passFocusToChild;
}

}  // namespace ge::ui
