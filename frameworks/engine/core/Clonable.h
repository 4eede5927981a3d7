#pragma once
// Objects that can hand out an independent copy of themselves.
namespace ge {

class Clonable {
public:
    // A new, autoreleased copy; null when the class cannot be copied.
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

}  // namespace ge
