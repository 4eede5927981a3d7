/*
 * Keeps sprite frames by name, filled from sprite sheets, and remembers which sheets are loaded so
 * that adding one again costs no second read. An add turns a sheet into a dictionary, finds its
 * texture and makes a frame of each usable entry; lookup tries frame names first and aliases
 * second. Removal takes frames out and forgets the sheets concerned, so that they can be read
 * again. Asynchronous removal reads the sheet on a worker thread and passes the names to the main
 * thread, which does the removing unless the sheet was added again meanwhile. Frames, loaded
 * sheets and the removal queue have a mutex each.
 */
#include "scene/SpriteFrameCache.h"

#include <cmath>
#include <cstdlib>

#include "core/NamedFile.h"
#include "core/Director.h"
#include "core/FileIdentity.h"
#include "core/FileUtils.h"
#include "core/GeometryStrings.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "core/MainThreadQueue.h"
#include "core/Scheduler.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/SpriteFrame.h"

namespace ge {
namespace {

// Null until the first getInstance and again after destroyInstance.
SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

TextureCache* textureCache() { return Director::getInstance()->getTextureCache(); }

// Returns a reference into the map, or to the shared null value when the key is missing, so the
// map must outlive the result. Readers built on it need no test for missing keys.
const Value& lookup(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

float number(const ValueMap& map, const char* key) { return lookup(map, key).asFloat(); }

// abs() of the most negative int is undefined; such sizes are nonsense anyway.
float absoluteInt(const ValueMap& map, const char* key) {
    return static_cast<float>(std::llabs(static_cast<long long>(lookup(map, key).asInt())));
}

std::string text(const ValueMap& map, const char* key) { return lookup(map, key).asString(); }

int sheetFormat(const ValueMap& dictionary) {
    auto it = dictionary.find("metadata");
    // A sheet without metadata is read as format 0.
    if (it == dictionary.end()) return 0;
    return lookup(it->second.asValueMap(), "format").asInt();
}

// A frame's geometry as read from a sheet, in texture pixels.
struct FrameGeometry {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
};

// The format decides both the key names and how values are written: 0 has a number per key, the
// others hold rectangles, points and sizes as text. The caller must have refused formats outside 0
// to 3, because the default branch takes whatever is left as 3.
FrameGeometry readFrame(const ValueMap& frame, int format) {
    FrameGeometry g;
    switch (format) {
        case 0:
            g.rect = Rect(number(frame, "x"), number(frame, "y"), number(frame, "width"), number(frame, "height"));
            g.offset = Vec2(number(frame, "offsetX"), number(frame, "offsetY"));
            g.originalSize = Size(absoluteInt(frame, "originalWidth"), absoluteInt(frame, "originalHeight"));
            break;
        case 1:
        case 2:
            g.rect = RectFromString(text(frame, "frame"));
            // Format 1 has no rotation, so the key is ignored there even if present.
            g.rotated = format == 2 && lookup(frame, "rotated").asBool();
            g.offset = PointFromString(text(frame, "offset"));
            g.originalSize = SizeFromString(text(frame, "sourceSize"));
            break;
        default: {  // 3
            const Size spriteSize = SizeFromString(text(frame, "spriteSize"));
            const Rect textureRect = RectFromString(text(frame, "textureRect"));
            // Only the origin comes from textureRect; the size is spriteSize. An origin of (2, 4)
            // with a sprite size of 50x30 gives the rectangle (2, 4, 50, 30), whatever size
            // textureRect states.
            g.rect = Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
            g.rotated = lookup(frame, "textureRotated").asBool();
            g.offset = PointFromString(text(frame, "spriteOffset"));
            g.originalSize = SizeFromString(text(frame, "spriteSourceSize"));
            break;
        }
    }
    return g;
}

// Whether the pixels the frame samples lie inside the texture (a rotated
// frame occupies its height along x and its width along y).
bool fitsTexture(const FrameGeometry& g, const Texture2D* texture) {
    // The sides are swapped for a rotated frame. A 50x30 frame stored rotated at x = 100 covers x
    // from 100 to 130 and is refused in a texture 128 pixels wide; at x = 98 it ends exactly at
    // 128 and fits.
    const float w = g.rotated ? g.rect.size.height : g.rect.size.width;
    const float h = g.rotated ? g.rect.size.width : g.rect.size.height;
    const float x = g.rect.origin.x, y = g.rect.origin.y;
    // Written so that NaN fails every comparison.
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= static_cast<float>(texture->getPixelsWide()) &&
           y + h <= static_cast<float>(texture->getPixelsHigh());
}

// A plist name without its extension, with ".png".
std::string defaultTexturePath(const std::string& plist) {
    const size_t dot = plist.rfind('.');
    const size_t slash = plist.rfind('/');
    // A dot counts only after the last slash: "ui/sheet.plist" gives "ui/sheet.png", while
    // "ui.v2/sheet" has its dot in the directory name and gives "ui.v2/sheet.png".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? plist.substr(0, dot) : plist) + ".png";
}

// Whether the dictionary is a sprite sheet, that is has a "frames"
// dictionary; logs why not.
bool isSpriteSheet(const ValueMap& dictionary) {
    auto frames = dictionary.find("frames");
    if (frames == dictionary.end() || frames->second.getType() != Value::Type::MAP) {
        // The scope open names the sheet (quiet where the parser said why).
        LoadBudget::refuse("ge: SpriteFrameCache: it is not a sprite sheet (no \"frames\" dictionary)");
        return false;
    }
    return true;
}

ValueMap dictionaryFromText(const std::string& content) {
    return FileUtils::getInstance()->getValueMapFromData(content.data(), static_cast<int>(content.size()));
}

}  // namespace

// --- lifetime -----------------------------------------------------------------------

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!s_sharedSpriteFrameCache) {
        s_sharedSpriteFrameCache = new SpriteFrameCache();
        s_sharedSpriteFrameCache->setHeldByEngine(true);
        s_sharedSpriteFrameCache->init();
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance() {
    if (!s_sharedSpriteFrameCache) return;
    SpriteFrameCache* cache = s_sharedSpriteFrameCache;
    // Cleared before the release, so that a getInstance call made while the old cache is being
    // destroyed does not return it.
    s_sharedSpriteFrameCache = nullptr;
    cache->release();
}

SpriteFrameCache::SpriteFrameCache() = default;

bool SpriteFrameCache::init() {
    _spriteFramesAliases.reserve(20);
    _loadedFileNames.clear();
    return true;
}

SpriteFrameCache::~SpriteFrameCache() {
    // The worker reads this object: stop it and wait, rather than let it run
    // on into freed memory. Completions already queued see the cache is gone.
    {
        // The lock covers just the flag and is let go before the join: the worker needs the same
        // mutex to see the flag and leave, so joining with it held would never end. The worker
        // tests the flag between requests, so the wait lasts at most for the request in hand;
        // requests still queued are dropped.
        std::lock_guard<std::mutex> lock(_queueMutex);
        _stopRemovalWorker = true;
    }
    if (_removalThread.joinable()) _removalThread.join();
    *_alive = false;
    _spriteFrames.clear();
}

// --- adding -------------------------------------------------------------------------

// Sheets are known by their file's identity: one spelled many ways is read
// and its texture made once. Each read is a load of the budget: a sheet's
// texture is charged to it, or to the load that names the sheet.
void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    LoadBudget::Scope budget(plist);
    const std::string sheet = fileIdentity(plist);
    // Must come before the loaded test. While an asynchronous removal is pending the sheet is
    // still marked loaded and this call returns at the next line; the note made here is what tells
    // finishAsyncRemoval to keep the frames. The set exists only while removals are pending.
    if (_reAddedFiles) _reAddedFiles->insert(sheet);
    if (isLoaded(sheet)) return;

    FileUtils* files = FileUtils::getInstance();
    const ValueMap dictionary = files->getValueMapFromFile(sheet);
    // A sheet that is refused loads nothing, not even its texture.
    if (!isSpriteSheet(dictionary)) return;

    std::string texturePath;
    auto metadata = dictionary.find("metadata");
    if (metadata != dictionary.end()) {
        const std::string name = text(metadata->second.asValueMap(), "textureFileName");
        // The picture's name is worked out from the path as the caller wrote it, not from the
        // sheet's identity; the default name below does the same.
        if (!name.empty()) texturePath = namedFileName(name, plist);
    }
    if (texturePath.empty()) {
        texturePath = defaultTexturePath(plist);
        log("ge: SpriteFrameCache: Trying to use file %s as texture", texturePath.c_str());
    }

    Texture2D* texture = textureCache()->addImage(texturePath);
    if (!texture) {
        // The picture's reader named it, with the sheet.
        budget.failed("ge: SpriteFrameCache: its picture makes no texture");
        return;
    }
    // Marked loaded only at the end, so a sheet that could not be read or has no texture is tried
    // afresh by the next call.
    if (addSpriteFramesWithDictionary(dictionary, texture, plist)) setLoaded(sheet, true);
}

// The caller's picture replaces the one the sheet names, so metadata is not consulted for a
// texture here.
void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName) {
    LoadBudget::Scope budget(plist);
    const std::string sheet = fileIdentity(plist);
    if (isLoaded(sheet)) return;
    FileUtils* files = FileUtils::getInstance();
    const ValueMap dictionary = files->getValueMapFromFile(sheet);
    if (!isSpriteSheet(dictionary)) return;
    Texture2D* texture = textureCache()->addImage(textureFileName);
    if (!texture) {
        budget.failed("ge: SpriteFrameCache: its picture makes no texture");
        return;
    }
    if (addSpriteFramesWithDictionary(dictionary, texture, plist)) setLoaded(sheet, true);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    LoadBudget::Scope budget(plist);
    const std::string sheet = fileIdentity(plist);
    if (isLoaded(sheet)) return;
    FileUtils* files = FileUtils::getInstance();
    const ValueMap dictionary = files->getValueMapFromFile(sheet);
    // The check for a sprite sheet is left to this call, as there is no picture to load before it.
    // With a null texture the frames are still made, without a bounds test.
    if (addSpriteFramesWithDictionary(dictionary, texture, plist)) setLoaded(sheet, true);
}

void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture) {
    LoadBudget::Scope budget("a sprite sheet text", ge::LoadBudget::Names::Content);
    // Text has no file identity, so nothing is marked loaded: adding the same text twice parses it
    // twice, and the second pass skips the names already present.
    addSpriteFramesWithDictionary(dictionaryFromText(plistContent), texture, "(text)");
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName) {
    if (!frame) {
        log("ge: SpriteFrameCache: addSpriteFrame: the frame '%s' is null", frameName.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(_framesMutex);
    _spriteFrames.insert(frameName, frame);
}

// The result says whether the dictionary was a sprite sheet, not whether frames were added.
// Callers mark the sheet loaded on true, so one with an unsupported format or with bad entries is
// not read and logged again at each add.
bool SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture,
                                                     const std::string& source) {
    if (!isSpriteSheet(dictionary)) return false;
    auto framesEntry = dictionary.find("frames");
    const int format = sheetFormat(dictionary);
    if (format < 0 || format > 3) {
        log("ge: SpriteFrameCache: %s has the unsupported format %d", source.c_str(), format);
        return true;  // a readable sheet without usable frames
    }

    for (const auto& [name, entry] : framesEntry->second.asValueMap()) {
        // The first frame under a name stays; a later sheet with the same name does not replace
        // it, and the aliases of the skipped entry are not recorded either.
        if (hasSpriteFrame(name)) continue;
        if (entry.getType() != Value::Type::MAP) {
            log("ge: SpriteFrameCache: %s: frame '%s' is not a dictionary", source.c_str(), name.c_str());
            continue;
        }
        const ValueMap& frameDict = entry.asValueMap();
        const FrameGeometry g = readFrame(frameDict, format);
        // A frame outside the texture is left out by itself and the rest of the sheet goes on.
        if (texture && !fitsTexture(g, texture)) {
            log("ge: SpriteFrameCache: %s: frame '%s' lies outside its %dx%d texture", source.c_str(), name.c_str(),
                texture->getPixelsWide(), texture->getPixelsHigh());
            continue;
        }
        // The long overload is needed here because the sheet's values are in pixels; the short one
        // would scale them as points.
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, g.rect, g.rotated, g.offset, g.originalSize);

        if (format == 3) {
            auto aliases = frameDict.find("aliases");
            if (aliases != frameDict.end()) {
                for (const Value& alias : aliases->second.asValueVector()) {
                    const std::string aliasName = alias.asString();
                    // An alias maps to a frame name, not to a frame. If two entries claim the same
                    // alias, the one handled later wins.
                    if (!aliasName.empty()) _spriteFramesAliases[aliasName] = Value(name);
                }
            }
        }
        // Taken for the insertion alone. hasSpriteFrame locks the same mutex, which is not
        // recursive, so holding it around the whole loop would deadlock.
        std::lock_guard<std::mutex> lock(_framesMutex);
        _spriteFrames.insert(name, frame);
    }
    return true;
}

// --- lookup ---------------------------------------------------------------------------

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    {
        // A frame's own name wins over an alias spelled the same.
        std::lock_guard<std::mutex> lock(_framesMutex);
        if (SpriteFrame* frame = _spriteFrames.at(name)) return frame;
    }
    // Aliases are followed one step: the target is looked up among frames, not among aliases. A
    // name that is neither gives null without a log line. The log below is for an alias whose
    // frame has gone: if "hero" stands for "hero_01" and "hero_01" is removed by name, asking for
    // "hero" logs and returns null.
    auto alias = _spriteFramesAliases.find(name);
    if (alias == _spriteFramesAliases.end()) return nullptr;
    const std::string target = alias->second.asString();
    if (target.empty()) return nullptr;
    SpriteFrame* frame = nullptr;
    {
        std::lock_guard<std::mutex> lock(_framesMutex);
        frame = _spriteFrames.at(target);
    }
    if (!frame) log("ge: SpriteFrameCache: Frame '%s' not found", name.c_str());
    return frame;
}

bool SpriteFrameCache::hasSpriteFrame(const std::string& name) {
    std::lock_guard<std::mutex> lock(_framesMutex);
    // Looks at frame names only; an alias gives false even when getSpriteFrameByName would find a
    // frame through it.
    return _spriteFrames.find(name) != _spriteFrames.end();
}

// --- loaded sheets ----------------------------------------------------------------------

bool SpriteFrameCache::isLoaded(const std::string& sheet) {
    // Expects the result of fileIdentity, as do the entries of the set; a path as the caller
    // spelled it could miss a sheet that is loaded.
    std::lock_guard<std::mutex> lock(_loadedFilesMutex);
    return _loadedFileNames.count(sheet) != 0;
}

void SpriteFrameCache::setLoaded(const std::string& sheet, bool loaded) {
    std::lock_guard<std::mutex> lock(_loadedFilesMutex);
    if (loaded) {
        _loadedFileNames.insert(sheet);
    } else {
        _loadedFileNames.erase(sheet);
    }
}

void SpriteFrameCache::clearLoaded() {
    std::lock_guard<std::mutex> lock(_loadedFilesMutex);
    _loadedFileNames.clear();
}

// --- removing ---------------------------------------------------------------------------

void SpriteFrameCache::removeSpriteFrames() {
    {
        std::lock_guard<std::mutex> lock(_framesMutex);
        _spriteFrames.clear();
    }
    _spriteFramesAliases.clear();
    // Without this the sheets would still count as loaded and adding them again would bring no
    // frames back.
    clearLoaded();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    bool removed = false;
    {
        std::lock_guard<std::mutex> lock(_framesMutex);
        std::vector<std::string> unused;
        for (const auto& [name, frame] : _spriteFrames) {
            // A count of 1 means that the cache's own map is the last holder. The names are
            // gathered first and erased after the loop, because erasing inside it would disturb
            // the iteration.
            if (frame->getReferenceCount() == 1) {
                log("ge: SpriteFrameCache: removing unused frame: %s", name.c_str());
                unused.push_back(name);
            }
        }
        _spriteFrames.erase(unused);
        removed = !unused.empty();
    }
    // Forgets every sheet, as the removed frames are not traced to theirs. Adding a sheet again
    // then reads it and restores the missing frames, while those still present are skipped by
    // name. When nothing was removed, the sheets stay marked.
    if (removed) clearLoaded();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (name.empty()) return;
    auto alias = _spriteFramesAliases.find(name);
    if (alias != _spriteFramesAliases.end()) {
        // Copied before the erase, which destroys the alias entry. Removing by alias takes away
        // the frame it stands for as well; other aliases of that frame remain.
        const std::string target = alias->second.asString();
        _spriteFramesAliases.erase(alias);
        std::lock_guard<std::mutex> lock(_framesMutex);
        _spriteFrames.erase(target);
    } else {
        std::lock_guard<std::mutex> lock(_framesMutex);
        _spriteFrames.erase(name);
    }
    // Which sheet the frame came from is not known.
    clearLoaded();
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    LoadBudget::Scope budget(plist);
    const std::string sheet = fileIdentity(plist);
    // Cancels the note of an earlier add, so an asynchronous removal still pending for this sheet
    // goes through instead of being dropped.
    if (_reAddedFiles) _reAddedFiles->erase(sheet);
    FileUtils* files = FileUtils::getInstance();
    const ValueMap dictionary = files->getValueMapFromFile(sheet);
    // The frame names can only come from the sheet itself, so when it reads as empty the frames
    // stay and the sheet remains marked loaded.
    if (dictionary.empty()) {
        log("ge:SpriteFrameCache:removeSpriteFramesFromFile: create dict by %s fail.", plist.c_str());
        return;
    }
    removeSpriteFramesFromDictionary(dictionary);
    setLoaded(sheet, false);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& plistContent) {
    const ValueMap dictionary = dictionaryFromText(plistContent);
    if (dictionary.empty()) {
        log("ge:SpriteFrameCache:removeSpriteFramesFromFileContent: create dict by fail.");
        return;
    }
    removeSpriteFramesFromDictionary(dictionary);
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(const ValueMap& dictionary) {
    std::vector<std::string> names;
    // Gathers frame names and not aliases. An alias left behind works again once a frame of its
    // target name is added.
    for (const auto& entry : lookup(dictionary, "frames").asValueMap()) names.push_back(entry.first);
    removeSpriteFramesByNames(names);
}

// Leaves the loaded marks alone; callers that know the sheet clear its mark themselves.
void SpriteFrameCache::removeSpriteFramesByNames(const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> lock(_framesMutex);
    _spriteFrames.erase(names);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    std::lock_guard<std::mutex> lock(_framesMutex);
    std::vector<std::string> matching;
    for (const auto& [name, frame] : _spriteFrames) {
        // For a frame that has just a file name, getTexture asks the texture cache, so it is
        // compared by the texture that name leads to.
        if (frame->getTexture() == texture) matching.push_back(name);
    }
    _spriteFrames.erase(matching);
}

// --- asynchronous removal ------------------------------------------------------------------

void SpriteFrameCache::removeSpriteFramesFromFileAsync(const std::string& plist,
                                                       const std::function<void()>& callback) {
    const std::string sheet = fileIdentity(plist);
    // Both holds are taken here, on the calling thread, and travel with the request. If either is
    // missing, the call ends before anything is counted or queued, and the callback is not called.
    RemovalRequest request{plist, sheet, callback, FileUtils::holdInstance(), MainThreadQueue::current()};
    if (!request.files || !request.mainThread) {
        log("ge:SpriteFrameCache:removeSpriteFramesFromFileAsync: %s: no files or no Director; not removed",
            plist.c_str());
        return;
    }

    // A new request overrides an earlier re-add of the same sheet.
    if (_reAddedFiles) {
        _reAddedFiles->erase(sheet);
    } else {
        // The set is made with the first pending removal and dropped with the last, so adds at
        // other times record nothing.
        _reAddedFiles.emplace();
    }
    // Balanced by the decrement in finishAsyncRemoval.
    ++_pendingRemovals;

    // Held from the push to the start of the thread. The worker finds the queue empty and clears
    // its running flag under this same lock, so either it still sees the new request or this call
    // sees the flag down and starts another worker; no request is stranded between the two.
    std::lock_guard<std::mutex> lock(_queueMutex);
    _removalQueue.push_back(std::move(request));
    if (_removalWorkerRunning) return;
    // The previous worker has left its loop (it clears the flag as its last
    // step under this lock), so joining it does not wait for work.
    if (_removalThread.joinable()) _removalThread.join();
    // Set here, not by the worker, so that a second request arriving before the thread gets going
    // does not start another one.
    _removalWorkerRunning = true;
    // Assigning to a std::thread that is still joinable ends the program, hence the join before
    // it.
    _removalThread = std::thread(&SpriteFrameCache::runRemovalWorker, this);
}

// Takes requests in order until the queue is empty or a stop is asked for, then ends; a later
// request starts a new thread.
void SpriteFrameCache::runRemovalWorker() {
    for (;;) {
        RemovalRequest request;
        {
            std::lock_guard<std::mutex> lock(_queueMutex);
            // A stop wins over requests still waiting. The flag is cleared under the lock, on
            // which removeSpriteFramesFromFileAsync relies.
            if (_stopRemovalWorker || _removalQueue.empty()) {
                _removalWorkerRunning = false;
                return;
            }
            // Moved out under the lock and handled outside it, so new requests can be queued
            // during the file read.
            request = std::move(_removalQueue.front());
            _removalQueue.pop_front();
        }

        // Only the file is read here; frames and textures are freed on the
        // main thread, which owns their reference counts and the GL context.
        std::vector<std::string> names;
        // Kept apart from the names because the dictionary ends with the block below, and an empty
        // list alone would not tell an unreadable sheet from one without frames.
        bool readable = false;
        {
            FileUtils::ThreadHold files(std::move(request.files));
            const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(request.sheet);
            readable = !dictionary.empty();
            for (const auto& entry : lookup(dictionary, "frames").asValueMap()) names.push_back(entry.first);
        }

        // The queue's hold goes to the main thread with the completion, so
        // the scheduler is let go of there.
        std::shared_ptr<MainThreadQueue> mainThread = std::move(request.mainThread);
        // The alive flag is captured as a copy of the pointer, so it can still be read after the
        // cache is gone.
        MainThreadQueue::postLast(std::move(mainThread), [this, alive = _alive, request = std::move(request),
                                                          names = std::move(names), readable] {
            // Tested before the cache is touched: the destructor sets it to false, and a
            // completion that runs later does nothing.
            if (*alive) finishAsyncRemoval(request, names, readable);
        });
    }
}

void SpriteFrameCache::finishAsyncRemoval(const RemovalRequest& request, const std::vector<std::string>& names,
                                          bool readable) {
    // Read before the next line, which may destroy the set. With two removals pending, the first
    // completion takes the count from 2 to 1 and keeps the set for the second, which takes it to 0
    // and drops it.
    const bool reAdded = _reAddedFiles && _reAddedFiles->count(request.sheet) != 0;
    if (--_pendingRemovals == 0) _reAddedFiles.reset();

    // Comes after the count is lowered, so a failed read does not leave the set alive for good.
    if (!readable) {
        log("ge:SpriteFrameCache:removeSpriteFramesFromFile: create dict by %s fail.", request.plist.c_str());
        return;
    }
    // Added again after the request: the removal is dropped, like its callback.
    if (reAdded) return;
    removeSpriteFramesByNames(names);
    setLoaded(request.sheet, false);
    // Called last, when the frames are gone and the sheet is unmarked, so the callback can add the
    // same sheet again and have it read.
    if (request.callback) request.callback();
}

}  // namespace ge
