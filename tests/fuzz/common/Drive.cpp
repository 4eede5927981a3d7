// What the harnesses do with what a reader gave (Harness.h).
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <filesystem>
#include <fstream>

#include "3d/Animate3D.h"
#include "3d/Animation3D.h"
#include "3d/Sprite3D.h"
#include "Harness.h"
#include "actions/Animate.h"
#include "actions/AnimationCache.h"
#include "armature/Armature.h"
#include "armature/ArmatureAnimation.h"
#include "armature/ArmatureDataManager.h"
#include "audio/AudioFileReader.h"
#include "audio/SoundFile.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/RefPtr.h"
#include "editor-support/skel/SkeletonAnimation.h"
#include "editor-support/skel/SkeletonData.h"
#include "editor-support/skel/Animation.h"
#include "network/Manifest.h"
#include "network/ZipExtractor.h"
#include "renderer/Image.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "scenebuilder/NodeLoaderLibrary.h"
#include "scenebuilder/SBReader.h"
#include "studio-nodes/CSLoader.h"
#include "studio-timeline/ActionTimeline.h"
#include "studio/StudioXmlConverter.h"
#include "text/Label.h"

namespace ge::fuzz {

namespace {

// At most this many of what a file declares are made and shown: a file
// naming thousands is the budget's to bound, not the harness's to walk.
constexpr size_t kMostShown = 16;

// Runs two turns of the main loop back to back, so that work the first turn leaves for the next
// one is carried out too.
void step() {
    Director::getInstance()->mainLoop();
    Director::getInstance()->mainLoop();
}

}  // namespace

// Accepts null, so callers can pass a create result straight in. The node joins the running scene
// and is not taken out here, so nodes from a loop pile up: the third sprite is stepped with the
// first two still in the scene.
void showAndStep(Node* node) {
    if (!node) return;
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return;
    scene->addChild(node);
    step();
}

void playTimeline(const std::string& file) {
    // The scope lasts until the function returns, so it covers the frames stepped by showAndStep
    // as well as the parsing.
    LoadBudget::Scope budget(file);
    studio::timeline::ActionTimeline* timeline = CSLoader::createTimeline(file);
    Node* node = CSLoader::createNode(file);
    if (!timeline || !node) return;
    // The action is attached and sent to frame 0 before the node joins the scene, so the first
    // frame stepped already has the timeline running.
    node->runAction(timeline);
    timeline->gotoFrameAndPlay(0, true);
    showAndStep(node);
}

// Loads the file into the shared manager, then walks everything the manager holds. Armatures still
// registered from an earlier call therefore count toward the cap too.
void playArmatures(const std::string& file) {
    LoadBudget::Scope budget(file);
    auto* manager = studio::ArmatureDataManager::getInstance();
    manager->addArmatureFileInfo(file);
    size_t shown = 0;
    for (const auto& entry : manager->getArmatureDatas()) {
        // The old value is compared, so entries 1 to 16 see 0 to 15 and the seventeenth sees 16
        // and stops. Counting comes before create, so an armature that can't be made uses up a
        // place as well.
        if (shown++ == kMostShown) break;
        studio::Armature* armature = studio::Armature::create(entry.first);
        if (!armature) continue;
        if (armature->getAnimation()) armature->getAnimation()->playWithIndex(0);
        showAndStep(armature);
    }
}

void playSkeleton(const std::string& json, const std::string& atlas) {
    LoadBudget::Scope budget(json);
    skel::SkeletonAnimation* skeleton = skel::SkeletonAnimation::createWithFile(json, atlas, 1.0f);
    if (!skeleton) return;
    skel::skSkeleton* data = skeleton->getSkeleton();
    // The count is tested before animations[0] is read, and a nameless first animation is passed
    // over. In either case the skeleton is still shown, just without an animation.
    if (data && data->data && data->data->animationsCount > 0 && data->data->animations[0]->name) {
        skeleton->setAnimation(0, data->data->animations[0]->name, true);
    }
    showAndStep(skeleton);
}

void readBuilderDocument(const std::string& file) {
    LoadBudget::Scope budget(file);
    // Autorelease hands the new reader to the pool, so nothing here deletes it. It has finished
    // reading by the time showAndStep turns the main loop.
    auto* reader = new scenebuilder::SBReader(scenebuilder::NodeLoaderLibrary::getInstance());
    reader->autorelease();
    showAndStep(reader->readNodeTreeFromFile(file));
}

// Parses the same file once as a dictionary and once as an array and drops both results. A plist
// has a single root, so at least one of the two reads meets a root of the wrong kind.
void readPlist(const std::string& file) {
    LoadBudget::Scope budget(file);
    FileUtils::getInstance()->getValueMapFromFile(file);
    FileUtils::getInstance()->getValueVectorFromFile(file);
}

// Goes through the file twice: the cache builds the frames, and the separate dictionary supplies
// the names to look them up by. That dictionary is a local copy, so stepping frames inside the
// loop can't disturb the iteration.
void drawSpriteFrames(const std::string& plist) {
    LoadBudget::Scope budget(plist);
    auto* cache = SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFile(plist);
    const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(plist);
    auto frames = dictionary.find("frames");
    if (frames == dictionary.end() || frames->second.getType() != Value::Type::MAP) return;
    size_t shown = 0;
    for (const auto& entry : frames->second.asValueMap()) {
        if (shown++ == kMostShown) break;
        // A name listed in the file need not have produced a frame. Such a name is skipped, though
        // it has already counted toward the cap.
        if (SpriteFrame* frame = cache->getSpriteFrameByName(entry.first)) {
            showAndStep(Sprite::createWithSpriteFrame(frame));
        }
    }
}

void playAnimations(const std::string& plist) {
    LoadBudget::Scope budget(plist);
    auto* cache = AnimationCache::getInstance();
    cache->addAnimationsWithFile(plist);
    const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(plist);
    auto animations = dictionary.find("animations");
    if (animations == dictionary.end() || animations->second.getType() != Value::Type::MAP) return;
    size_t shown = 0;
    for (const auto& entry : animations->second.asValueMap()) {
        if (shown++ == kMostShown) break;
        Animation* animation = cache->getAnimation(entry.first);
        // A null at either stage, a missing animation or a failed Animate, ends in the same skip,
        // before a sprite is made for it.
        Animate* animate = animation ? Animate::create(animation) : nullptr;
        if (!animate) continue;
        Sprite* sprite = Sprite::create();
        sprite->runAction(animate);
        showAndStep(sprite);
    }
}

void drawTrueTypeLabels(const std::string& font) {
    LoadBudget::Scope budget(font);
    // Mixes one-byte, three-byte and four-byte UTF-8 sequences. The four-byte one lies above
    // U+FFFF, so it takes a surrogate pair wherever the text is held as UTF-16.
    const std::string text = "Fuzz 0123 \xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x80";
    showAndStep(Label::createWithTTF(text, font, 24));
    TTFConfig outlined(font, 18, GlyphCollection::DYNAMIC, nullptr, false, 2);
    showAndStep(Label::createWithTTF(outlined, text));
    TTFConfig distanceField(font, 30, GlyphCollection::DYNAMIC, nullptr, true);
    showAndStep(Label::createWithTTF(distanceField, text));
}

void makeTextures(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        // Each file gets a scope of its own, closed before the next file starts, and a file that
        // gives no texture doesn't stop the ones after it.
        LoadBudget::Scope budget(file);
        if (Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(file)) {
            showAndStep(Sprite::createWithTexture(texture));
        }
    }
}

// Decodes one file in two ways: through three readers that each return a whole buffer, then as a
// stream through SoundFile. A reader that returns null doesn't keep the others from being tried.
void decodeSound(const std::string& file) {
    LoadBudget::Scope budget(file);
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    uint32_t bytes = 0;
    int32_t format = 0;
    int32_t rate = 0;
    for (auto* read : {&audio::CDReadAudioFileData, &audio::CDReadLinearPcmFile, &audio::CDReadConvertedAudioFile}) {
        // The caller owns the returned buffer and releases it with free, not delete. The size,
        // format and rate are only there to satisfy the signature and are reused by the next
        // reader.
        if (void* pcm = read(path, &bytes, &format, &rate)) std::free(pcm);
    }
    audio::SoundFile sound;
    if (!sound.open(path)) return;
    std::vector<int16_t> buffer(4096 * 2);
    // The buffer holds 8192 samples, and a frame takes one per channel: stereo gives 4096 frames a
    // read, mono 8192. The max keeps a channel count of zero from dividing by zero.
    const int64_t frames = static_cast<int64_t>(buffer.size()) / std::max(1, sound.channels());
    while (sound.readFrames(buffer.data(), frames) > 0) {
    }
    // Seeks back to the start after the stream has been read until it gave no more frames.
    sound.seek(0);
}

void showModel(const std::string& file) {
    LoadBudget::Scope budget(file);
    Sprite3D* sprite = Sprite3D::create(file);
    if (!sprite) return;
    // The model file is opened again for its animation. A model without one is still shown,
    // standing still.
    if (Animation3D* animation = Animation3D::create(file)) {
        if (Animate3D* animate = Animate3D::create(animation)) sprite->runAction(animate);
    }
    showAndStep(sprite);
}

void compareManifests(const std::string& local, const std::string& remote) {
    auto* files = FileUtils::getInstance();
    // Search paths belong to the shared FileUtils, so they are copied here and put back after
    // prependToSearchPaths. Without that, this manifest's entry would stay in force for whatever
    // is loaded next.
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    RefPtr<extension::Manifest> mine = RefPtr<extension::Manifest>::adopt(new extension::Manifest(local));
    RefPtr<extension::Manifest> theirs = RefPtr<extension::Manifest>::adopt(new extension::Manifest());
    // Both parsers run on the same object and the same file, version first, so the full parse
    // starts from whatever the version parse left behind.
    theirs->parseVersionFile(remote);
    theirs->parseManifestFile(remote);
    if (!mine->isLoaded() || !theirs->isLoaded()) return;
    mine->sameVersionAs(theirs.get());
    mine->diffAssets(theirs.get());
    extension::Downloader::DownloadUnits units;
    theirs->collectUnfinishedDownloads(units);
    theirs->prependToSearchPaths();
    files->setSearchPaths(searchPaths);
    theirs->saveToFile(contentFolder() + "/saved.manifest");
}

// Extracts into a staging folder and moves the result on only when extraction succeeded, so a
// half-extracted archive isn't moved into the unpacked folder.
void unpackZip(const std::string& file) {
    const std::string staging = contentFolder() + "/staging";
    auto result = network::ZipExtractor::extract(contentFolder() + "/" + file, staging);
    if (result.ok()) network::ZipExtractor::moveInto(staging, contentFolder() + "/unpacked");
}

// Builds XML documents in memory, converts each to binary and writes the results to the folder as
// seeds, plus one seed that joins several of them.
void writeConvertedNodeSeeds(const std::string& folder) {
    const std::string head = R"(<GameFile><PropertyGroup Name="fuzz" Type="Node"/><Content ctype="GameProjectContent"><Content>)";
    const std::string tail = "</Children></ObjectData></Content></Content></GameFile>";
    std::string frames;
    for (int i = 0; i < 200; ++i) {
        frames += "<PointFrame FrameIndex=\"" + std::to_string(i) + "\" X=\"" + std::to_string(i) + "\" Y=\"0\"/>";
    }
    // Both timelines name ActionTag 5, the tag the sprite below carries; that match ties the 200
    // position frames and the two visibility frames to it.
    const std::string timeline = R"(<Animation Duration="200" Speed="1"><Timeline ActionTag="5" FrameType="PositionFrame">)" +
                                 frames +
                                 R"(</Timeline><Timeline ActionTag="5" FrameType="VisibleFrame"><BoolFrame FrameIndex="0" )"
                                 R"(Value="True"/><BoolFrame FrameIndex="10" Value="False"/></Timeline></Animation>)";
    const std::string sprite = R"(<AbstractNodeData Name="s" ActionTag="5" Tag="5" ctype="SpriteObjectData">)"
                               R"(<Position X="10" Y="12"/><FileData Type="Normal" Path="red.png" Plist=""/></AbstractNodeData>)";
    const std::string project = R"(<AbstractNodeData Name="p" ctype="ProjectNodeObjectData"><FileData Type="Normal" )"
                                R"(Path="a.csb"/></AbstractNodeData>)";
    std::string projects;
    std::string sprites;
    for (int i = 0; i < 100; ++i) projects += project;
    for (int i = 0; i < 1500; ++i) sprites += sprite;
    // The order matters: the joined seed at the end picks documents by index. In the wide document
    // all 1500 sprites share tag 5, so one timeline names every one of them.
    const std::vector<std::pair<std::string, std::string>> documents = {
        {"timeline", head + timeline + R"(<ObjectData Name="root"><Children>)" + sprite + tail},
        {"named-many-times", head + R"(<ObjectData Name="root"><Children>)" + projects + tail},
        {"wide", head + timeline + R"(<ObjectData Name="root"><Children>)" + sprites + tail},
    };
    CSLoader::getInstance();  // registers the node readers the converter asks for
    std::vector<std::string> converted;
    for (const auto& [name, xml] : documents) {
        // Every round overwrites the same seed.csd, so a document has to be converted before the
        // next one is written.
        writeContent("seed.csd", xml);
        auto builder = studio::StudioXmlConverter::getInstance()->convertXmlFile("seed.csd");
        if (!builder) continue;
        // Copied with an explicit length, because binary data may contain zero bytes that would
        // cut a C string short.
        std::string bytes(reinterpret_cast<const char*>(builder->GetBufferPointer()), builder->GetSize());
        std::ofstream(folder + "/converted-" + name, std::ios::binary) << bytes;
        converted.push_back(bytes);
    }
    // The node naming a.csb, with a.csb the timeline's document.
    if (converted.size() == documents.size()) {
        // Equal sizes mean no document was skipped, so index 1 is the project nodes and index 0
        // the timeline. Had the timeline failed to convert, index 0 would hold the project nodes
        // instead.
        std::ofstream(folder + "/converted-shared", std::ios::binary)
            << converted[1] << kPartMarker << converted[0] << kPartMarker << converted[0];
    }
}

}  // namespace ge::fuzz
