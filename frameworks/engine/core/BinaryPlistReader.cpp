/*
 * Parses a binary property list held in memory into a Value tree. The reader first takes the
 * trailer at the end of the data, which gives the offset table and the top object, then descends
 * recursively from that object, resolving each reference through the table. Bounds checks come
 * before the reads they cover, and the first fault ends the whole read. Two pieces of shared state
 * limit the recursion: the flags of containers still being read, which catch cycles, and a budget
 * that shrinks with each object visited. The caller's root receives the tree only after the whole
 * read has succeeded.
 */
#include "core/BinaryPlistReader.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/LoadBudget.h"

namespace ge {

namespace {

// The length of the signature, and so the lowest offset at which an object may start.
constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;

// What a list may expand to, in units of one value or one byte of text:
// 1 Mi units plus 8 per byte of the list. A list that shares no objects
// makes at most about 2 units per byte, so the rest is room for shared
// objects; a small list whose arrays point at shared children over and over
// cannot build gigabytes.
constexpr size_t kBaseBudget = size_t{1} << 20;
// A list of 1000 bytes may expand to 1048576 + 8000 = 1056576 units.
constexpr size_t kBudgetPerByte = 8;

// Reads n bytes, highest first: 01 02 gives 1 * 256 + 2 = 258. At most 8 bytes fit the result, so
// wider integers are put together from two calls or byte by byte. The caller must have checked
// that the bytes lie within the data.
uint64_t loadBE(const unsigned char* p, size_t n) {
    uint64_t value = 0;
    for (size_t i = 0; i < n; ++i) value = value << 8 | p[i];
    return value;
}

// Appends one code point as 1 to 4 bytes. Surrogates are not refused here; the UTF-16 branch has
// joined or rejected them before it calls this.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | code >> 6));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes 0xE2 0x82 0xAC.
        out.push_back(static_cast<char>(0xE0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | code >> 18));
        out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// An integer of the list as the XML reader takes its text: INTEGER when it
// fits 64 bits, else the nearest DOUBLE.
Value integerValue(__int128 value) {
    // Compared at 128 bits, before any narrowing, so 2^63 is seen to be one too large and goes on
    // to the DOUBLE below.
    if (value >= std::numeric_limits<int64_t>::min() && value <= std::numeric_limits<int64_t>::max()) {
        return Value(static_cast<int64_t>(value));
    }
    return Value(static_cast<double>(value));
}

// Holds the state of one read over data it does not own; the buffer must outlive it. Everything
// but the data pointer and size is filled in by readTrailer, so that has to succeed before any
// object is touched.
class Reader {
public:
    Reader(const unsigned char* data, size_t size) : _data(data), _size(size) {}

    bool read(Value* root) {
        if (!readTrailer()) return false;
        // A top object without a Value, such as a date, reports success but not presence, and the
        // root is then set to NONE.
        bool present = false;
        if (!readObject(_topObject, 0, root, &present)) return false;
        if (!present) *root = Value();
        return true;
    }

    // The reason of the first failure, always a string literal, so it needs no freeing. Null as
    // long as nothing has failed.
    const char* fault = nullptr;

private:
    // Returns false so that a check can report and leave in one statement. A later call does not
    // overwrite the reason, which keeps the original cause.
    bool fail(const char* why) {
        if (!fault) fault = why;
        return false;
    }

    // Checks the trailer's numbers against each other and the buffer. The later methods rely on
    // the results without checking again: sizes of 1 to 8 bytes, a table that lies inside the
    // data, and a top object that has a table entry.
    bool readTrailer() {
        // Besides header and trailer there must be at least one byte of object and one byte of
        // table. Without this check the trailer's address could fall before the buffer.
        if (_size < kHeaderSize + kTrailerSize + 2) return fail("too short");
        const unsigned char* trailer = _data + _size - kTrailerSize;
        _offsetSize = trailer[6];
        _refSize = trailer[7];
        if (_offsetSize < 1 || _offsetSize > 8 || _refSize < 1 || _refSize > 8) {
            return fail("offset or reference size out of range");
        }
        // The three 8-byte numbers at trailer bytes 8, 16 and 24 are the object count, the index
        // of the top object and the offset of the table.
        const uint64_t objectCount = loadBE(trailer + 8, 8);
        _topObject = loadBE(trailer + 16, 8);
        const uint64_t tableOffset = loadBE(trailer + 24, 8);
        const size_t tableEnd = _size - kTrailerSize;
        // An offset equal to the header size is refused too, since it would leave no room for an
        // object between header and table.
        if (tableOffset <= kHeaderSize || tableOffset > tableEnd) return fail("offset table out of range");
        _tableOffset = static_cast<size_t>(tableOffset);
        // Dividing the room instead of multiplying the count avoids overflow with a huge count. A
        // table area of 20 bytes with 2-byte offsets allows at most 10 objects.
        if (objectCount == 0 || objectCount > (tableEnd - _tableOffset) / _offsetSize) {
            return fail("object count does not fit the offset table");
        }
        _objectCount = static_cast<size_t>(objectCount);
        if (_topObject >= _objectCount) return fail("top object out of range");
        // One flag per object. The count was bounded by the table's size just above, so this
        // allocation cannot exceed the size of the data.
        _open.assign(_objectCount, 0);
        // Where 8 times the size would overflow size_t, the share is capped so that adding the
        // base below cannot wrap to a small budget.
        const size_t perByte = _size > (std::numeric_limits<size_t>::max() - kBaseBudget) / kBudgetPerByte
                                   ? std::numeric_limits<size_t>::max() - kBaseBudget
                                   : _size * kBudgetPerByte;
        _budget = kBaseBudget + perByte;
        return true;
    }

    // Units are never given back, so an object reached through ten references is paid for ten
    // times. That is what bounds the expansion of shared objects.
    bool spend(size_t units) {
        if (units > _budget) return fail("the shared objects expand too far");
        _budget -= units;
        return true;
    }

    // Where object `index` starts; objects lie between the header and the
    // offset table.
    bool objectOffset(uint64_t index, size_t* offset) {
        // An index below the object count has its whole table entry inside the data, as
        // readTrailer checked, so the load below needs no check of its own.
        if (index >= _objectCount) return fail("object reference out of range");
        const uint64_t at = loadBE(_data + _tableOffset + static_cast<size_t>(index) * _offsetSize, _offsetSize);
        // Objects must start before the table. Callers may therefore read the marker byte at the
        // returned offset without another check.
        if (at < kHeaderSize || at >= _tableOffset) return fail("object offset out of range");
        *offset = static_cast<size_t>(at);
        return true;
    }

    // The element count of the object at `offset` (its low nibble, or an
    // integer object after the marker when the nibble is 15) and where its
    // contents start.
    bool readCount(size_t offset, unsigned info, uint64_t* count, size_t* contents) {
        // Counts 0 to 14 stand in the marker itself. For a longer one, the bytes 5F 10 14 mean
        // text whose count is a one-byte integer, 0x14 = 20, with the contents starting at offset
        // + 3.
        if (info != 0xF) {
            *count = info;
            *contents = offset + 1;
            return true;
        }
        if (offset + 2 > _tableOffset) return fail("object past the end");
        const unsigned char marker = _data[offset + 1];
        // The count has to be an integer object of 1, 2, 4 or 8 bytes; a 16-byte one would not fit
        // the 64-bit count.
        if (marker >> 4 != 0x1 || (marker & 0xF) > 3) return fail("malformed count");
        const size_t width = size_t{1} << (marker & 0xF);
        if (width > _tableOffset - (offset + 2)) return fail("object past the end");
        *count = loadBE(_data + offset + 2, width);
        *contents = offset + 2 + width;
        return true;
    }

    // True when `count` items of `width` bytes fit from `contents` on.
    bool fits(size_t contents, uint64_t count, size_t width) {
        // The division keeps a huge count from overflowing a product. Width must not be 0; the
        // callers pass 1, 2, an integer width or a multiple of the reference size, which is at
        // least 1.
        if (contents > _tableOffset || count > (_tableOffset - contents) / width) return fail("object past the end");
        return true;
    }

    // Reads the i-th reference without a check, so the caller must have passed the whole list of
    // references through fits. The index returned is still unverified; objectOffset refuses one
    // that is out of range.
    uint64_t reference(size_t contents, uint64_t i) {
        return loadBE(_data + contents + static_cast<size_t>(i) * _refSize, _refSize);
    }

    // Reads one object and, for arrays and dictionaries, calls itself for the children. True with
    // *present false means a well-formed object that has no Value, which the calling container
    // leaves out; false abandons the whole list.
    bool readObject(uint64_t index, int depth, Value* out, bool* present) {
        if (depth > kBinaryPlistMaxDepth) return fail("nesting deeper than 512 levels");
        size_t offset = 0;
        if (!objectOffset(index, &offset)) return false;
        // Must follow objectOffset, which proves the index is within _open. Only containers still
        // being read are flagged, so a second reference to a finished object passes.
        if (_open[index]) return fail("an object contains itself");
        if (!spend(1)) return false;
        const unsigned char marker = _data[offset];
        const unsigned info = marker & 0xF;
        *present = true;
        switch (marker >> 4) {
            case 0x0:
                // Low nibble 8 is false and 9 is true.
                if (info == 0x8 || info == 0x9) {
                    *out = Value(info == 0x9);
                    return true;
                }
                if (info == 0x0 || info == 0xF) {  // null, fill
                    *present = false;
                    return true;
                }
                return fail("unknown object kind");
            case 0x1: {
                // The nibble is a power of two: 0 gives 1 byte, 3 gives 8, and 4 gives 16, the
                // widest accepted.
                if (info > 4) return fail("malformed integer");
                const size_t width = size_t{1} << info;
                if (!fits(offset + 1, width, 1)) return false;
                const unsigned char* bytes = _data + offset + 1;
                // A single byte 0xFF therefore reads as 255, while eight bytes of 0xFF read as -1.
                if (width < 8) {  // 1, 2 and 4 bytes are unsigned
                    *out = Value(static_cast<int64_t>(loadBE(bytes, width)));
                } else if (width == 8) {
                    *out = Value(static_cast<int64_t>(loadBE(bytes, 8)));
                } else {  // 16 bytes, signed
                    // Joined as unsigned, where shifting into the top bit is well defined, and
                    // only then taken as signed.
                    const unsigned __int128 raw =
                        static_cast<unsigned __int128>(loadBE(bytes, 8)) << 64 | loadBE(bytes + 8, 8);
                    *out = integerValue(static_cast<__int128>(raw));
                }
                return true;
            }
            case 0x2: {
                if (info != 2 && info != 3) return fail("malformed real");
                const size_t width = size_t{1} << info;
                if (!fits(offset + 1, width, 1)) return false;
                const uint64_t bits = loadBE(_data + offset + 1, width);
                if (width == 4) {
                    // The four bytes were loaded into the low half of a 64-bit number. Narrowing
                    // first makes memcpy copy those bits whatever the machine's byte order.
                    const auto narrow = static_cast<uint32_t>(bits);
                    float value = 0;
                    std::memcpy(&value, &narrow, sizeof value);
                    *out = Value(static_cast<double>(value));
                } else {
                    double value = 0;
                    std::memcpy(&value, &bits, sizeof value);
                    *out = Value(value);
                }
                return true;
            }
            // The size is still checked, so a truncated date makes the list unreadable instead of
            // being skipped.
            case 0x3:  // date
                if (info != 3) return fail("malformed date");
                if (!fits(offset + 1, 8, 1)) return false;
                *present = false;
                return true;
            case 0x4: {  // data
                uint64_t count = 0;
                size_t contents = 0;
                if (!readCount(offset, info, &count, &contents) || !fits(contents, count, 1)) return false;
                *present = false;
                return true;
            }
            case 0x5: {  // ASCII text
                uint64_t count = 0;
                size_t contents = 0;
                if (!readCount(offset, info, &count, &contents) || !fits(contents, count, 1)) return false;
                // Paid before the string is built, so a long text shared by many references runs
                // out of budget before it runs out of memory.
                if (!spend(static_cast<size_t>(count))) return false;
                const auto* text = reinterpret_cast<const char*>(_data + contents);
                for (size_t i = 0; i < count; ++i) {
                    if (static_cast<unsigned char>(text[i]) > 0x7F) return fail("ASCII text with a byte above 0x7F");
                }
                *out = Value(std::string(text, static_cast<size_t>(count)));
                return true;
            }
            case 0x6: {  // UTF-16 text, big-endian
                uint64_t count = 0;
                size_t contents = 0;
                if (!readCount(offset, info, &count, &contents) || !fits(contents, count, 2)) return false;
                // Three bytes per unit is the most UTF-8 can need: a lone unit takes up to 3, and
                // a surrogate pair makes 4 out of two units. The product cannot overflow, because
                // fits has bounded count by half the object area.
                if (!spend(static_cast<size_t>(count) * 3)) return false;
                std::string text;
                text.reserve(static_cast<size_t>(count) * 3);
                const unsigned char* units = _data + contents;
                for (size_t i = 0; i < count; ++i) {
                    uint32_t code = static_cast<uint32_t>(loadBE(units + 2 * i, 2));
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        // A high surrogate in the last place gets 0 as its partner, which fails
                        // the range check below without reading past the text.
                        const uint32_t low = i + 1 < count ? static_cast<uint32_t>(loadBE(units + 2 * (i + 1), 2)) : 0;
                        if (low < 0xDC00 || low > 0xDFFF) return fail("UTF-16 text with an unpaired surrogate");
                        // Each half gives 10 bits: D83D DE00 becomes 0x10000 + (0x3D << 10) +
                        // 0x200 = 0x1F600. The extra step of i then skips the low half.
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        ++i;
                    } else if (code >= 0xDC00 && code <= 0xDFFF) {
                        return fail("UTF-16 text with an unpaired surrogate");
                    }
                    appendUtf8(text, code);
                }
                *out = Value(std::move(text));
                return true;
            }
            case 0x8: {  // UID: written in XML as {"CF$UID": <integer>}
                // Here the nibble is the width less one, giving 1 to 16 bytes, and not a power of
                // two as for integers.
                const size_t width = info + 1;
                if (!fits(offset + 1, width, 1)) return false;
                unsigned __int128 raw = 0;
                for (size_t i = 0; i < width; ++i) raw = raw << 8 | _data[offset + 1 + i];
                ValueMap uid;
                // The number is unsigned, so only the upper limit needs a test; above it the
                // nearest DOUBLE is stored.
                uid["CF$UID"] = raw > static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max())
                                    ? Value(static_cast<double>(raw))
                                    : Value(static_cast<int64_t>(raw));
                *out = Value(std::move(uid));
                return true;
            }
            case 0xA: {  // array
                uint64_t count = 0;
                size_t contents = 0;
                if (!readCount(offset, info, &count, &contents) || !fits(contents, count, _refSize)) return false;
                ValueVector items;
                // Set while the children are read, so a child that leads back here is refused. A
                // failure leaves it set, which does no harm because the whole read ends.
                _open[index] = 1;
                for (uint64_t i = 0; i < count; ++i) {
                    Value item;
                    bool itemPresent = false;
                    if (!readObject(reference(contents, i), depth + 1, &item, &itemPresent)) return false;
                    // Elements without a Value leave no gap: an array of 1, null, 2 becomes a
                    // vector of two, and the 2 moves to index 1.
                    if (itemPresent) items.push_back(std::move(item));
                }
                // Cleared so that the same array may appear again elsewhere in the list, as a
                // shared object.
                _open[index] = 0;
                *out = Value(std::move(items));
                return true;
            }
            case 0xC:  // set: no property-list element holds one
                *present = false;
                return true;
            case 0xD: {  // dictionary: the key references, then the value references
                uint64_t count = 0;
                size_t contents = 0;
                // Each entry needs two references. With 3 entries the keys are references 0 to 2
                // and the values 3 to 5, so entry i pairs reference i with count + i.
                if (!readCount(offset, info, &count, &contents) || !fits(contents, count, 2 * _refSize)) return false;
                ValueMap entries;
                _open[index] = 1;
                for (uint64_t i = 0; i < count; ++i) {
                    const uint64_t keyIndex = reference(contents, i);
                    size_t keyOffset = 0;
                    if (!objectOffset(keyIndex, &keyOffset)) return false;
                    // The key's marker is looked at before the key is read, so a container used as
                    // a key is refused without being built.
                    const unsigned keyKind = _data[keyOffset] >> 4;
                    if (keyKind != 0x5 && keyKind != 0x6) return fail("a dictionary key is not text");
                    Value key;
                    Value value;
                    // A text key is always present once read, so only the value's flag decides
                    // whether the entry is stored. A repeated key whose later value has no Value
                    // keeps the earlier one.
                    bool keyPresent = false;
                    bool valuePresent = false;
                    if (!readObject(keyIndex, depth + 1, &key, &keyPresent) ||
                        !readObject(reference(contents, count + i), depth + 1, &value, &valuePresent)) {
                        return false;
                    }
                    // A later entry of the same key replaces an earlier one.
                    if (valuePresent) entries[key.asString()] = std::move(value);
                }
                _open[index] = 0;
                *out = Value(std::move(entries));
                return true;
            }
            default: return fail("unknown object kind");
        }
    }

    // The data belongs to the caller.
    const unsigned char* _data;
    size_t _size;
    size_t _offsetSize = 0;
    size_t _refSize = 0;
    size_t _objectCount = 0;
    uint64_t _topObject = 0;
    size_t _tableOffset = 0;
    // Units still to be spent, shared by the whole recursion.
    size_t _budget = 0;
    std::vector<unsigned char> _open;  // the containers being read, by index
};

}  // namespace

// The size is tested before the comparison, so short data is not read past its end.
bool isBinaryPlist(const unsigned char* data, size_t size) {
    return data != nullptr && size >= kHeaderSize && std::memcmp(data, "bplist00", kHeaderSize) == 0;
}

bool readBinaryPlist(const unsigned char* data, size_t size, Value* root) {
    *root = Value();
    if (!isBinaryPlist(data, size)) {
        LoadBudget::refuse("ge: binary property list: no \"bplist00\" signature");
        return false;
    }
    Reader reader(data, size);
    // Built apart from root, so a failure halfway leaves root as NONE and not as a partial tree.
    Value result;
    if (!reader.read(&result)) {
        // Said through the load's scope, which names the file it reads.
        LoadBudget::refuse("ge: binary property list: %s", reader.fault ? reader.fault : "unreadable");
        return false;
    }
    *root = std::move(result);
    return true;
}

}  // namespace ge
