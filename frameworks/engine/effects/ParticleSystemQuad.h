#pragma once
// The drawable particle system: one textured, coloured, rotated square per
// living particle. Self-drawing, it writes its own quad array and submits one
// quad command per frame (the renderer stages the quads in its shared
// buffers). Batched, its quads live in the batch node's texture atlas.
#include <string>

#include "core/math/Geometry.h"
#include "effects/ParticleSystem.h"
#include "renderer/QuadCommand.h"
#include "renderer/Types.h"

namespace ge {

class EventCustom;
class SpriteFrame;

class ParticleSystemQuad : public ParticleSystem {
public:
    static ParticleSystemQuad* create();
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* create(const ValueMap& dictionary);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    ~ParticleSystemQuad() override;

    bool initWithParticleCount(int numberOfParticles) override;

    std::string getDescription() const override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void updateParticleQuad(ParticleRecord* particle, const Vec2& newPosition) override;
    void postStep() override;
    void setBatchNode(ParticleBatchNode* batchNode) override;
    void setTotalParticles(int totalParticles) override;
    void setTexture(Texture2D* texture) override;

    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    void setDisplayFrame(SpriteFrame* spriteFrame);
    void refreshTextureCoordinates();
    // The renderer stages the quads in its own buffers, so a recreated GL
    // context leaves this system nothing to rebuild.
    void listenRendererRecreated(EventCustom* event) { (void)event; }

    // The quads of a self-drawing system (null while batched).
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }

protected:
    ParticleSystemQuad() = default;
    friend struct CreateAccess;

    bool allocateQuadBuffers();
    void fillTextureCoordinates(const Rect& rect);
    void disableBatchedParticle(int atlasSlot) override;
    // The quad slots this system writes: its own array, or its run of the
    // batch atlas (null when there is none).
    V3F_C4B_T2F_Quad* quadSlots() const;

    V3F_C4B_T2F_Quad* _quads = nullptr;
    QuadCommand _quadCommand;
};

}  // namespace ge
