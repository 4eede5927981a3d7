/*
 * Turns atlas text into linked lists of pages and regions, and resolves a skeleton's attachments
 * against those regions. A cursor walks the text once: a blank line closes the current page, the
 * next line with text names a new page and is followed by its header, and further lines name
 * regions until the next blank one. Texture coordinates are fractions of the page size, so a
 * page's header and texture step come before its regions. The attachment loader finds regions by
 * name and stores plain pointers to them in the attachments, so the atlas has to outlive those.
 */
#include "editor-support/skel/Atlas.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/LoadBudget.h"
#include "core/NamedFile.h"
#include "core/Log.h"

namespace skel {
namespace {

// Both name tables have seven entries, and indexOf and the two name lookups have that count
// written in, so a change in length here must be made there too.
const char* const kFormatNames[] = {"Alpha", "Intensity", "LuminanceAlpha", "RGB565", "RGBA4444", "RGB888", "RGBA8888"};
const char* const kFilterNames[] = {"Nearest", "Linear", "MipMap", "MipMapNearestNearest", "MipMapLinearNearest",
                                    "MipMapNearestLinear", "MipMapLinearLinear"};


// A piece of the text: [begin, end).
struct Str {
    // Both pointers lead into the atlas text, which need not end in a zero byte, so a piece is
    // valid only while that text lives and must be read by its size.
    const char* begin;
    const char* end;

    size_t size() const { return static_cast<size_t>(end - begin); }
    std::string text() const { return std::string(begin, end); }
};

// The casts matter because isspace is undefined for negative char values. Trimming also drops the
// carriage return of a Windows line end, and a piece of blanks only comes back empty.
Str trim(Str s) {
    while (s.begin < s.end && std::isspace(static_cast<unsigned char>(*s.begin))) ++s.begin;
    while (s.end > s.begin && std::isspace(static_cast<unsigned char>(s.end[-1]))) --s.end;
    return s;
}

// The reader's position in one atlas text.
struct LineReader {
    const char* position;
    const char* end;

    // The next line, trimmed; false at the end of the text.
    bool readLine(Str* line) {
        // A newline at the very end of the text gives no extra empty line, since the position then
        // already equals the end.
        if (position >= end) return false;
        const char* start = position;
        while (position < end && *position != '\n') ++position;
        *line = trim({start, position});
        if (position < end) ++position;
        return true;
    }

    // The text after the line's first colon, trimmed.
    bool readValue(Str* value) {
        Str line;
        if (!readLine(&line)) return false;
        const char* colon = static_cast<const char*>(std::memchr(line.begin, ':', line.size()));
        // The line is used up even when it has no colon; callers treat that as malformed and do
        // not try it again.
        if (!colon) return false;
        *value = trim({colon + 1, line.end});
        return true;
    }

    // The comma-separated fields after the colon, at most four (the fourth
    // takes the rest of the line); 0 when there is no line or no colon.
    int readTuple(Str tuple[4]) {
        Str value;
        // Fields the line does not give read as empty.
        for (int i = 0; i < 4; ++i) tuple[i] = {end, end};
        if (!readValue(&value)) return 0;
        const char* start = value.begin;
        int count = 0;
        // For "size: 64, 32" the first comma gives field 0 as "64", the search then finds no other
        // comma, and the rest, "32", becomes field 1, so 2 is returned. A value without a comma
        // returns 1, even when it is empty.
        for (; count < 3; ++count) {
            const char* comma = static_cast<const char*>(std::memchr(start, ',', static_cast<size_t>(value.end - start)));
            if (!comma) break;
            tuple[count] = trim({start, comma});
            start = comma + 1;
        }
        tuple[count] = trim({start, value.end});
        return count + 1;
    }
};

// strtol needs a zero byte to stop at, hence the copy. Text without a leading number gives 0, and
// values beyond int are clamped, since long can be wider than int and a plain cast would change
// the number.
int toInt(Str s) {
    std::string text = s.text();
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// The copy gets its own zero byte and belongs to the caller, who releases it with _free.
char* copyStr(Str s) {
    auto* copy = static_cast<char*>(_malloc(s.size() + 1));
    std::memcpy(copy, s.begin, s.size());
    copy[s.size()] = 0;
    return copy;
}

// The highest index whose name starts with the field.
int indexOf(const char* const* names, Str field) {
    // Searching from the top lets a shortened field take its last match: "RGBA" fits both RGBA4444
    // and RGBA8888 and gives 6, not 4.
    for (int i = 6; i >= 0; --i) {
        if (std::strncmp(names[i], field.begin, field.size()) == 0 && std::strlen(names[i]) >= field.size())
            return i;
    }
    return -1;
}

// The field may be a shortened form of the word: "t" and "tr" match "true", and so does an empty
// field.
bool isPrefixOf(Str field, const char* word) {
    return field.size() <= std::strlen(word) && std::strncmp(word, field.begin, field.size()) == 0;
}

// Also called for regions whose reading stopped halfway, so splits and pads may never have been
// assigned; this relies on newRecord starting them as null.
void disposeRegion(skAtlasRegion* region) {
    _free(const_cast<char*>(region->name));
    _free(region->splits);
    _free(region->pads);
    _free(region);
}

int* fourInts(Str tuple[4]) {
    auto* values = static_cast<int*>(_malloc(sizeof(int) * 4));
    for (int i = 0; i < 4; ++i) values[i] = toInt(tuple[i]);
    return values;
}

// Reads one region's lines after its name; false when a required line is
// missing or malformed.
bool readRegion(LineReader& reader, skAtlasRegion* region) {
    // Lines are recognised by their order and field count; the label before the colon is not
    // checked. The order is rotate, position, size, optional splits, optional pads, original size,
    // offset, index.
    Str value;
    Str tuple[4];
    if (!reader.readValue(&value)) return false;
    region->rotate = isPrefixOf(value, "true");
    if (reader.readTuple(tuple) != 2) return false;
    region->x = toInt(tuple[0]);
    region->y = toInt(tuple[1]);
    if (reader.readTuple(tuple) != 2) return false;
    region->width = toInt(tuple[0]);
    region->height = toInt(tuple[1]);
    int count = reader.readTuple(tuple);
    // Four fields mean splits, fewer mean that the optional lines are absent and this is already
    // the original size. Pads are looked for only after splits. With splits but no pads, the
    // counts run 4, then 2, and the second tuple is used below as the original size.
    if (count == 4) {
        region->splits = fourInts(tuple);
        count = reader.readTuple(tuple);
        if (count == 4) {
            region->pads = fourInts(tuple);
            count = reader.readTuple(tuple);
        }
    }
    if (count < 2) return false;
    region->originalWidth = toInt(tuple[0]);
    region->originalHeight = toInt(tuple[1]);
    reader.readTuple(tuple);  // the offset line is read without a check
    // A missing offset gives 0, 0, because readTuple empties the fields before reading and toInt
    // turns an empty field into 0.
    region->offsetX = toInt(tuple[0]);
    region->offsetY = toInt(tuple[1]);
    if (!reader.readValue(&value)) return false;
    region->index = toInt(value);
    return true;
}

// Reads a page's header lines after its name; false when malformed.
bool readPageHeader(LineReader& reader, skAtlasPage* page) {
    Str tuple[4];
    Str value;
    int count = reader.readTuple(tuple);
    if (count == 0) return false;
    // The size line is optional. Two fields are taken as width and height and the next line is
    // read as the format; any other count means this line is the format itself.
    if (count == 2) {
        page->width = toInt(tuple[0]);
        page->height = toInt(tuple[1]);
        // A page of no size holds no region: its header is damaged.
        if (page->width <= 0 || page->height <= 0) return false;
        if (reader.readTuple(tuple) == 0) return false;
    }
    page->format = indexOf(kFormatNames, tuple[0]);
    if (reader.readTuple(tuple) == 0) return false;
    page->minFilter = indexOf(kFilterNames, tuple[0]);
    page->magFilter = indexOf(kFilterNames, tuple[1]);
    if (!reader.readValue(&value)) return false;
    // Both axes start out clamped, so a branch that sets one axis leaves the other clamped.
    page->uWrap = page->vWrap = 1;
    if (isPrefixOf(value, "none")) {
        page->uWrap = page->vWrap = 0;
    } else if (value.size() > 0 && *value.begin == 'x') {
        page->uWrap = 2;
    } else if (value.size() > 0 && *value.begin == 'y') {
        page->vWrap = 2;
    } else {
        page->uWrap = page->vWrap = 2;
    }
    return true;
}

}  // namespace

// The range check turns the -1 of an unknown name into null instead of an index before the table.
const char* skAtlas_formatName(int index) { return index >= 0 && index < 7 ? kFormatNames[index] : nullptr; }

const char* skAtlas_filterName(int index) { return index >= 0 && index < 7 ? kFilterNames[index] : nullptr; }

skAtlas* skAtlas_create(const char* text, int length, const char* directory, void* rendererObject) {
    auto* self = newRecord<skAtlas>();
    self->rendererObject = rendererObject;
    // A null text or a length of zero or less becomes an empty range, which yields an atlas
    // without pages rather than a failure.
    LineReader reader{text, text + (text && length > 0 ? length : 0)};
    std::string dir = directory ? directory : "";
    skAtlasPage* page = nullptr;
    skAtlasPage* lastPage = nullptr;
    skAtlasRegion* lastRegion = nullptr;
    Str line;
    while (reader.readLine(&line)) {
        if (line.size() == 0) {
            // Several blank lines in a row do no harm; the next line with text is taken as a page
            // name.
            page = nullptr;
            continue;
        }
        if (!page) {
            page = newRecord<skAtlasPage>();
            page->atlas = self;
            page->name = copyStr(line);
            // The page is linked before its header is read, so that skAtlas_dispose also releases
            // it when the header is malformed.
            if (lastPage) lastPage->next = page;
            else self->pages = page;
            lastPage = page;
            if (!readPageHeader(reader, page)) {
                skAtlas_dispose(self);
                return nullptr;
            }
            std::string path = ge::namedFilePath(page->name, ge::folderAsDocument(dir));
            _skAtlasPage_createTexture(page, path.c_str());
            // The picture's reader named it, with the atlas.
            if (!page->rendererObject) ge::LoadBudget::refuse("Skel: a page picture could not be loaded; its regions are left out");
            continue;
        }
        auto* region = newRecord<skAtlasRegion>();
        region->name = copyStr(line);
        region->page = page;
        // Unlike a page, a region is linked only once it is complete, so on failure it has to be
        // released separately from the atlas.
        if (!readRegion(reader, region)) {
            disposeRegion(region);
            skAtlas_dispose(self);
            return nullptr;
        }
        // The check comes after the region's lines have been read, because skipping them earlier
        // would leave the cursor inside the region and its next line would pass for a name. It
        // also keeps zero out of the divisions below.
        if (!page->rendererObject || page->width <= 0 || page->height <= 0) {
            disposeRegion(region);  // no texture to draw it from
            continue;
        }
        float width = static_cast<float>(page->width), height = static_cast<float>(page->height);
        float x = static_cast<float>(region->x), y = static_cast<float>(region->y);
        // Width and height describe the upright picture, so a rotated region takes them swapped on
        // the page. On a 256 by 128 page, a rotated 32 by 16 region at 64, 32 covers 16 by 32
        // pixels: u is 0.25, v 0.25, u2 80 / 256 = 0.3125 and v2 64 / 128 = 0.5.
        float packedWidth = static_cast<float>(region->rotate ? region->height : region->width);
        float packedHeight = static_cast<float>(region->rotate ? region->width : region->height);
        region->u = x / width;
        region->v = y / height;
        region->u2 = (x + packedWidth) / width;
        region->v2 = (y + packedHeight) / height;
        // Appending at the tail keeps the order of the text, which decides which of two regions
        // with the same name is found.
        if (lastRegion) lastRegion->next = region;
        else self->regions = region;
        lastRegion = region;
    }
    return self;
}

skAtlas* skAtlas_createFromFile(const char* path, void* rendererObject) {
    if (!path) return nullptr;
    // The directory: the path up to its last slash or backslash.
    const char* lastForward = std::strrchr(path, '/');
    const char* lastBackward = std::strrchr(path, '\\');
    const char* last = lastForward > lastBackward ? lastForward : lastBackward;
    std::string directory;
    // For a file directly under the root the slash itself is kept, since cutting before it would
    // leave an empty directory. "a/b.atlas" gives "a", and a path without a slash gives an empty
    // directory.
    if (last == path) directory = std::string(path, 1);
    else if (last) directory = std::string(path, static_cast<size_t>(last - path));
    // What is wrong with the atlas (or its page pictures) names it.
    ge::LoadBudget::Scope scope(path);
    int length = 0;
    char* data = _skUtil_readFile(path, &length);
    // An empty file can come back as a buffer with length 0, so the buffer is released on this
    // path as well.
    if (!data || length == 0) {
        _free(data);
        scope.failed("Skel: the atlas file cannot be read");  // quiet after the file reader's line
        return nullptr;
    }
    skAtlas* atlas = skAtlas_create(data, length, directory.c_str(), rendererObject);
    // The buffer can go now, because names were copied and numbers converted; nothing in the atlas
    // points into it.
    _free(data);
    if (!atlas) ge::LoadBudget::refuse("Skel: not an atlas file (a page or region is cut or malformed)");
    return atlas;
}

// Also takes a partly built atlas, as skAtlas_create hands it over on failure, but not null. Pages
// may go first because releasing a region never follows its page pointer.
void skAtlas_dispose(skAtlas* self) {
    skAtlasPage* page = self->pages;
    while (page) {
        skAtlasPage* next = page->next;
        _skAtlasPage_disposeTexture(page);
        _free(const_cast<char*>(page->name));
        _free(page);
        page = next;
    }
    skAtlasRegion* region = self->regions;
    while (region) {
        skAtlasRegion* next = region->next;
        disposeRegion(region);
        region = next;
    }
    _free(self);
}

// The match is exact, including case, and the first region of that name wins. The result still
// belongs to the atlas.
skAtlasRegion* skAtlas_findRegion(const skAtlas* self, const char* name) {
    if (!name) return nullptr;
    for (skAtlasRegion* region = self->regions; region; region = region->next) {
        if (std::strcmp(region->name, name) == 0) return region;
    }
    return nullptr;
}

// ---------------------------------------------------------------- attachment loaders

skAttachment* skAttachmentLoader_createAttachment(skAttachmentLoader* self, skSkin* skin, int type,
                                                  const char* name, const char* path) {
    // Clearing first means that an error found after the call comes from this call and not from an
    // earlier one.
    skAttachmentLoader_setError(self, nullptr, nullptr);
    return self->createAttachment(self, skin, type, name, path);
}

void skAttachmentLoader_setError(skAttachmentLoader* self, const char* error1, const char* error2) {
    // Both texts are copied before the old ones are released, so a caller may pass in the loader's
    // current error strings.
    char* message = copyText(error1);
    char* detail = copyText(error2);
    _free(const_cast<char*>(self->error1));
    _free(const_cast<char*>(self->error2));
    self->error1 = message;
    self->error2 = detail;
}

void skAttachmentLoader_setUnknownTypeError(skAttachmentLoader* self, int type) {
    // The longest int, "-2147483648", needs 11 characters and a zero byte, so 16 are enough.
    char number[16];
    std::snprintf(number, sizeof number, "%d", type);
    skAttachmentLoader_setError(self, "Unknown attachment type: ", number);
}

// The error strings go first, because the loader's own dispose may release the record that holds
// them.
void skAttachmentLoader_dispose(skAttachmentLoader* self) {
    _free(const_cast<char*>(self->error1));
    _free(const_cast<char*>(self->error2));
    self->dispose(self);
}

namespace {

// A template because the two mesh attachment types share these field names but are handled as
// separate types. The mesh borrows the region and does not own it.
template <class Mesh>
void takeRegion(Mesh* mesh, const skAtlasRegion* region) {
    mesh->rendererObject = const_cast<skAtlasRegion*>(region);
    mesh->regionUMin = region->u;
    mesh->regionVMin = region->v;
    mesh->regionUMax = region->u2;
    mesh->regionVMax = region->v2;
    mesh->regionRotate = region->rotate;
    mesh->regionOffsetX = region->offsetX;
    mesh->regionOffsetY = region->offsetY;
    mesh->regionWidth = region->width;
    mesh->regionHeight = region->height;
    mesh->regionOriginalWidth = region->originalWidth;
    mesh->regionOriginalHeight = region->originalHeight;
}

skAttachment* createAtlasAttachment(skAttachmentLoader* loader, skSkin*, int type, const char* name,
                                    const char* path) {
    // The cast works because the base record is the first member of skAtlasAttachmentLoader; every
    // loader using this function must be of that type.
    auto* self = reinterpret_cast<skAtlasAttachmentLoader*>(loader);
    // A bounding box has no picture, so it is made before the lookup and needs neither an atlas
    // nor a valid path.
    if (type == SK_ATTACHMENT_BOUNDING_BOX) return &skBoundingBoxAttachment_create(name)->super;
    if (type != SK_ATTACHMENT_REGION && type != SK_ATTACHMENT_MESH && type != SK_ATTACHMENT_SKINNED_MESH) {
        skAttachmentLoader_setUnknownTypeError(loader, type);
        return nullptr;
    }
    // The path, not the attachment's name, selects the region. A loader without an atlas reports
    // the region as not found.
    const skAtlasRegion* region = self->atlas ? skAtlas_findRegion(self->atlas, path) : nullptr;
    if (!region) {
        skAttachmentLoader_setError(loader, "Region not found: ", path);
        return nullptr;
    }
    if (type == SK_ATTACHMENT_REGION) {
        skRegionAttachment* attachment = skRegionAttachment_create(name);
        attachment->rendererObject = const_cast<skAtlasRegion*>(region);
        skRegionAttachment_setUVs(attachment, region->u, region->v, region->u2, region->v2, region->rotate);
        attachment->regionOffsetX = region->offsetX;
        attachment->regionOffsetY = region->offsetY;
        attachment->regionWidth = region->width;
        attachment->regionHeight = region->height;
        attachment->regionOriginalWidth = region->originalWidth;
        attachment->regionOriginalHeight = region->originalHeight;
        return &attachment->super;
    }
    if (type == SK_ATTACHMENT_MESH) {
        skMeshAttachment* attachment = skMeshAttachment_create(name);
        takeRegion(attachment, region);
        return &attachment->super;
    }
    skSkinnedMeshAttachment* attachment = skSkinnedMeshAttachment_create(name);
    takeRegion(attachment, region);
    return &attachment->super;
}

// The base record sits at the start of the loader, so this releases the whole record. The atlas is
// left to its owner.
void disposeAtlasLoader(skAttachmentLoader* loader) { _free(loader); }

}  // namespace

skAtlasAttachmentLoader* skAtlasAttachmentLoader_create(skAtlas* atlas) {
    auto* self = newRecord<skAtlasAttachmentLoader>();
    self->super.createAttachment = createAtlasAttachment;
    self->super.dispose = disposeAtlasLoader;
    self->atlas = atlas;
    return self;
}

}  // namespace skel
