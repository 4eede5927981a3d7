#pragma once
// The studio binary document: the compact form of a studio JSON document
// (UI layouts, scenes, triggers, armature data). A header of 88 bytes is
// followed by a data area, stored plain or as one zlib stream:
//
//   header  0..63  descriptive bytes (not read)
//          64      plain size of the data area        (u32 LE)
//          68      compressed size; 0 = stored plain  (u32 LE)
//          72      (not read)
//          76      attribute tables offset            (u32 LE, in the data area)
//          80      node table offset; record 0 is the root
//          84      string pool offset
//   data area: object descriptions (12 bytes each) at 0, attribute records
//   (8 bytes: kind letter, 3 bytes, name offset), node records (16 bytes,
//   stExpStudioNode) and NUL-terminated texts.
//
// Every value is stored as text; readers convert numbers and booleans
// themselves. tools/fixtures/studio_bin.py writes the form from JSON.
//
// Documents come from outside (hot update brings them), so binding checks
// the whole tree reachable from the root before a reader sees a node: sizes
// against the image, the inflated length, every record, index, child range
// and text inside the data area, no child list leading back to an ancestor,
// a bounded depth and a bounded number of nodes visited. A document failing
// any check is refused (logged, false) and nothing is bound.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace studio {

class StudioLoader;

// One node of the tree: an object, an array, or a member or element holding
// a value. Kinds are JSON's: 0 null, 1 false, 2 true, 3 object, 4 array,
// 5 string, 6 number. Nodes live in the loader's data area and are valid
// while the loader (and, for a plain document, the caller's image) lives.
struct stExpStudioNode {
    int16_t objectIndex;     // object description, negative = none
    int16_t attributeIndex;  // attribute of that object, negative = none
    uint8_t childCount;      // for an element without object: its kind code
    uint8_t reserved[3];
    uint32_t value;          // string pool offset of the value text
    uint32_t children;       // first child's byte offset in the node table;
                             // for an element without object: its name

    int GetType(const StudioLoader* loader) const;
    const char* GetName(const StudioLoader* loader) const;
    // The value text; a string whose text is "null" reads as "" (the
    // document itself is never written).
    const char* GetValue(const StudioLoader* loader) const;
    // The number of children; 0 for a scalar array element, whose count
    // byte holds its kind.
    int GetChildNum() const;
    // The first child (children are consecutive records); null when there
    // are none.
    const stExpStudioNode* GetChildArray(const StudioLoader* loader) const;
    // Child `index`, or null past the children (readers that take
    // attributes by position check the count through this).
    const stExpStudioNode* GetChildAt(const StudioLoader* loader, int index) const;
};
static_assert(sizeof(stExpStudioNode) == 16, "node records are 16 bytes");

class StudioLoader {
public:
    static constexpr size_t kHeaderSize = 88;
    // A data area larger than this is refused (a damaged size would
    // otherwise ask for gigabytes).
    static constexpr uint32_t kMaxPlainSize = 256u * 1024u * 1024u;
    // The most bytes deflate makes of one compressed byte.
    static constexpr uint64_t kMaxDeflateRatio = 1032;
    // Limits of the walk that checks the tree when binding.
    static constexpr int kMaxDepth = 256;
    static constexpr size_t kMaxNodeVisits = 4u * 1024u * 1024u;

    StudioLoader() = default;
    ~StudioLoader() = default;
    StudioLoader(const StudioLoader&) = delete;
    StudioLoader& operator=(const StudioLoader&) = delete;

    // Binds the loader to a whole file image (header first) of `size` bytes.
    // A plain document is read in place, so the caller keeps the image alive
    // while the loader is used; a compressed one is inflated into a block the
    // loader owns. False (and a log line) for a damaged document. A loader
    // already bound keeps its first document and answers true.
    bool ReadStudioBinBuff(const unsigned char* image, size_t size);

    // The root record; null while nothing is bound.
    const stExpStudioNode* GetRootNode() const { return _rootNode; }
    bool isBound() const { return _data != nullptr; }

private:
    friend struct stExpStudioNode;

    // The text at a string pool offset (checked when binding).
    const char* text(uint32_t offset) const { return reinterpret_cast<const char*>(_data + _stringPool + offset); }
    // The name offset of attribute `attribute` of object `object`.
    uint32_t attributeName(int object, int attribute) const;
    char attributeLetter(int object, int attribute) const;
    uint32_t objectName(int object) const;
    const stExpStudioNode* nodeAt(uint32_t offsetInNodeTable) const {
        return reinterpret_cast<const stExpStudioNode*>(_data + _nodeTable + offsetInNodeTable);
    }

    bool checkTree();
    bool checkText(uint32_t offset) const;
    bool checkNode(const stExpStudioNode& node) const;
    // Checks `count` records from `offset` in the node table and everything
    // below them; adds the nodes a reader would visit to `visits`.
    bool checkRange(uint32_t offset, uint32_t count, int depth, size_t& visits);
    static bool visitsWithinBound(size_t visits);

    const unsigned char* _data = nullptr;
    size_t _dataSize = 0;
    uint32_t _attributeTables = 0;
    uint32_t _nodeTable = 0;
    uint32_t _stringPool = 0;
    const stExpStudioNode* _rootNode = nullptr;
    // The inflated (or realigned) data area when the loader made one.
    std::vector<unsigned char> _ownedData;
    // Child ranges checked so far: (offset, count) -> nodes visited below,
    // or kOnPath while the walk is inside the range. Open addressing in one
    // array: a document holds thousands of lists, each checked once.
    class RangeTable {
    public:
        void reserve(size_t count);
        // The value kept for `key` (not 0), or null.
        size_t* find(uint64_t key);
        // Adds `key`, which is not there yet.
        void insert(uint64_t key, size_t value);
        void clear();

    private:
        struct Slot {
            uint64_t key = 0;  // 0: free
            size_t value = 0;
        };
        void rebuild(size_t capacity);
        std::vector<Slot> _slots;  // a power of two long, at most half used
        size_t _used = 0;
    };
    RangeTable _checkedRanges;
    // The data area ends with a NUL: every text starting inside it ends inside it.
    bool _endsWithNul = false;
};

}  // namespace studio
