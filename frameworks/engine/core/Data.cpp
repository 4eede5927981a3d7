/*
 * Copies, moves and frees a malloc-backed byte buffer: copying goes through copy(), which empties
 * the target first, while moves and fastSet() hand over the pointer itself.
 */
#include "core/Data.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/Log.h"

namespace ge {

const Data Data::Null;

// The member initializers have already set null and 0, so the clear() inside copy() frees nothing
// here.
Data::Data(const Data& other) { copy(other._bytes, other._size); }

Data::Data(Data&& other) noexcept
    : _bytes(std::exchange(other._bytes, nullptr)), _size(std::exchange(other._size, 0)) {}

Data::~Data() { clear(); }

Data& Data::operator=(const Data& other) {
    // Without this test, copy() would free the source bytes before reading them.
    if (this != &other) copy(other._bytes, other._size);
    return *this;
}

Data& Data::operator=(Data&& other) noexcept {
    if (this != &other) {
        clear();
        _bytes = std::exchange(other._bytes, nullptr);
        _size = std::exchange(other._size, 0);
    }
    return *this;
}

void Data::copy(const unsigned char* bytes, ssize_t size) {
    clear();
    if (size <= 0 || bytes == nullptr) return;
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!buffer) {
        log("Data: cannot allocate %zd bytes", size);
        return;
    }
    std::memcpy(buffer, bytes, static_cast<size_t>(size));
    _bytes = buffer;
    _size = size;
}

void Data::fastSet(unsigned char* bytes, ssize_t size) {
    // Setting the same buffer again must not free it under the caller.
    if (_bytes != bytes) std::free(_bytes);
    _bytes = bytes;
    // A size of -5 with a real buffer is stored as 0, yet the buffer stays owned and is freed
    // later.
    _size = bytes ? (size > 0 ? size : 0) : 0;
}

void Data::clear() {
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

}  // namespace ge
