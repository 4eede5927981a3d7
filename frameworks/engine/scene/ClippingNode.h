#pragma once
// A node that shows its children only where its stencil node draws (or,
// inverted, only where it does not). The stencil goes into one bit of the
// stencil buffer; nested clipping nodes take the next bits, and a child pixel
// passes only where every enclosing node's bit is set. The GL state changes
// run as custom commands around the subtree's commands, inside one group.
#include <GLES2/gl2.h>

#include <cstdint>

#include "core/RefPtr.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "scene/Node.h"
#include "scene/StencilLayer.h"

namespace ge {

class GLProgramState;

class ClippingNode : public Node {
public:
    // Null when init fails. The stencil may be null and set later.
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    // The stencil is retained, never a child: only this node visits it. A
    // stencil that would draw this node (itself, an ancestor, a node holding
    // it) is refused with a log line.
    Node* getStencil() const { return _stencil.get(); }
    void setStencil(Node* stencil);
    // Stencil pixels whose alpha is above the threshold clip; 1 lets the
    // whole of each stencil shape clip.
    float getAlphaThreshold() const { return _alphaThreshold; }
    void setAlphaThreshold(float alphaThreshold) { _alphaThreshold = alphaThreshold; }
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    // Nothing is drawn, not even the stencil, without children.
    virtual bool hasContent() const { return !_children.empty(); }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    bool init() override;
    virtual bool init(Node* stencil);

    ClippingNode();
    ~ClippingNode() override;

protected:
    void appendHeldNodes(std::vector<const Node*>& held) const override {
        if (_stencil) held.push_back(_stencil.get());
    }
    // Guards against a cycle made after setStencil (a node holding this one
    // added under the stencil): a nested visit or life-cycle call through
    // the stencil returns at once.
    bool enterGuard(bool& flag);

    RefPtr<Node> _stencil;
    float _alphaThreshold = 0.0f;
    bool _inverted = false;
    // The alpha-test program's state of this node, so that each clipping
    // node keeps its own threshold.
    RefPtr<GLProgramState> _alphaTestState;
    bool _warnedNoStencil = false;
    bool _visiting = false;
    bool _inLifeCycle = false;
    bool _warnedCycle = false;

    // Its stencil bit and the GL state it saves, at render time.
    StencilLayer _stencilLayer;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCommand;
    CustomCommand _afterDrawStencilCommand;
    CustomCommand _afterVisitCommand;
};

}  // namespace ge
