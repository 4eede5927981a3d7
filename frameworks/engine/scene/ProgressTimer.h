#pragma once
// Shows part of a sprite by a percentage: a radial sweep clockwise from 12
// o'clock around a midpoint, or a bar growing from a midpoint. The sprite is
// not drawn itself: the timer draws a small vertex list in the sprite's
// space (positions and texture coordinates interpolated from its quad) with
// the sprite's texture, blend function and colour.
//
// Geometry is worked out in "alpha space", the unit square over the sprite's
// quad. Only a change of percentage rebuilds it: after a change of type,
// direction or sprite nothing is drawn until the percentage changes.
#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "renderer/CustomCommand.h"
#include "renderer/Types.h"
#include "scene/Node.h"

namespace ge {

class Sprite;

class ProgressTimer : public Node {
public:
    enum class Type : int32_t {
        RADIAL = 0,
        BAR = 1,
    };

    // Radial, percentage 0, midpoint (0.5, 0.5), change rate (1, 1), anchor
    // (0.5, 0.5). A null sprite gives a timer that draws nothing.
    static ProgressTimer* create(Sprite* sprite);
    bool initWithSprite(Sprite* sprite);

    Type getType() const { return _type; }
    // Drops the geometry when the type changes.
    void setType(Type type);
    float getPercentage() const { return _percentage; }
    // Clamped to 0..100; rebuilds the geometry when the value changes.
    void setPercentage(float percentage);
    bool isReverseDirection() const { return _reverseDirection; }
    // Radial: counter-clockwise; bar: shows the complement.
    void setReverseDirection(bool reverse);
    const Vec2& getMidpoint() const { return _midpoint; }
    // Each coordinate clamped to 0..1.
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getBarChangeRate() const { return _barChangeRate; }
    // Per axis: 1 grows along it, 0 keeps it full.
    void setBarChangeRate(const Vec2& rate) { _barChangeRate = rate; }
    Sprite* getSprite() const { return _sprite.get(); }
    // Takes the sprite's content size and drops the geometry; null leaves
    // the timer without a sprite.
    void setSprite(Sprite* sprite);

    // The vertices of the last rebuild (empty when dropped).
    const std::vector<V2F_C4B_T2F>& getVertexData() const { return _vertexData; }

    void setAnchorPoint(const Vec2& anchorPoint) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    bool fillsContentSize() const override { return true; }
    // Colour and opacity are the sprite's.
    uint8_t getOpacity() const override;
    void setOpacity(uint8_t opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;

    // Alpha space to the sprite's texture coordinates and positions.
    Tex2F textureCoordFromAlphaPoint(Vec2 alpha) const;
    Vec2 vertexFromAlphaPoint(Vec2 alpha) const;

    ProgressTimer();
    ~ProgressTimer() override;

protected:
    void updateColor() override;
    void appendHeldNodes(std::vector<const Node*>& held) const override;

private:
    void updateProgress();
    void updateRadial();
    void updateBar();
    // Corner i of the unit square in sweep order (clockwise from the top
    // right, or counter-clockwise from the top left when reversed).
    Vec2 boundaryTexCoord(int index) const;
    V2F_C4B_T2F vertexAt(const Vec2& alpha) const;
    void onDraw(const Mat4& transform, uint32_t flags);

    Type _type = Type::RADIAL;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
    float _percentage = 0.0f;
    RefPtr<Sprite> _sprite;
    std::vector<V2F_C4B_T2F> _vertexData;
    CustomCommand _customCommand;
    Mat4 _drawTransform;
    bool _reverseDirection = false;
};

}  // namespace ge
