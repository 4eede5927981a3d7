/*
 * Gives each concrete loader one `createNode` for making its node and a set of `apply` methods,
 * one per kind of value, that receive a property's name along with its value. A loader overrides
 * just the kinds in which its node has properties of its own, and the rest run straight in the
 * class above it. Handling that several loaders share sits in the middle of the chain: in
 * `TintedNodeLoader`, `LayerLoader`, `MenuItemLoader` and `ControlLoader`. The classes add no
 * fields, so the node, its parent and the reader reach each method as arguments.
 */
#pragma once
// The node loaders of the builder's classes: each makes its node and
// handles its class's property names, handing every other name back to the
// base loader of the same kind.
#include "scenebuilder/NodeLoader.h"

namespace ge {
// Forward declarations are enough here, because these types serve only as template arguments and
// no declaration below needs their size or members. Code that defines the template's methods needs
// the full types.
class Label;
class LayerColor;
class Sprite;
}  // namespace ge

namespace scenebuilder {

// A loader whose node, when it is a `Drawn`, takes "color", "opacity" and
// "blendFunc"; every other name goes on to `Base`.
template <class Base, class Drawn>
class TintedNodeLoader : public Base {
protected:
    // The overrides are checked against `Base` when the template is instantiated, so `Base` must
    // already have virtual methods with exactly these parameters. The bodies are not in this
    // header: a new pair of `Base` and `Drawn` needs its own explicit instantiation where the
    // bodies are visible, or it fails at link time.
    void applyColor3(ge::Node* node, ge::Node* parent, const char* name, const ge::Color3B& value, SBReader* reader) override;
    void applyByte(ge::Node* node, ge::Node* parent, const char* name, unsigned char value, SBReader* reader) override;
    void applyBlendFunc(ge::Node* node, ge::Node* parent, const char* name, const ge::BlendFunc& value, SBReader* reader) override;
};

// Serves plain layers and is also the base for the colour, gradient and menu loaders, so a change
// to its `applyCheck` reaches all of them.
class LayerLoader : public NodeLoader {
public:
    // Being static, this cannot be overridden; each concrete loader declares its own `create`,
    // which hides the inherited one. A subclass that left it out would still compile, but calling
    // `create` through it would yield a `LayerLoader`.
    static LayerLoader* create();

protected:
    ge::Node* createNode(ge::Node* parent, SBReader* reader) override;
    void applyCheck(ge::Node* node, ge::Node* parent, const char* name, bool value, SBReader* reader) override;
};

// Tells including files not to instantiate the template's methods themselves; exactly one source
// file has to hold the matching definition without `extern`. It stands after `LayerLoader` because
// a base class must be complete before the template can derive from it.
extern template class TintedNodeLoader<LayerLoader, ge::LayerColor>;

// Needs no `apply` methods of its own: a name is tried by the tinted template, then by
// `LayerLoader`, then by `NodeLoader`.
class LayerColorLoader : public TintedNodeLoader<LayerLoader, ge::LayerColor> {
public:
    static LayerColorLoader* create();

protected:
    ge::Node* createNode(ge::Node* parent, SBReader* reader) override;
};

// Derives from `LayerLoader` directly and not through the tinted template, so colour, byte and
// blend values are handled by its own overrides. A change to `TintedNodeLoader` does not reach it.
class LayerGradientLoader : public LayerLoader {
public:
    static LayerGradientLoader* create();

protected:
    ge::Node* createNode(ge::Node* parent, SBReader* reader) override;
    void applyColor3(ge::Node* node, ge::Node* parent, const char* name, const ge::Color3B& value, SBReader* reader) override;
    void applyByte(ge::Node* node, ge::Node* parent, const char* name, unsigned char value, SBReader* reader) override;
    void applyBlendFunc(ge::Node* node, ge::Node* parent, const char* name, const ge::BlendFunc& value, SBReader* reader) override;
    void applyPoint(ge::Node* node, ge::Node* parent, const char* name, const ge::Vec2& value, SBReader* reader) override;
};

// Differs from its base only in the node it makes; property values go through the inherited
// `LayerLoader` methods.
class MenuLoader : public LayerLoader {
public:
    static MenuLoader* create();

protected:
    ge::Node* createNode(ge::Node* parent, SBReader* reader) override;
};

// The two label loaders below share the single `ge::Label` instantiation, so a change to its tint
// handling affects both.
extern template class TintedNodeLoader<NodeLoader, ge::Sprite>;
extern template class TintedNodeLoader<NodeLoader, ge::Label>;

class SpriteLoader : public TintedNodeLoader<NodeLoader, ge::Sprite> {
public:
    static SpriteLoader* create();

protected:
    ge::Node* createNode(ge::Node* parent, SBReader* reader) override;
    void applySpriteFrame(ge::Node* node, ge::Node* parent, const char* name, ge::SpriteFrame* value, SBReader* reader) override;
    void applyFlip(ge::Node* node, ge::Node* parent, const char* name, bool* value, SBReader* reader) override;
};

// Sets its font through `applyFntFile`, where the TTF loader uses `applyFontTTF`; that difference
// in value kind is why the two label loaders stay separate although both work on a `ge::Label`.
class LabelBMFontLoader : public TintedNodeLoader<NodeLoader, ge::Label> {
public:
    static LabelBMFontLoader* create();

protected:
    ge::Node* createNode(ge::Node* parent, SBReader* reader) override;
    void applyFntFile(ge::Node* node, ge::Node* parent, const char* name, const char* value, SBReader* reader) override;
    void applyText(ge::Node* node, ge::Node* parent, const char* name, const char* value, SBReader* reader) override;
};

class LabelTTFLoader : public TintedNodeLoader<NodeLoader, ge::Label> {
public:
    static LabelTTFLoader* create();

protected:
    ge::Node* createNode(ge::Node* parent, SBReader* reader) override;
    void applyFontTTF(ge::Node* node, ge::Node* parent, const char* name, const char* value, SBReader* reader) override;
    void applyText(ge::Node* node, ge::Node* parent, const char* name, const char* value, SBReader* reader) override;
    void applyFloatScale(ge::Node* node, ge::Node* parent, const char* name, float value, SBReader* reader) override;
    void applyIntegerLabeled(ge::Node* node, ge::Node* parent, const char* name, int value, SBReader* reader) override;
    void applySize(ge::Node* node, ge::Node* parent, const char* name, const ge::Size& value, SBReader* reader) override;
};

// Takes colour, byte and blend values in its own overrides, since it derives from `NodeLoader`
// without the tinted template in between.
class Scale9SpriteLoader : public NodeLoader {
public:
    static Scale9SpriteLoader* create();

protected:
    ge::Node* createNode(ge::Node* parent, SBReader* reader) override;
    void applySpriteFrame(ge::Node* node, ge::Node* parent, const char* name, ge::SpriteFrame* value, SBReader* reader) override;
    void applyColor3(ge::Node* node, ge::Node* parent, const char* name, const ge::Color3B& value, SBReader* reader) override;
    void applyByte(ge::Node* node, ge::Node* parent, const char* name, unsigned char value, SBReader* reader) override;
    void applyBlendFunc(ge::Node* node, ge::Node* parent, const char* name, const ge::BlendFunc& value, SBReader* reader) override;
    void applySize(ge::Node* node, ge::Node* parent, const char* name, const ge::Size& value, SBReader* reader) override;
    void applyFloat(ge::Node* node, ge::Node* parent, const char* name, float value, SBReader* reader) override;
};

class ScrollViewLoader : public NodeLoader {
public:
    static ScrollViewLoader* create();

protected:
    ge::Node* createNode(ge::Node* parent, SBReader* reader) override;
    void applySize(ge::Node* node, ge::Node* parent, const char* name, const ge::Size& value, SBReader* reader) override;
    void applyCheck(ge::Node* node, ge::Node* parent, const char* name, bool value, SBReader* reader) override;
    void applySBFile(ge::Node* node, ge::Node* parent, const char* name, ge::Node* value, SBReader* reader) override;
    void applyFloat(ge::Node* node, ge::Node* parent, const char* name, float value, SBReader* reader) override;
    void applyIntegerLabeled(ge::Node* node, ge::Node* parent, const char* name, int value, SBReader* reader) override;
};

class SBFileLoader : public NodeLoader {
public:
    static SBFileLoader* create();

protected:
    ge::Node* createNode(ge::Node* parent, SBReader* reader) override;
    void applySBFile(ge::Node* node, ge::Node* parent, const char* name, ge::Node* value, SBReader* reader) override;
};

// A shared step with neither `create` nor `createNode`; a subclass supplies the item and inherits
// the check and block handling.
class MenuItemLoader : public NodeLoader {
protected:
    void applyCheck(ge::Node* node, ge::Node* parent, const char* name, bool value, SBReader* reader) override;
    void applyBlock(ge::Node* node, ge::Node* parent, const char* name, BlockData* value, SBReader* reader) override;
};

class MenuItemImageLoader : public MenuItemLoader {
public:
    static MenuItemImageLoader* create();

protected:
    ge::Node* createNode(ge::Node* parent, SBReader* reader) override;
    void applySpriteFrame(ge::Node* node, ge::Node* parent, const char* name, ge::SpriteFrame* value, SBReader* reader) override;
};

// Holds what controls have in common and makes no node itself. Block values for a button arrive
// here, as `ControlButtonLoader` does not override `applyBlockControl`.
class ControlLoader : public NodeLoader {
protected:
    void applyCheck(ge::Node* node, ge::Node* parent, const char* name, bool value, SBReader* reader) override;
    void applyBlockControl(ge::Node* node, ge::Node* parent, const char* name, BlockControlData* value, SBReader* reader) override;
};

class ControlButtonLoader : public ControlLoader {
public:
    static ControlButtonLoader* create();

protected:
    ge::Node* createNode(ge::Node* parent, SBReader* reader) override;
    // Replaces the `ControlLoader` method of the same name, so names that the control level
    // handles must be passed on to `ControlLoader`; going directly to `NodeLoader` would skip
    // them.
    void applyCheck(ge::Node* node, ge::Node* parent, const char* name, bool value, SBReader* reader) override;
    void applyString(ge::Node* node, ge::Node* parent, const char* name, const char* value, SBReader* reader) override;
    void applyFontTTF(ge::Node* node, ge::Node* parent, const char* name, const char* value, SBReader* reader) override;
    void applyFloatScale(ge::Node* node, ge::Node* parent, const char* name, float value, SBReader* reader) override;
    void applyPoint(ge::Node* node, ge::Node* parent, const char* name, const ge::Vec2& value, SBReader* reader) override;
    void applySize(ge::Node* node, ge::Node* parent, const char* name, const ge::Size& value, SBReader* reader) override;
    void applySpriteFrame(ge::Node* node, ge::Node* parent, const char* name, ge::SpriteFrame* value, SBReader* reader) override;
    void applyColor3(ge::Node* node, ge::Node* parent, const char* name, const ge::Color3B& value, SBReader* reader) override;
};

// Overrides the blend value but not `applyColor3` or `applyByte`, so values of those two kinds run
// directly in `NodeLoader`.
class ParticleSystemQuadLoader : public NodeLoader {
public:
    static ParticleSystemQuadLoader* create();

protected:
    ge::Node* createNode(ge::Node* parent, SBReader* reader) override;
    void applyIntegerLabeled(ge::Node* node, ge::Node* parent, const char* name, int value, SBReader* reader) override;
    void applyPoint(ge::Node* node, ge::Node* parent, const char* name, const ge::Vec2& value, SBReader* reader) override;
    void applyFloat(ge::Node* node, ge::Node* parent, const char* name, float value, SBReader* reader) override;
    void applyInteger(ge::Node* node, ge::Node* parent, const char* name, int value, SBReader* reader) override;
    void applyFloatVar(ge::Node* node, ge::Node* parent, const char* name, float* value, SBReader* reader) override;
    void applyColor4FVar(ge::Node* node, ge::Node* parent, const char* name, ge::Color4F* value, SBReader* reader) override;
    void applyBlendFunc(ge::Node* node, ge::Node* parent, const char* name, const ge::BlendFunc& value, SBReader* reader) override;
    void applyTexture(ge::Node* node, ge::Node* parent, const char* name, ge::Texture2D* value, SBReader* reader) override;
};

}  // namespace scenebuilder
