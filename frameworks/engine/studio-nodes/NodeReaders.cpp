/*
 * Converts node descriptions in two directions. Going in, createOptionsFromXml turns an editor XML
 * element into a flatbuffers option table; coming out, the FlatBuffers methods build a node or
 * component from such a table, or set properties on an existing node. NodeReader does the part
 * common to all node kinds, and the readers here add their own fields, mostly a file reference.
 * Both directions must agree on how the resource type is stored, since a particle or map is only
 * created from type 0. Sprite conversion also adds sheet names to the list held by
 * StudioXmlConverter.
 */
#include "studio-nodes/NodeReaders.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/Log.h"
#include "effects/ParticleSystemQuad.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "studio/StudioXmlConverter.h"
#include "studio-base/CsbDocument_generated.h"
#include "studio-nodes/ComAudio.h"
#include "tilemaps/TMXTiledMap.h"

namespace studio {

namespace {

// Gives one shared object per reader type, made on first use and not deleted here. If that
// allocation fails, the null is kept and later calls return it too.
template <class Reader>
Reader* singleton() {
    static Reader* instance = new (std::nothrow) Reader();
    return instance;
}

// A missing attribute reads as "", so the result can go straight to strcmp, atof or a std::string.
// Callers cannot tell a missing attribute from an empty one.
const char* attribute(const tinyxml2::XMLElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? value : "";
}

// The element's "FileData" children, later ones overwriting earlier ones.
// Only sprites read "Type"; a sprite frame's sheet joins the document's
// sheet list as it is met.
struct FileDataFields {
    std::string path;
    std::string plist;
    int type = 0;
};

// Overwriting is per attribute: if a second FileData has only a Path, the Plist of the first one
// stays. Without `withType` the type remains 0, a plain file. This function creates strings in the
// builder, so it must not be called while a table is being built.
FileDataFields readFileData(const tinyxml2::XMLElement* object, flatbuffers::FlatBufferBuilder* builder,
                            bool withType) {
    FileDataFields fields;
    StudioXmlConverter* converter = StudioXmlConverter::getInstance();
    for (const tinyxml2::XMLElement* child = object->FirstChildElement("FileData"); child;
         child = child->NextSiblingElement("FileData")) {
        if (const char* path = child->Attribute("Path")) fields.path = path;
        if (const char* plist = child->Attribute("Plist")) fields.plist = plist;
        if (withType) {
            if (const char* type = child->Attribute("Type")) {
                // Without a converter to translate the text, a stated type counts as 1, and no
                // sheet is listed.
                fields.type = converter ? converter->resourceTypeOf(type) : 1;
            }
            if (fields.type == 1 && converter) converter->_spriteSheets.push_back(builder->CreateString(fields.plist));
        }
    }
    return fields;
}

// Both strings are created before FileDataBuilder starts, because flatbuffers does not allow a
// string to be created inside an open table.
flatbuffers::Offset<csb::FileData> writeFileData(flatbuffers::FlatBufferBuilder* builder, const FileDataFields& fields) {
    const auto path = builder->CreateString(fields.path);
    const auto plist = builder->CreateString(fields.plist);
    csb::FileDataBuilder data(*builder);
    data.add_path(path);
    data.add_plistFile(plist);
    // The default (1) is left out; every other type, 0 included, is stored.
    if (fields.type != 1) data.add_resourceType(fields.type);
    return data.Finish();
}

// Nothing checks the type here: the table must have been written with the same Options type, and
// verified before it gets here. Null stays null.
template <class Options>
const Options* as(const flatbuffers::Table* table) {
    return reinterpret_cast<const Options*>(table);
}

// Flatbuffers addresses fields by their vtable offset, which is 4 + 2 * index, so field 0 is found
// at 4. The result is null when the table is null or the field was not stored.
const flatbuffers::Table* common(const flatbuffers::Table* table) {
    // Field 0 of every node option table is the common options.
    return table ? table->GetPointer<const flatbuffers::Table*>(4) : nullptr;
}

// The plain-file path of a FileData, "" unless it is stored and of type 0.
std::string plainFilePath(const csb::FileData* data) {
    if (!data || data->resourceType() != 0 || !data->path()) return "";
    return data->path()->str();
}

NodeReader* base() { return NodeReader::getInstance(); }

}  // namespace

// ---------------------------------------------------------------- single node

SingleNodeReader* SingleNodeReader::getInstance() { return singleton<SingleNodeReader>(); }
// Returns the shared reader, not a new object, so whoever receives it must not treat it as its
// own. The other readers below do the same.
ge::Ref* SingleNodeReader::createInstance() { return getInstance(); }

// The common options must be finished before the outer table is started, since tables cannot be
// nested while being built. The typed offset is rewrapped as a plain Table so that all readers
// share one return type; with a null argument the offset is 0.
flatbuffers::Offset<flatbuffers::Table> SingleNodeReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                               flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    const auto nodeOptions = NodeReader::writeCommonOptions(object, builder, false);
    return flatbuffers::Offset<flatbuffers::Table>(csb::CreateSingleNodeOptions(*builder, nodeOptions).o);
}

// NodeReader expects the common options table, not the option table around it, so common() unwraps
// it first.
void SingleNodeReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) {
    base()->setPropsFromFlatBuffers(node, common(options));
}

ge::Node* SingleNodeReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    ge::Node* node = ge::Node::create();
    if (node) setPropsFromFlatBuffers(node, options);
    return node;
}

// --------------------------------------------------------------------- sprite

SpriteReader* SpriteReader::getInstance() { return singleton<SpriteReader>(); }
ge::Ref* SpriteReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> SpriteReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                           flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    const auto nodeOptions = NodeReader::writeCommonOptions(object, builder, false);
    // Sprites pass true because their image can be a file of its own or a frame in a sheet, and
    // the type tells which when the node is built.
    const auto fileData = writeFileData(builder, readFileData(object, builder, true));
    return flatbuffers::Offset<flatbuffers::Table>(csb::CreateSpriteOptions(*builder, nodeOptions, fileData).o);
}

// A node that is not a Sprite is left untouched, without even the common properties. The image is
// set first, then the common properties, and last the colour and flips.
void SpriteReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* table) {
    auto* sprite = dynamic_cast<ge::Sprite*>(node);
    const auto* options = as<csb::SpriteOptions>(table);
    if (!sprite || !options) return;
    if (const csb::FileData* file = options->fileNameData()) {
        const std::string path = file->path() ? file->path()->str() : std::string();
        if (!path.empty() && file->resourceType() == 0) {
            sprite->setTexture(path);
        } else if (!path.empty() && file->resourceType() == 1) {
            // For type 1 the path is the name of a frame, looked up only in the cache. The sheet
            // has to be loaded beforehand; if the frame is not found, the sprite keeps the image
            // it had.
            ge::SpriteFrameCache* cache = ge::SpriteFrameCache::getInstance();
            if (ge::SpriteFrame* frame = cache ? cache->getSpriteFrameByName(path) : nullptr) {
                sprite->setSpriteFrame(frame);
            }
        }
    }
    const auto* nodeOptions = options->nodeOptions();
    base()->setPropsFromFlatBuffers(sprite, reinterpret_cast<const flatbuffers::Table*>(nodeOptions));
    if (!nodeOptions) return;
    // Only values that differ from opaque white are applied. Example: r 255, g 128, b 0, a 255
    // sets the colour and leaves the opacity alone. On a reused sprite, white in the table
    // therefore does not reset an earlier tint.
    if (const csb::ColorData* color = nodeOptions->color()) {
        if (color->a() != 255) sprite->setOpacity(color->a());
        if (color->r() != 255 || color->g() != 255 || color->b() != 255) {
            sprite->setColor(ge::Color3B(color->r(), color->g(), color->b()));
        }
    }
    // Flips are only switched on; a false flag leaves the sprite's current state.
    if (nodeOptions->flipX()) sprite->setFlippedX(true);
    if (nodeOptions->flipY()) sprite->setFlippedY(true);
}

// A missing image does not fail the creation: the caller still gets a sprite, unlike particles and
// maps, which give null.
ge::Node* SpriteReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    ge::Sprite* sprite = ge::Sprite::create();
    if (sprite) setPropsFromFlatBuffers(sprite, options);
    return sprite;
}

// ------------------------------------------------------------------- particle

ParticleReader* ParticleReader::getInstance() { return singleton<ParticleReader>(); }
ge::Ref* ParticleReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> ParticleReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                             flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    const auto nodeOptions = NodeReader::writeCommonOptions(object, builder, false);
    // Passing false keeps the type at 0. Since 0 is not the default, writeFileData stores it, and
    // plainFilePath accepts the path when the node is created. Left out, it would read back as 1
    // and no particle system would be made.
    const auto fileData = writeFileData(builder, readFileData(object, builder, false));
    return flatbuffers::Offset<flatbuffers::Table>(csb::CreateParticleOptions(*builder, nodeOptions, fileData).o);
}

void ParticleReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) {
    base()->setPropsFromFlatBuffers(node, common(options));
}

// The particle system is built from its file, so without a plain file path there is no node at all
// and the result is null. Properties are set only after a successful creation.
ge::Node* ParticleReader::createNodeFromFlatBuffers(const flatbuffers::Table* table) {
    const auto* options = as<csb::ParticleOptions>(table);
    const std::string path = options ? plainFilePath(options->fileNameData()) : std::string();
    if (path.empty()) return nullptr;
    ge::ParticleSystemQuad* particles = ge::ParticleSystemQuad::create(path);
    if (particles) setPropsFromFlatBuffers(particles, table);
    return particles;
}

// -------------------------------------------------------------------- tile map

GameMapReader* GameMapReader::getInstance() { return singleton<GameMapReader>(); }
ge::Ref* GameMapReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> GameMapReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                            flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    const auto nodeOptions = NodeReader::writeCommonOptions(object, builder, false);
    // As for particles, the type stays 0, which createNodeFromFlatBuffers needs to accept the
    // map's path.
    const auto fileData = writeFileData(builder, readFileData(object, builder, false));
    return flatbuffers::Offset<flatbuffers::Table>(csb::CreateGameMapOptions(*builder, nodeOptions, fileData).o);
}

void GameMapReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) {
    base()->setPropsFromFlatBuffers(node, common(options));
}

// Null when the path is missing, empty or not of type 0, or when the map cannot be created from
// it.
ge::Node* GameMapReader::createNodeFromFlatBuffers(const flatbuffers::Table* table) {
    const auto* options = as<csb::GameMapOptions>(table);
    const std::string path = options ? plainFilePath(options->fileNameData()) : std::string();
    if (path.empty()) return nullptr;
    ge::TMXTiledMap* map = ge::TMXTiledMap::create(path);
    if (map) setPropsFromFlatBuffers(map, table);
    return map;
}

// --------------------------------------------------------------- project node

ProjectNodeReader* ProjectNodeReader::getInstance() { return singleton<ProjectNodeReader>(); }
ge::Ref* ProjectNodeReader::createInstance() { return getInstance(); }

// Stores the name of the nested document with its extension replaced, because loading reads the
// binary form: "ui/Main.csd" becomes "ui/Main.csb", and "Main" without a dot becomes "Main.csb".
// Unlike readFileData, only the first FileData is used; with no such element an empty name is
// stored.
flatbuffers::Offset<flatbuffers::Table> ProjectNodeReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                                flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    const auto nodeOptions = NodeReader::writeCommonOptions(object, builder, false);
    std::string fileName;
    if (const tinyxml2::XMLElement* fileData = object->FirstChildElement("FileData")) {
        const std::string path = attribute(fileData, "Path");
        const size_t dot = path.rfind('.');
        fileName = (dot == std::string::npos ? path : path.substr(0, dot)) + ".csb";
    }
    const auto fileNameString = builder->CreateString(fileName);
    return flatbuffers::Offset<flatbuffers::Table>(
        csb::CreateProjectNodeOptions(*builder, nodeOptions, fileNameString).o);
}

// Sets the common properties on a node that already exists; the nested document is not opened
// here.
void ProjectNodeReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) {
    base()->setPropsFromFlatBuffers(node, common(options));
}

// ---------------------------------------------------------------------- audio

ComAudioReader* ComAudioReader::getInstance() { return singleton<ComAudioReader>(); }
ge::Ref* ComAudioReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> ComAudioReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                             flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    const auto nodeOptions = NodeReader::writeCommonOptions(object, builder, false);
    // Only the exact text "True" turns looping on; "true", "1" or a missing attribute mean false.
    const bool loop = std::strcmp(attribute(object, "Loop"), "True") == 0;
    // The number is parsed as a double and cut to an int when stored: "62.9" becomes 62, and a
    // missing attribute gives 0.
    const double volume = std::atof(attribute(object, "Volume"));
    const std::string name = attribute(object, "Name");
    const FileDataFields fields = readFileData(object, builder, false);
    // The name and the file data have to be complete before ComAudioOptionsBuilder opens its
    // table; from then on only values and finished offsets may be added.
    const auto nameString = builder->CreateString(name);
    const auto fileData = writeFileData(builder, fields);
    csb::ComAudioOptionsBuilder options(*builder);
    options.add_fileNameData(fileData);
    options.add_volume(static_cast<int>(volume));
    options.add_name(nameString);
    options.add_nodeOptions(nodeOptions);
    options.add_loop(loop);
    options.add_enabled(false);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

// Applies the common options to the node passed in; the audio component itself comes from
// createComAudioFromOptions.
void ComAudioReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) {
    base()->setPropsFromFlatBuffers(node, common(options));
}

// Prepares a component without playing anything: the file and loop flag wait for
// playBackgroundMusic() or playEffect(). A missing file does not make it fail, it only leaves the
// remembered file empty. The result is autoreleased, so the caller must retain it or attach it to
// something that does.
ComAudio* ComAudioReader::createComAudioFromOptions(const flatbuffers::Table* table) {
    const auto* options = as<csb::ComAudioOptions>(table);
    if (!options) return nullptr;
    ComAudio* audio = ComAudio::create();
    if (!audio) return nullptr;
    const std::string path = plainFilePath(options->fileNameData());
    if (!path.empty()) audio->setFile(path.c_str());
    audio->setLoop(options->loop());
    // A table without a name sets an empty one, replacing the "GEComAudio" given by the
    // constructor.
    audio->setName(options->name() ? options->name()->str() : std::string());
    return audio;
}

}  // namespace studio
