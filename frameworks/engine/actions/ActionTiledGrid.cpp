/*
 * Each effect here turns the action's time into corner offsets or visibility for the tiles of a
 * grid. The moving effects start every update from getOriginalTile, change that copy and store it
 * with setTile, so offsets don't add up from one update to the next. Effects that need an order, a
 * window size or a reset flag prepare it in startWithTarget, which must run before update. A
 * shuffled order stores tiles as column * rows + row, and the code that reads it must decode it
 * the same way. The four fades share one update loop and differ in testFunc and transformTile.
 */
#include "actions/ActionTiledGrid.h"

#include <cmath>
#include <cstdlib>
#include <numeric>

#include "core/Director.h"
#include "scene/NodeGrid.h"

namespace ge {

namespace {

constexpr float kPi = 3.14159265358979323846f;
// The value -1 becomes when converted to a 32-bit unsigned int, so this one number can't serve as
// a seed.
constexpr unsigned int kKeepSeed = 4294967295u;

// The cast drops a fraction: a width of 4.9 counts as 4 columns.
int columnsOf(const Size& size) { return static_cast<int>(size.width); }
int rowsOf(const Size& size) { return static_cast<int>(size.height); }

// With range 3, rand() % 6 - 3 gives -3 to 2. The test also keeps a range of 0 from reaching the
// modulo, and such a range draws no random number.
float shake(int range) { return range > 0 ? static_cast<float>(rand() % (range * 2) - range) : 0.0f; }

// Corners get separate offsets, so the tile is distorted as well as moved. Without inDepth no
// number is drawn for z, which changes the random sequence for the tiles that follow.
void shakeTile(Quad3& q, int range, bool inDepth) {
    for (Vec3* corner : {&q.bl, &q.br, &q.tl, &q.tr}) {
        corner->x += shake(range);
        corner->y += shake(range);
        if (inDepth) corner->z += shake(range);
    }
}

// 0 … count - 1 in an order shuffled with the C library's generator,
// reseeded first unless the seed says to keep it.
std::vector<unsigned int> shuffledOrder(unsigned int count, unsigned int seed) {
    // srand sets state shared by the whole process, so later rand() calls, such as those in shake,
    // continue from this seed too. One seed and count give the same order again with the same C
    // library.
    if (seed != kKeepSeed) srand(seed);
    std::vector<unsigned int> order(count);
    std::iota(order.begin(), order.end(), 0u);
    // Swaps from the end down: for 4 entries i is 3, 2, 1, and j may equal i, which leaves that
    // entry in place. With 0 or 1 entries the body doesn't run.
    for (unsigned int i = count; i-- > 1;) {
        const unsigned int j = static_cast<unsigned int>(rand()) % (i + 1);
        std::swap(order[i], order[j]);
    }
    return order;
}

// Visits column by column, rows innermost. That is the order of the column * rows + row index, and
// also the order in which the shaking effects draw their random numbers.
template <typename Each>
void forEachTile(const Size& gridSize, Each&& each) {
    for (int i = 0; i < columnsOf(gridSize); ++i) {
        for (int j = 0; j < rowsOf(gridSize); ++j) each(Vec2(static_cast<float>(i), static_cast<float>(j)));
    }
}

// One offset for all four corners keeps the tile's shape and size.
void moveTile(Quad3& q, float dx, float dy, float dz) {
    for (Vec3* corner : {&q.bl, &q.br, &q.tl, &q.tr}) {
        corner->x += dx;
        corner->y += dy;
        corner->z += dz;
    }
}

// Without a node or a grid the step is zero, so offsets scaled by it vanish and the tile keeps its
// original corners.
Vec2 stepOf(const NodeGrid* node) {
    GridBase* grid = node ? node->getGrid() : nullptr;
    return grid ? grid->getStep() : Vec2();
}

}  // namespace

// ------------------------------------------------------------------ ShakyTiles3D

ShakyTiles3D* ShakyTiles3D::create(float duration, const Size& gridSize, int range, bool shakeZ) {
    return createWith<ShakyTiles3D>([&](ShakyTiles3D* action) {
        action->_randrange = range;
        action->_shakeZ = shakeZ;
        return action->initWithDuration(duration, gridSize);
    });
}

ShakyTiles3D* ShakyTiles3D::clone() const { return create(_duration, _gridSize, _randrange, _shakeZ); }

// The time is ignored: new offsets are drawn at each update and applied to the original tile, so a
// tile never drifts further than the range.
void ShakyTiles3D::update(float) {
    if (!tiledGrid()) return;
    forEachTile(_gridSize, [&](const Vec2& at) {
        Quad3 q = getOriginalTile(at);
        shakeTile(q, _randrange, _shakeZ);
        setTile(at, q);
    });
}

// ------------------------------------------------------------------ ShatteredTiles3D

ShatteredTiles3D* ShatteredTiles3D::create(float duration, const Size& gridSize, int range, bool shatterZ) {
    return createWith<ShatteredTiles3D>([&](ShatteredTiles3D* action) {
        action->_randrange = range;
        action->_shatterZ = shatterZ;
        return action->initWithDuration(duration, gridSize);
    });
}

ShatteredTiles3D* ShatteredTiles3D::clone() const { return create(_duration, _gridSize, _randrange, _shatterZ); }

void ShatteredTiles3D::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    // Lets a repeated run of the same action scatter the tiles afresh.
    _once = false;
}

void ShatteredTiles3D::update(float) {
    // An update without a tiled grid leaves _once false, so a later one can still do the work.
    if (_once || !tiledGrid()) return;
    forEachTile(_gridSize, [&](const Vec2& at) {
        Quad3 q = getOriginalTile(at);
        shakeTile(q, _randrange, _shatterZ);
        setTile(at, q);
    });
    _once = true;
}

// ------------------------------------------------------------------ ShuffleTiles

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, unsigned int seed) {
    return createWith<ShuffleTiles>([&](ShuffleTiles* action) {
        action->_seed = seed;
        return action->initWithDuration(duration, gridSize);
    });
}

ShuffleTiles* ShuffleTiles::clone() const { return create(_duration, _gridSize, _seed); }

void ShuffleTiles::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    // One entry per tile, 12 for a 4 by 3 grid. The order is rebuilt at each start; with an
    // ordinary seed a rerun repeats it, with the keep value it goes on from the generator's
    // current state.
    _tilesOrder = shuffledOrder(static_cast<unsigned int>(columnsOf(_gridSize) * rowsOf(_gridSize)), _seed);
}

// In a grid of 3 rows the tile at (1, 2) has index 1 * 3 + 2 = 5. If entry 5 holds 10, its place
// is column 10 / 3 = 3, row 10 % 3 = 1, and the result is (2, -1).
Size ShuffleTiles::getDelta(const Size& position) const {
    const int rows = rowsOf(_gridSize);
    // The negated comparisons also refuse NaN, which would pass a plain test for less than 0 and
    // then reach the integer casts. The check on rows protects the division below.
    if (!(position.width >= 0) || !(position.height >= 0) || position.width >= _gridSize.width ||
        position.height >= _gridSize.height || rows <= 0) {
        return Size();
    }
    const size_t index = static_cast<size_t>(position.width) * static_cast<size_t>(rows) +
                         static_cast<size_t>(position.height);
    if (index >= _tilesOrder.size()) return Size();
    const unsigned int to = _tilesOrder[index];
    const float column = static_cast<float>(to / static_cast<unsigned int>(rows));
    const float row = static_cast<float>(to % static_cast<unsigned int>(rows));
    // The index used the whole part of the position, so the same whole part is subtracted here.
    return Size(column - std::floor(position.width), row - std::floor(position.height));
}

// The offset grows linearly: a delta of (2, -1) with a step of 10 by 10 gives (10, -5) at time
// 0.5. The order holds each index once, so at time 1 every cell is filled by exactly one tile.
void ShuffleTiles::update(float time) {
    if (!tiledGrid()) return;
    const Vec2 step = stepOf(gridNode());
    forEachTile(_gridSize, [&](const Vec2& at) {
        const Size delta = getDelta(Size(at.x, at.y));
        Quad3 q = getOriginalTile(at);
        moveTile(q, delta.width * time * step.x, delta.height * time * step.y, 0);
        setTile(at, q);
    });
}

// ------------------------------------------------------------------ FadeOut*Tiles

FadeOutTRTiles* FadeOutTRTiles::create(float duration, const Size& gridSize) {
    return createWith<FadeOutTRTiles>(
        [&](FadeOutTRTiles* action) { return action->initWithDuration(duration, gridSize); });
}

FadeOutTRTiles* FadeOutTRTiles::clone() const { return create(_duration, _gridSize); }

// Compares column + row with a front that grows with time. In a 10 by 10 grid at time 0.5 the
// front is at 10: tile (4, 4) gets 0.8 to the sixth, about 0.26, and tile (6, 6) gets more than 1.
// The high power keeps the band of partly shrunk tiles narrow.
float FadeOutTRTiles::testFunc(const Size& position, float time) {
    const float nx = _gridSize.width * time, ny = _gridSize.height * time;
    // At time 0 the front is at zero; 1 keeps the tiles whole and avoids the division.
    if (nx + ny == 0.0f) return 1.0f;
    return std::pow((position.width + position.height) / (nx + ny), 6.0f);
}

// A distance of 1 changes nothing and 0 would bring the corners together. With a step of 20 and a
// distance of 0.25 each side moves in by 10 * 0.75 = 7.5, leaving a 20 wide tile 5 wide.
void FadeOutTRTiles::transformTile(const Vec2& position, float distance) {
    Quad3 q = getOriginalTile(position);
    const Vec2 step = stepOf(gridNode());
    const float dx = step.x / 2.0f * (1.0f - distance), dy = step.y / 2.0f * (1.0f - distance);
    q.bl.x += dx;
    q.bl.y += dy;
    q.br.x -= dx;
    q.br.y += dy;
    q.tl.x += dx;
    q.tl.y -= dy;
    q.tr.x -= dx;
    q.tr.y -= dy;
    setTile(position, q);
}

// The subclasses inherit this loop and reach their own sweep through the virtual calls.
void FadeOutTRTiles::update(float time) {
    if (!tiledGrid()) return;
    forEachTile(_gridSize, [&](const Vec2& at) {
        const float distance = testFunc(Size(at.x, at.y), time);
        if (distance == 0.0f) {
            turnOffTile(at);
        } else if (distance < 1.0f) {
            transformTile(at, distance);
        } else {
            // Tiles the sweep hasn't reached are restored at each update, so the effect also works
            // when time runs backwards.
            turnOnTile(at);
        }
    });
}

FadeOutBLTiles* FadeOutBLTiles::create(float duration, const Size& gridSize) {
    return createWith<FadeOutBLTiles>(
        [&](FadeOutBLTiles* action) { return action->initWithDuration(duration, gridSize); });
}

FadeOutBLTiles* FadeOutBLTiles::clone() const { return create(_duration, _gridSize); }

// The front shrinks from the full size to zero and is now the numerator. In a 10 by 10 grid at
// time 0.5, tile (9, 9) gets (10 / 18) to the sixth, about 0.03, while tiles with column + row up
// to 10 stay whole. Tile (0, 0) gets 1 in place of a division by zero.
float FadeOutBLTiles::testFunc(const Size& position, float time) {
    const float nx = _gridSize.width * (1.0f - time), ny = _gridSize.height * (1.0f - time);
    if (position.width + position.height == 0.0f) return 1.0f;
    return std::pow((nx + ny) / (position.width + position.height), 6.0f);
}

FadeOutUpTiles* FadeOutUpTiles::create(float duration, const Size& gridSize) {
    return createWith<FadeOutUpTiles>(
        [&](FadeOutUpTiles* action) { return action->initWithDuration(duration, gridSize); });
}

FadeOutUpTiles* FadeOutUpTiles::clone() const { return create(_duration, _gridSize); }

// Only the row counts, so a whole row shrinks together. With 10 rows at time 0.5 the front is at
// 5: row 4 gets about 0.26 and row 5 gets 1.
float FadeOutUpTiles::testFunc(const Size& position, float time) {
    const float ny = _gridSize.height * time;
    if (ny == 0.0f) return 1.0f;
    return std::pow(position.height / ny, 6.0f);
}

// x is left alone, so the tile flattens towards a horizontal line at its middle.
void FadeOutUpTiles::transformTile(const Vec2& position, float distance) {
    Quad3 q = getOriginalTile(position);
    const float dy = stepOf(gridNode()).y / 2.0f * (1.0f - distance);
    q.bl.y += dy;
    q.br.y += dy;
    q.tl.y -= dy;
    q.tr.y -= dy;
    setTile(position, q);
}

FadeOutDownTiles* FadeOutDownTiles::create(float duration, const Size& gridSize) {
    return createWith<FadeOutDownTiles>(
        [&](FadeOutDownTiles* action) { return action->initWithDuration(duration, gridSize); });
}

FadeOutDownTiles* FadeOutDownTiles::clone() const { return create(_duration, _gridSize); }

// With 10 rows at time 0.5, row 9 gets (5 / 9) to the sixth, about 0.03, and rows up to 5 stay
// whole. The flattening comes from FadeOutUpTiles.
float FadeOutDownTiles::testFunc(const Size& position, float time) {
    const float ny = _gridSize.height * (1.0f - time);
    if (position.height == 0.0f) return 1.0f;
    return std::pow(ny / position.height, 6.0f);
}

// ------------------------------------------------------------------ TurnOffTiles

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize) { return create(duration, gridSize, 0); }

// The shorter overload passes 0, an ordinary seed, so its tiles go off in the same order at each
// run.
TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, unsigned int seed) {
    return createWith<TurnOffTiles>([&](TurnOffTiles* action) {
        action->_seed = seed;
        return action->initWithDuration(duration, gridSize);
    });
}

TurnOffTiles* TurnOffTiles::clone() const { return create(_duration, _gridSize, _seed); }

void TurnOffTiles::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _tilesOrder = shuffledOrder(static_cast<unsigned int>(columnsOf(_gridSize) * rowsOf(_gridSize)), _seed);
}

void TurnOffTiles::update(float time) {
    if (!tiledGrid()) return;
    const auto rows = static_cast<unsigned int>(rowsOf(_gridSize));
    // The count is rounded down: 12 tiles at time 0.3 give 3.6, so the first 3 entries are off.
    const auto off = static_cast<size_t>(time * static_cast<float>(_tilesOrder.size()));
    for (size_t i = 0; i < _tilesOrder.size(); ++i) {
        const unsigned int t = _tilesOrder[i];
        // Undoes column * rows + row. A grid with no rows has an empty order, so the division by
        // rows isn't reached.
        const Vec2 at(static_cast<float>(t / rows), static_cast<float>(t % rows));
        if (i < off) {
            turnOffTile(at);
        } else {
            // Turning the rest on again lets tiles return when time goes back.
            turnOnTile(at);
        }
    }
}

// ------------------------------------------------------------------ WavesTiles3D, JumpTiles3D

WavesTiles3D* WavesTiles3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    return createWith<WavesTiles3D>([&](WavesTiles3D* action) {
        action->_waves = waves;
        action->_amplitude = amplitude;
        return action->initWithDuration(duration, gridSize);
    });
}

WavesTiles3D* WavesTiles3D::clone() const {
    WavesTiles3D* copy = create(_duration, _gridSize, _waves, _amplitude);
    // create takes no rate, so it's carried over separately.
    if (copy) copy->_amplitudeRate = _amplitudeRate;
    return copy;
}

// The phase makes _waves full turns over the run. The factor 0.01 makes one wave about 628 units
// of x + y long. The position adds to the phase, so tiles are already displaced at time 0, and a
// tile moves as one piece by its bottom-left corner's height.
void WavesTiles3D::update(float time) {
    if (!tiledGrid()) return;
    const float phase = time * kPi * static_cast<float>(_waves) * 2.0f;
    forEachTile(_gridSize, [&](const Vec2& at) {
        Quad3 q = getOriginalTile(at);
        const float z = std::sin(phase + (q.bl.y + q.bl.x) * 0.01f) * _amplitude * _amplitudeRate;
        moveTile(q, 0, 0, z);
        setTile(at, q);
    });
}

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, unsigned int jumps, float amplitude) {
    return createWith<JumpTiles3D>([&](JumpTiles3D* action) {
        action->_jumps = jumps;
        action->_amplitude = amplitude;
        return action->initWithDuration(duration, gridSize);
    });
}

JumpTiles3D* JumpTiles3D::clone() const {
    JumpTiles3D* copy = create(_duration, _gridSize, _jumps, _amplitude);
    if (copy) copy->_amplitudeRate = _amplitudeRate;
    return copy;
}

void JumpTiles3D::update(float time) {
    if (!tiledGrid()) return;
    const float amount = _amplitude * _amplitudeRate;
    const float up = std::sin(kPi * time * static_cast<float>(_jumps) * 2.0f) * amount;
    // Adding 1 inside the factor of pi shifts the sine by half a turn, so down is the negative of
    // up. With 2 jumps at time 0.125 the angle for up is half of pi: up is the full amount and
    // down is minus that.
    const float down = std::sin(kPi * (time * static_cast<float>(_jumps) * 2.0f + 1.0f)) * amount;
    forEachTile(_gridSize, [&](const Vec2& at) {
        Quad3 q = getOriginalTile(at);
        // The parity of column + row makes a chequerboard: (0, 0) is even, (0, 1) and (1, 0) are
        // odd.
        const bool even = (static_cast<int>(at.x) + static_cast<int>(at.y)) % 2 == 0;
        moveTile(q, 0, 0, even ? up : down);
        setTile(at, q);
    });
}

// ------------------------------------------------------------------ SplitRows, SplitCols

SplitRows* SplitRows::create(float duration, unsigned int rows) {
    return createWith<SplitRows>([&](SplitRows* action) {
        action->_rows = rows;
        // A single column makes each tile a whole row, which update relies on by addressing column
        // 0 only.
        return action->initWithDuration(duration, Size(1.0f, static_cast<float>(rows)));
    });
}

SplitRows* SplitRows::clone() const { return create(_duration, _rows); }

void SplitRows::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    // Read once per start, so a window resized during the run doesn't change the distance.
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitRows::update(float time) {
    if (!tiledGrid()) return;
    for (unsigned int j = 0; j < _rows; ++j) {
        const Vec2 at(0, static_cast<float>(j));
        Quad3 q = getOriginalTile(at);
        // Even rows go towards negative x. With a width of 800 at time 0.25, row 0 is at -200 and
        // row 1 at 200.
        const float direction = j % 2 == 0 ? -1.0f : 1.0f;
        moveTile(q, direction * _winSize.width * time, 0, 0);
        setTile(at, q);
    }
}

SplitCols* SplitCols::create(float duration, unsigned int cols) {
    return createWith<SplitCols>([&](SplitCols* action) {
        action->_cols = cols;
        // A single row makes each tile a whole column, the counterpart of SplitRows.
        return action->initWithDuration(duration, Size(static_cast<float>(cols), 1.0f));
    });
}

SplitCols* SplitCols::clone() const { return create(_duration, _cols); }

void SplitCols::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitCols::update(float time) {
    if (!tiledGrid()) return;
    for (unsigned int i = 0; i < _cols; ++i) {
        const Vec2 at(static_cast<float>(i), 0);
        Quad3 q = getOriginalTile(at);
        // With a height of 600 at time 0.5, column 0 is moved by -300 and column 1 by 300.
        const float direction = i % 2 == 0 ? -1.0f : 1.0f;
        moveTile(q, 0, direction * _winSize.height * time, 0);
        setTile(at, q);
    }
}

}  // namespace ge
