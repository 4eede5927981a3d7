#pragma once
// An owned byte buffer: whole files and decoded images travel in one Data.
// The buffer comes from the C allocator (malloc) and is released with free,
// so readers can hand their buffers over without a copy (fastSet).
#include <sys/types.h>

namespace ge {

class Data {
public:
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }
    // True when there is no buffer or it holds no bytes.
    bool isNull() const { return _bytes == nullptr || _size == 0; }

    // Replaces the contents with a copy of `size` bytes; size <= 0 (or no
    // bytes) leaves the Data empty.
    void copy(const unsigned char* bytes, ssize_t size);
    // Takes ownership of a malloc'ed buffer without copying. Whatever the Data
    // held before is released.
    void fastSet(unsigned char* bytes, ssize_t size);
    // Releases the buffer.
    void clear();

private:
    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

}  // namespace ge
