#pragma once
// A fading ribbon behind a moving point. Each frame the head position is
// recorded as a new point (unless it moved less than the minimum segment),
// every point fades over the fade time, and the points become a textured
// triangle strip of the stroke width whose vertex alphas carry the fade.
// The node itself stays at its parent's origin: its position setters move
// the head, so the ribbon lives in the parent's coordinates.
#include <cstdint>
#include <string>

#include "core/RefPtr.h"
#include "core/math/Color.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "renderer/CustomCommand.h"
#include "renderer/TextureProtocol.h"
#include "renderer/Types.h"
#include "scene/Node.h"

namespace ge {

class Texture2D;

class MotionStreak : public Node, public TextureProtocol {
public:
    // The most points a streak may keep: 60 per second of fade, plus 2.
    static constexpr unsigned int MAX_POINTS = 1u << 16;

    // Fade in seconds (positive); minSeg -1 means stroke / 5. Null when the
    // fade is not positive or needs more than MAX_POINTS points.
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path);
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path);
    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    // Sets the node colour and recolours every point; alphas stay.
    void tintWithColor(const Color3B& color);
    // Forgets the points; the head position stays.
    void reset();

    bool isFastMode() const { return _fastMode; }
    void setFastMode(bool fastMode) { _fastMode = fastMode; }
    bool isStartingPositionInitialized() const { return _startingPositionInitialized; }
    void setStartingPositionInitialized(bool initialized) { _startingPositionInitialized = initialized; }

    // The head position.
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    const Vec2& getPosition() const override { return _positionR; }
    void getPosition(float* x, float* y) const override;
    void setPositionX(float x) override;
    float getPositionX() const override { return _positionR.x; }
    void setPositionY(float y) override;
    float getPositionY() const override { return _positionR.y; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void update(float delta) override;

    // Fading comes from the points alone.
    uint8_t getOpacity() const override { return 0; }
    void setOpacity(uint8_t) override {}
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }

    Texture2D* getTexture() const override { return _texture.get(); }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    MotionStreak() = default;
    ~MotionStreak() override;

protected:
    void onDraw(const Mat4& transform, uint32_t flags);
    void freeArrays();

    bool _fastMode = false;
    bool _startingPositionInitialized = false;
    RefPtr<Texture2D> _texture;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vec2 _positionR;
    float _stroke = 0.0f;
    float _fadeDelta = 0.0f;
    // Squared.
    float _minSeg = 0.0f;
    unsigned int _maxPoints = 0;
    unsigned int _nuPoints = 0;
    unsigned int _previousNuPoints = 0;
    // Oldest first; all from the C allocator, sized by _maxPoints.
    Vec2* _pointVertexes = nullptr;
    float* _pointState = nullptr;
    Vec2* _vertices = nullptr;        // two per point
    uint8_t* _colorPointer = nullptr;  // RGBA of both vertices of each point
    Tex2F* _texCoords = nullptr;       // two per point
    CustomCommand _customCommand;
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
};

}  // namespace ge
