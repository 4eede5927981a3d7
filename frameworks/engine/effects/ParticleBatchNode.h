#pragma once
// Draws particle systems that share one texture with one batch command. Each
// child (a ParticleSystemQuad) owns a run of quad slots in the batch's
// texture atlas, as many as its total particles, in child order (local z
// order, then order of insertion), and writes its quads there during its own
// update. The batch does not visit its children.
#include <string>

#include "core/RefPtr.h"
#include "renderer/BatchCommand.h"
#include "renderer/TextureProtocol.h"
#include "scene/Node.h"

namespace ge {

class ParticleSystem;
class TextureAtlas;

class ParticleBatchNode : public Node, public TextureProtocol {
public:
    static constexpr int DEFAULT_CAPACITY = 500;

    static ParticleBatchNode* create(const std::string& fileImage, int capacity = DEFAULT_CAPACITY);
    static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity = DEFAULT_CAPACITY);

    ~ParticleBatchNode() override;

    bool initWithTexture(Texture2D* texture, int capacity);

    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void insertChild(ParticleSystem* system, int index);
    void removeChild(Node* child, bool cleanup = true) override;
    void removeChildAtIndex(int index, bool doCleanup);
    void removeAllChildrenWithCleanup(bool doCleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void disableParticle(int particleIndex);

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas.get(); }
    // Holds the given atlas (and lets the old one go).
    void setTextureAtlas(TextureAtlas* atlas) { _textureAtlas = atlas; }

protected:
    ParticleBatchNode() = default;
    friend struct CreateAccess;

    // Common to both addChild forms: the child's position in the children
    // list, or -1 when it is refused.
    int insertSystemChild(ParticleSystem* child, int z, int tag, const std::string& name, bool setTag);
    void updateAllAtlasIndexes();

    RefPtr<TextureAtlas> _textureAtlas;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
};

}  // namespace ge
