/*
 * Shows part of a sprite according to a percentage, either as a sweep around a midpoint or as a
 * bar. The shape is worked out in a unit square, with (0, 0) at the bottom left and (1, 1) at the
 * top right, and vertexAt maps each point to the sprite's position, texture coordinate and colour.
 * updateProgress fills _vertexData, draw queues a command, and onDraw later hands the vertices to
 * OpenGL. An empty _vertexData means there is no valid shape, and nothing is drawn.
 */
#include "scene/ProgressTimer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"

namespace ge {

namespace {

// The four corners of the unit square packed two bits each (x, y): read from
// the low end they run clockwise from the top right, from the high end
// counter-clockwise from the top left.
constexpr unsigned kCornerBits = 0x4B;

float clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    return createWith<ProgressTimer>(&ProgressTimer::initWithSprite, sprite);
}

ProgressTimer::ProgressTimer() {
    // The callback is bound once and reads _drawTransform when it runs, so each frame uses the
    // transform that draw stored last.
    _customCommand.func = [this] { onDraw(_drawTransform, 0); };
}

ProgressTimer::~ProgressTimer() = default;

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    _percentage = 0.0f;
    _vertexData.clear();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    setMidpoint(Vec2(0.5f, 0.5f));
    setBarChangeRate(Vec2(1.0f, 1.0f));
    setSprite(sprite);
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

// --- properties ---

void ProgressTimer::setType(Type type) {
    if (type == _type) return;
    // The old vertices must go because updateRadial reuses them when the count matches: a bar has
    // 4 vertices, and so has a fan that has passed one corner.
    _vertexData.clear();
    _type = type;
}

void ProgressTimer::setPercentage(float percentage) {
    // The comparison uses the raw value, so 150 at a current 100 passes it, is clamped to 100 and
    // rebuilds the same shape.
    if (percentage == _percentage) return;
    _percentage = std::clamp(percentage, 0.0f, 100.0f);
    updateProgress();
}

void ProgressTimer::setReverseDirection(bool reverse) {
    if (reverse == _reverseDirection) return;
    _reverseDirection = reverse;
    // Both directions can give fans of equal size, but their corners run in opposite order, so
    // kept vertices would be wrong.
    _vertexData.clear();
}

// Clamping keeps the start of the radial ray within the unit square.
void ProgressTimer::setMidpoint(const Vec2& midpoint) { _midpoint = Vec2(clamp01(midpoint.x), clamp01(midpoint.y)); }

void ProgressTimer::appendHeldNodes(std::vector<const Node*>& held) const {
    if (_sprite) held.push_back(_sprite.get());
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (sprite == _sprite || !mayKeep(sprite, Keeping::Beside, "ProgressTimer::setSprite")) return;
    _sprite = sprite;
    setContentSize(sprite ? sprite->getContentSize() : Size::ZERO);
    // The stored vertices were computed from the previous sprite's quad.
    _vertexData.clear();
}

void ProgressTimer::setAnchorPoint(const Vec2& anchorPoint) { Node::setAnchorPoint(anchorPoint); }

uint8_t ProgressTimer::getOpacity() const { return _sprite ? _sprite->getOpacity() : Node::getOpacity(); }

// The sprite is changed first because updateColor copies the colour out of its quad.
void ProgressTimer::setOpacity(uint8_t opacity) {
    if (_sprite) _sprite->setOpacity(opacity);
    updateColor();
}

const Color3B& ProgressTimer::getColor() const { return _sprite ? _sprite->getColor() : Node::getColor(); }

void ProgressTimer::setColor(const Color3B& color) {
    if (_sprite) _sprite->setColor(color);
    updateColor();
}

void ProgressTimer::updateColor() {
    if (!_sprite || _vertexData.empty()) return;
    // The top left colour is used for the whole shape, so differing corner colours are not carried
    // over.
    const Color4B color = _sprite->getQuad().tl.colors;
    for (V2F_C4B_T2F& vertex : _vertexData) vertex.colors = color;
}

// --- alpha space ---

Tex2F ProgressTimer::textureCoordFromAlphaPoint(Vec2 alpha) const {
    if (!_sprite) return Tex2F(0.0f, 0.0f);
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Tex2F min = quad.bl.texCoords;
    const Tex2F max = quad.tr.texCoords;
    // A rotated frame is stored turned by 90 degrees in the texture.
    if (_sprite->isTextureRectRotated()) std::swap(alpha.x, alpha.y);
    // Blends linearly between the bottom left and top right corners: with u running from 0.2 to
    // 0.6, an alpha of 0.25 gives 0.15 + 0.15 = 0.3.
    return Tex2F(min.u * (1.0f - alpha.x) + max.u * alpha.x, min.v * (1.0f - alpha.y) + max.v * alpha.y);
}

// No axes are swapped here, because a rotated frame is turned only in the texture and not on
// screen.
Vec2 ProgressTimer::vertexFromAlphaPoint(Vec2 alpha) const {
    if (!_sprite) return Vec2::ZERO;
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bl.vertices.x, quad.bl.vertices.y);
    const Vec2 max(quad.tr.vertices.x, quad.tr.vertices.y);
    return Vec2(min.x * (1.0f - alpha.x) + max.x * alpha.x, min.y * (1.0f - alpha.y) + max.y * alpha.y);
}

Vec2 ProgressTimer::boundaryTexCoord(int index) const {
    if (index < 0 || index >= 4) return Vec2::ZERO;
    auto bit = [](int n) { return static_cast<float>((kCornerBits >> n) & 1u); };
    // Index 1 reads bits 3 and 2 and gives (1, 0), the bottom right. Reversed, it reads bits 5 and
    // 4 and gives (0, 0), the bottom left.
    if (_reverseDirection) return Vec2(bit(7 - index * 2), bit(6 - index * 2));
    return Vec2(bit(index * 2 + 1), bit(index * 2));
}

V2F_C4B_T2F ProgressTimer::vertexAt(const Vec2& alpha) const {
    V2F_C4B_T2F vertex{};
    vertex.vertices = vertexFromAlphaPoint(alpha);
    vertex.texCoords = textureCoordFromAlphaPoint(alpha);
    vertex.colors = _sprite ? _sprite->getQuad().tl.colors : Color4B::WHITE;
    return vertex;
}

// --- geometry ---

void ProgressTimer::updateProgress() {
    if (!_sprite) return;
    if (_type == Type::RADIAL) {
        updateRadial();
    } else if (_type == Type::BAR) {
        updateBar();
    }
}

void ProgressTimer::updateRadial() {
    const float alpha = _percentage / 100.0f;
    // A positive angle turns counter-clockwise, so the normal clockwise sweep uses the remainder.
    // At 25 percent that is 270 degrees, which points to 3 o'clock.
    const float angle = 2.0f * static_cast<float>(M_PI) * (_reverseDirection ? alpha : 1.0f - alpha);
    const Vec2 topMid(_midpoint.x, 1.0f);
    const Vec2 percentagePt = topMid.rotateByAngle(_midpoint, angle);

    int index = 0;
    Vec2 hit;
    // Empty and full both point to 12 o'clock, so the ray cannot tell them apart. Empty passes no
    // corner and gives a fan without area; full passes all four.
    if (alpha == 0.0f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.0f) {
        hit = topMid;
        index = 4;
    } else {
        // The first edge of the square that the ray from the midpoint
        // through percentagePt meets; the top edge is split at 12 o'clock
        // (above the midpoint), seen from the corner where the sweep ends.
        const float split = _reverseDirection ? _midpoint.x : 1.0f - _midpoint.x;
        float minT = FLT_MAX;
        // Edge i ends at corner i, so a hit on it means that i corners have been passed. The top
        // edge is tried twice: as 0 for the part where the sweep starts and as 4 for the part
        // where it ends.
        for (int i = 0; i <= 4; ++i) {
            Vec2 edgeA = boundaryTexCoord(i % 4);
            Vec2 edgeB = boundaryTexCoord((i + 3) % 4);
            if (i == 0) {
                // With the midpoint at x = 0.3 and the normal direction, split is 0.7, and going
                // 0.7 of the way from (1, 1) to (0, 1) gives (0.3, 1), the point above the
                // midpoint.
                edgeB = edgeA.lerp(edgeB, split);
            } else if (i == 4) {
                edgeA = edgeA.lerp(edgeB, split);
            }
            float s = 0.0f, t = 0.0f;
            if (!Vec2::isLineIntersect(edgeA, edgeB, _midpoint, percentagePt, &s, &t)) continue;
            // Both top parts lie on one line and give the same t, so only s can tell which of them
            // was hit. The other edges need no such test, since the smallest t that is not
            // negative already picks the side the ray reaches first.
            if ((i == 0 || i == 4) && !(s >= 0.0f && s <= 1.0f)) continue;
            // A negative t lies behind the midpoint, on the opposite side of the square.
            if (t >= 0.0f && t < minT) {
                minT = t;
                index = i;
            }
        }
        hit = _midpoint + (percentagePt - _midpoint) * minT;
    }

    // The fan: midpoint, 12 o'clock, the corners swept, then the hit point.
    const size_t count = static_cast<size_t>(index) + 3;
    // While the hit stays on the same edge the count is unchanged, and only the last vertex has to
    // move. With the midpoint in the centre, 25 percent hits the right edge, so index is 1 and the
    // fan has 4 vertices: midpoint, top middle, top right and hit.
    if (_vertexData.size() != count) {
        _vertexData.assign(count, V2F_C4B_T2F{});
        _vertexData[0] = vertexAt(_midpoint);
        _vertexData[1] = vertexAt(topMid);
        for (int i = 0; i < index; ++i) _vertexData[static_cast<size_t>(i) + 2] = vertexAt(boundaryTexCoord(i));
    }
    _vertexData[count - 1] = vertexAt(hit);
    updateColor();
}

void ProgressTimer::updateBar() {
    const float alpha = _percentage / 100.0f;
    // This is half the bar's size. An axis with change rate 0 keeps its full extent, and one with
    // rate 1 grows with the percentage.
    const Vec2 offset = Vec2((1.0f - _barChangeRate.x) + alpha * _barChangeRate.x,
                             (1.0f - _barChangeRate.y) + alpha * _barChangeRate.y) *
                        0.5f;
    Vec2 min = _midpoint - offset;
    Vec2 max = _midpoint + offset;
    // Shift the bar back inside the unit square.
    auto keepInside = [](float& lo, float& hi) {
        if (lo < 0.0f) {
            hi += -lo;
            lo = 0.0f;
        }
        if (hi > 1.0f) {
            lo -= hi - 1.0f;
            hi = 1.0f;
        }
    };
    // Shifting keeps the length. With midpoint x 0, rate 1 and 40 percent, the range -0.2 to 0.2
    // becomes 0 to 0.4, so the bar grows from the left edge.
    keepInside(min.x, max.x);
    keepInside(min.y, max.y);

    if (!_reverseDirection) {
        _vertexData.resize(4);
        _vertexData[0] = vertexAt(Vec2(min.x, max.y));
        _vertexData[1] = vertexAt(Vec2(min.x, min.y));
        _vertexData[2] = vertexAt(Vec2(max.x, max.y));
        _vertexData[3] = vertexAt(Vec2(max.x, min.y));
    } else {
        // Everything outside [min, max]: the left strip 0-3, the right 4-7.
        if (_vertexData.size() != 8) {
            _vertexData.assign(8, V2F_C4B_T2F{});
            _vertexData[0] = vertexAt(Vec2(0.0f, 1.0f));
            _vertexData[1] = vertexAt(Vec2(0.0f, 0.0f));
            _vertexData[6] = vertexAt(Vec2(1.0f, 1.0f));
            _vertexData[7] = vertexAt(Vec2(1.0f, 0.0f));
        }
        _vertexData[2] = vertexAt(Vec2(min.x, max.y));
        _vertexData[3] = vertexAt(Vec2(min.x, min.y));
        _vertexData[4] = vertexAt(Vec2(max.x, max.y));
        _vertexData[5] = vertexAt(Vec2(max.x, min.y));
    }
    updateColor();
}

// --- drawing ---

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_vertexData.empty() || !_sprite) return;
    _customCommand.init(_globalZOrder, transform, flags);
    // The command runs after draw has returned, so the transform is kept in a member and not
    // captured by reference.
    _drawTransform = transform;
    if (renderer) renderer->addCommand(&_customCommand, this);
}

void ProgressTimer::onDraw(const Mat4& transform, uint32_t) {
    // The checks from draw are repeated because a setter may have emptied the vertices or removed
    // the sprite after the command was queued.
    if (_vertexData.empty() || !_sprite || !_glProgramState || !_glProgramState->getGLProgram()) return;
    GLProgram* program = _glProgramState->getGLProgram();
    program->use();
    program->setUniformsForBuiltins(transform);

    const BlendFunc& blend = _sprite->getBlendFunc();
    GL::blendFunc(blend.src, blend.dst);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::bindTexture2D(_sprite->getTexture() ? _sprite->getTexture()->getName() : 0);

    // Client-side arrays: no buffer may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const auto* base = reinterpret_cast<const uint8_t*>(_vertexData.data());
    const GLsizei stride = sizeof(V2F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(V2F_C4B_T2F, vertices));
    // GL_TRUE scales the colour bytes from 0..255 to 0..1 for the shader.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(V2F_C4B_T2F, colors));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(V2F_C4B_T2F, texCoords));

    const auto count = static_cast<GLsizei>(_vertexData.size());
    int calls = 1;
    if (_type == Type::RADIAL) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, count);
    } else if (!_reverseDirection) {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
    } else {
        // Two calls keep the strips apart: vertices 0-3 and 4-7. One strip of all 8 would also
        // fill the gap between them with triangles.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, count / 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 4, count / 2);
        calls = 2;
    }
    // The statistics count the reversed bar as two batches, while its vertices are counted once.
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(calls);
        renderer->addDrawnVertices(count);
    }
}

}  // namespace ge
