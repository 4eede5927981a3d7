/*
 * Binds a binary studio document in memory and reads its node records in place. ReadStudioBinBuff
 * checks the header, inflates the data area when it is compressed, and gives the data up again if
 * checkTree refuses it. That check walks the tree from the root and tests the records, texts and
 * child lists it reaches, so the node getters can later read without bounds checks. Child lists
 * may be shared, and a hash table keyed by offset and count remembers those already walked.
 * Getters that take a loader answer zero, null or empty text when it is not bound.
 */
#include "studio-base/StudioLoader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/LoadBudget.h"
#include "core/Log.h"

namespace studio {

namespace {

// Byte 4 of a record holds the offset of the object's name, byte 8 the place of its first
// attribute within the attribute tables.
constexpr size_t kObjectRecordSize = 12;
// Byte 0 holds the attribute's letter, byte 4 the offset of its name.
constexpr size_t kAttributeRecordSize = 8;
constexpr size_t kNodeRecordSize = sizeof(stExpStudioNode);
// Stored for a list whose walk has not finished; meeting it again means a cycle. Finished lists
// store their visit count instead.
constexpr size_t kOnPath = std::numeric_limits<size_t>::max();

// Joins the bytes lowest first, whatever the machine's byte order or the alignment of the address:
// hex 10 02 00 00 gives 528.
uint32_t readU32(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

const char kEmptyText[] = "";

// An element without object description: a scalar (its count byte holds its
// kind, its children field its name).
bool isScalarElement(const stExpStudioNode& node) { return node.objectIndex < 0 && node.attributeIndex >= 0; }

}  // namespace

// ---------------------------------------------------------------- binding

bool StudioLoader::ReadStudioBinBuff(const unsigned char* image, size_t size) {
    // A bound loader keeps its document: a further call answers true without looking at the new
    // image.
    if (_data) return true;
    if (!image || size < kHeaderSize) {
        ge::LoadBudget::refuse("studio: binary document of %zu bytes is shorter than its header", image ? size : size_t(0));
        return false;
    }
    // Byte 64 declares the size of the plain data area, byte 68 its compressed size, where 0 means
    // the data is stored plain.
    const uint32_t plainSize = readU32(image + 64);
    const uint32_t compressedSize = readU32(image + 68);
    const size_t available = size - kHeaderSize;
    if (plainSize == 0 || plainSize > kMaxPlainSize) {
        ge::LoadBudget::refuse("studio: binary document declares a data area of %u bytes", plainSize);
        return false;
    }
    const unsigned char* data = image + kHeaderSize;
    if (compressedSize != 0) {
        if (compressedSize > available) {
            ge::LoadBudget::refuse("studio: binary document declares %u compressed bytes, %zu present", compressedSize, available);
            return false;
        }
        // Deflate packs at most 1032 bytes into one: a larger claim is false,
        // and refusing it here keeps a small file from having its declared
        // size allocated and cleared before inflating shows the lie.
        if (uint64_t(plainSize) > uint64_t(compressedSize) * kMaxDeflateRatio + kHeaderSize) {
            ge::LoadBudget::refuse("studio: binary document declares %u bytes from %u compressed bytes, more than they can hold",
                    plainSize, compressedSize);
            return false;
        }
        _ownedData.resize(plainSize);
        // length goes in as the room available and comes back as the bytes written, so a stream
        // that ends early is refused as well.
        uLongf length = plainSize;
        const int result = uncompress(_ownedData.data(), &length, data, compressedSize);
        if (result != Z_OK || length != plainSize) {
            ge::LoadBudget::refuse("studio: binary document does not inflate to its %u bytes (zlib %d, %lu bytes)", plainSize, result,
                    static_cast<unsigned long>(length));
            _ownedData.clear();
            return false;
        }
        data = _ownedData.data();
    } else {
        // Plain data that is already aligned is used where it lies, so the caller's image has to
        // outlive the loader and its nodes.
        if (plainSize > available) {
            ge::LoadBudget::refuse("studio: binary document declares %u bytes of data, %zu present", plainSize, available);
            return false;
        }
        // Node records are read in place; an image that does not keep them
        // aligned is copied once.
        if (reinterpret_cast<uintptr_t>(data) % alignof(stExpStudioNode) != 0) {
            _ownedData.assign(data, data + plainSize);
            data = _ownedData.data();
        }
    }
    // Set before checkTree because its checks read through these fields. A failure resets _data,
    // which lets a later call try another image.
    _data = data;
    _dataSize = plainSize;
    _attributeTables = readU32(image + 76);
    _nodeTable = readU32(image + 80);
    _stringPool = readU32(image + 84);
    if (!checkTree()) {
        _data = nullptr;
        _dataSize = 0;
        _ownedData.clear();
        _ownedData.shrink_to_fit();
        return false;
    }
    _rootNode = nodeAt(0);
    return true;
}

bool StudioLoader::checkTree() {
    // Alignment is tested relative to the data start, which is itself aligned; together with the
    // offset test in checkRange this allows records to be read as structs.
    if (_attributeTables >= _dataSize || _stringPool >= _dataSize || _nodeTable >= _dataSize ||
        _nodeTable % alignof(stExpStudioNode) != 0) {
        ge::LoadBudget::refuse("studio: binary document's table offsets (%u, %u, %u) do not fit its %zu bytes", _attributeTables,
                _nodeTable, _stringPool, _dataSize);
        return false;
    }
    // With a zero as the last byte, a text that starts inside the data also ends inside it, which
    // spares checkText a scan. The index is valid because a data area of 0 bytes was refused
    // earlier.
    _endsWithNul = _data[_dataSize - 1] == 0;
    // About one list of children per four records: room made once, not by
    // growing the table as the walk goes.
    _checkedRanges.reserve(std::min<size_t>((_dataSize - _nodeTable) / kNodeRecordSize / 4, size_t(1) << 16));
    size_t visits = 0;
    // The root is treated as a list of one node at offset 0.
    const bool valid = checkRange(0, 1, 0, visits);
    _checkedRanges.clear();
    return valid;
}

bool StudioLoader::checkText(uint32_t offset) const {
    const size_t start = size_t(_stringPool) + offset;
    if (start >= _dataSize) return false;
    return _endsWithNul || std::memchr(_data + start, 0, _dataSize - start) != nullptr;
}

bool StudioLoader::checkNode(const stExpStudioNode& node) const {
    if (!checkText(node.value)) return false;
    if (node.objectIndex >= 0) {
        // Object records start at the beginning of the data: index 4 needs (4 + 1) * 12 = 60
        // bytes.
        if ((size_t(node.objectIndex) + 1) * kObjectRecordSize > _dataSize) return false;
        if (!checkText(objectName(node.objectIndex))) return false;
        if (node.attributeIndex >= 0) {
            const size_t first = readU32(_data + node.objectIndex * kObjectRecordSize + 8);
            // Reaches to the end of the attribute record, so its letter and name offset are both
            // covered. With tables at 120, first at 16 and attribute 2, the end is 120 + 16 + 3 *
            // 8 = 160.
            const size_t end = size_t(_attributeTables) + first + (size_t(node.attributeIndex) + 1) * kAttributeRecordSize;
            if (end > _dataSize) return false;
            if (!checkText(attributeName(node.objectIndex, node.attributeIndex))) return false;
        }
    } else if (node.attributeIndex >= 0) {
        // Here children is a text offset, not a list; checkRange does not follow it because
        // GetChildNum answers 0 for a scalar.
        if (!checkText(node.children)) return false;
    }
    return true;
}

// Both ways of counting visits (a range walked, a range seen before) end
// here, so a document past the bound is always refused with its line.
bool StudioLoader::visitsWithinBound(size_t visits) {
    if (visits <= kMaxNodeVisits) return true;
    ge::LoadBudget::refuse("studio: binary document expands to more than %zu nodes", kMaxNodeVisits);
    return false;
}

bool StudioLoader::checkRange(uint32_t offset, uint32_t count, int depth, size_t& visits) {
    if (depth > kMaxDepth) {
        ge::LoadBudget::refuse("studio: binary document nests deeper than %d levels", kMaxDepth);
        return false;
    }
    if (count == 0) return true;
    // The count comes from one byte and fits the low 8 bits: offset 48 with 3 nodes gives 12291.
    // As count is not 0 here, the key is not 0 either, which the table needs for its empty slots.
    const uint64_t key = uint64_t(offset) << 8 | count;
    if (const size_t* seen = _checkedRanges.find(key)) {
        if (*seen == kOnPath) {
            ge::LoadBudget::refuse("studio: binary document's node list at %u leads back to itself", offset);
            return false;
        }
        // A shared list is charged at its full size without a second walk. If two sibling nodes
        // both lead to one list of 10 leaves, they cost 1 + 10 + 1 + 10 = 22 visits, though the
        // leaves are read once.
        visits += *seen;
        return visitsWithinBound(visits);
    }
    const size_t start = size_t(_nodeTable) + offset;
    if (offset % alignof(stExpStudioNode) != 0 || start + size_t(count) * kNodeRecordSize > _dataSize) {
        ge::LoadBudget::refuse("studio: binary document's node list at %u (%u nodes) lies outside its data", offset, count);
        return false;
    }
    _checkedRanges.insert(key, kOnPath);
    // The difference stored at the end covers the list's own nodes and what hangs below them.
    // After a failure the kOnPath mark stays behind, and checkTree clears the table.
    const size_t before = visits;
    for (uint32_t i = 0; i < count; ++i) {
        const stExpStudioNode& node = *nodeAt(offset + i * kNodeRecordSize);
        if (!checkNode(node)) {
            ge::LoadBudget::refuse("studio: binary document's node at %zu names data outside the document",
                    offset + i * kNodeRecordSize);
            return false;
        }
        if (!visitsWithinBound(++visits)) return false;
        const int children = node.GetChildNum();
        if (children > 0 && !checkRange(node.children, uint32_t(children), depth + 1, visits)) return false;
    }
    // Looked up again: the lists below may have moved the table.
    *_checkedRanges.find(key) = visits - before;
    return true;
}

// Twice as many slots as entries, since insert keeps the table at most half full.
void StudioLoader::RangeTable::reserve(size_t count) {
    if (count * 2 > _slots.size()) rebuild(count * 2);
}

size_t* StudioLoader::RangeTable::find(uint64_t key) {
    if (_slots.empty()) return nullptr;
    const size_t mask = _slots.size() - 1;
    // Probing ends because at least half the slots are empty, and key 0 marks an empty one.
    for (size_t i = (key * 0x9E3779B97F4A7C15ull) >> 20 & mask;; i = (i + 1) & mask) {
        if (_slots[i].key == key) return &_slots[i].value;
        if (_slots[i].key == 0) return nullptr;
    }
}

// Does not look for an equal key, so the caller must have missed with find first. With 64 slots,
// the 33rd entry makes the table grow to 128.
void StudioLoader::RangeTable::insert(uint64_t key, size_t value) {
    if ((_used + 1) * 2 > _slots.size()) rebuild(_slots.size() * 2);
    const size_t mask = _slots.size() - 1;
    size_t i = (key * 0x9E3779B97F4A7C15ull) >> 20 & mask;
    while (_slots[i].key != 0) i = (i + 1) & mask;
    _slots[i] = Slot{key, value};
    ++_used;
}

void StudioLoader::RangeTable::rebuild(size_t capacity) {
    // The size stays a power of two because find and insert wrap with a mask; a request for 100
    // gives 128. Moving the entries invalidates pointers that find returned earlier.
    size_t size = 64;
    while (size < capacity) size *= 2;
    std::vector<Slot> old = std::move(_slots);
    _slots.assign(size, Slot());
    _used = 0;
    for (const Slot& slot : old) {
        if (slot.key != 0) insert(slot.key, slot.value);
    }
}

void StudioLoader::RangeTable::clear() {
    // Assigning a fresh vector gives the memory back, which clearing the old one would not.
    _slots = std::vector<Slot>();
    _used = 0;
}

// ------------------------------------------------------------- records

uint32_t StudioLoader::objectName(int object) const { return readU32(_data + object * kObjectRecordSize + 4); }

// Reads without checks, so the indexes have to come from a node that checkNode accepts; checkNode
// itself calls this after its range test.
uint32_t StudioLoader::attributeName(int object, int attribute) const {
    const uint32_t first = readU32(_data + object * kObjectRecordSize + 8);
    return readU32(_data + _attributeTables + first + attribute * kAttributeRecordSize + 4);
}

char StudioLoader::attributeLetter(int object, int attribute) const {
    const uint32_t first = readU32(_data + object * kObjectRecordSize + 8);
    return static_cast<char>(_data[_attributeTables + first + attribute * kAttributeRecordSize]);
}

// ---------------------------------------------------------------- nodes

int stExpStudioNode::GetType(const StudioLoader* loader) const {
    if (!loader || !loader->isBound()) return 0;
    // Booleans tell false from true by the stored text alone.
    auto boolean = [&] { return loader->text(value)[0] == '0' ? 1 : 2; };
    if (objectIndex >= 0) {
        if (attributeIndex < 0) return 3;
        switch (loader->attributeLetter(objectIndex, attributeIndex)) {
            case 'N': return 0;
            case 'O':
            case 'P': return boolean();
            case 'Q': return 3;
            case 'R': return 4;
            case 'S': return 5;
            case 'T': return 6;
            default: return 0;  // an unknown letter reads as null
        }
    }
    if (attributeIndex >= 0) {
        // The count byte is the kind here. Kinds 1 and 2 are both settled by the text, so a 1
        // stored with the text "1" gives 2.
        switch (childCount) {
            case 1:
            case 2: return boolean();
            case 0:
            case 3:
            case 4:
            case 5:
            case 6: return childCount;
            default: return 0;  // an unknown kind reads as null
        }
    }
    return 4;
}

const char* stExpStudioNode::GetName(const StudioLoader* loader) const {
    if (!loader || !loader->isBound()) return kEmptyText;
    if (objectIndex >= 0) {
        if (attributeIndex >= 0) return loader->text(loader->attributeName(objectIndex, attributeIndex));
        // The node's own text wins; the name in the object description is the fallback when that
        // text is empty.
        const char* own = loader->text(value);
        return own[0] != '\0' ? own : loader->text(loader->objectName(objectIndex));
    }
    if (attributeIndex >= 0) return loader->text(children);
    return loader->text(value);
}

const char* stExpStudioNode::GetValue(const StudioLoader* loader) const {
    if (!loader || !loader->isBound()) return kEmptyText;
    const char* text = loader->text(value);
    // The word "null" reads as empty text for type 5 alone; other types return it as it stands.
    if (text[0] == 'n' && std::strcmp(text, "null") == 0 && GetType(loader) == 5) return kEmptyText;
    return text;
}

int stExpStudioNode::GetChildNum() const { return isScalarElement(*this) ? 0 : childCount; }

const stExpStudioNode* stExpStudioNode::GetChildArray(const StudioLoader* loader) const {
    if (!loader || !loader->isBound() || GetChildNum() == 0) return nullptr;
    return loader->nodeAt(children);
}

const stExpStudioNode* stExpStudioNode::GetChildAt(const StudioLoader* loader, int index) const {
    if (index < 0 || index >= GetChildNum()) return nullptr;
    const stExpStudioNode* first = GetChildArray(loader);
    // Children lie one after another and checkRange has tested the whole list, so pointer
    // arithmetic is enough.
    return first ? first + index : nullptr;
}

}  // namespace studio
