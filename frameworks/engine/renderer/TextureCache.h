#pragma once
// Shared textures by key: the identity of an image file (core/FileIdentity.h), or the caller's key
// for textures made from an image in memory. Files load synchronously
// (addImage) or asynchronously: one loader thread decodes files into images,
// and the main thread, polled once per frame by the Director's scheduler,
// turns at most one decoded image per frame into a texture and calls the
// requester back.
//
// Every public operation belongs to the main thread; the loader thread only
// decodes files and never touches GL or the texture map.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"
#include "core/RefPtr.h"

namespace ge {

class FileUtils;
class Image;
class Texture2D;

class TextureCache : public Ref {
public:
    TextureCache();
    ~TextureCache() override;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    virtual std::string getDescription() const;

    // The texture of an image file, decoded and uploaded now when not cached
    // yet. Null when the file cannot be found, decoded or uploaded.
    Texture2D* addImage(const std::string& path);
    // The texture cached under `key`, or a new one made from the image and
    // cached under the key as given (no path resolution). Null when the
    // texture cannot be made; a failed texture is not cached.
    Texture2D* addImage(Image* image, const std::string& key);

    // Calls `callback` on the main thread with the file's texture: at once
    // when it is cached (or with null when the file does not exist),
    // otherwise in a later frame once the loader has decoded it (with null
    // when it could not be decoded or uploaded). The callback may be empty.
    virtual void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    // Forgets the callback of a decoded result of the file that waits for
    // the main thread; the texture is still made and cached.
    virtual void unbindImageAsync(const std::string& filename);
    // Forgets the callbacks of every decoded result waiting for the main thread.
    virtual void unbindAllImageAsync();
    // Drops every pending asynchronous request: none of them calls back.
    void cancelAllImageAsync();

    // Looks the key up as given, then as a file's identity.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeTexture(Texture2D* texture);
    void removeAllTextures();
    // Drops every texture that only the cache still holds.
    void removeUnusedTextures();
    // Takes one reference more to a texture the cache holds, so that
    // removeUnusedTextures never drops it (the sprites' white texture). The
    // cache gives that reference back when the texture leaves it: removed by
    // key, by texture, with all the others, or with the cache itself.
    void retainWhileCached(Texture2D* texture);
    // Decodes the file again into the cached texture object (or loads it
    // when not cached); false when it cannot be decoded or uploaded.
    bool reloadTexture(const std::string& fileName);

    // Stops the loader thread after it has finished the requests it holds.
    void waitForQuit();

    // One line per texture (key, references, GL name, size, bits per pixel,
    // kilobytes) and a total line.
    std::string getCachedTextureInfo() const;

    // The per-frame poll: turns one decoded image into a texture.
    void addImageAsyncCallBack(float dt);

private:
    struct AsyncStruct {
        std::string filename;  // full path
        std::function<void(Texture2D*)> callback;
        int generation;
        // The files the request was asked under, held while the loader reads.
        std::shared_ptr<FileUtils> files;
    };
    struct ImageInfo {
        AsyncStruct* asyncStruct;
        Image* image;  // one reference; null when the file could not be decoded
    };

    void loadImage();
    void startLoaderIfNeeded();
    // The entry for a key as given, then for its full path.
    std::unordered_map<std::string, RefPtr<Texture2D>>::const_iterator findEntry(const std::string& key) const;
    static void destroyImageInfo(ImageInfo* info);
    // Gives back the references retainWhileCached took to the texture.
    void releaseExtraReferences(Texture2D* texture);

    std::thread _loadingThread;
    // Requests waiting for the loader, guarded by _requestMutex together
    // with _needQuit; the loader sleeps on _sleepCondition with that mutex,
    // so a request or a quit made between its check and its wait is never
    // lost.
    std::deque<AsyncStruct*> _asyncStructQueue;
    std::mutex _requestMutex;
    std::condition_variable _sleepCondition;
    bool _needQuit = false;
    // Decoded results waiting for the main thread, guarded by _imageInfoMutex
    // (which also orders the loader's generation check against cancels).
    std::deque<ImageInfo*> _imageInfoQueue;
    std::mutex _imageInfoMutex;
    // Number of cancellations so far; read by the loader without a lock.
    std::atomic<int> _generation{0};

    // Main thread only.
    int _asyncRefCount = 0;
    std::unordered_map<std::string, RefPtr<Texture2D>> _textures;
    // One entry per reference retainWhileCached took.
    std::vector<RefPtr<Texture2D>> _extraReferences;
};

}  // namespace ge
