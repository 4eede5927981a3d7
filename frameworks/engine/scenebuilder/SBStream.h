#pragma once
// The byte and bit cursor over a builder (.sbi) document. Integers are Elias
// gamma codes read from bit 0 of a byte upwards, each starting and ending on
// a byte boundary; floats, bytes, bools and cached strings start on a byte.
//
// Every read is checked against the end of the data: a read past it, or a
// gamma code with more than 32 leading zero bits, marks the cursor failed.
// The failure is sticky: every later read returns 0, false or "" and the
// reader stops at the next check.
#include <cstddef>
#include <cstdint>
#include <string>

namespace scenebuilder {

class SBStream {
public:
    SBStream() = default;
    SBStream(const unsigned char* bytes, size_t size) { reset(bytes, size); }

    void reset(const unsigned char* bytes, size_t size);

    // An unsigned (v - 1) or signed ((v - 1) / 2 or -v / 2) gamma code.
    int32_t readInt(bool isSigned);
    float readFloat();
    uint8_t readByte();
    bool readBool();
    // A 2-byte big-endian length L, then L bytes; a zero byte ends the text
    // early while the cursor still moves past all L bytes.
    std::string readUTF8();
    // Reads n raw bytes into out; false (and failed) when they are not there.
    bool readBytes(void* out, size_t n);

    bool failed() const { return _failed; }
    void fail() { _failed = true; }
    // The byte index and the bit index in it; -1 before a read starts.
    int currentByte() const { return _started ? static_cast<int>(_byte) : -1; }
    int currentBit() const { return _started ? _bit : -1; }
    size_t size() const { return _size; }

private:
    bool readBit(int* bit);
    void alignToByte();

    const unsigned char* _bytes = nullptr;
    size_t _size = 0;
    size_t _byte = 0;
    int _bit = 0;
    bool _failed = false;
    bool _started = false;
};

}  // namespace scenebuilder
