#pragma once
// The process-wide registry of named sprite frames. It reads sprite-sheet
// property lists (format versions 0 to 3), keeps the frames by name, resolves
// aliases, remembers which sheets it has loaded and removes frames by sheet,
// by name, by texture or when nothing else uses them.
//
// Every public operation belongs to the main thread. A sheet can be removed
// "asynchronously": a worker thread reads the sheet file and collects its
// frame names, and the removal itself (which may free frames and textures)
// and the caller's callback run on the main thread through the scheduler's
// main-thread queue.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/Map.h"
#include "core/Ref.h"
#include "core/Value.h"
#include "scene/SpriteFrame.h"

namespace ge {

class FileUtils;
class MainThreadQueue;
class Scheduler;
class Texture2D;

class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    bool init();

    // Loads the sheet and its texture ("metadata"."textureFileName" beside
    // the sheet, else the sheet's name with ".png"). A sheet already loaded
    // is not read again; frames already known by name are kept.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    // The frames of a sheet given as text; nothing is recorded as loaded.
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    // Stores the frame under the name, replacing an earlier one.
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);

    // The frame of that name or alias; null when there is none.
    SpriteFrame* getSpriteFrameByName(const std::string& name);

    void removeSpriteFrames();
    // Removes the frames that only the cache holds.
    void removeUnusedSpriteFrames();
    // By name or alias (the alias goes too).
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromFileContent(const std::string& plistContent);
    void removeSpriteFramesFromTexture(Texture2D* texture);
    // Reads the sheet on a worker thread; removes its frames and then calls
    // the callback on the main thread at a later scheduler update. Adding the
    // sheet again before that cancels the removal (no callback).
    void removeSpriteFramesFromFileAsync(const std::string& plist, const std::function<void()>& callback);

    SpriteFrameCache();
    ~SpriteFrameCache() override;
    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

private:
    struct RemovalRequest {
        std::string plist;
        std::string sheet;  // the file's identity
        std::function<void()> callback;
        // Held until the worker is done with the request: the files it reads
        // through and the way back to the main thread.
        std::shared_ptr<FileUtils> files;
        std::shared_ptr<MainThreadQueue> mainThread;
    };

    // False (with a log line) when the dictionary is not a sheet.
    bool addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture, const std::string& source);
    void removeSpriteFramesFromDictionary(const ValueMap& dictionary);
    void removeSpriteFramesByNames(const std::vector<std::string>& names);
    bool hasSpriteFrame(const std::string& name);
    // By the sheet file's identity.
    bool isLoaded(const std::string& sheet);
    void setLoaded(const std::string& sheet, bool loaded);
    void clearLoaded();

    void runRemovalWorker();
    void finishAsyncRemoval(const RemovalRequest& request, const std::vector<std::string>& names, bool readable);

    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;  // main thread only
    std::unordered_set<std::string> _loadedFileNames;

    // Sheets added again while asynchronous removals are pending; exists
    // while any is. Main thread only.
    std::optional<std::unordered_set<std::string>> _reAddedFiles;
    int _pendingRemovals = 0;

    std::thread _removalThread;
    std::deque<RemovalRequest> _removalQueue;
    bool _removalWorkerRunning = false;
    bool _stopRemovalWorker = false;
    // Lets completions queued on the scheduler tell whether the cache is alive.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    std::mutex _queueMutex;
    std::mutex _framesMutex;
    std::mutex _loadedFilesMutex;
};

}  // namespace ge
