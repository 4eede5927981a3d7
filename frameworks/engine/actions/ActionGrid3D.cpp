/*
 * Bends a continuous grid by computing new places for its vertices from the laid-out ones. A
 * typical update walks the vertex indices, reads getOriginalVertex, applies a formula driven by
 * the time and writes setVertex, so nothing accumulates between updates. Lens3D and Shaky3D ignore
 * the time: the first recomputes only while its _dirty flag is set, the second draws new random
 * offsets. The create functions store the parameters before initWithDuration checks the grid size,
 * and clone goes back through create, then copies settings that create does not take.
 */
#include "actions/ActionGrid3D.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ge {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Sizes count cells, and n cells have n + 1 vertices along a side, so the loops over the whole
// grid include the upper bound: 12 x 8 cells give 13 * 9 = 117 vertices.
int columnsOf(const Size& size) { return static_cast<int>(size.width); }
int rowsOf(const Size& size) { return static_cast<int>(size.height); }

// A random whole offset in -range … range - 1; none for a range below 1.
float shake(int range) { return range > 0 ? static_cast<float>(rand() % (range * 2) - range) : 0.0f; }

}  // namespace

// ------------------------------------------------------------------ Waves3D

Waves3D* Waves3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    return createWith<Waves3D>([&](Waves3D* action) {
        action->_waves = waves;
        action->_amplitude = amplitude;
        return action->initWithDuration(duration, gridSize);
    });
}

Waves3D* Waves3D::clone() const {
    Waves3D* copy = create(_duration, _gridSize, _waves, _amplitude);
    if (copy) copy->_amplitudeRate = _amplitudeRate;
    return copy;
}

void Waves3D::update(float time) {
    // The phase makes _waves full turns of the sine over the action: with 5 waves, time 0.1 gives
    // a phase of pi.
    const float phase = kPi * time * static_cast<float>(_waves) * 2.0f;
    for (int i = 0; i <= columnsOf(_gridSize); ++i) {
        for (int j = 0; j <= rowsOf(_gridSize); ++j) {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = getOriginalVertex(at);
            v.z += std::sin(phase + (v.y + v.x) * 0.01f) * _amplitude * _amplitudeRate;
            setVertex(at, v);
        }
    }
}

// ------------------------------------------------------------------ FlipX3D, FlipY3D

FlipX3D* FlipX3D::create(float duration) {
    return createWith<FlipX3D>([&](FlipX3D* action) { return action->initWithDuration(duration); });
}

FlipX3D* FlipX3D::clone() const { return create(_duration); }

namespace {

// Turns a one-cell grid half a turn over `time`, along x (or y when `alongY`).
template <typename Action>
void flipCell(Action* action, float time, bool alongY) {
    // The full angle drives the depth, which peaks halfway, and the half angle drives the sideways
    // move, which runs on to the other edge. With side 480 and time 0.5, mxy is about 0.707, shift
    // about 140.6 and depth 120.
    float angle = kPi * time;
    const float mz = std::sin(angle);
    angle /= 2.0f;
    const float mxy = std::cos(angle);

    const Vec3 far = action->getOriginalVertex(Vec2(1, 1));
    const Vec3 near = action->getOriginalVertex(Vec2(0, 0));
    const float farSide = alongY ? far.y : far.x;
    const float nearSide = alongY ? near.y : near.x;
    // The side that moves in (a, b) and the side that moves out (c, d).
    Vec2 a, b, c, d;
    float side;
    // The grid may be laid out mirrored, with vertex (1, 1) at the smaller coordinate. The pairs
    // are swapped then, so that (a, b) is always the side with the smaller coordinate and side
    // holds the larger one.
    if (farSide > nearSide) {
        a = Vec2(0, 0);
        c = alongY ? Vec2(0, 1) : Vec2(1, 0);
        b = alongY ? Vec2(1, 0) : Vec2(0, 1);
        d = Vec2(1, 1);
        side = farSide;
    } else {
        c = Vec2(0, 0);
        a = alongY ? Vec2(0, 1) : Vec2(1, 0);
        d = alongY ? Vec2(1, 0) : Vec2(0, 1);
        b = Vec2(1, 1);
        side = nearSide;
    }
    const float shift = side - side * mxy;
    const float depth = std::fabs(std::floor((side * mz) / 4.0f));
    auto place = [&](const Vec2& at, float along, float z) {
        Vec3 v = action->getOriginalVertex(at);
        (alongY ? v.y : v.x) = along;
        v.z += z;
        action->setVertex(at, v);
    };
    // The low side takes the shift itself as its coordinate, which fits a picture whose low edge
    // lies at 0; the high side moves back by the same amount, with the opposite depth.
    place(a, shift, depth);
    place(b, shift, depth);
    Vec3 v = action->getOriginalVertex(c);
    place(c, (alongY ? v.y : v.x) - shift, -depth);
    v = action->getOriginalVertex(d);
    place(d, (alongY ? v.y : v.x) - shift, -depth);
}

}  // namespace

void FlipX3D::update(float time) { flipCell(this, time, false); }

FlipY3D* FlipY3D::create(float duration) {
    return createWith<FlipY3D>([&](FlipY3D* action) { return action->initWithDuration(duration); });
}

FlipY3D* FlipY3D::clone() const { return create(_duration); }

void FlipY3D::update(float time) { flipCell(this, time, true); }

// ------------------------------------------------------------------ Lens3D

Lens3D* Lens3D::create(float duration, const Size& gridSize, const Vec2& position, float radius) {
    return createWith<Lens3D>([&](Lens3D* action) {
        action->_position = position;
        action->_radius = radius;
        return action->initWithDuration(duration, gridSize);
    });
}

Lens3D* Lens3D::clone() const {
    Lens3D* copy = create(_duration, _gridSize, _position, _radius);
    if (copy) {
        // These two are not parameters of create. The copy begins with _dirty set, so it computes
        // its own lens at its first update.
        copy->_lensEffect = _lensEffect;
        copy->_concave = _concave;
    }
    return copy;
}

void Lens3D::setPosition(const Vec2& position) {
    if (position.equals(_position)) return;
    _position = position;
    _dirty = true;
}

void Lens3D::update(float) {
    // Leaving before _dirty is cleared keeps the work pending while there is no grid.
    if (!_dirty || !grid3D()) return;
    for (int i = 0; i <= columnsOf(_gridSize); ++i) {
        for (int j = 0; j <= rowsOf(_gridSize); ++j) {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = getOriginalVertex(at);
            Vec2 toCentre = _position - Vec2(v.x, v.y);
            float r = toCentre.length();
            if (_radius > 0 && r < _radius) {
                // From here r is the distance in from the rim, and the log and exp pair raises
                // share to the power _lensEffect. With radius 100, a vertex 50 from the centre and
                // an effect of 0.7, share is 0.5, newR about 61.6 and the depth change about 43.1.
                r = _radius - r;
                float share = r / _radius;
                // The logarithm of 0 is minus infinity, so a share that rounds to 0 is replaced.
                if (share == 0.0f) share = 0.001f;
                const float l = std::log(share) * _lensEffect;
                const float newR = std::exp(l) * _radius;
                if (toCentre.length() > 0) {
                    toCentre.normalize();
                    const Vec2 moved = toCentre * newR;
                    v.z += (_concave ? -1.0f : 1.0f) * moved.length() * _lensEffect;
                }
            }
            // Vertices outside the circle are written too; after setPosition this puts back those
            // the lens had raised at its old centre.
            setVertex(at, v);
        }
    }
    _dirty = false;
}

// ------------------------------------------------------------------ Ripple3D

Ripple3D* Ripple3D::create(float duration, const Size& gridSize, const Vec2& position, float radius,
                           unsigned int waves, float amplitude) {
    return createWith<Ripple3D>([&](Ripple3D* action) {
        action->_position = position;
        action->_radius = radius;
        action->_waves = waves;
        action->_amplitude = amplitude;
        return action->initWithDuration(duration, gridSize);
    });
}

Ripple3D* Ripple3D::clone() const {
    Ripple3D* copy = create(_duration, _gridSize, _position, _radius, _waves, _amplitude);
    if (copy) copy->_amplitudeRate = _amplitudeRate;
    return copy;
}

void Ripple3D::update(float time) {
    const float phase = time * kPi * static_cast<float>(_waves) * 2.0f;
    for (int i = 0; i <= columnsOf(_gridSize); ++i) {
        for (int j = 0; j <= rowsOf(_gridSize); ++j) {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = getOriginalVertex(at);
            float r = (_position - Vec2(v.x, v.y)).length();
            // A length is not negative, so a radius of 0 or below fails this test and the division
            // by _radius is not reached.
            if (r < _radius) {
                r = _radius - r;
                // Full strength at the centre and 0 at the rim: halfway out, 0.5 * 0.5 = 0.25 of
                // the amplitude remains.
                const float fade = (r / _radius) * (r / _radius);
                v.z += std::sin(phase + r * 0.1f) * _amplitude * _amplitudeRate * fade;
            }
            setVertex(at, v);
        }
    }
}

// ------------------------------------------------------------------ Shaky3D

Shaky3D* Shaky3D::create(float duration, const Size& gridSize, int range, bool shakeZ) {
    return createWith<Shaky3D>([&](Shaky3D* action) {
        action->_randrange = range;
        action->_shakeZ = shakeZ;
        return action->initWithDuration(duration, gridSize);
    });
}

Shaky3D* Shaky3D::clone() const { return create(_duration, _gridSize, _randrange, _shakeZ); }

void Shaky3D::update(float) {
    if (!grid3D()) return;
    for (int i = 0; i <= columnsOf(_gridSize); ++i) {
        for (int j = 0; j <= rowsOf(_gridSize); ++j) {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            // Starting from the laid-out vertex keeps the picture from drifting. A range of 5
            // moves a vertex by -5 to 4 along an axis.
            Vec3 v = getOriginalVertex(at);
            v.x += shake(_randrange);
            v.y += shake(_randrange);
            if (_shakeZ) v.z += shake(_randrange);
            setVertex(at, v);
        }
    }
}

// ------------------------------------------------------------------ Liquid

Liquid* Liquid::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    return createWith<Liquid>([&](Liquid* action) {
        action->_waves = waves;
        action->_amplitude = amplitude;
        return action->initWithDuration(duration, gridSize);
    });
}

Liquid* Liquid::clone() const {
    Liquid* copy = create(_duration, _gridSize, _waves, _amplitude);
    if (copy) copy->_amplitudeRate = _amplitudeRate;
    return copy;
}

void Liquid::update(float time) {
    const float phase = time * kPi * static_cast<float>(_waves) * 2.0f;
    const float amount = _amplitude * _amplitudeRate;
    // The border vertices are left out, so the picture's outline stays put. A 4 x 3 grid moves 3 *
    // 2 = 6 vertices; a grid one cell wide or high moves none.
    for (int i = 1; i < columnsOf(_gridSize); ++i) {
        for (int j = 1; j < rowsOf(_gridSize); ++j) {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = getOriginalVertex(at);
            v.x += std::sin(phase + v.x * 0.01f) * amount;
            v.y += std::sin(phase + v.y * 0.01f) * amount;
            setVertex(at, v);
        }
    }
}

// ------------------------------------------------------------------ Waves

Waves* Waves::create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                     bool vertical) {
    return createWith<Waves>([&](Waves* action) {
        action->_waves = waves;
        action->_amplitude = amplitude;
        action->_horizontal = horizontal;
        action->_vertical = vertical;
        return action->initWithDuration(duration, gridSize);
    });
}

Waves* Waves::clone() const {
    Waves* copy = create(_duration, _gridSize, _waves, _amplitude, _horizontal, _vertical);
    if (copy) copy->_amplitudeRate = _amplitudeRate;
    return copy;
}

void Waves::update(float time) {
    const float phase = time * kPi * static_cast<float>(_waves) * 2.0f;
    const float amount = _amplitude * _amplitudeRate;
    for (int i = 0; i <= columnsOf(_gridSize); ++i) {
        for (int j = 0; j <= rowsOf(_gridSize); ++j) {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = getOriginalVertex(at);
            // With both flags set, the y wave reads the x that this line has just moved, so
            // swapping the two lines changes the shape.
            if (_vertical) v.x += std::sin(phase + v.y * 0.01f) * amount;
            if (_horizontal) v.y += std::sin(phase + v.x * 0.01f) * amount;
            setVertex(at, v);
        }
    }
}

// ------------------------------------------------------------------ Twirl

Twirl* Twirl::create(float duration, const Size& gridSize, Vec2 position, unsigned int twirls, float amplitude) {
    return createWith<Twirl>([&](Twirl* action) {
        action->_position = position;
        action->_twirls = twirls;
        action->_amplitude = amplitude;
        return action->initWithDuration(duration, gridSize);
    });
}

Twirl* Twirl::clone() const {
    Twirl* copy = create(_duration, _gridSize, _position, _twirls, _amplitude);
    if (copy) copy->_amplitudeRate = _amplitudeRate;
    return copy;
}

void Twirl::update(float time) {
    const Vec2 c = _position;
    const float amount = 0.1f * _amplitude * _amplitudeRate;
    // A cosine shifted by a quarter turn equals -sin(2 * pi * _twirls * time). The twist thus
    // starts at about 0, swings both ways and, as _twirls is whole, is back at about 0 at time 1.
    const float turn = std::cos(kPi / 2.0f + time * kPi * static_cast<float>(_twirls) * 2.0f);
    for (int i = 0; i <= columnsOf(_gridSize); ++i) {
        for (int j = 0; j <= rowsOf(_gridSize); ++j) {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = getOriginalVertex(at);
            // Counted in cells, while c is in vertex coordinates. With amplitude and rate 1, a
            // vertex 5 cells from the middle turns by at most 0.5 radians.
            const Vec2 fromMiddle(static_cast<float>(i) - _gridSize.width / 2.0f,
                                  static_cast<float>(j) - _gridSize.height / 2.0f);
            const float a = fromMiddle.length() * turn * amount;
            const float dx = std::sin(a) * (v.y - c.y) + std::cos(a) * (v.x - c.x);
            const float dy = std::cos(a) * (v.y - c.y) - std::sin(a) * (v.x - c.x);
            v.x = c.x + dx;
            v.y = c.y + dy;
            setVertex(at, v);
        }
    }
}

// ------------------------------------------------------------------ PageTurn3D

PageTurn3D* PageTurn3D::create(float duration, const Size& gridSize) {
    return createWith<PageTurn3D>([&](PageTurn3D* action) { return action->initWithDuration(duration, gridSize); });
}

GridBase* PageTurn3D::getGrid() {
    Grid3D* grid = Grid3D::create(_gridSize);
    // startWithTarget asks for this grid only when it installs a new one; a reused grid keeps the
    // depth-test setting it has.
    if (grid) grid->setNeedDepthTestForBlit(true);
    return grid;
}

PageTurn3D* PageTurn3D::clone() const { return create(_duration, _gridSize); }

void PageTurn3D::update(float time) {
    // The apex stays at -100 for the first quarter of the action and then sinks faster and faster:
    // at time 1, late is 0.75 and ay is -100 - 281.25 = -381.25.
    const float late = std::max(0.0f, time - 0.25f);
    const float ay = -100.0f - late * late * 500.0f;  // the cone's apex, below the page
    const float deltaTheta = std::sqrt(time);
    // The cone's angle falls from 90 degrees at time 0 to 45 at time 0.25, where the two branches
    // meet, and climbs back to 90 at time 1. For times from 0 to 1, sinTheta is thus about 0.707
    // or more, and dividing by it below cannot hit 0.
    const float theta = deltaTheta > 0.5f ? kPi / 2.0f * deltaTheta : kPi / 2.0f * (1.0f - deltaTheta);
    const float sinTheta = std::sin(theta);
    const float cosTheta = std::cos(theta);

    for (int i = 0; i <= columnsOf(_gridSize); ++i) {
        for (int j = 0; j <= rowsOf(_gridSize); ++j) {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            Vec3 p = getOriginalVertex(at);
            const float R = std::sqrt(p.x * p.x + (p.y - ay) * (p.y - ay));
            const float r = R * sinTheta;
            // Rounding could push p.x / R just past 1, where asin gives NaN, so the quotient is
            // clamped. The test on R avoids 0 / 0 for a vertex on the apex.
            const float alpha = R > 0 ? std::asin(std::clamp(p.x / R, -1.0f, 1.0f)) : 0.0f;
            const float beta = alpha / sinTheta;
            const float cosBeta = std::cos(beta);
            p.x = beta <= kPi ? r * std::sin(beta) : 0.0f;
            // At time 0 theta is 90 degrees and beta equals alpha, so x and y of a vertex above
            // the apex come out as laid out and the page starts flat.
            p.y = R + ay - r * (1.0f - cosBeta) * sinTheta;
            p.z = r * (1.0f - cosBeta) * cosTheta / 7.0f;
            // Keeps the page in front of the picture it uncovers.
            if (p.z < 0.5f) p.z = 0.5f;
            setVertex(at, p);
        }
    }
}

}  // namespace ge
