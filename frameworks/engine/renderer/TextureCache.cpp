/*
 * Keeps one shared texture per key in a map and fills it along two paths. The synchronous path
 * decodes and uploads inside the call. The asynchronous path queues a request for the loader
 * thread, which pairs it with its decoded image and queues the result for the scheduled poll,
 * where the texture is made. A count of unanswered requests decides when the poll is scheduled,
 * and a generation number stamped on each request tells the loader which ones a cancel has made
 * stale. Each queue has its own mutex, and no code here holds both at once.
 */
#include "renderer/TextureCache.h"

#include <new>

#include "core/Director.h"
#include "core/FileIdentity.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/StringUtils.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"

namespace ge {
namespace {

Scheduler* directorScheduler() { return Director::getInstance()->getScheduler(); }

}  // namespace

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() {
    // A loader that was never stopped would end the process when its thread
    // object goes; a scheduled poll would call a dead cache.
    waitForQuit();
    if (_asyncRefCount > 0) {
        directorScheduler()->unschedule(GE_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
    }
    // The loader is joined by now, so both queues can be emptied without their locks.
    for (AsyncStruct* request : _asyncStructQueue) delete request;
    for (ImageInfo* info : _imageInfoQueue) destroyImageInfo(info);
}

std::string TextureCache::getDescription() const {
    return StringUtils::format("<TextureCache | Number of textures = %d>", static_cast<int>(_textures.size()));
}

// A failed load leaves no entry behind, so the next call for the same path tries the file again.
Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullPath = fileIdentity(path);
    if (fullPath.empty()) return nullptr;
    auto it = _textures.find(fullPath);
    if (it != _textures.end()) return it->second.get();

    Image* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    if (!image->initWithImageFile(fullPath)) {
        image->release();
        return nullptr;
    }
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture || !texture->initWithImage(image)) {
        log("ge: Couldn't create texture for file:%s in TextureCache", path.c_str());
        if (texture) texture->release();
        image->release();
        return nullptr;
    }
    _textures.emplace(fullPath, RefPtr<Texture2D>::adopt(texture));  // the creation reference is the cache's
    image->release();
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    // An existing entry wins: the image passed in is then ignored, even if its pixels differ from
    // the cached ones.
    auto it = _textures.find(key);
    if (it != _textures.end()) return it->second.get();

    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture || !texture->initWithImage(image)) {
        log("ge: Couldn't add UIImage in TextureCache");
        if (texture) texture->release();
        return nullptr;
    }
    _textures.emplace(key, texture);
    texture->autorelease();  // the creation reference
    return texture;
}

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback) {
    const std::string fullPath = fileIdentity(path);
    auto it = _textures.find(fullPath);
    if (it != _textures.end()) {
        // Runs before addImageAsync returns, so a caller must have its own state ready before it
        // asks.
        if (callback) callback(it->second.get());
        return;
    }
    if (fullPath.empty() || !FileUtils::getInstance()->isFileExist(fullPath)) {
        log("addImageAsync,file %s not isExist", path.c_str());
        if (callback) callback(nullptr);
        return;
    }

    startLoaderIfNeeded();
    // Only the step from 0 to 1 schedules the poll: three requests in a row schedule it once and
    // leave the count at 3.
    if (_asyncRefCount == 0) {
        directorScheduler()->schedule(GE_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this, 0.0f, false);
    }
    ++_asyncRefCount;

    // The request carries the generation of this moment; a later cancel raises the counter and so
    // makes this request older than it.
    auto* request = new AsyncStruct{fullPath, callback, _generation.load(), FileUtils::holdInstance()};
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _asyncStructQueue.push_back(request);
    }
    _sleepCondition.notify_one();
}

void TextureCache::startLoaderIfNeeded() {
    // A thread counts as joinable until waitForQuit joins it, so one loader serves all requests,
    // and the first request after a quit starts a new one.
    if (_loadingThread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        // Must be cleared before the thread starts: the queue may still be empty then, and a
        // leftover true would end the new loader before its first request arrives.
        _needQuit = false;
    }
    _loadingThread = std::thread(&TextureCache::loadImage, this);
}

void TextureCache::loadImage() {
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            // The condition is tested before sleeping and after every wakeup, so a notify sent
            // while the loader was busy decoding costs nothing.
            _sleepCondition.wait(lock, [this] { return !_asyncStructQueue.empty() || _needQuit; });
            if (_asyncStructQueue.empty()) break;  // asked to quit and nothing left to do
            request = _asyncStructQueue.front();
            _asyncStructQueue.pop_front();
        }
        // A stale read only delays the drop to the locked check below.
        if (request->generation < _generation.load(std::memory_order_relaxed)) {
            // No answer is owed: the cancel that made the request stale has already set the count
            // of unanswered requests to 0.
            delete request;
            continue;
        }

        Image* image = new (std::nothrow) Image();
        {
            // The decode reads through the files the request was asked under.
            FileUtils::ThreadHold files(std::move(request->files));
            if (image && !image->initWithImageFileFullPath(request->filename)) {
                image->release();
                image = nullptr;
                log("can not load: %s", request->filename.c_str());
                // Still answered: the poll calls back with null for it.
            }
        }

        auto* info = new ImageInfo{request, image};
        {
            // Check and push share one lock with cancelAllImageAsync. Otherwise a cancel could
            // fall between them, and the cancelled result would still reach the poll and call
            // back.
            std::lock_guard<std::mutex> lock(_imageInfoMutex);
            if (request->generation == _generation.load()) {
                _imageInfoQueue.push_back(info);
                // Ownership has passed to the queue; a pointer still set after the lock marks a
                // result that nobody else will free.
                info = nullptr;
            }
        }
        if (info) destroyImageInfo(info);  // cancelled while decoding
    }
}

void TextureCache::addImageAsyncCallBack(float) {
    // A callback may let go of the cache (a script's own cache, released in
    // its last load's callback): it lives until this poll is done with it.
    RefPtr<TextureCache> hold(this);
    ImageInfo* info = nullptr;
    {
        // The lock covers only the pop. The callback below runs without it, because it may call
        // cancelAllImageAsync, which locks this same mutex.
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        if (_imageInfoQueue.empty()) return;
        info = _imageInfoQueue.front();
        _imageInfoQueue.pop_front();
    }
    AsyncStruct* request = info->asyncStruct;
    // The file may have been cached since the request, by addImage or by an earlier request for
    // it. That texture is then handed out and the second decoded image is dropped, so both
    // requesters share one object.
    auto cached = _textures.find(request->filename);
    Texture2D* texture = cached != _textures.end() ? cached->second.get() : nullptr;

    if (info->image && !texture) {
        texture = new (std::nothrow) Texture2D();
        if (texture && texture->initWithImage(info->image)) {
            _textures.emplace(request->filename, texture);
            texture->autorelease();  // the creation reference
        } else {
            log("ge: Couldn't create texture for file:%s in TextureCache", request->filename.c_str());
            if (texture) texture->release();
            texture = nullptr;
        }
    }
    // Answers every request: with null when nothing could be decoded or uploaded.
    if (request->callback) request->callback(texture);
    destroyImageInfo(info);

    // A callback may have cancelled everything (count already 0).
    if (_asyncRefCount > 0 && --_asyncRefCount == 0) {
        // With two requests out, the first answer takes the count from 2 to 1 and the poll stays;
        // the second takes it to 0 and ends it.
        directorScheduler()->unschedule(GE_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
    }
}

// Frees the result, its request and its image reference. The caller must have taken it out of the
// queue, or clear the queue before unlocking.
void TextureCache::destroyImageInfo(ImageInfo* info) {
    if (info->image) info->image->release();
    delete info->asyncStruct;
    delete info;
}

// Reaches only results already decoded: a request still queued for the loader or being decoded
// keeps its callback. Of several results for one file, the first loses its callback.
void TextureCache::unbindImageAsync(const std::string& filename) {
    const std::string fullPath = fileIdentity(filename);
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    for (ImageInfo* info : _imageInfoQueue) {
        if (info->asyncStruct->filename == fullPath) {
            info->asyncStruct->callback = nullptr;
            break;
        }
    }
}

void TextureCache::unbindAllImageAsync() {
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    for (ImageInfo* info : _imageInfoQueue) info->asyncStruct->callback = nullptr;
}

void TextureCache::cancelAllImageAsync() {
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    // Requests still with the loader are cancelled by this step alone, without touching their
    // queue: one stamped 0 is dropped once the counter reads 1.
    _generation.fetch_add(1);
    for (ImageInfo* info : _imageInfoQueue) destroyImageInfo(info);
    _imageInfoQueue.clear();
    _asyncRefCount = 0;
    directorScheduler()->unschedule(GE_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
}

std::unordered_map<std::string, RefPtr<Texture2D>>::const_iterator TextureCache::findEntry(
    const std::string& key) const {
    // The key as given goes first, so a caller's own key is found without being treated as a path.
    auto it = _textures.find(key);
    if (it == _textures.end()) it = _textures.find(fileIdentity(key));
    return it;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = findEntry(key);
    return it != _textures.end() ? it->second.get() : nullptr;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = findEntry(key);
    if (it == _textures.end()) return;
    releaseExtraReferences(it->second.get());  // the entry still holds the texture
    _textures.erase(it);
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) return;
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        // Every entry is made with a texture object of its own, so the search can stop at the
        // first match.
        if (it->second == texture) {
            releaseExtraReferences(texture);  // the entry still holds the texture
            _textures.erase(it);
            return;
        }
    }
}

void TextureCache::removeAllTextures() {
    _extraReferences.clear();
    _textures.clear();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of 1 is the map's own reference. A texture held through retainWhileCached has at
        // least 2 and stays.
        if (it->second->getReferenceCount() == 1) {
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::retainWhileCached(Texture2D* texture) {
    if (!texture) return;
    // Membership is checked first because removal by key or by texture gives references back only
    // for textures found in the map.
    for (const auto& entry : _textures) {
        if (entry.second == texture) {
            _extraReferences.emplace_back(texture);
            return;
        }
    }
    log("ge: TextureCache::retainWhileCached: the texture is not in the cache");
}

void TextureCache::releaseExtraReferences(Texture2D* texture) {
    // Drops all entries for the texture at once, however many times retainWhileCached was called
    // for it.
    std::erase(_extraReferences, texture);
}

bool TextureCache::reloadTexture(const std::string& fileName) {
    const std::string fullPath = fileIdentity(fileName);
    if (fullPath.empty()) return false;
    auto it = _textures.find(fullPath);
    if (it == _textures.end()) return addImage(fullPath) != nullptr;

    Image* image = new (std::nothrow) Image();
    if (!image) return false;
    // The cached object is filled anew rather than replaced, so pointers to it stay valid. When
    // decoding fails, the second call is skipped and the texture is left as it was.
    const bool reloaded = image->initWithImageFile(fullPath) && it->second->initWithImage(image);
    image->release();
    return reloaded;
}

void TextureCache::waitForQuit() {
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    // Blocks until the queued requests are decoded or dropped. Their results stay queued for the
    // poll, and a second call finds nothing to join.
    if (_loadingThread.joinable()) _loadingThread.join();
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string info;
    uint32_t totalBytes = 0;
    char line[4096];
    for (const auto& [key, texture] : _textures) {
        const uint32_t bpp = texture->getBitsPerPixelForFormat();
        const uint32_t wide = static_cast<uint32_t>(texture->getPixelsWide());
        const uint32_t high = static_cast<uint32_t>(texture->getPixelsHigh());
        // For 256 x 128 pixels at 32 bits this is 1048576 bits: 131072 bytes for the total, and
        // 128 KB in the line, where the shift by 13 divides by 8 and by 1024.
        const uint32_t bits = bpp * wide * high;
        totalBytes += bits / 8;
        // A key too long for the buffer is cut off by snprintf, which also loses the rest of that
        // line.
        snprintf(line, sizeof(line), "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", key.c_str(),
                 static_cast<unsigned long>(texture->getReferenceCount()),
                 static_cast<unsigned long>(texture->getName()), static_cast<unsigned long>(wide),
                 static_cast<unsigned long>(high), static_cast<long>(bpp), static_cast<unsigned long>(bits >> 13));
        info += line;
    }
    snprintf(line, sizeof(line), "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
             static_cast<long>(_textures.size()), static_cast<unsigned long>(totalBytes >> 10),
             static_cast<double>(totalBytes) / (1024.0 * 1024.0));
    info += line;
    return info;
}

}  // namespace ge
