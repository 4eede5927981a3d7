#pragma once
// A small solver for equality constraints between rectangles' anchors:
//
//   item.anchor = other.otherAnchor × multiplier + constant
//
// (or the constant alone), the kind of set screens lay out by. Each
// rectangle has four unknowns (left, width, top, height), all in one
// coordinate space; an anchor is a linear expression of them (right =
// left + width, centre = left + width / 2).
//
// Sets are often over-determined or under-determined, so equations are
// solved strongest first:
//   1. positions (edges and centres): they give way to nothing; one that
//      contradicts the positions before it is dropped and reported;
//   2. sizes (width and height equations) on an axis where the item has at
//      most one position equation;
//   3. sizes on an axis where the item's own positions pair up (left and
//      right, say): the pair fixes the extent whenever it can, and the size
//      only fills in what the pair leaves open (an edge tied to a view whose
//      own size is still free);
//   4. preferred extents (a view's own size: its text, its frame);
//   5. default positions (where the rectangle would be with no constraint).
// Within a level, earlier equations win. This is the one give-way rule:
// sizes give way to edge pairs, edge pairs give way to nothing. With
// preferred extents and default positions given for every rectangle the
// answer is unique.
#include <cstddef>
#include <vector>

#include "views/ViewTypes.h"

namespace platform::ui {

enum class Anchor { Left, Right, Top, Bottom, CenterX, CenterY, Width, Height };

class ConstraintSolver {
public:
    enum class Strength { Position, Size, Preferred, Default };

    struct GaveWay {
        size_t equation;  // index in the order of adding
        Strength strength;
    };

    // A new rectangle, numbered from 0.
    int addItem();
    size_t itemCount() const { return _items; }

    // item.anchor = other.otherAnchor × multiplier + constant; `other` < 0
    // for the constant alone. Its strength follows the anchor: Width and
    // Height are sizes, every other anchor a position. Returns the
    // equation's index; out-of-range items are ignored (returns npos).
    size_t relate(int item, Anchor anchor, int other, Anchor otherAnchor, double multiplier, double constant);
    // The item's width or height, preferred when nothing stronger fixes it.
    size_t prefer(int item, Anchor extent, double value);
    // The item's left or top edge when nothing else places it: `offset`
    // from the other item's same edge (or from 0 when `other` < 0).
    size_t placeByDefault(int item, Anchor edge, int other, double offset);
    // An equation of a chosen strength (used to pin items placed by hand).
    size_t add(int item, Anchor anchor, int other, Anchor otherAnchor, double multiplier, double constant,
               Strength strength);

    // Solves; every item gets a rectangle (an unknown nothing fixes is 0).
    void solve();
    Rect rect(int item) const;
    // Equations dropped because stronger or earlier ones contradict them.
    const std::vector<GaveWay>& gaveWay() const { return _gaveWay; }
    // Whether a position equation had to be dropped.
    bool hasConflicts() const;

    static constexpr size_t npos = static_cast<size_t>(-1);

private:
    struct Term {
        int var;
        double coefficient;
    };
    // sum(coefficient × var) + constant = 0
    struct Equation {
        std::vector<Term> terms;
        double constant = 0;
        Strength strength = Strength::Position;
        int item = 0;
        Anchor anchor = Anchor::Left;
    };
    int level(const Equation& equation, const std::vector<int>& positionsPerAxis) const;

    void addAnchor(Equation& equation, int item, Anchor anchor, double factor) const;

    size_t _items = 0;
    std::vector<Equation> _equations;
    std::vector<GaveWay> _gaveWay;
    std::vector<double> _values;
};

}  // namespace platform::ui
