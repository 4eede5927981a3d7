#pragma once
// A skel texture atlas: page images and a text file naming the rectangular
// regions packed into them; the attachment loader that resolves a skeleton
// file's attachments to atlas regions; and the three routines through which
// the runtime reaches the engine (reading a file, creating and releasing a
// page's texture).
#include "editor-support/skel/SkeletonData.h"

namespace skel {

struct skAtlas;

struct skAtlasPage {
    skAtlas* atlas;
    const char* name;
    int format;  // index into the format names, -1 when unknown
    int minFilter, magFilter;  // indexes into the filter names, -1 when unknown
    int uWrap, vWrap;  // 0 no repeat value, 1 clamped axis, 2 repeated axis
    void* rendererObject;  // the page's ge::Texture2D (retained), or null when its image could not be loaded
    int width, height;
    skAtlasPage* next;
};

struct skAtlasRegion {
    const char* name;
    int x, y, width, height;
    float u, v, u2, v2;  // uMin, vMin, uMax, vMax
    int offsetX, offsetY;
    int originalWidth, originalHeight;
    int index;
    int rotate;
    int flip;
    int* splits;  // 4 or null
    int* pads;    // 4 or null
    skAtlasPage* page;
    skAtlasRegion* next;
};

struct skAtlas {
    skAtlasPage* pages;
    skAtlasRegion* regions;
    void* rendererObject;
};

// The atlas read from `length` bytes of atlas text (no zero byte needed),
// with page images named relative to `directory`; null when the text is
// malformed (textures made for earlier pages are released). Regions of a
// page whose image cannot be loaded are left out (logged), so attachments
// that use them are not found.
skAtlas* skAtlas_create(const char* text, int length, const char* directory, void* rendererObject);
// Null, with a log line, when the file cannot be read.
skAtlas* skAtlas_createFromFile(const char* path, void* rendererObject);
void skAtlas_dispose(skAtlas* self);
skAtlasRegion* skAtlas_findRegion(const skAtlas* self, const char* name);

// The format and filter names, index 0 to 6.
const char* skAtlas_formatName(int index);
const char* skAtlas_filterName(int index);

// ---------------------------------------------------------------- attachment loaders

struct skAttachmentLoader {
    const char* error1;  // message
    const char* error2;  // detail
    skAttachment* (*createAttachment)(skAttachmentLoader* self, skSkin* skin, int type, const char* name,
                                      const char* path);
    void (*dispose)(skAttachmentLoader* self);
};
// Clears the errors, then the loader's own operation.
skAttachment* skAttachmentLoader_createAttachment(skAttachmentLoader* self, skSkin* skin, int type,
                                                  const char* name, const char* path);
void skAttachmentLoader_setError(skAttachmentLoader* self, const char* error1, const char* error2);
void skAttachmentLoader_setUnknownTypeError(skAttachmentLoader* self, int type);
void skAttachmentLoader_dispose(skAttachmentLoader* self);

struct skAtlasAttachmentLoader {
    skAttachmentLoader super;
    skAtlas* atlas;  // not owned
};
skAtlasAttachmentLoader* skAtlasAttachmentLoader_create(skAtlas* atlas);

// ---------------------------------------------------------------- engine routines

// The file's bytes (no zero byte added) in a _malloc buffer and their
// count, through the engine's file utilities; a missing file gives zero
// bytes, and null comes only without a path or file utilities.
char* _skUtil_readFile(const char* path, int* length);
// Loads the page's image through the texture cache, retains it and takes
// its pixel size; leaves the page without a texture when that fails.
void _skAtlasPage_createTexture(skAtlasPage* self, const char* path);
void _skAtlasPage_disposeTexture(skAtlasPage* self);

}  // namespace skel
