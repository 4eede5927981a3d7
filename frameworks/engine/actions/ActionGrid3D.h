#pragma once
// The effects that move the vertices of a continuous grid (Grid3D): waves in
// depth, flips, a lens, ripples, shaking, liquid and plain waves, a twirl and
// the page turn. Each update recomputes the moved vertices from the
// laid-out ones, so an effect can be run again on the same grid. Amplitude
// effects scale their amplitude by an amplitude rate (1 after creation).
#include "actions/ActionGrid.h"

namespace ge {

using AmplitudeGrid3DAction = WithAmplitude<Grid3DAction>;

// Every vertex moves in depth along a sine over x + y.
class Waves3D : public AmplitudeGrid3DAction {
public:
    static Waves3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    Waves3D* clone() const override;
    void update(float time) override;

private:
    unsigned int _waves = 0;
};

// Turns the picture over around its vertical axis (one cell).
class FlipX3D : public Grid3DAction {
public:
    static FlipX3D* create(float duration);
    FlipX3D* clone() const override;
    void update(float time) override;

protected:
    bool initWithDuration(float duration) { return GridAction::initWithDuration(duration, Size(1, 1)); }
};

// Turns the picture over around its horizontal axis (one cell).
class FlipY3D : public FlipX3D {
public:
    static FlipY3D* create(float duration);
    FlipY3D* clone() const override;
    void update(float time) override;
};

// A lens over a circle: vertices inside it rise (or sink when concave).
class Lens3D : public Grid3DAction {
public:
    static Lens3D* create(float duration, const Size& gridSize, const Vec2& position, float radius);
    Lens3D* clone() const override;
    void update(float time) override;

    float getLensEffect() const { return _lensEffect; }
    void setLensEffect(float effect) { _lensEffect = effect; }
    void setConcave(bool concave) { _concave = concave; }
    const Vec2& getPosition() const { return _position; }
    // Recomputes the lens at the next update when the centre changed.
    void setPosition(const Vec2& position);

private:
    Vec2 _position;
    float _radius = 0.0f;
    float _lensEffect = 0.7f;
    bool _concave = false;
    bool _dirty = true;
};

// Circular waves in depth around a centre, fading towards the radius.
class Ripple3D : public AmplitudeGrid3DAction {
public:
    static Ripple3D* create(float duration, const Size& gridSize, const Vec2& position, float radius,
                            unsigned int waves, float amplitude);
    Ripple3D* clone() const override;
    void update(float time) override;

    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }

private:
    Vec2 _position;
    float _radius = 0.0f;
    unsigned int _waves = 0;
};

// Every vertex moves by a random whole number of pixels within the range
// (-range … range - 1); a range of 0 or below leaves the grid still.
class Shaky3D : public Grid3DAction {
public:
    static Shaky3D* create(float duration, const Size& gridSize, int range, bool shakeZ);
    Shaky3D* clone() const override;
    void update(float time) override;

private:
    int _randrange = 0;
    bool _shakeZ = false;
};

// Inner vertices sway in x and y.
class Liquid : public AmplitudeGrid3DAction {
public:
    static Liquid* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    Liquid* clone() const override;
    void update(float time) override;

private:
    unsigned int _waves = 0;
};

// Horizontal waves move vertices along y, vertical waves along x.
class Waves : public AmplitudeGrid3DAction {
public:
    static Waves* create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                         bool vertical);
    Waves* clone() const override;
    void update(float time) override;

private:
    unsigned int _waves = 0;
    bool _horizontal = false;
    bool _vertical = false;
};

// Turns vertices around a centre by an angle that grows with their distance
// from the middle of the grid.
class Twirl : public AmplitudeGrid3DAction {
public:
    static Twirl* create(float duration, const Size& gridSize, Vec2 position, unsigned int twirls, float amplitude);
    Twirl* clone() const override;
    void update(float time) override;

    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }

private:
    Vec2 _position;
    unsigned int _twirls = 0;
};

// Curls the picture up from its bottom-right corner like a book page; the
// grid is drawn with depth testing.
class PageTurn3D : public Grid3DAction {
public:
    static PageTurn3D* create(float duration, const Size& gridSize);
    GridBase* getGrid() override;
    PageTurn3D* clone() const override;
    void update(float time) override;
};

}  // namespace ge
