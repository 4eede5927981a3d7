#pragma once
// The container widget: lays its children out with the manager of its layout
// type (lazily, at most once per frame, only when marked dirty), draws an
// optional solid or gradient background and a nine-slice background image
// behind them, and optionally clips
// them with the stencil buffer (exact, nests) or the scissor box (axis
// aligned; nested scissor layouts restore the enclosing box).
#include "core/RefPtr.h"
#include "core/WeakRef.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "scene/StencilLayer.h"
#include "ui/LayoutManager.h"
#include "ui/Widget.h"

namespace ge {
class DrawNode;
class LayerColor;
class LayerGradient;
}  // namespace ge

namespace ge::ui {

class Scale9Sprite;

class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type { ABSOLUTE = 0, VERTICAL = 1, HORIZONTAL = 2, RELATIVE = 3, SNAP_VERTICAL = 4, SNAP_HORIZONTAL = 5 };
    enum class ClippingType { STENCIL = 0, SCISSOR = 1 };
    enum class BackGroundColorType { NONE = 0, SOLID = 1, GRADIENT = 2 };

    static Layout* create();
    static Ref* createInstance();

    std::string getDescription() const override;

    // --- layout --------------------------------------------------------------
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    void requestDoLayout() { _doLayoutDirty = true; }
    void forceDoLayout(bool markDirty = true);
    void doLayout() override;
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return _contentSize; }
    const Vector<Node*>& getLayoutElements() const override { return _children; }

    // --- children ------------------------------------------------------------
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // --- background image (a nine-slice sprite behind the children) ---------
    void setBackGroundImage(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void removeBackGroundImage();
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageColor(const Color3B& color);
    const Color3B& getBackGroundImageColor() const { return _backGroundImageColor; }
    void setBackGroundImageOpacity(uint8_t opacity);
    uint8_t getBackGroundImageOpacity() const { return _backGroundImageOpacity; }
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    Scale9Sprite* getBackGroundImageRenderer() const { return _backGroundImage; }

    // --- background colour ---------------------------------------------------
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundColor() const { return _color; }
    const Color3B& getBackGroundStartColor() const { return _startColor; }
    const Color3B& getBackGroundEndColor() const { return _endColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _opacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }

    // --- clipping ------------------------------------------------------------
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    // The clipped rectangle in world coordinates, cut to every clipping
    // layout above this one.
    const Rect& getClippingRect();

    // --- focus flags ---------------------------------------------------------
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    // Picks the child index focus enters this layout at (nearest by default).
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // A visit that draws the layout itself and only the listed nodes, in list
    // order, clipped as the layout clips; the background is not drawn.
    void visitWithChildren(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags,
                           const Vector<Node*>& children);
    bool init() override;

    Layout();
    ~Layout() override;

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    // Lets go of a background colour layer and removes it (null passes).
    void removeBackGroundPart(Node* part);

    virtual void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void stencilClippingVisitChildren(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags,
                                      const Vector<Node*>& children);
    void scissorClippingVisitChildren(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags,
                                      const Vector<Node*>& children);

    // --- focus search ----------------------------------------------------------
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    Widget* previousFocusedWidget(FocusDirection direction, Widget* current);
    Widget* nextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* findFocusEnabledChildWidgetByIndex(ssize_t index);
    Widget* findFirstNonLayoutWidget();
    int findFirstFocusEnabledWidgetIndex();
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    float calculateNearestDistance(Widget* baseWidget);
    float calculateFarthestDistance(Widget* baseWidget);
    void findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget);
    Vec2 getWorldCenterPoint(Widget* widget) const;
    Size getLayoutAccumulatedSize() const;
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;
    bool isFocusEnabledChild() const;

    // Gives a widget the layout parameter kind this layout type reads, unless
    // it already has it as its current one.
    void supplyTheLayoutParameterLackToChild(Widget* child);
    void setStencilClippingSize();
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    // Negative-z children and protected children, this node, then the rest.
    void visitSortedChildren(Renderer* renderer, uint32_t flags);
    // How the stencil-clipped visit visits one protected child (a list view
    // visits only the items on screen of its inner container).
    virtual void visitProtectedChild(Node* child, Renderer* renderer, uint32_t flags);
    // The layout itself, then the listed nodes in order.
    void visitListedChildren(Renderer* renderer, uint32_t flags, const Vector<Node*>& children);
    // The stencil sequence around `visitContent`, which visits what is clipped.
    template <class VisitContent>
    void visitInsideStencil(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags,
                            VisitContent visitContent);

    Type _layoutType = Type::ABSOLUTE;
    bool _doLayoutDirty = true;
    bool _clippingEnabled = false;
    ClippingType _clippingType = ClippingType::STENCIL;
    RefPtr<DrawNode> _clippingStencil;
    Rect _clippingRect;
    WeakRef<Layout> _clippingParent;  // null once it ends
    bool _clippingRectDirty = true;
    bool _isInterceptTouch = false;
    bool _loopFocus = false;
    bool _passFocusToChild = true;
    bool _isFocusPassing = false;

    bool _backGroundScale9Enabled = false;
    Scale9Sprite* _backGroundImage = nullptr;  // a protected child
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    TextureResType _bgImageTexType = TextureResType::LOCAL;
    Size _backGroundImageTextureSize;
    Color3B _backGroundImageColor = Color3B::WHITE;
    uint8_t _backGroundImageOpacity = 255;

    BackGroundColorType _colorType = BackGroundColorType::NONE;
    LayerColor* _colorRender = nullptr;        // a protected child
    LayerGradient* _gradientRender = nullptr;  // a protected child
    Color3B _color = Color3B::WHITE;
    Color3B _startColor = Color3B::WHITE;
    Color3B _endColor = Color3B::WHITE;
    Vec2 _alongVector{0.0f, -1.0f};
    uint8_t _opacity = 255;

    StencilLayer _stencilLayer;
    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;
    // The scissor state around this layout, restored after it.
    GLboolean _scissorWasEnabled = GL_FALSE;
    GLint _savedScissorBox[4] = {0, 0, 0, 0};
};

}  // namespace ge::ui
