/*
 * Loads armature files in XML, JSON or binary form and hands their armatures, animations, textures
 * and sprite sheets to ArmatureDataManager. loadFile reads on the calling thread and registers
 * records as they are parsed. loadFileAsync queues a request that one worker thread reads into a
 * ReadContext; the scheduled deliverLoadedFile then registers the result on the engine thread and
 * calls back. The request and result queues each have their own mutex, while the loaded paths and
 * the progress counts are touched by the engine thread alone and have none.
 */
#include "armature/DataReaderHelper.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <tinyxml2.h>

#include "armature/ArmatureDataManager.h"
#include "core/NamedFile.h"
#include "core/Data.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "studio-base/DictionaryHelper.h"

namespace studio {

namespace {
// Made on first use by getInstance and cleared by destroyInstance or the destructor; no lock
// guards it.
DataReaderHelper* instance = nullptr;

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// One skew of f[j - 1] moved by a full turn towards f[j] when they lie more
// than pi apart.
void unwrapPair(float later, float& earlier) {
    const float difference = later - earlier;
    if (static_cast<double>(difference) < -kPi || static_cast<double>(difference) > kPi) {
        // With later at 3.0 and earlier at -3.0 the difference is 6.0, so earlier becomes about
        // 3.283 and the tween covers 0.283 instead of nearly a full turn. One turn at most is
        // added, so wider gaps are narrowed but not closed.
        earlier = static_cast<float>(static_cast<double>(earlier) + (difference < 0 ? -kTwoPi : kTwoPi));
    }
}

std::string suffixOf(const std::string& path) {
    // The dot stays in the result, so "hero.xml" gives ".xml".
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}
}  // namespace

// --- the read context ------------------------------------------------------------------------

DataReaderHelper::ReadContext::~ReadContext() {
    // Pays back the references that release() and retire() parked here. A background context dies
    // with its LoadResult, in deliverLoadedFile or the reader's destructor, so these records are
    // not destroyed on the worker.
    for (ge::Ref* record : retired) record->release();
}

namespace {

// Bone, skin and key-frame values beyond this size (or not numbers at all)
// are damage: no character is placed a billion points away, and such values
// turn the bone matrices into infinities and NaNs.
constexpr float kMaxRecordValue = 1e9f;

bool sane(float value) { return std::isfinite(value) && std::fabs(value) <= kMaxRecordValue; }

bool sane(const BaseData& values) {
    return sane(values.x) && sane(values.y) && sane(values.skewX) && sane(values.skewY) && sane(values.scaleX) &&
           sane(values.scaleY) && sane(values.tweenRotation);
}

bool sane(const ArmatureData& armature) {
    for (const auto& [name, bone] : armature.bones) {
        if (!sane(*bone)) return false;
        for (DisplayData* display : bone->displays) {
            // Only sprite displays carry a skin to check; other kinds of display pass.
            if (auto* sprite = dynamic_cast<SpriteDisplayData*>(display); sprite && !sane(sprite->skin)) return false;
        }
    }
    return true;
}

bool sane(const AnimationData& animation) {
    for (const auto& [name, movement] : animation.movements) {
        if (!sane(movement->scale)) return false;
        for (const auto& [bone, track] : movement->boneMovements) {
            if (!sane(track->delay) || !sane(track->scale) || !sane(track->duration)) return false;
            for (FrameData* frame : track->frames) {
                if (!sane(*frame)) return false;
            }
        }
    }
    return true;
}

// A sheet named by an armature file: a relative path that stays inside the
// file's folder (no "..", no root, no drive or backslash).
bool staysInFolder(const std::string& entry) {
    if (entry.empty() || entry[0] == '/' || entry.find('\\') != std::string::npos ||
        entry.find(':') != std::string::npos) {
        return false;
    }
    // Compares whole path segments with "..": "a/../b" is refused at its second segment, while
    // "a..b/c" passes. After the last segment, end is the string's size, so start moves past it
    // and the loop ends.
    size_t start = 0;
    while (start <= entry.size()) {
        const size_t end = std::min(entry.find('/', start), entry.size());
        if (entry.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// Takes over the caller's reference on each path, refused or added, so the caller must not release
// the armature afterwards. A background read parks the record in the context, because the manager
// is left to the engine thread.
void DataReaderHelper::ReadContext::addArmature(ArmatureData* armature) {
    if (!sane(*armature)) {
        ge::log("studio: armature %s of %s holds a bone value that is not a number within +-1e9; it is not added",
                armature->name.c_str(), filePath.c_str());
        release(armature);
        return;
    }
    if (background) {
        armatures.emplace_back(armature);
    } else {
        ArmatureDataManager::getInstance()->addArmatureData(armature->name, armature, filePath);
    }
    release(armature);
}

// Follows the same ownership rule as addArmature. One bad key frame refuses the whole animation,
// with all its movements.
void DataReaderHelper::ReadContext::addAnimation(AnimationData* animation) {
    if (!sane(*animation)) {
        ge::log("studio: animation %s of %s holds a key-frame value that is not a number within +-1e9; it is not added",
                animation->name.c_str(), filePath.c_str());
        release(animation);
        return;
    }
    if (background) {
        animations.emplace_back(animation);
    } else {
        ArmatureDataManager::getInstance()->addAnimationData(animation->name, animation, filePath);
    }
    release(animation);
}

void DataReaderHelper::ReadContext::addTexture(TextureData* texture) {
    if (background) {
        textures.emplace_back(texture);
    } else {
        ArmatureDataManager::getInstance()->addTextureData(texture->name, texture, filePath);
    }
    release(texture);
}

ArmatureData* DataReaderHelper::ReadContext::findArmature(const std::string& name) const {
    // The latest of the document's own armatures of that name, as the
    // manager would hold it.
    for (auto it = armatures.rbegin(); it != armatures.rend(); ++it) {
        if ((*it)->name == name) return it->get();
    }
    // A background read gets null for an armature that its own document lacks, as the manager may
    // not be asked from the worker. Once deliverLoadedFile has switched background off, the same
    // call falls back to the manager.
    return background ? nullptr : ArmatureDataManager::getInstance()->getArmatureData(name);
}

void DataReaderHelper::ReadContext::release(ge::Ref* record) {
    if (!record) return;
    // A count of 1 means this release would destroy the record. During a background read it is
    // parked instead, with its reference, until the context goes.
    if (background && record->getReferenceCount() == 1) {
        retired.push_back(record);
    } else {
        record->release();
    }
}

void DataReaderHelper::ReadContext::retire(ge::Ref* replaced) {
    if (!replaced) return;
    // The extra reference keeps a replaced record alive when its container lets go of it; the
    // context's destructor gives that reference back.
    replaced->retain();
    retired.push_back(replaced);
}

// --- the instance -------------------------------------------------------------------------

DataReaderHelper* DataReaderHelper::getInstance() {
    if (!instance) instance = ge::CreateAccess::make<DataReaderHelper>();
    return instance;
}

void DataReaderHelper::destroyInstance() {
    if (!instance) return;
    DataReaderHelper* reader = instance;
    // The pointer is cleared before the release. If a delivery still holds the reader, the object
    // lives on for a while, and the next getInstance makes a new one.
    instance = nullptr;
    reader->_loadedFiles.clear();
    reader->release();
}

DataReaderHelper::~DataReaderHelper() {
    {
        // The flag is set under the lock the worker waits with, so the change cannot fall between
        // its check of the condition and its going to sleep, where the wake-up would be lost.
        std::lock_guard<std::mutex> lock(_requestLock);
        _quitRequested = true;
    }
    _wakeCondition.notify_all();
    // Waits for a file being read to finish. After the join no other thread uses the queues, so
    // they are cleared below without their locks.
    if (_loadingThread.joinable()) _loadingThread.join();
    // Undelivered files are dropped here, on the engine thread: their
    // records and targets are released with them.
    _requests.clear();
    _results.clear();
    if (_deliveryScheduled) {
        if (ge::Director* director = ge::Director::getInstance()) {
            director->getScheduler()->unschedule(static_cast<ge::SEL_SCHEDULE>(&DataReaderHelper::deliverLoadedFile),
                                                 this);
        }
    }
    // After destroyInstance the pointer is null or already names a newer reader, which must not be
    // wiped.
    if (instance == this) instance = nullptr;
}

bool DataReaderHelper::isFileLoaded(const std::string& path) const {
    // Paths are compared as given, so two spellings of one file count as two files.
    return std::find(_loadedFiles.begin(), _loadedFiles.end(), path) != _loadedFiles.end();
}

void DataReaderHelper::markLoaded(const std::string& path) { _loadedFiles.push_back(path); }

void DataReaderHelper::forgetFile(const std::string& path) {
    auto it = std::find(_loadedFiles.begin(), _loadedFiles.end(), path);
    if (it != _loadedFiles.end()) _loadedFiles.erase(it);
}

std::string DataReaderHelper::basePathOf(const std::string& path) {
    return ge::documentFolder(path);
}

int DataReaderHelper::clampToInt(double value) {
    // NaN and values beyond the int range are caught first, since casting them is undefined
    // behaviour. 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

DataReaderHelper::Form DataReaderHelper::formOf(const std::string& path) {
    const std::string suffix = suffixOf(path);
    // The match is case-sensitive: ".XML" is Form::NONE, which is treated as loaded without being
    // read.
    if (suffix == ".xml") return Form::XML;
    if (suffix == ".json" || suffix == ".ExportJson") return Form::JSON;
    if (suffix == ".csb") return Form::BINARY;
    return Form::NONE;
}

bool DataReaderHelper::readDocument(Form form, const ge::Data& content, ReadContext* context) {
    // Null content becomes an empty string or a size of 0 for the readers. The text is copied with
    // its explicit size, so a zero byte inside does not cut it short.
    const char* text = reinterpret_cast<const char*>(content.getBytes());
    const size_t size = content.isNull() ? 0 : static_cast<size_t>(content.getSize());
    switch (form) {
        case Form::XML:
            return readXmlDocument(std::string(text ? text : "", size), context);
        case Form::JSON:
            return readJsonDocument(std::string(text ? text : "", size), context);
        case Form::BINARY:
            return readBinaryDocument(content.getBytes(), size, context);
        case Form::NONE:
            break;
    }
    return true;
}

// --- loading now ---------------------------------------------------------------------------

void DataReaderHelper::loadFile(const std::string& path) {
    if (isFileLoaded(path)) return;
    ge::LoadBudget::Scope budget(path);
    const Form form = formOf(path);
    // Marked before the read, so another request for the path meanwhile returns at once. Each
    // failure below takes the mark back, which lets a later call try again.
    markLoaded(path);
    if (form == Form::NONE) return;  // no form to read: counts as loaded

    ge::FileUtils* files = ge::FileUtils::getInstance();
    const ge::Data content = files ? files->getDataFromFile(files->fullPathForFilename(path)) : ge::Data();
    if (content.isNull()) {
        budget.failed("studio: the armature file could not be read");  // quiet after the file reader's line
        forgetFile(path);
        return;
    }
    ReadContext context;
    context.filePath = path;
    context.basePath = basePathOf(path);
    context.autoLoadSpriteFile = ArmatureDataManager::getInstance()->isAutoLoadSpriteFile();
    // Forgetting the path does not undo the read: records already handed to the manager stay
    // there.
    if (!readDocument(form, content, &context) || budget.exceeded()) forgetFile(path);
}

// --- loading in the background -------------------------------------------------------------

float DataReaderHelper::progress() const {
    // Nothing outstanding counts as complete, which also avoids dividing by zero. With 4 files
    // requested and 1 pending the result is 0.75.
    if (_totalCount == 0) return 1.0f;
    return static_cast<float>(_totalCount - _pendingCount) / static_cast<float>(_totalCount);
}

void DataReaderHelper::loadFileAsync(const std::string& imagePath, const std::string& plistPath,
                                     const std::string& path, ge::Ref* target, ge::SEL_SCHEDULE callback) {
    if (isFileLoaded(path)) {
        if (target && callback) (target->*callback)(progress());
        return;
    }
    // The mark is set when the file is requested, not when it is delivered, so a second request
    // for a queued path is not queued again.
    markLoaded(path);

    auto request = std::make_unique<LoadRequest>();
    request->filePath = path;
    // The file utilities are held and the full path is resolved here, on the calling thread; the
    // worker later reads through this hold.
    request->files = ge::FileUtils::holdInstance();
    request->fullPath = request->files ? request->files->fullPathForFilename(path) : path;
    request->form = formOf(path);
    request->basePath = basePathOf(path);
    request->target = target;
    request->callback = callback;
    request->autoLoadSpriteFile = ArmatureDataManager::getInstance()->isAutoLoadSpriteFile();
    request->imagePath = imagePath;
    request->plistPath = plistPath;
    // The JSON accessors are made here: the worker only uses them.
    if (request->form == Form::JSON) DictionaryHelper::getInstance();

    // One scheduled delivery, with interval 0, serves the whole batch. It stays until the pending
    // count falls to zero, so further requests must not schedule it again.
    if (_pendingCount == 0 && !_deliveryScheduled) {
        ge::Director::getInstance()->getScheduler()->schedule(
            static_cast<ge::SEL_SCHEDULE>(&DataReaderHelper::deliverLoadedFile), this, 0.0f, false);
        _deliveryScheduled = true;
    }
    ++_pendingCount;
    ++_totalCount;

    // The thread starts with the first request and is reused until the reader is destroyed. If it
    // could not start it is still not joinable, so the next request tries once more.
    if (!_loadingThread.joinable()) {
        try {
            _loadingThread = std::thread(&DataReaderHelper::workerLoop, this);
        } catch (const std::system_error& error) {
            // No worker: the file is read here and delivered all the same.
            ge::log("studio: the armature loader thread could not start (%s); reading %s now", error.what(),
                    path.c_str());
            // The result goes through the same queue as the worker's, so the callback still comes
            // from a later deliverLoadedFile and not from inside this call.
            LoadResult result = readRequest(std::move(request));
            std::lock_guard<std::mutex> lock(_resultLock);
            _results.push_back(std::move(result));
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(_requestLock);
        _requests.push_back(std::move(request));
    }
    _wakeCondition.notify_one();
}

// Runs on the worker, or on the calling thread when no worker could start. In both cases the
// context is marked background, so what is read is collected there and the manager stays untouched
// until delivery.
DataReaderHelper::LoadResult DataReaderHelper::readRequest(std::unique_ptr<LoadRequest> request) {
    LoadResult result;
    result.context = std::make_unique<ReadContext>();
    ReadContext& context = *result.context;
    context.background = true;
    context.filePath = request->filePath;
    context.basePath = request->basePath;
    context.autoLoadSpriteFile = request->autoLoadSpriteFile;
    // Whatever the read calls reads through the held files, which a purge
    // of the engine's may not take away meanwhile.
    ge::FileUtils::ThreadHold files(request->files);
    // The loader thread's read is a load of its own.
    ge::LoadBudget::Scope budget(request->filePath);
    if (request->form == Form::NONE) {
        // A file of no known form counts as a success: its path stays marked and its callback
        // still fires.
        result.readable = true;
    } else {
        const ge::Data content = request->files ? request->files->getDataFromFile(request->fullPath) : ge::Data();
        if (content.isNull()) {
            budget.failed("studio: the armature file could not be read");  // quiet after the file reader's line
        } else {
            result.readable = readDocument(request->form, content, &context) && !budget.exceeded();
        }
    }
    request->files.reset();  // the read is done; the hold goes with the thread's
    result.request = std::move(request);
    return result;
}

void DataReaderHelper::workerLoop() {
    for (;;) {
        std::unique_ptr<LoadRequest> request;
        {
            std::unique_lock<std::mutex> lock(_requestLock);
            // The wait gives up the lock while asleep and checks the condition again on each
            // wake-up, so a spurious one does no harm.
            _wakeCondition.wait(lock, [this] { return _quitRequested || !_requests.empty(); });
            // Quitting comes before queued work; requests still waiting are dropped by the
            // destructor.
            if (_quitRequested) return;
            request = std::move(_requests.front());
            _requests.pop_front();
        }
        // The read runs with no lock held, so the engine thread can go on queueing and delivering
        // files meanwhile.
        LoadResult result = readRequest(std::move(request));
        std::lock_guard<std::mutex> lock(_resultLock);
        _results.push_back(std::move(result));
    }
}

// Delivers at most one file per call, which spreads the registering of a batch over several
// frames. An empty queue means the worker is still busy, and the next frame looks again.
void DataReaderHelper::deliverLoadedFile(float /*dt*/) {
    LoadResult result;
    {
        std::lock_guard<std::mutex> lock(_resultLock);
        if (_results.empty()) return;
        result = std::move(_results.front());
        _results.pop_front();
    }
    // Keeps the reader alive through the callback, which may destroy it.
    ge::RefPtr<DataReaderHelper> self(this);
    LoadRequest& request = *result.request;
    ReadContext& context = *result.context;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();

    // An unreadable file may be requested again, but what was read before the failure is still
    // registered below and the callback still runs.
    if (!result.readable) forgetFile(request.filePath);
    // Armatures go in first, so that the deferred animations below can find them in the manager.
    for (const auto& armature : context.armatures) manager->addArmatureData(armature->name, armature.get(), context.filePath);
    // XML animations of armatures the document does not define itself.
    context.background = false;
    for (const tinyxml2::XMLElement* element : context.deferredAnimations) readXmlAnimation(element, &context);
    for (const auto& animation : context.animations) {
        manager->addAnimationData(animation->name, animation.get(), context.filePath);
    }
    for (const auto& texture : context.textures) manager->addTextureData(texture->name, texture.get(), context.filePath);

    if (!request.imagePath.empty() && !request.plistPath.empty()) {
        manager->addSheet(request.plistPath, request.imagePath, context.filePath);
    }
    while (!context.spriteSheetQueue.empty()) {
        // The name is a reference into the queue, so the pop has to come after its last use.
        // "hero" becomes hero.plist and hero.png, both resolved against the document's folder.
        const std::string& name = context.spriteSheetQueue.front();
        manager->addSheet(ge::namedFileName(name + ".plist", request.basePath), ge::namedFileName(name + ".png", request.basePath),
                          context.filePath);
        context.spriteSheetQueue.pop();
    }

    --_pendingCount;
    // Taken after this file is counted off but before the total is reset: a batch of three reports
    // 1/3, 2/3 and 1. The reset lets the next batch start its progress from nothing.
    const float share = progress();
    if (_pendingCount == 0) {
        _totalCount = 0;
        ge::Director::getInstance()->getScheduler()->unschedule(
            static_cast<ge::SEL_SCHEDULE>(&DataReaderHelper::deliverLoadedFile), this);
        _deliveryScheduled = false;
    }
    // The callback comes last, when the counts and the schedule are settled, because it may
    // request more files or destroy the reader.
    if (request.target && request.callback) (request.target.get()->*request.callback)(share);
}

// --- shared steps ---------------------------------------------------------------------------

void DataReaderHelper::addSpriteSheets(const std::vector<std::string>& entries, ReadContext* context) {
    if (!context->autoLoadSpriteFile) return;
    for (const std::string& entry : entries) {
        if (entry.empty()) {
            ge::log("load CONFIG_FILE_PATH error.");
            // An empty entry ends the whole list, whereas an entry outside the folder is skipped
            // and the rest go on.
            return;
        }
        if (!staysInFolder(entry)) {
            ge::log("studio: sprite sheet %s of %s is outside the file's folder; not loaded", entry.c_str(),
                    context->filePath.c_str());
            continue;
        }
        // The extension is cut off the file name only, never off a folder's.
        const size_t slash = entry.rfind('/');
        const size_t dot = entry.rfind('.');
        // In "v1.2/hero" the dot comes before the slash, so nothing is cut; "v1.2/hero.png"
        // becomes "v1.2/hero".
        const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        const std::string name = hasExtension ? entry.substr(0, dot) : entry;
        if (context->background) {
            context->spriteSheetQueue.push(name);
        } else {
            ArmatureDataManager::getInstance()->addSheet(ge::namedFileName(name + ".plist", context->basePath),
                                                         ge::namedFileName(name + ".png", context->basePath),
                                                         context->filePath);
        }
    }
}

void DataReaderHelper::unwrapRotations(MovementBoneData* track) {
    // Runs from the last frame back, so each frame is compared with a neighbour that is already
    // corrected. Skews of -3, 3, -3 become -3, -3.283, -3; going forwards would leave a jump
    // between the first two. The loop condition also makes tracks of no or one frame do nothing.
    for (size_t j = track->frames.size(); j-- > 1;) {
        FrameData* later = track->frames.at(j);
        FrameData* earlier = track->frames.at(j - 1);
        unwrapPair(later->skewX, earlier->skewX);
        unwrapPair(later->skewY, earlier->skewY);
    }
}

void DataReaderHelper::addClosingFrame(MovementBoneData* track, ReadContext* context) {
    // The caller must make sure the track has frames, as back() needs one.
    FrameData* last = track->frames.back();
    if (!last) return;
    auto* closing = ge::CreateAccess::make<FrameData>();
    closing->copy(last);
    // The copy of the last frame sits at the track's full length, so the last pose has an end
    // point to run to.
    closing->frameIndex = clampToInt(track->duration);
    track->addFrameData(closing);
    context->release(closing);
}

void DataReaderHelper::addFileFrame(MovementBoneData* track, FrameData* frame, ReadContext* context) {
    track->addFrameData(frame);
    // The frame is still used after this release; the track's own reference keeps it alive.
    context->release(frame);
    if (context->dataVersion < 0.3f) {
        // Below version 0.3 a frame's index is the sum of the durations before it. Starting from a
        // track duration of 0, frames lasting 5, 3 and 2 get the indexes 0, 5 and 8, and the track
        // ends at 10.
        frame->frameIndex = clampToInt(track->duration);
        track->duration += static_cast<float>(frame->duration);
    }
}

void DataReaderHelper::finishFileTrack(MovementBoneData* track, ReadContext* context) {
    // Call this once all frames are in the track. Data below 0.3 gets both steps, data from 0.3 up
    // to but not including 1.0 only the unwrapping, and newer data neither.
    if (context->dataVersion < 1.0f) unwrapRotations(track);
    if (context->dataVersion < 0.3f && !track->frames.empty()) addClosingFrame(track, context);
}

}  // namespace studio
