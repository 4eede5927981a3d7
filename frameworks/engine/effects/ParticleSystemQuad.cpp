/*
 * Keeps one quad per particle slot and hands the living ones to the renderer as a single command,
 * or writes them into a batch node's atlas. Corner positions and colour are rewritten particle by
 * particle, while texture coordinates are filled for the whole run of slots when the texture,
 * rectangle or storage changes. Both kinds of write go through quadSlots(), which picks the
 * storage and may return null. Joining a batch gives up the own array, and leaving it allocates a
 * new one.
 */
#include "effects/ParticleSystemQuad.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Director.h"
#include "core/DrawnArea.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "effects/ParticleBatchNode.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/SpriteFrame.h"

namespace ge {

namespace {
// The step through int keeps the conversion defined for values above 255, which then wrap modulo
// 256: 127.5 becomes 127 and 300 becomes 44.
uint8_t colourByte(float value) { return static_cast<uint8_t>(static_cast<int>(value)); }
}  // namespace

ParticleSystemQuad* ParticleSystemQuad::create() {
    return createWith<ParticleSystemQuad>(&ParticleSystemQuad::init);
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    return createWith<ParticleSystemQuad>(&ParticleSystemQuad::initWithPlistFile, plistFile);
}

ParticleSystemQuad* ParticleSystemQuad::create(const ValueMap& dictionary) {
    return createWith<ParticleSystemQuad>(
        [&](ParticleSystemQuad* system) { return system->initWithDefinition(dictionary, ""); });
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleSystemQuad>(&ParticleSystemQuad::initWithParticleCount, numberOfParticles);
}

ParticleSystemQuad::~ParticleSystemQuad() { std::free(_quads); }

bool ParticleSystemQuad::initWithParticleCount(int numberOfParticles) {
    if (!ParticleSystem::initWithParticleCount(numberOfParticles)) return false;
    // The array is sized from _totalParticles, so this comes after the base initialiser. A batched
    // system skips it because its quads live in the atlas.
    if (!_batchNode && !allocateQuadBuffers()) return false;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

bool ParticleSystemQuad::allocateQuadBuffers() {
    // A command queued by a visit may still read the old quads.
    Renderer::freeWhenUnread(_quads);
    // calloc zeroes the slots, so one that has not been written is a quad without area. Its
    // texture coordinates stay zero until fillTextureCoordinates runs.
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(static_cast<size_t>(_totalParticles), sizeof(V3F_C4B_T2F_Quad)));
    if (!_quads) {
        log("ge: Particle system: not enough memory");
        return false;
    }
    return true;
}

std::string ParticleSystemQuad::getDescription() const {
    return StringUtils::format("<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag, _totalParticles);
}

V3F_C4B_T2F_Quad* ParticleSystemQuad::quadSlots() const {
    if (!_batchNode) return _quads;
    // The system's run of quads must lie inside the batch's atlas.
    TextureAtlas* atlas = _batchNode->getTextureAtlas();
    // The sum is taken in 64 bits so that it cannot overflow an int. With a capacity of 100 and
    // _atlasIndex 60, 40 particles fit and 41 give null.
    if (!atlas || _atlasIndex < 0 || int64_t(_atlasIndex) + _totalParticles > int64_t(atlas->getCapacity())) {
        return nullptr;
    }
    return atlas->getQuads() + _atlasIndex;
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    if (!texture) {
        ParticleSystem::setTexture(nullptr);
        return;
    }
    const Size size = texture->getContentSize();
    setTextureWithRect(texture, Rect(0, 0, size.width, size.height));
}

// The texture is replaced before the coordinates are filled, because fillTextureCoordinates
// divides by the pixel size of the current one.
void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    if (!texture) return;
    // The base setter is named explicitly: this class's own setTexture calls back into this method
    // and would recurse without end. Textures are compared by GL name, so another object with the
    // same name does not replace the current one.
    if (!_texture || texture->getName() != _texture->getName()) ParticleSystem::setTexture(texture);
    fillTextureCoordinates(rect);
}

// Just the frame's texture is taken, and setTexture then maps all of it. A frame on the current
// texture changes nothing.
void ParticleSystemQuad::setDisplayFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame || !spriteFrame->getTexture()) return;
    if (!_texture || spriteFrame->getTexture()->getName() != _texture->getName()) setTexture(spriteFrame->getTexture());
}

void ParticleSystemQuad::refreshTextureCoordinates() {
    if (!_texture) return;
    const Size size = _texture->getContentSize();
    fillTextureCoordinates(Rect(0, 0, size.width, size.height));
}

// Converts a rectangle in points to pixels with the content scale, then to fractions of the
// texture. With scale 2 and a texture of 128 by 128 pixels, a 32 by 32 point rectangle at the
// origin covers 64 pixels, so right and bottom are both 0.5.
void ParticleSystemQuad::fillTextureCoordinates(const Rect& pointRect) {
    const float scale = Director::getInstance()->getContentScaleFactor();
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }
    if (wide <= 0 || high <= 0) return;
    const float left = rect.origin.x / wide;
    const float right = left + rect.size.width / wide;
    const float top = rect.origin.y / high;
    const float bottom = top + rect.size.height / high;

    V3F_C4B_T2F_Quad* quads = quadSlots();
    if (!quads) return;
    // Slots without a living particle are filled too, so a particle born later needs just a
    // position and a colour.
    for (int i = 0; i < _totalParticles; ++i) {
        V3F_C4B_T2F_Quad& q = quads[i];
        q.tl.texCoords = Tex2F(left, top);
        q.bl.texCoords = Tex2F(left, bottom);
        q.tr.texCoords = Tex2F(right, top);
        q.br.texCoords = Tex2F(right, bottom);
    }
}

void ParticleSystemQuad::updateParticleQuad(ParticleRecord* particle, const Vec2& newPosition) {
    V3F_C4B_T2F_Quad* quads = quadSlots();
    if (!quads) return;
    // quads already starts at this system's run in the atlas, so particle->atlasIndex counts from
    // the start of that run. A self-drawing system writes slot _particleIdx, so the caller must
    // keep that index in step with the particle it passes.
    V3F_C4B_T2F_Quad* quad = _batchNode ? quads + particle->atlasIndex : quads + _particleIdx;

    const Color4F& c = particle->color;
    Color4B colour;
    // With _opacityModifyRGB the colour is multiplied by alpha before it becomes bytes: red 1 with
    // alpha 0.5 is stored as 127 and 127, otherwise as 255 and 127.
    if (_opacityModifyRGB) {
        colour = Color4B(colourByte(c.r * c.a * 255), colourByte(c.g * c.a * 255), colourByte(c.b * c.a * 255),
                         colourByte(c.a * 255));
    } else {
        colour = Color4B(colourByte(c.r * 255), colourByte(c.g * 255), colourByte(c.b * 255), colourByte(c.a * 255));
    }
    quad->bl.colors = quad->br.colors = quad->tl.colors = quad->tr.colors = colour;

    const float s = particle->size * 0.5f;
    const float x = newPosition.x;
    const float y = newPosition.y;
    if (particle->rotation != 0) {
        // Degrees become radians, and the minus sign makes a positive rotation turn clockwise with
        // y pointing up. For size 2 and rotation 90, the bottom left corner offset (-1, -1) lands
        // at (-1, 1).
        const float theta = -particle->rotation * 0.017453292f;
        const float cr = std::cos(theta);
        const float sr = std::sin(theta);
        auto corner = [&](Vec3& v, float dx, float dy) {
            v.x = dx * cr - dy * sr + x;
            v.y = dx * sr + dy * cr + y;
        };
        corner(quad->bl.vertices, -s, -s);
        corner(quad->br.vertices, s, -s);
        corner(quad->tr.vertices, s, s);
        corner(quad->tl.vertices, -s, s);
    } else {
        // The unrotated square needs no sine or cosine. The corners match what the rotated branch
        // would give for an angle of zero.
        quad->bl.vertices.x = x - s;
        quad->bl.vertices.y = y - s;
        quad->br.vertices.x = x + s;
        quad->br.vertices.y = y - s;
        quad->tl.vertices.x = x - s;
        quad->tl.vertices.y = y + s;
        quad->tr.vertices.x = x + s;
        quad->tr.vertices.y = y + s;
    }
}

// The renderer stages the quads of each command itself: nothing to upload.
void ParticleSystemQuad::postStep() {}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    // A system without a texture has nothing to sample: it draws nothing.
    if (_particleIdx < 1 || !_quads || !_texture) return;
    // _particleIdx is the number of quads to draw. Since updateParticleQuad also uses it as the
    // write slot, the living quads sit at the front of the array and stale ones behind them are
    // left out.
    _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, _quads, _particleIdx,
                      transform);
    renderer->addCommand(&_quadCommand, this);
}

void ParticleSystemQuad::setTotalParticles(int totalParticles) {
    if (totalParticles < 0) totalParticles = 0;
    if (_batchNode && totalParticles != _totalParticles) {
        // The run in the batch atlas keeps the size it got on joining.
        log("Particle system: a batched system keeps its %d particles", _totalParticles);
        return;
    }
    // The test is against the allocated size, not the current count. After 100 slots were
    // allocated, going down to 40 and back up to 90 reuses the same arrays.
    if (totalParticles > _allocatedParticles) {
        if (totalParticles > kMaxParticles) {
            LoadBudget::refuse("Particle system: refused a particle count of %d (1 to %d)", totalParticles, kMaxParticles);
            return;
        }
        const size_t count = static_cast<size_t>(totalParticles);
        // Growing within a load charges the particles added, and the area
        // they can fill at their largest.
        const size_t added = count - static_cast<size_t>(_allocatedParticles);
        if (!LoadBudget::charge(LoadBudget::Kind::Particle, added) ||
            !drawnAreaFits(double(added), largestParticleArea())) {
            return;
        }
        // Both arrays are allocated before either old one is released, so a failure leaves the
        // system as it was. std::free accepts null, which covers the case where just one
        // allocation failed.
        auto* particles = static_cast<ParticleRecord*>(std::calloc(count, sizeof(ParticleRecord)));
        auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(count, sizeof(V3F_C4B_T2F_Quad)));
        if (!particles || !quads) {
            std::free(particles);
            std::free(quads);
            log("Particle system: out of memory");
            return;
        }
        std::free(_particles);
        Renderer::freeWhenUnread(_quads);  // a queued command may still read them
        _particles = particles;
        _quads = quads;
        _allocatedParticles = _totalParticles = totalParticles;
        // The new records are blank, so the living particles are dropped and both counters restart
        // at zero.
        _particleCount = 0;
        _particleIdx = 0;
        // The new quads have zero texture coordinates and would otherwise sample a single point of
        // the texture.
        refreshTextureCoordinates();
    } else {
        _totalParticles = totalParticles;
    }
    // Spreads the full count over one lifetime: 100 particles with a _life of 2 give a rate of 50.
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    resetSystem();
}

// Handles three moves. Joining a batch copies the quads into the atlas and drops the own array,
// leaving one allocates a new array, and going from one batch to another touches no own storage
// because there is none.
void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) return;
    ParticleBatchNode* oldBatch = _batchNode;
    ParticleSystem::setBatchNode(batchNode);
    // The quads are moved after the base class has accepted the change, so a refusal leaves the
    // storage matching the old batch.
    if (_batchNode != batchNode) return;  // refused
    if (batchNode && !oldBatch) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        if (atlas && _quads && _atlasIndex + _totalParticles <= atlas->getCapacity()) {
            std::memcpy(atlas->getQuads() + _atlasIndex, _quads, sizeof(V3F_C4B_T2F_Quad) * _totalParticles);
        }
        Renderer::freeWhenUnread(_quads);  // a queued command may still read them
        _quads = nullptr;
    } else if (!batchNode) {
        // The new array starts zeroed, so texture coordinates are written below. Positions and
        // colours come back as updateParticleQuad runs for each particle.
        if (!allocateQuadBuffers()) return;
        if (oldBatch && oldBatch->getTexture()) {
            Texture2D* texture = oldBatch->getTexture();
            const Size size = texture->getContentSize();
            if (_texture == texture)
                fillTextureCoordinates(Rect(0, 0, size.width, size.height));
            else
                setTexture(texture);
        }
    }
}

void ParticleSystemQuad::disableBatchedParticle(int atlasSlot) {
    if (_batchNode) _batchNode->disableParticle(atlasSlot);
}

}  // namespace ge
