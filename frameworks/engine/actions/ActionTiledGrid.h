#pragma once
// The effects that move the separate tiles of a TiledGrid3D: shaking,
// shattering, shuffling, fading out in a sweep, turning tiles off, waves,
// jumps and splitting rows or columns apart.
//
// Tiles are addressed by (column, row); the per-tile operations do nothing
// for a tile outside the grid or while the action runs on no tiled grid.
// The shuffling effects reseed the C library's random generator with their
// seed at the start, unless the seed is 4294967295.
#include <vector>

#include "actions/ActionGrid.h"

namespace ge {

// Every tile corner moves by a random whole number of pixels in -range …
// range - 1 at each update; a range below 1 leaves the tiles still.
class ShakyTiles3D : public TiledGrid3DAction {
public:
    static ShakyTiles3D* create(float duration, const Size& gridSize, int range, bool shakeZ);
    ShakyTiles3D* clone() const override;
    void update(float time) override;

private:
    int _randrange = 0;
    bool _shakeZ = false;
};

// As ShakyTiles3D, once, at the first update.
class ShatteredTiles3D : public TiledGrid3DAction {
public:
    static ShatteredTiles3D* create(float duration, const Size& gridSize, int range, bool shatterZ);
    ShatteredTiles3D* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

private:
    int _randrange = 0;
    bool _shatterZ = false;
    bool _once = false;
};

// Moves every tile to the place of a shuffled order over the duration.
class ShuffleTiles : public TiledGrid3DAction {
public:
    static ShuffleTiles* create(float duration, const Size& gridSize, unsigned int seed);
    ShuffleTiles* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    // The whole-cell offset from the tile at (column, row) to its place in
    // the shuffled order; zero before the start or outside the grid.
    Size getDelta(const Size& position) const;

private:
    unsigned int _seed = 0;
    std::vector<unsigned int> _tilesOrder;
};

// Shrinks tiles towards their centres in a sweep from the bottom-left to the
// top-right corner; testFunc gives a tile's factor at a time (0 hidden, 1 or
// more whole).
class FadeOutTRTiles : public TiledGrid3DAction {
public:
    static FadeOutTRTiles* create(float duration, const Size& gridSize);
    FadeOutTRTiles* clone() const override;
    void update(float time) override;

    virtual float testFunc(const Size& position, float time);
    // Moves each corner towards the tile's centre by half a cell times
    // (1 - distance).
    virtual void transformTile(const Vec2& position, float distance);
};

// The sweep from the top-right to the bottom-left.
class FadeOutBLTiles : public FadeOutTRTiles {
public:
    static FadeOutBLTiles* create(float duration, const Size& gridSize);
    FadeOutBLTiles* clone() const override;
    float testFunc(const Size& position, float time) override;
};

// A sweep upwards, shrinking tiles in height only.
class FadeOutUpTiles : public FadeOutTRTiles {
public:
    static FadeOutUpTiles* create(float duration, const Size& gridSize);
    FadeOutUpTiles* clone() const override;
    float testFunc(const Size& position, float time) override;
    void transformTile(const Vec2& position, float distance) override;
};

// A sweep downwards.
class FadeOutDownTiles : public FadeOutUpTiles {
public:
    static FadeOutDownTiles* create(float duration, const Size& gridSize);
    FadeOutDownTiles* clone() const override;
    float testFunc(const Size& position, float time) override;
};

// Turns tiles off one by one in a shuffled order.
class TurnOffTiles : public TiledGrid3DAction {
public:
    static TurnOffTiles* create(float duration, const Size& gridSize);
    static TurnOffTiles* create(float duration, const Size& gridSize, unsigned int seed);
    TurnOffTiles* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

private:
    unsigned int _seed = 0;
    std::vector<unsigned int> _tilesOrder;
};

// Tiles move in depth along a sine over their bottom-left corner's x + y.
class WavesTiles3D : public WithAmplitude<TiledGrid3DAction> {
public:
    static WavesTiles3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    WavesTiles3D* clone() const override;
    void update(float time) override;

private:
    unsigned int _waves = 0;
};

// Tiles jump in depth, alternate tiles in opposite phase.
class JumpTiles3D : public WithAmplitude<TiledGrid3DAction> {
public:
    static JumpTiles3D* create(float duration, const Size& gridSize, unsigned int jumps, float amplitude);
    JumpTiles3D* clone() const override;
    void update(float time) override;

private:
    unsigned int _jumps = 0;
};

// Alternate rows slide left and right by the window's width.
class SplitRows : public TiledGrid3DAction {
public:
    static SplitRows* create(float duration, unsigned int rows);
    SplitRows* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

private:
    unsigned int _rows = 0;
    Size _winSize;
};

// Alternate columns slide down and up by the window's height.
class SplitCols : public TiledGrid3DAction {
public:
    static SplitCols* create(float duration, unsigned int cols);
    SplitCols* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

private:
    unsigned int _cols = 0;
    Size _winSize;
};

}  // namespace ge
