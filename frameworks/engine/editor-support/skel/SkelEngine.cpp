// The skel runtime's three routines into the engine: reading a file and a
// page texture's creation and release.
#include <cstring>

#include "core/Data.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "editor-support/skel/Atlas.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace skel {

char* _skUtil_readFile(const char* path, int* length) {
    *length = 0;
    ge::FileUtils* files = ge::FileUtils::getInstance();
    if (!files || !path) return nullptr;
    // A missing file gives zero bytes (a buffer of none).
    ge::Data data = files->getDataFromFile(files->fullPathForFilename(path));
    ssize_t size = data.isNull() ? 0 : data.getSize();
    if (size > 0x7fffffff) return nullptr;
    auto* bytes = static_cast<char*>(_malloc(static_cast<size_t>(size) + 1));
    if (!bytes) return nullptr;
    if (size > 0) std::memcpy(bytes, data.getBytes(), static_cast<size_t>(size));
    *length = static_cast<int>(size);
    return bytes;
}

void _skAtlasPage_createTexture(skAtlasPage* self, const char* path) {
    ge::Director* director = ge::Director::getInstance();
    ge::TextureCache* cache = director ? director->getTextureCache() : nullptr;
    ge::Texture2D* texture = cache ? cache->addImage(path) : nullptr;
    if (!texture) return;
    texture->retain();
    self->rendererObject = texture;
    self->width = texture->getPixelsWide();
    self->height = texture->getPixelsHigh();
}

void _skAtlasPage_disposeTexture(skAtlasPage* self) {
    if (self->rendererObject) static_cast<ge::Texture2D*>(self->rendererObject)->release();
    self->rendererObject = nullptr;
}

}  // namespace skel
