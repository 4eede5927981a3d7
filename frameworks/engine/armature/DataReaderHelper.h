#pragma once
// The reader of armature files. A file is chosen by its suffix: ".xml" (XML
// form), ".json" and ".ExportJson" (JSON form), ".csb" (studio binary form);
// suffixes are compared exactly. Each form's reader builds the records of
// ArmatureData.h and hands them to the data manager under the file's path.
//
// A path is loaded once: later loads of the same string do nothing until the
// manager forgets the file. A file that cannot be read, or whose document
// does not parse, is not counted as loaded, so a corrected or downloaded
// file loads on the next request.
//
// In the background (loadFileAsync) the file is read and parsed on one
// worker thread into a context of its own; nothing the engine thread uses
// is touched there. The engine thread takes one finished file per frame: it
// adds the records to the manager, loads the sheets, and calls the caller
// back with the share of the pending requests delivered so far.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "armature/ArmatureData.h"
#include "core/Data.h"
#include "core/RefPtr.h"
#include "core/Scheduler.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace ge {
class FileUtils;
}

namespace studio {

class DataReaderHelper : public ge::Ref {
public:
    // One file's read: what every form reader receives.
    struct ReadContext {
        ReadContext() = default;
        ReadContext(const ReadContext&) = delete;
        ReadContext& operator=(const ReadContext&) = delete;
        // Releases what was kept for the engine thread.
        ~ReadContext();

        // Read off the engine thread: records are kept here and added, and
        // sheets loaded, when the file is delivered.
        bool background = false;
        // Whether the sheets the document lists are loaded.
        bool autoLoadSpriteFile = false;
        std::queue<std::string> spriteSheetQueue;
        float contentScale = 0.0f;
        std::string filePath;  // the configuration file path
        std::string basePath;  // its folder, with the '/', or ""
        float xmlVersion = 0.0f;
        float dataVersion = 0.0f;

        // The shared step of adding a decoded top-level record: to the data
        // manager under filePath now, or (in the background) at delivery.
        // Takes over the reader's reference.
        void addArmature(ArmatureData* armature);
        void addAnimation(AnimationData* animation);
        void addTexture(TextureData* texture);
        // An armature this document added, else (on the engine thread) one
        // the data manager holds.
        ArmatureData* findArmature(const std::string& name) const;

        // Gives up the reader's reference. In the background a record that
        // this would free is kept until delivery instead: engine objects are
        // freed on the engine thread only.
        void release(ge::Ref* record);
        // Keeps a record that is about to be replaced in its container until
        // the context ends (on the engine thread).
        void retire(ge::Ref* replaced);

        std::vector<ge::RefPtr<ArmatureData>> armatures;
        std::vector<ge::RefPtr<AnimationData>> animations;
        std::vector<ge::RefPtr<TextureData>> textures;
        std::vector<ge::Ref*> retired;
        // XML animations of armatures from other files, read at delivery.
        std::shared_ptr<tinyxml2::XMLDocument> xmlDocument;
        std::vector<const tinyxml2::XMLElement*> deferredAnimations;
    };

    static DataReaderHelper* getInstance();
    // Forgets every loaded file and releases the reader: its worker ends,
    // requests not yet delivered are dropped (their targets released) and
    // the per-frame delivery stops.
    static void destroyInstance();

    ~DataReaderHelper() override;

    // Reads the file now, unless the path was loaded before.
    void loadFile(const std::string& configFilePath);
    // Reads the file in the background (see above); the target is retained
    // until delivery. A path loaded before gets its callback at once with
    // the current share (1.0 when nothing is pending).
    void loadFileAsync(const std::string& imagePath, const std::string& plistPath, const std::string& configFilePath,
                       ge::Ref* target, ge::SEL_SCHEDULE callback);
    // The next load of the path reads the file again.
    void forgetFile(const std::string& configFilePath);
    bool isFileLoaded(const std::string& configFilePath) const;
    // Whether the per-frame delivery is registered (files are pending).
    bool isDeliveryScheduled() const { return _deliveryScheduled; }

    // The three forms. Each returns false (with a log line) when the
    // document does not parse; what it decoded before an error stays added.
    static bool readXmlDocument(const std::string& content, ReadContext* context);
    static bool readJsonDocument(const std::string& content, ReadContext* context);
    static bool readBinaryDocument(const unsigned char* bytes, size_t size, ReadContext* context);

    // The shared steps of the form readers.
    // The document's sprite-sheet list: each entry cut at its last '.' is a
    // sheet name, loaded from the file's folder (or queued for delivery).
    static void addSpriteSheets(const std::vector<std::string>& entries, ReadContext* context);
    // Skews of consecutive frames brought within pi of each other, from the
    // last frame towards the first.
    static void unwrapRotations(MovementBoneData* track);
    // Appends a copy of the last frame at the track's duration.
    static void addClosingFrame(MovementBoneData* track, ReadContext* context);
    // The JSON and binary forms: files before 0.3 give each frame a
    // duration, from which its index is summed; a frame read is appended
    // with this, and the track finished once its frames are in.
    static void addFileFrame(MovementBoneData* track, FrameData* frame, ReadContext* context);
    static void finishFileTrack(MovementBoneData* track, ReadContext* context);

    // The file's folder: up to and including the last '/', or "".
    static std::string basePathOf(const std::string& path);
    // A number from a file as an int, saturated at the int range (NaN: 0).
    static int clampToInt(double value);

private:
    DataReaderHelper() = default;
    friend struct ge::CreateAccess;

    enum class Form { XML = 0, JSON = 1, BINARY = 2, NONE = -1 };
    struct LoadRequest {
        std::string filePath;
        std::string fullPath;
        // The files the request was asked under, held until the read is done.
        std::shared_ptr<ge::FileUtils> files;
        Form form = Form::NONE;
        std::string basePath;
        ge::RefPtr<ge::Ref> target;
        ge::SEL_SCHEDULE callback = nullptr;
        bool autoLoadSpriteFile = false;
        std::string imagePath;
        std::string plistPath;
    };
    struct LoadResult {
        std::unique_ptr<LoadRequest> request;
        std::unique_ptr<ReadContext> context;
        bool readable = false;
    };

    static Form formOf(const std::string& path);
    // One "animation" element of an XML document; its armature must be known.
    static void readXmlAnimation(const tinyxml2::XMLElement* element, ReadContext* context);
    // Reads and parses one file into a fresh context (any thread).
    static LoadResult readRequest(std::unique_ptr<LoadRequest> request);
    static bool readDocument(Form form, const ge::Data& content, ReadContext* context);

    void workerLoop();
    void deliverLoadedFile(float dt);
    float progress() const;
    void markLoaded(const std::string& path);

    // Engine thread only.
    std::vector<std::string> _loadedFiles;
    size_t _pendingCount = 0;
    size_t _totalCount = 0;
    bool _deliveryScheduled = false;

    std::thread _loadingThread;
    std::mutex _requestLock;  // guards _requests and _quitRequested
    std::condition_variable _wakeCondition;
    std::deque<std::unique_ptr<LoadRequest>> _requests;
    bool _quitRequested = false;
    std::mutex _resultLock;  // guards _results
    std::deque<LoadResult> _results;
};

}  // namespace studio
