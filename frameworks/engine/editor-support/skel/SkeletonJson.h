#pragma once
// Reads a skel JSON skeleton file into skeleton data: bones, slots, IK
// constraints, skins with their attachments (made through an attachment
// loader), events and animations with their timelines.
#include <cstddef>

#include "editor-support/skel/Atlas.h"
#include "editor-support/skel/SkeletonData.h"

namespace skel {

struct skSkeletonJson {
    float scale;  // multiplies every length and position read
    skAttachmentLoader* attachmentLoader;
    const char* error;  // the last failure's message, or null
    int ownsLoader;
};

// A reader with scale 1 over a new atlas attachment loader, which it owns.
skSkeletonJson* skSkeletonJson_create(skAtlas* atlas);
skSkeletonJson* skSkeletonJson_createWithLoader(skAttachmentLoader* attachmentLoader);
void skSkeletonJson_dispose(skSkeletonJson* self);

// New skeleton data (the caller owns it), or null with the error set. Data
// whose animation failed is returned without that animation, with the error
// set.
skSkeletonData* skSkeletonJson_readSkeletonData(skSkeletonJson* self, const char* json, size_t length);
skSkeletonData* skSkeletonJson_readSkeletonData(skSkeletonJson* self, const char* json);
skSkeletonData* skSkeletonJson_readSkeletonDataFile(skSkeletonJson* self, const char* path);

}  // namespace skel
