/*
 * Collects the harnesses and seed makers that static objects register, starts one headless engine
 * per process, and gives inputs a private temporary folder to be read from. An input passes
 * through writeContent, its reader, inputWasRead and resetAfterInput; the order matters because
 * they share one ReadWatch record, filled from the kernel's events on that folder. prepareEngine
 * must succeed first, as it creates the folder, starts the watch and adds the search path.
 */
#include "Harness.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "3d/Animation3D.h"
#include "3d/Bundle3D.h"
#include "3d/Sprite3D.h"
#include "actions/AnimationCache.h"
#include "armature/ArmatureDataManager.h"
#include "armature/DataReaderHelper.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "platform-linux/EglSurface.h"
#include "platform-linux/GLViewImpl.h"
#include "platform-linux/Screen.h"
#include "renderer/TextureCache.h"
#include "scene/ActionManager.h"
#include "scene/PlistFrameRetainer.h"
#include "scene/Scene.h"
#include "scene/SpriteFrameCache.h"
#include "scenebuilder/NodeLoaderLibrary.h"
#include "studio-nodes/ActionTimelineCache.h"
#include "studio-nodes/CSLoader.h"
#include "studio-scenes/SceneReader.h"
#include "studio-scenes/TriggerMng.h"
#include "studio/ActionManagerEx.h"
#include "studio/GUIReader.h"
#include "studio/StudioXmlConverter.h"
#include "text/FontAtlasCache.h"
#include "text/FontFNT.h"

#ifndef GE_FUZZ_FIXTURES_PATH
#error "GE_FUZZ_FIXTURES_PATH names tests/fixtures"
#endif

namespace ge::fuzz {

namespace {

// A static inside the function is built on first use, so registrations from other source files
// work whatever order their static objects are built in. The map's ordering gives harnesses() its
// name order.
std::map<std::string, const Harness*>& registry() {
    static std::map<std::string, const Harness*> harnesses;
    return harnesses;
}

// mkdtemp fills in the X's in place, so the result looks like /tmp/ge-fuzz-a1B2c3/content. Only
// the parent exists at this point; emptyContentFolder creates the last level. An empty string
// means failure, which prepareEngine checks.
std::string makeContentFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ge-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern + "/content";
}

// The folder itself stays: the file events watch it.
void emptyContentFolder() {
    std::error_code error;
    std::filesystem::create_directories(contentFolder(), error);
    // The paths are gathered before anything is removed, so the folder does not change under the
    // iterator.
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(contentFolder(), error)) entries.push_back(entry.path());
    for (const auto& entry : entries) std::filesystem::remove_all(entry, error);
}

// What proves an input was read: the kernel's file events on the content
// folder (a read of a file there, or a close of one opened for reading;
// writes raise neither).
struct ReadWatch {
    int events = -1;
    // Bare names, because the events name files relative to the watched folder. An empty list also
    // tells writeContent that a new input begins.
    std::vector<std::string> written;  // the files written for the current input
    bool allEmpty = true;              // nothing to read in any of them
    bool read = false;                 // one of them was read
};

ReadWatch& readWatch() {
    static ReadWatch watch;
    return watch;
}

// The folder must already exist, so emptyContentFolder runs before this. IN_NONBLOCK lets
// drainReadEvents stop at an empty queue instead of waiting. After a failure events stays -1 and
// inputWasRead answers true for every input.
void startReadWatch() {
    ReadWatch& watch = readWatch();
    watch.events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch.events >= 0 && inotify_add_watch(watch.events, contentFolder().c_str(), IN_ACCESS | IN_CLOSE_NOWRITE) < 0) {
        close(watch.events);
        watch.events = -1;
    }
    if (watch.events < 0) std::fprintf(stderr, "fuzz: no file events on the content folder: inputs read are not counted\n");
}

// Reads the events queued so far; notes a read of a file the input wrote.
void drainReadEvents() {
    ReadWatch& watch = readWatch();
    if (watch.events < 0) return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = read(watch.events, buffer, sizeof(buffer));
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events lost to a full queue may have held the read.
            if ((event->mask & IN_Q_OVERFLOW) ||
                (event->len > 0 && std::find(watch.written.begin(), watch.written.end(), event->name) != watch.written.end())) {
                watch.read = true;
            }
            // Records vary in length: a 16-byte header, then len bytes of null-padded name.
            // "fuzz.plist" is padded to 16, so the next record starts 32 bytes on. Events on the
            // folder itself have len 0 and name no file.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// Takes the parent, so the whole mkdtemp folder goes and not just "content". prepareEngine
// registers this after contentFolder() has built its string, so at exit it runs before that string
// is destroyed.
void removeTheProcessFolder() {
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(contentFolder()).parent_path(), error);
}

}  // namespace

HarnessRegistration::HarnessRegistration(const Harness& harness) {
    // The macro passes a temporary, so a copy is kept for the registry to point to. Holding it by
    // unique_ptr keeps its address fixed when the vector grows. A second harness of the same name
    // replaces the first in the registry.
    static std::vector<std::unique_ptr<Harness>> kept;
    kept.push_back(std::make_unique<Harness>(harness));
    registry()[harness.name] = kept.back().get();
}

namespace {
std::map<std::string, SeedMaker>& seedMakers() {
    static std::map<std::string, SeedMaker> makers;
    return makers;
}
}  // namespace

SeedMakerRegistration::SeedMakerRegistration(const char* harness, SeedMaker maker) { seedMakers()[harness] = maker; }

SeedMaker findSeedMaker(const std::string& harness) {
    auto found = seedMakers().find(harness);
    return found == seedMakers().end() ? nullptr : found->second;
}

std::vector<const Harness*> harnesses() {
    std::vector<const Harness*> all;
    for (const auto& [name, harness] : registry()) all.push_back(harness);
    return all;
}

const Harness* findHarness(const std::string& name) {
    auto found = registry().find(name);
    return found == registry().end() ? nullptr : found->second;
}

// Makes at most maxParts - 1 cuts: "a", marker, "b" with maxParts 3 gives "a", "b" and "". The
// views point into data, so they last only as long as the input does.
std::vector<std::string_view> splitParts(const uint8_t* data, size_t size, size_t maxParts) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < maxParts) {
        const size_t at = rest.find(kPartMarker);
        if (at == std::string_view::npos) break;
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + kPartMarker.size());
    }
    parts.push_back(rest);
    parts.resize(std::max(parts.size(), maxParts));
    return parts;
}

const std::string& contentFolder() {
    static const std::string folder = makeContentFolder();
    return folder;
}

std::string fixturesFolder() { return GE_FUZZ_FIXTURES_PATH; }

std::string writeContent(const std::string& name, std::string_view bytes) {
    ReadWatch& watch = readWatch();
    // First file of an input: events still queued belong to earlier work and must not count for
    // this one, so they are drained before the flags are reset.
    if (watch.written.empty()) {
        drainReadEvents();
        watch.read = false;
        watch.allEmpty = true;
    }
    watch.written.push_back(name);
    watch.allEmpty = watch.allEmpty && bytes.empty();
    const std::string path = contentFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

bool inputWasRead() {
    drainReadEvents();
    const ReadWatch& watch = readWatch();
    if (watch.events < 0) return true;  // not counted (said once at start)
    // The check on written is needed because allEmpty starts true, so an input that wrote no file
    // would otherwise count as read.
    return !watch.written.empty() && (watch.read || watch.allEmpty);
}

// The name is not added to the written list, so reading a companion does not count as reading the
// input. A failed copy is ignored and leaves the reader without the file.
void copyFixture(const std::string& fixture, const std::string& name) {
    std::error_code error;
    std::filesystem::copy_file(fixturesFolder() + "/" + fixture, contentFolder() + "/" + name,
                               std::filesystem::copy_options::overwrite_existing, error);
}

bool prepareEngine() {
    // -1 is not tried yet, 0 failed, 1 ready. A failed start is not tried again; later calls
    // return false at once.
    static int prepared = -1;
    if (prepared >= 0) return prepared == 1;
    prepared = 0;
    // The readers' log lines, kept off by default (a fuzzer runs millions of
    // inputs), help with a finding: GE_FUZZ_LOG=1 shows them.
    const char* showLog = std::getenv("GE_FUZZ_LOG");
    ge::setLogToStdout(showLog && *showLog == '1');
    if (contentFolder().empty()) {
        std::fprintf(stderr, "fuzz: no temporary folder\n");
        return false;
    }
    emptyContentFolder();
    std::atexit(removeTheProcessFolder);
    startReadWatch();

    GLContextAttrs attributes{8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attributes);
    Screen::setMainScreen(Size(64, 64), 1.0f);
    Director* director = Director::getInstance();
    // Each call advances the clock by the same step (1016667, 1033334, ...), so frame times do not
    // depend on how fast the machine runs an input.
    director->setFrameClock([](int64_t* now) {
        static int64_t clock = 1000000;
        clock += 16667;
        *now = clock;
        return true;
    });
    GLViewImpl* view = GLViewImpl::createWithRect("fuzz", Rect(0, 0, 64, 64));
    if (!view) {
        std::fprintf(stderr, "fuzz: no GL view: %s\n", EglSurface::getLastError().c_str());
        return false;
    }
    view->retain();  // for the whole process
    view->setDesignResolutionSize(64, 64, ResolutionPolicy::STRETCH);
    director->setOpenGLView(view);
    director->setProjection(Director::PROJECTION_2D);
    director->runWithScene(Scene::create());
    director->mainLoop();
    director->mainLoop();
    FileUtils::getInstance()->addSearchPath(contentFolder(), true);
    prepared = 1;
    return true;
}

void finishEngine() {
    // Comes first because it still needs the Director for the running scene, the actions and the
    // texture cache.
    resetAfterInput();
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    // An extra reference keeps the view and its context alive after the Director lets go of it,
    // while the caches and the pool are still being freed.
    if (view) view->retain();
    director->setOpenGLView(nullptr);
    Sprite3DCache::destroyInstance();  // its buffers belong to the view's context
    director->end();
    director->mainLoop();  // purges and frees the Director
    PoolManager::getInstance()->getCurrentPool()->clear();
    if (view) {
        view->release();  // the view and its context go last: ours from prepareEngine
        view->release();
    }
}

// Users go before what they use: nodes and actions first, then the readers and their caches, then
// the textures that frames and fonts may hold. The pool is cleared again before the textures, to
// release objects autoreleased during the teardown.
void resetAfterInput() {
    Director* director = Director::getInstance();
    if (Scene* scene = director->getRunningScene()) scene->removeAllChildren();
    director->getActionManager()->removeAllActions();
    PoolManager::getInstance()->getCurrentPool()->clear();

    studio::GUIReader::destroyInstance();
    studio::ActionManagerEx::destroyInstance();
    CSLoader::destroyInstance();
    studio::timeline::ActionTimelineCache::destroyInstance();
    studio::StudioXmlConverter::destroyInstance();
    studio::SceneReader::destroyInstance();
    studio::TriggerMng::destroyInstance();
    studio::ArmatureDataManager::destroyInstance();
    studio::DataReaderHelper::destroyInstance();
    scenebuilder::NodeLoaderLibrary::destroyInstance();
    Sprite3DCache::destroyInstance();
    Animation3DCache::getInstance()->removeAllAnimations();
    Bundle3D::getInstance()->clear();  // it keeps the last file it read
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    studio::PlistFrameRetainer::purge();
    FontAtlasCache::purgeCachedData();
    FontFNT::purgeCachedData();
    PoolManager::getInstance()->getCurrentPool()->clear();
    director->getTextureCache()->removeAllTextures();
    // Inputs reuse the same bare names with other bytes, so nothing remembered about a file may
    // outlive its input.
    FileUtils::getInstance()->purgeCachedEntries();
    emptyContentFolder();
    // Listing the folder to empty it raises events of its own, so the queue is drained afterwards.
    // Clearing the written names then makes the next writeContent start a new input.
    drainReadEvents();
    readWatch().written.clear();
}

}  // namespace ge::fuzz
