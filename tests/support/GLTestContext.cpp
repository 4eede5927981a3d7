/*
 * Ties an EGL surface, an autorelease pool and the engine's shared GL caches to one object's
 * lifetime. If no surface can be made, the constructor keeps the error text and stops, and the
 * size and pixel readers then give zeros or an empty vector.
 */
#include "GLTestContext.h"

#include "core/Configuration.h"
#include "core/Ref.h"
#include "platform-linux/EglSurface.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"

namespace ge::test {

GLTestContext::GLTestContext(int width, int height) : _pool(std::make_unique<ge::AutoreleasePool>("GLTestContext")) {
    ge::EglSurface::Config config;
    config.width = width;
    config.height = height;
    _surface = ge::EglSurface::create(config);
    if (!_surface) {
        _error = ge::EglSurface::getLastError();
        return;
    }
    // This reference must outlast the pool, which the destructor drains before it releases the
    // surface.
    _surface->retain();
    ge::GL::invalidateStateCache();
    ge::Configuration::getInstance()->gatherGPUInfo();
}

GLTestContext::~GLTestContext() {
    // GL deletions act on the current context, and the test may have made another one current.
    if (_surface) _surface->makeCurrent();
    // Programs die with the context: drop every cache that holds them.
    ge::GLProgramStateCache::destroyInstance();
    ge::GLProgramCache::destroyInstance();
    _pool.reset();  // releases what the test autoreleased while GL still lives
    if (_surface) _surface->release();
    ge::GL::invalidateStateCache();
}

int GLTestContext::width() const { return _surface ? _surface->getWidth() : 0; }
int GLTestContext::height() const { return _surface ? _surface->getHeight() : 0; }

RGBA GLTestContext::pixel(int x, int y) const {
    RGBA result{0, 0, 0, 0};
    if (!_surface) return result;
    auto bytes = _surface->readPixels(x, y, 1, 1);
    // A read that doesn't yield exactly four bytes leaves 0, 0, 0, 0, the same as having no
    // surface.
    if (bytes.size() == 4) result = {bytes[0], bytes[1], bytes[2], bytes[3]};
    return result;
}

std::vector<uint8_t> GLTestContext::pixels() const {
    if (!_surface) return {};
    return _surface->readPixels(0, 0, _surface->getWidth(), _surface->getHeight());
}

}  // namespace ge::test
