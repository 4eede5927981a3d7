#pragma once
// A cursor over the bytes of a binary 3D bundle. The bytes are borrowed.
#include <cstdint>
#include <string>

#include "core/Ref.h"

namespace ge {

class BundleReader : public Ref {
public:
    BundleReader() = default;
    ~BundleReader() override = default;

    void init(const unsigned char* buffer, int64_t length);
    // Copies up to count whole elements of elementSize bytes; returns how many.
    // An element that the bytes left cannot complete is not read (nor
    // counted): a value cut short by the end of the file is a failed read.
    int64_t read(void* destination, int64_t elementSize, int64_t count);
    // Empty on any shortfall; a length past the bytes left consumes only
    // the length field.
    std::string readString();
    bool readMatrix(float* destination);
    // origin 0: from the start, 1: from the position, 2: from the end.
    bool seek(int64_t offset, int origin);

    int64_t tell() const { return _position; }
    int64_t length() const { return _length; }
    // Bytes between the position and the end (0 when past it).
    int64_t remaining() const;
    // How many reads ran past the end, over the cursor's life. Within a load
    // the bundle's reader says which part was cut, and the cursor's own
    // reason ("bundle reader out of range") is said only where it gave none;
    // outside a load the cursor says so at once.
    uint64_t readsPastEnd() const { return _readsPastEnd; }

    // A single value: true when all of its bytes were read.
    template <typename T>
    bool readValue(T* value) {
        return read(value, static_cast<int64_t>(sizeof(T)), 1) == 1;
    }

private:
    void readPastEnd();

    uint64_t _readsPastEnd = 0;
    int64_t _position = 0;
    int64_t _length = 0;
    const unsigned char* _buffer = nullptr;
};

}  // namespace ge
