#pragma once
// Conversions between the value form of a transform (position, two skews,
// two scales, as in BaseData) and matrices, and arithmetic on value records.
// Stateless: callable from any thread, also the background loader's.
#include "core/math/AffineTransform.h"
#include "core/math/Mat4.h"

namespace studio {

class BaseData;

class TransformUtil {
public:
    TransformUtil() = delete;

    static void toAffineTransform(const BaseData& values, ge::AffineTransform& out);
    static void toMatrix(const BaseData& values, ge::Mat4& out);
    // Sets position, skews and scales; the other values are left alone.
    static void fromAffineTransform(const ge::AffineTransform& transform, BaseData& out);
    static void fromMatrix(const ge::Mat4& matrix, BaseData& out);

    // Position, skews and scales added or subtracted (not z order, tween
    // rotation or colour).
    static void addValues(BaseData& target, const BaseData& source);
    static void subtractValues(BaseData& target, const BaseData& source);

    // Re-expresses `values` in the space of `parent`: its matrix times the
    // inverse of the parent's. A parent with no inverse (a zero scale)
    // leaves the values as they are, with a log line; returns whether the
    // values were changed.
    static bool relativeToParent(BaseData& values, const BaseData& parent);
};

}  // namespace studio
