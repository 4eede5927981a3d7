/*
 * Turns relations between rectangle edges, centres and extents into linear equations and solves
 * them by incremental Gaussian elimination. Adding an equation only records it; solve() feeds the
 * recorded ones, strongest level first, to an Elimination, which keeps each independent one as a
 * row and refuses one that contradicts the rows so far. Priority is therefore nothing but
 * insertion order, and a refused equation is noted by its index. The rectangles read back are
 * those of the last solve(), which starts from scratch on each call.
 */
#include "views/ConstraintSolver.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace platform::ui {

namespace {

// Unknowns of an item: left, width, top, height.
enum Unknown { kX = 0, kW = 1, kY = 2, kH = 3 };
constexpr double kZero = 1e-9;       // a coefficient this small is none
constexpr double kTolerance = 1e-6;  // points: equations closer than this agree

}  // namespace

int ConstraintSolver::addItem() { return static_cast<int>(_items++); }

// Writes the anchor as terms over the item's four consecutive unknowns, scaled by the factor. The
// right edge of item 2 with factor -1 becomes -1 on unknown 8 (its left) and -1 on unknown 9 (its
// width).
void ConstraintSolver::addAnchor(Equation& equation, int item, Anchor anchor, double factor) const {
    int base = item * 4;
    auto term = [&](int unknown, double c) { equation.terms.push_back({base + unknown, c * factor}); };
    switch (anchor) {
        case Anchor::Left: term(kX, 1); break;
        case Anchor::Right: term(kX, 1); term(kW, 1); break;
        case Anchor::CenterX: term(kX, 1); term(kW, 0.5); break;
        case Anchor::Width: term(kW, 1); break;
        case Anchor::Top: term(kY, 1); break;
        case Anchor::Bottom: term(kY, 1); term(kH, 1); break;
        case Anchor::CenterY: term(kY, 1); term(kH, 0.5); break;
        case Anchor::Height: term(kH, 1); break;
    }
}

size_t ConstraintSolver::add(int item, Anchor anchor, int other, Anchor otherAnchor, double multiplier,
                             double constant, Strength strength) {
    if (item < 0 || static_cast<size_t>(item) >= _items) return npos;
    if (other >= 0 && static_cast<size_t>(other) >= _items) return npos;
    // A NaN or infinity taken into one row would spread to others through substitution.
    if (!std::isfinite(multiplier) || !std::isfinite(constant)) return npos;
    Equation equation;
    equation.strength = strength;
    equation.item = item;
    equation.anchor = anchor;
    addAnchor(equation, item, anchor, 1.0);
    // Everything moves to one side, hence the negated multiplier and constant: left = other.right
    // + 8 is stored as left - other.left - other.width - 8 = 0.
    if (other >= 0) addAnchor(equation, other, otherAnchor, -multiplier);
    equation.constant = -constant;
    _equations.push_back(std::move(equation));
    return _equations.size() - 1;
}

size_t ConstraintSolver::relate(int item, Anchor anchor, int other, Anchor otherAnchor, double multiplier,
                                double constant) {
    bool isSize = anchor == Anchor::Width || anchor == Anchor::Height;
    return add(item, anchor, other, otherAnchor, multiplier, constant, isSize ? Strength::Size : Strength::Position);
}

size_t ConstraintSolver::prefer(int item, Anchor extent, double value) {
    if (extent != Anchor::Width && extent != Anchor::Height) return npos;
    // With no other item, the second anchor and the multiplier go unused.
    return add(item, extent, -1, extent, 0, value, Strength::Preferred);
}

size_t ConstraintSolver::placeByDefault(int item, Anchor edge, int other, double offset) {
    if (edge != Anchor::Left && edge != Anchor::Top) return npos;
    return add(item, edge, other, edge, 1, offset, Strength::Default);
}

namespace {

// Rows of the reduced system: pivot = sum(terms) + constant, where every
// term's unknown is free (no row's pivot).
struct Row {
    int pivot;
    std::map<int, double> terms;
    double constant;
};

class Elimination {
public:
    explicit Elimination(size_t unknowns) : _rowOf(unknowns, -1) {}

    // Adds sum(terms) + constant = 0; false (and nothing changes) when the
    // rows so far contradict it. A dependent but agreeing equation is true.
    template <class Terms>
    bool insert(const Terms& terms, double constant) {
        // Rows mention free unknowns only, so a single round of substitution is enough.
        // Coefficients are summed because one unknown can come in directly and through several
        // rows.
        std::map<int, double> free;
        for (const auto& t : terms) {
            int row = _rowOf[t.var];
            if (row < 0) {
                free[t.var] += t.coefficient;
                continue;
            }
            for (const auto& [var, c] : _rows[row].terms) free[var] += t.coefficient * c;
            constant += t.coefficient * _rows[row].constant;
        }
        // Terms that cancel can leave rounding residue, which must not be picked as a pivot and
        // divided by.
        std::erase_if(free, [](const auto& kv) { return std::fabs(kv.second) < kZero; });
        // With no unknown left the equation claims that constant is 0. After a width of 100, a
        // second width of 100 leaves 0 and agrees, while a width of 120 leaves -20 and is refused.
        // No row has been touched yet.
        if (free.empty()) return std::fabs(constant) <= kTolerance;

        // The largest coefficient is the steadiest divisor. On a tie the lowest unknown wins, so
        // left is solved for before width.
        auto pivotIt = std::max_element(free.begin(), free.end(), [](const auto& a, const auto& b) {
            return std::fabs(a.second) < std::fabs(b.second);
        });
        int pivot = pivotIt->first;
        double scale = -1.0 / pivotIt->second;
        free.erase(pivotIt);
        // Solves for the pivot: left + width - 300 = 0 becomes left = -width + 300. A later width
        // of 100 then turns that row into left = 200.
        Row row{pivot, {}, constant * scale};
        for (const auto& [var, c] : free) row.terms[var] = c * scale;

        // Keep every row free of the new pivot.
        for (Row& other : _rows) {
            auto it = other.terms.find(pivot);
            if (it == other.terms.end()) continue;
            double c = it->second;
            other.terms.erase(it);
            for (const auto& [var, rc] : row.terms) {
                double& slot = other.terms[var];
                slot += c * rc;
                if (std::fabs(slot) < kZero) other.terms.erase(var);
            }
            other.constant += c * row.constant;
        }
        _rowOf[pivot] = static_cast<int>(_rows.size());
        _rows.push_back(std::move(row));
        return true;
    }

    // Free unknowns are 0, so a pivot's value is its row's constant.
    double value(int var) const {
        int row = _rowOf[var];
        return row < 0 ? 0.0 : _rows[row].constant;
    }

private:
    std::vector<int> _rowOf;
    std::vector<Row> _rows;
};

}  // namespace

namespace {
bool isVertical(Anchor a) {
    return a == Anchor::Top || a == Anchor::Bottom || a == Anchor::CenterY || a == Anchor::Height;
}
}  // namespace

// The pass in which solve() inserts the equation, 0 first. A width on an axis that has both left
// and right given waits for pass 2, by which time the pair has had its chance to settle the
// extent.
int ConstraintSolver::level(const Equation& equation, const std::vector<int>& positionsPerAxis) const {
    switch (equation.strength) {
        case Strength::Position: return 0;
        case Strength::Size: {
            int axis = equation.item * 2 + (isVertical(equation.anchor) ? 1 : 0);
            return positionsPerAxis[static_cast<size_t>(axis)] >= 2 ? 2 : 1;
        }
        case Strength::Preferred: return 3;
        case Strength::Default: return 4;
    }
    return 4;
}

void ConstraintSolver::solve() {
    _gaveWay.clear();
    // How many edges and centres each item's axis is given.
    std::vector<int> positions(_items * 2, 0);
    for (const Equation& e : _equations) {
        // add() can give a width or height Position strength. It still goes in with pass 0, but it
        // is no edge or centre and so does not count towards a pair.
        if (e.strength != Strength::Position || e.anchor == Anchor::Width || e.anchor == Anchor::Height) continue;
        ++positions[static_cast<size_t>(e.item * 2 + (isVertical(e.anchor) ? 1 : 0))];
    }
    Elimination system(_items * 4);
    for (int pass = 0; pass <= 4; ++pass) {
        for (size_t i = 0; i < _equations.size(); ++i) {
            const Equation& equation = _equations[i];
            if (level(equation, positions) != pass) continue;
            // An equation that only repeats what the rows already say is accepted and not
            // reported. Entries are ordered by pass, then by order of adding.
            if (!system.insert(equation.terms, equation.constant)) _gaveWay.push_back({i, equation.strength});
        }
    }
    _values.assign(_items * 4, 0.0);
    for (size_t var = 0; var < _values.size(); ++var) _values[var] = system.value(static_cast<int>(var));
}

Rect ConstraintSolver::rect(int item) const {
    // Items added since the last solve(), or before the first, have no values yet and get a
    // default rectangle.
    if (item < 0 || static_cast<size_t>(item) * 4 + 3 >= _values.size()) return {};
    const double* v = &_values[static_cast<size_t>(item) * 4];
    // The unknowns are stored left, width, top, height, while Rect takes both positions first.
    return {v[kX], v[kY], v[kW], v[kH]};
}

bool ConstraintSolver::hasConflicts() const {
    // Weaker equations give way as a matter of course, so only a dropped position counts as a
    // conflict.
    return std::any_of(_gaveWay.begin(), _gaveWay.end(),
                       [](const GaveWay& g) { return g.strength == Strength::Position; });
}

}  // namespace platform::ui
