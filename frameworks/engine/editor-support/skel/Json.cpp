/*
 * Parses JSON text into a tree of nodes joined by child and next links, and looks values up in it
 * by key. Each parsing step takes a position and returns the one after what it read, or null on
 * failure, which its callers pass upward. New nodes are linked into the tree before they are
 * filled, so the steps release no nodes themselves and skJson_create drops the whole partial tree
 * from its root. The place of a failure is kept in two variables shared by the whole process and
 * reset by each parse, so it describes the latest parse only.
 */
#include "editor-support/skel/Json.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "editor-support/skel/SkeletonData.h"

namespace skel {
namespace {

// Both point into the caller's text, not into a copy, so an error position can be read only while
// that text still exists.
const char* gErrorPosition = nullptr;
const char* gErrorEnd = nullptr;

// One parse: the text's end and the current nesting depth.
struct Parser {
    // One past the last byte. The text need not end in a zero byte, so reads are checked against
    // this pointer.
    const char* end;
    int depth = 0;
    // Tells a failed allocation from malformed text, so that no error position is reported for the
    // former.
    bool outOfMemory = false;

    const char* fail(const char* at) {
        gErrorPosition = at;
        return nullptr;
    }

    // Null (a failure below) stays null.
    const char* skip(const char* p) const {
        // The unsigned comparison keeps UTF-8 bytes of 128 and above from counting as blanks. The
        // result can be the end itself, so it must be checked before it is read.
        if (!p) return nullptr;
        while (p < end && static_cast<unsigned char>(*p) <= 32) ++p;
        return p;
    }

    bool startsWith(const char* p, const char* word) const {
        size_t n = std::strlen(word);
        return static_cast<size_t>(end - p) >= n && std::memcmp(p, word, n) == 0;
    }

    // Zeroed memory matters: skJson_dispose follows and frees the pointers of nodes that were only
    // partly filled.
    skJson* newNode() {
        auto* node = static_cast<skJson*>(_calloc(1, sizeof(skJson)));
        if (!node) outOfMemory = true;
        return node;
    }

    const char* parseValue(skJson* item, const char* p);
    const char* parseString(skJson* item, const char* p);
    const char* parseNumber(skJson* item, const char* p);
    const char* parseArray(skJson* item, const char* p);
    const char* parseObject(skJson* item, const char* p);
};

// Up to four hexadecimal digits, fewer when a non-digit or the end comes first.
unsigned parseHex4(const char* p, const char* end) {
    // "00e9" gives 233; no digit at all gives 0, which parseString drops.
    unsigned value = 0;
    for (int i = 0; i < 4 && p + i < end; ++i) {
        char c = p[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else break;
        value = value * 16 + digit;
    }
    return value;
}

// Past a "\u" escape's four characters, never past the end.
const char* afterHex4(const char* p, const char* end) { return end - p < 4 ? end : p + 4; }

// Writes one to four bytes without a zero byte and returns the position after them. Code 0xE9
// takes the two-byte form: 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
char* writeUtf8(char* out, unsigned code) {
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

const char* Parser::parseString(skJson* item, const char* str) {
    // First pass: the string's extent (to the next unescaped quote or the end
    // of the text) and its length, an escape and the byte after it counting
    // as one. Every escape writes at most as many bytes as it spans, so the
    // count bounds the output; the second pass stays within the extent.
    const char* p = str + 1;
    size_t length = 0;
    while (p < end && *p != '"') {
        if (*p == '\\') {
            ++p;
            if (p >= end) break;
        }
        ++p;
        ++length;
    }
    const char* stringEnd = p;
    auto* out = static_cast<char*>(_malloc(length + 1));
    if (!out) {
        outOfMemory = true;
        return nullptr;
    }
    char* o = out;
    p = str + 1;
    while (p < stringEnd) {
        // Every write is bounded by the count, whatever the escapes do.
        if (static_cast<size_t>(o - out) >= length) break;
        if (*p != '\\') {
            *o++ = *p++;
            continue;
        }
        ++p;
        if (p >= stringEnd) break;  // a backslash ending the text ends the string
        char c = *p++;
        switch (c) {
            case 'b': *o++ = '\b'; break;
            case 'f': *o++ = '\f'; break;
            case 'n': *o++ = '\n'; break;
            case 'r': *o++ = '\r'; break;
            case 't': *o++ = '\t'; break;
            case 'u': {
                unsigned code = parseHex4(p, stringEnd);
                p = afterHex4(p, stringEnd);
                // A zero character would cut the C string short, and a low surrogate without a
                // high one before it is no character, so both are dropped.
                if (code == 0 || (code >= 0xDC00 && code <= 0xDFFF)) break;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    // Only the lone high half is dropped; the position stays after it, so the text
                    // that follows is read as usual.
                    if (stringEnd - p < 2 || p[0] != '\\' || p[1] != 'u') break;  // no second half
                    unsigned low = parseHex4(p + 2, stringEnd);
                    p = afterHex4(p + 2, stringEnd);
                    if (low < 0xDC00 || low > 0xDFFF) break;
                    // Each half carries ten bits. D83D and DE00 give 0x3D << 10 = 0xF400 and
                    // 0x200, which with 0x10000 make 0x1F600.
                    code = 0x10000 + (((code & 0x3FF) << 10) | (low & 0x3FF));
                }
                // Never more bytes than the escape spans (a short escape
                // cut by the string's end writes what fits).
                char utf8[4];
                size_t n = static_cast<size_t>(writeUtf8(utf8, code) - utf8);
                if (static_cast<size_t>(o - out) + n <= length) {
                    std::memcpy(o, utf8, n);
                    o += n;
                }
                break;
            }
            // Quote, backslash and slash stand for themselves, and so does any other character
            // without a case of its own.
            default: *o++ = c; break;
        }
    }
    *o = 0;
    // When the text ends before a closing quote there is nothing to step over, and the string read
    // so far is kept.
    p = stringEnd;
    if (p < end && *p == '"') ++p;
    item->valueString = out;
    item->type = SK_JSON_STRING;
    return p;
}

const char* Parser::parseNumber(skJson* item, const char* p) {
    // The longest number prefix, converted from a bounded copy so that the
    // conversion never reads past the text.
    char buffer[128];
    size_t n = 0;
    // This gathers any run of characters that could belong to a number, so it may take too much:
    // "1-2" is copied whole and strtod then stops after the 1.
    while (p + n < end && n < sizeof buffer - 1 && std::strchr("+-0123456789.eEinfatyINFATY", p[n]) && p[n]) {
        buffer[n] = p[n];
        ++n;
    }
    buffer[n] = 0;
    char* stop = nullptr;
    double value = std::strtod(buffer, &stop);
    if (stop == buffer) return fail(p);
    item->valueFloat = static_cast<float>(value);
    // Converting a NaN or an out-of-range double to int is undefined, hence the separate cases.
    // Values in range lose their fraction, so 2.9 gives 2.
    if (std::isnan(value)) item->valueInt = 0;
    else if (value >= 2147483647.0) item->valueInt = 2147483647;
    else if (value <= -2147483648.0) item->valueInt = -2147483647 - 1;
    else item->valueInt = static_cast<int>(value);
    item->type = SK_JSON_NUMBER;
    // Advances by what strtod used, not by what was copied. For "12e," it returns the position of
    // the e, where the enclosing array or object then fails.
    return p + (stop - buffer);
}

const char* Parser::parseArray(skJson* item, const char* p) {
    item->type = SK_JSON_ARRAY;
    p = skip(p + 1);
    if (p < end && *p == ']') return p + 1;
    skJson* last = nullptr;
    while (true) {
        skJson* child = newNode();
        if (!child) return nullptr;
        // Linking comes before parsing, so a child whose value fails is still reached when the
        // tree is released.
        if (last) last->next = child;
        else item->child = child;
        last = child;
        ++item->size;
        // A null from parseValue passes through skip unchanged, so one check covers the failure.
        p = skip(parseValue(child, skip(p)));
        if (!p) return nullptr;
        // A value must follow a comma: "[1,]" goes round again and fails at the bracket.
        if (p < end && *p == ',') {
            ++p;
            continue;
        }
        break;
    }
    if (p < end && *p == ']') return p + 1;
    return fail(p);
}

const char* Parser::parseObject(skJson* item, const char* p) {
    item->type = SK_JSON_OBJECT;
    p = skip(p + 1);
    if (p < end && *p == '}') return p + 1;
    skJson* last = nullptr;
    while (true) {
        skJson* child = newNode();
        if (!child) return nullptr;
        if (last) last->next = child;
        else item->child = child;
        last = child;
        ++item->size;
        p = skip(p);
        if (p >= end || *p != '"') return fail(p);
        p = parseString(child, p);
        if (!p) return nullptr;
        // parseString leaves its result in valueString. Moving the key to name frees that field
        // for the member's own value and keeps one owner for each string.
        child->name = child->valueString;
        child->valueString = nullptr;
        p = skip(p);
        if (p >= end || *p != ':') return fail(p);
        p = skip(parseValue(child, skip(p + 1)));
        if (!p) return nullptr;
        if (p < end && *p == ',') {
            ++p;
            continue;
        }
        break;
    }
    if (p < end && *p == '}') return p + 1;
    return fail(p);
}

const char* Parser::parseValue(skJson* item, const char* p) {
    if (!p) return nullptr;
    if (p >= end) return fail(p);
    switch (*p) {
        case '"': return parseString(item, p);
        case '[':
        case '{': {
            // The limit bounds the recursion of the parser, and with it that of skJson_dispose,
            // which goes as deep as the tree.
            if (depth >= kJsonMaxDepth) return fail(p);
            ++depth;
            // The result is held until the depth is lowered again, so the count stays right on
            // failure too.
            const char* after = *p == '[' ? parseArray(item, p) : parseObject(item, p);
            --depth;
            return after;
        }
        case 'f':
            if (!startsWith(p, "false")) break;
            item->type = SK_JSON_FALSE;
            return p + 5;
        case 'n':
            if (!startsWith(p, "null")) break;
            item->type = SK_JSON_NULL;
            return p + 4;
        case 't':
            if (!startsWith(p, "true")) break;
            item->type = SK_JSON_TRUE;
            // Lets skJson_getInt read true as 1; false and null keep the 0 of the zeroed node.
            item->valueInt = 1;
            return p + 4;
        default:
            // A plus sign or a dot may occur inside a number but not begin one.
            if (*p == '-' || (*p >= '0' && *p <= '9')) return parseNumber(item, p);
            break;
    }
    return fail(p);
}

// Folds only A to Z, so the result does not depend on the locale and other bytes must match
// exactly. A null name equals only a null key.
bool keysEqual(const char* a, const char* b) {
    if (!a || !b) return a == b;
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
}

}  // namespace

skJson* skJson_create(const char* text, size_t length) {
    // Cleared before anything can return, so an error from an earlier parse does not outlive this
    // call.
    gErrorPosition = nullptr;
    gErrorEnd = nullptr;
    if (!text) return nullptr;
    // A zero byte ends the text too.
    const char* nul = static_cast<const char*>(std::memchr(text, 0, length));
    Parser parser{nul ? nul : text + length};
    gErrorEnd = parser.end;
    skJson* root = parser.newNode();
    if (!root) return nullptr;
    if (!parser.parseValue(root, parser.skip(text))) {
        skJson_dispose(root);
        // An earlier failure position would be misleading here, since the text itself was not the
        // cause.
        if (parser.outOfMemory) gErrorPosition = nullptr;
        return nullptr;
    }
    return root;
}

// Null is passed on rather than returned at once, so that the error state is reset in this case
// too.
skJson* skJson_create(const char* text) { return text ? skJson_create(text, std::strlen(text)) : skJson_create(nullptr, 0); }

// Siblings are handled by the loop and only children by recursion, so a long array does not deepen
// the stack. The next link is read before its node is released.
void skJson_dispose(skJson* self) {
    while (self) {
        skJson* next = self->next;
        if (self->child) skJson_dispose(self->child);
        _free(const_cast<char*>(self->valueString));
        _free(const_cast<char*>(self->name));
        _free(self);
        self = next;
    }
}

const char* skJson_getError() { return gErrorPosition; }

// The bytes from the error to the end of the parsed text, for callers that cannot rely on a zero
// byte; 0 when there is no error position.
size_t skJson_getErrorLength() {
    return gErrorPosition && gErrorEnd >= gErrorPosition ? static_cast<size_t>(gErrorEnd - gErrorPosition) : 0;
}

// A linear search in text order, so the first of several equal keys wins. A null object gives
// null, which lets lookups be chained.
skJson* skJson_getItem(const skJson* object, const char* key) {
    if (!object) return nullptr;
    for (skJson* child = object->child; child; child = child->next) {
        if (keysEqual(child->name, key)) return child;
    }
    return nullptr;
}

// The default stands in only for a missing key. An item that is present but not a string gives its
// null valueString, so callers must expect null even with a default.
const char* skJson_getString(const skJson* object, const char* key, const char* defaultValue) {
    const skJson* item = skJson_getItem(object, key);
    return item ? item->valueString : defaultValue;
}

// As with strings, a present item that is not a number gives its stored 0 and not the default.
float skJson_getFloat(const skJson* object, const char* key, float defaultValue) {
    const skJson* item = skJson_getItem(object, key);
    return item ? item->valueFloat : defaultValue;
}

int skJson_getInt(const skJson* object, const char* key, int defaultValue) {
    const skJson* item = skJson_getItem(object, key);
    return item ? item->valueInt : defaultValue;
}

}  // namespace skel
