/*
 * Walks a borrowed byte buffer with one signed position shared by reading and seeking. Strings,
 * matrices and single values are all fetched through read, which does the bounds check and counts
 * shortfalls. seek stores whatever position results without checking it, so a bad offset shows up
 * only at the next read, as a count of 0. init has to come first: without a buffer, read copies
 * nothing and seek returns false.
 */
#include "3d/BundleReader.h"

#include <cstring>

#include "core/LoadBudget.h"

namespace ge {

void BundleReader::init(const unsigned char* buffer, int64_t length) {
    _buffer = buffer;
    _length = length < 0 ? 0 : length;
    _position = 0;
}

int64_t BundleReader::remaining() const {
    return (_position >= 0 && _position < _length) ? _length - _position : 0;
}

void BundleReader::readPastEnd() {
    ++_readsPastEnd;
    if (!LoadBudget::inLoad()) LoadBudget::refuse("warning: bundle reader out of range");
}

int64_t BundleReader::read(void* destination, int64_t elementSize, int64_t count) {
    if (!_buffer || _position < 0 || _position >= _length || elementSize <= 0 || count <= 0) {
        // A zero or negative size or count just returns 0; only a missing buffer or a position
        // outside the bytes counts as a read past the end.
        if (!_buffer || _position < 0 || _position >= _length) {
            readPastEnd();
        }
        return 0;
    }
    const int64_t left = _length - _position;
    // Dividing the bytes left avoids computing elementSize * count before it is known to fit,
    // which could overflow. With 10 bytes left and 4-byte elements, a count of 2 passes here; a
    // count of 3 copies 2 elements below and moves to the end, dropping the last 2 bytes.
    if (count <= left / elementSize) {
        memcpy(destination, _buffer + _position, static_cast<size_t>(elementSize * count));
        _position += elementSize * count;
        return count;
    }
    const int64_t whole = left / elementSize;
    memcpy(destination, _buffer + _position, static_cast<size_t>(whole * elementSize));
    _position = _length;
    readPastEnd();
    return whole;
}

std::string BundleReader::readString() {
    uint32_t length = 0;
    if (!readValue(&length) || length == 0) {
        return std::string();
    }
    // Checked before the string is allocated, so a corrupt 32-bit length cannot ask for gigabytes.
    if (static_cast<int64_t>(length) > remaining()) {
        return std::string();
    }
    std::string text(length, '\0');
    if (read(text.data(), 1, length) != static_cast<int64_t>(length)) {
        return std::string();
    }
    return text;
}

bool BundleReader::readMatrix(float* destination) { return read(destination, 4, 16) == 16; }

bool BundleReader::seek(int64_t offset, int origin) {
    if (!_buffer) {
        return false;
    }
    switch (origin) {
        case 0:
            _position = offset;
            return true;
        case 1:
            _position += offset;
            return true;
        case 2:
            _position = _length + offset;
            return true;
        default:
            return false;
    }
}

}  // namespace ge
