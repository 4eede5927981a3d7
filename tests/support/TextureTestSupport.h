#pragma once
// Helpers for tests of textures, the texture cache and sprites: the sprite
// fixtures as the resource root, and reading a texture's pixels back.
#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ResourceRoot.h"
#include "core/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"

namespace ge::test {

inline std::string spriteFixture(const std::string& name) {
    return std::string(GE_TEST_FIXTURES) + "/sprite/" + name;
}

// Makes tests/fixtures/sprite the resource root of a fresh FileUtils while it
// lives, so that relative names like "grid4.png" resolve there.
class SpriteFixtureRoot : public ResourceRoot {
public:
    SpriteFixtureRoot() : ResourceRoot(std::string(GE_TEST_FIXTURES) + "/sprite") {}
};

// Releases a reference-counted object at the end of a scope.
template <typename T>
struct Owned {
    explicit Owned(T* object) : ptr(object) {}
    ~Owned() {
        if (ptr) ptr->release();
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* operator->() const { return ptr; }
    T* get() const { return ptr; }
    T* ptr;
};

// An image whose fields a test sets directly, as a decoder would.
class CraftedImage : public Image {
public:
    CraftedImage(int width, int height, PixelFormat format, std::vector<uint8_t> bytes, bool premultiplied = false) {
        _width = width;
        _height = height;
        _renderFormat = format;
        _hasPremultipliedAlpha = premultiplied;
        _dataLen = static_cast<ssize_t>(bytes.size());
        _data = static_cast<unsigned char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
        if (!bytes.empty()) std::memcpy(_data, bytes.data(), bytes.size());
        _numberOfMipmaps = 1;
        _mipmaps[0].address = _data;
        _mipmaps[0].len = static_cast<int>(_dataLen);
    }
};

// Level 0 of an RGBA8888 texture, rows top first as uploaded, read through a
// framebuffer that has the texture as its colour attachment.
inline std::vector<uint8_t> readTexturePixels(const Texture2D* texture) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    std::vector<uint8_t> pixels;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        const int width = texture->getPixelsWide();
        const int height = texture->getPixelsHigh();
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

}  // namespace ge::test
