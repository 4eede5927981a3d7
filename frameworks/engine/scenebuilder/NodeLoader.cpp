/*
 * Configures a scene node from the property records of a binary document. For each record
 * parseProperties reads a header, lets the parse step for its type consume the value, and hands
 * the result to the matching apply step, which picks the node setter by property name. Parse steps
 * also give the animation manager the starting value of properties that are animated. Names that
 * the apply steps here do not know are either kept in _customProperties or logged, depending on
 * the type. loadNode empties that map, so it has to run before parseProperties for the same node.
 */
#include "scenebuilder/NodeLoader.h"

#include <memory>

#include "actions/Animation.h"
#include "actions/AnimationCache.h"
#include "core/NamedFile.h"
#include "core/Director.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "core/legacy/__Array.h"
#include "core/legacy/__String.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Node.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "scenebuilder/SBPositioning.h"
#include "scenebuilder/SBReader.h"

namespace scenebuilder {

namespace {
void unexpectedProperty(const char* name) { ge::log("Unexpected property: '%s'!", name); }

// Parse steps ask this before they hand a starting value to the animation manager. A null set
// counts as nothing animated.
bool isAnimated(SBReader* reader, const char* name) {
    auto* names = reader->getAnimatedPropertyNames();
    return names && names->count(name) != 0;
}

// Whether the embedded root lists the name among the properties an
// embedding document may override (its user object while it is read).
bool isOverridable(ge::Node* embeddedRoot, const std::string& name) {
    // A missing user object, or one that is not an array, makes the cast yield null, and then
    // nothing may be overridden.
    auto* names = dynamic_cast<ge::__Array*>(embeddedRoot->getUserObject());
    if (!names) return false;
    for (ssize_t i = 0; i < names->count(); ++i) {
        auto* entry = names->getObjectAtIndex(i);
        // A null entry ends the search, while an entry that is not a string is only skipped.
        if (!entry) break;
        auto* text = dynamic_cast<ge::__String*>(entry);
        if (text && name == text->getCString()) return true;
    }
    return false;
}

// Builds the list that isOverridable reads later, when this document is embedded in another one.
void recordExtraPropertyName(ge::Node* node, const std::string& name) {
    auto* names = dynamic_cast<ge::__Array*>(node->getUserObject());
    // A user object of another type is replaced by the new array, so while the document is read
    // this slot is reserved for the name list.
    if (!names) {
        names = ge::__Array::create();
        node->setUserObject(names);
    }
    names->addObject(ge::__String::create(name));
}
}  // namespace

ge::Vec2 NodeLoader::getAbsolutePosition(const ge::Vec2& point, int type, const ge::Size& containerSize,
                                         const std::string& propertyName) {
    return resolvePosition(point, type, containerSize, propertyName);
}

// Takes the scale as read, together with its type, so the caller must not multiply by the
// resolution scale first.
void NodeLoader::setRelativeScale(ge::Node* node, float scaleX, float scaleY, int type,
                                  const std::string& propertyName) {
    applyScaleWithType(node, scaleX, scaleY, type, propertyName);
}

NodeLoader* NodeLoader::create() { return ge::createWith<NodeLoader>(); }

ge::Node* NodeLoader::loadNode(ge::Node* parent, SBReader* reader) {
    ge::Node* node = createNode(parent, reader);
    // Drops the values collected for the previous node; otherwise they would show up among those
    // of the new one.
    _customProperties.clear();
    return node;
}

ge::Node* NodeLoader::createNode(ge::Node* /*parent*/, SBReader* /*reader*/) { return ge::Node::create(); }

// A record is a type code, a name, a platform byte and then the value, whose length follows only
// from the type. Every value therefore has to be parsed, even when it is not applied, or the next
// record would start at the wrong byte. Regular records come first and extra ones after them: with
// counts 3 and 2, indexes 0 to 2 are regular and 3 and 4 are extra.
void NodeLoader::parseProperties(ge::Node* node, ge::Node* parent, SBReader* reader) {
    const uint32_t regularCount = static_cast<uint32_t>(reader->readInt(false));
    const uint32_t extraCount = static_cast<uint32_t>(reader->readInt(false));
    // Added in 64 bits, because the sum of two 32-bit counts can wrap: 4294967295 + 1 would become
    // 0 and skip all the records.
    const uint64_t total = static_cast<uint64_t>(regularCount) + extraCount;
    ge::Node* target = node;  // the node being configured
    // The counts come straight from the document. Testing for failure on each pass ends the loop
    // early when the data runs out before the count does.
    for (uint64_t i = 0; i < total && !reader->hasFailed(); ++i) {
        const bool isExtra = i >= regularCount;
        const int type = reader->readInt(false);
        const std::string name = reader->readCacheRef();
        const unsigned char platform = reader->readByte();
        // After a failed read the type and name mean nothing, so no parse step may be chosen from
        // them.
        if (reader->hasFailed()) return;
        // Records with another platform value are still parsed below, but their apply step is
        // skipped.
        bool apply = platform == 0 || platform == 1;

        auto* placeholder = dynamic_cast<SBFile*>(target);
        if (placeholder && placeholder->getEmbeddedRoot() && isExtra) {
            ge::Node* embedded = placeholder->getEmbeddedRoot();
            // From here on the parse and apply steps work on the root of the embedded document
            // instead of the placeholder. The parent argument stays the same.
            target = embedded;
            apply = apply && isOverridable(embedded, name);
        } else if (!placeholder && isExtra && target == reader->getAnimationManager()->getRootNode()) {
            recordExtraPropertyName(target, name);
        }

        const char* n = name.c_str();
        // In each case the parse step runs first and unconditionally, and only the apply step
        // depends on the flag.
        switch (static_cast<PropertyType>(type)) {
            case PropertyType::Position: {
                const ge::Vec2 value = parsePosition(target, parent, reader, n);
                if (apply) applyPosition(target, parent, n, value, reader);
                break;
            }
            case PropertyType::Point: {
                const ge::Vec2 value = parsePoint(target, parent, reader);
                if (apply) applyPoint(target, parent, n, value, reader);
                break;
            }
            case PropertyType::PointLock: {
                const ge::Vec2 value = parsePointLock(target, parent, reader);
                if (apply) applyPointLock(target, parent, n, value, reader);
                break;
            }
            case PropertyType::Size: {
                const ge::Size value = parseSize(target, parent, reader);
                if (apply) applySize(target, parent, n, value, reader);
                break;
            }
            case PropertyType::ScaleLock: {
                // The parse steps that return arrays allocate them with new[], and the caller owns
                // them. The array form of unique_ptr releases them with delete[], also when the
                // value is not applied.
                std::unique_ptr<float[]> value(parseScaleLock(target, parent, reader, n));
                if (apply) applyScaleLock(target, parent, n, value.get(), reader);
                break;
            }
            case PropertyType::Float: {
                const float value = parseFloat(target, parent, reader);
                if (apply) applyFloat(target, parent, n, value, reader);
                break;
            }
            case PropertyType::Degrees: {
                const float value = parseDegrees(target, parent, reader, n);
                if (apply) applyDegrees(target, parent, n, value, reader);
                break;
            }
            case PropertyType::FloatScale: {
                const float value = parseFloatScale(target, parent, reader);
                if (apply) applyFloatScale(target, parent, n, value, reader);
                break;
            }
            case PropertyType::Integer: {
                const int value = parseInteger(target, parent, reader);
                if (apply) applyInteger(target, parent, n, value, reader);
                break;
            }
            case PropertyType::IntegerLabeled: {
                const int value = parseIntegerLabeled(target, parent, reader);
                if (apply) applyIntegerLabeled(target, parent, n, value, reader);
                break;
            }
            case PropertyType::FloatVar: {
                std::unique_ptr<float[]> value(parseFloatVar(target, parent, reader));
                if (apply) applyFloatVar(target, parent, n, value.get(), reader);
                break;
            }
            case PropertyType::Check: {
                const bool value = parseCheck(target, parent, reader, n);
                if (apply) applyCheck(target, parent, n, value, reader);
                break;
            }
            case PropertyType::SpriteFrame: {
                // Null when the record names no file or the frame is not found; the apply step
                // receives that null.
                ge::SpriteFrame* value = parseSpriteFrame(target, parent, reader, n);
                if (apply) applySpriteFrame(target, parent, n, value, reader);
                break;
            }
            case PropertyType::Animation: {
                ge::Animation* value = parseAnimation(target, parent, reader);
                if (apply) applyAnimation(target, parent, n, value, reader);
                break;
            }
            case PropertyType::Texture: {
                ge::Texture2D* value = parseTexture(target, parent, reader);
                if (apply) applyTexture(target, parent, n, value, reader);
                break;
            }
            case PropertyType::Byte: {
                const unsigned char value = parseByte(target, parent, reader, n);
                if (apply) applyByte(target, parent, n, value, reader);
                break;
            }
            case PropertyType::Color3: {
                const ge::Color3B value = parseColor3(target, parent, reader, n);
                if (apply) applyColor3(target, parent, n, value, reader);
                break;
            }
            case PropertyType::Color4FVar: {
                std::unique_ptr<ge::Color4F[]> value(parseColor4FVar(target, parent, reader));
                if (apply) applyColor4FVar(target, parent, n, value.get(), reader);
                break;
            }
            case PropertyType::Flip: {
                std::unique_ptr<bool[]> value(parseFlip(target, parent, reader));
                if (apply) applyFlip(target, parent, n, value.get(), reader);
                break;
            }
            case PropertyType::BlendFunc: {
                const ge::BlendFunc value = parseBlendFunc(target, parent, reader);
                if (apply) applyBlendFunc(target, parent, n, value, reader);
                break;
            }
            case PropertyType::FntFile: {
                const std::string value = parseFntFile(target, parent, reader);
                // The font file name is resolved against the document's root folder here, while
                // the name of a FontTTF record is passed on as read. The temporary string lives
                // until the call returns, so the pointer must not be kept.
                if (apply) applyFntFile(target, parent, n, ge::namedFileName(value, ge::folderAsDocument(reader->getSBRootPath())).c_str(), reader);
                break;
            }
            case PropertyType::FontTTF: {
                const std::string value = parseFontTTF(target, parent, reader);
                if (apply) applyFontTTF(target, parent, n, value.c_str(), reader);
                break;
            }
            case PropertyType::String: {
                const std::string value = parseString(target, parent, reader);
                if (apply) applyString(target, parent, n, value.c_str(), reader);
                break;
            }
            case PropertyType::Text: {
                const std::string value = parseText(target, parent, reader);
                if (apply) applyText(target, parent, n, value.c_str(), reader);
                break;
            }
            case PropertyType::Block: {
                std::unique_ptr<BlockData> value(parseBlock(target, parent, reader));
                // A null block is passed on, so an apply step has to accept null. This differs
                // from BlockControl below, where null ends the matter.
                if (apply) applyBlock(target, parent, n, value.get(), reader);
                break;
            }
            case PropertyType::BlockControl: {
                std::unique_ptr<BlockControlData> value(parseBlockControl(target, parent, reader));
                if (apply && value) applyBlockControl(target, parent, n, value.get(), reader);
                break;
            }
            case PropertyType::SBFile: {
                // Reads a whole nested document before the next record of this one.
                ge::Node* value = parseSBFile(target, parent, reader);
                if (apply) applySBFile(target, parent, n, value, reader);
                break;
            }
            case PropertyType::FloatXY: {
                std::unique_ptr<float[]> value(parseFloatXY(target, parent, reader));
                if (apply) applyFloatXY(target, parent, n, value.get(), reader);
                break;
            }
            default:
                // A value of no known type has no known length: nothing after
                // it can be read, so the document is refused here.
                ge::LoadBudget::refuse("Unexpected property type: '%d'!", type);
                // Makes the loop condition false, so no further record is read.
                reader->fail();
                break;
        }
    }
}

// ---- parse operations ------------------------------------------------------

ge::Vec2 NodeLoader::parsePosition(ge::Node* node, ge::Node* parent, SBReader* reader, const char* name) {
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    const int type = reader->readInt(false);
    // The stored numbers depend on the type and on the size of the parent's container, so the
    // position is resolved to absolute coordinates before it is set.
    const ge::Vec2 position =
        getAbsolutePosition({x, y}, type, reader->getAnimationManager()->getContainerSize(parent), name);
    node->setPosition(position);
    // The animation manager gets the numbers as read plus their type, not the resolved position.
    if (isAnimated(reader, name))
        reader->getAnimationManager()->setBaseValue(
            ge::Value(ge::ValueVector{ge::Value(x), ge::Value(y), ge::Value(type)}), node, name);
    return position;
}

ge::Vec2 NodeLoader::parsePoint(ge::Node*, ge::Node*, SBReader* reader) {
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    return {x, y};
}

ge::Vec2 NodeLoader::parsePointLock(ge::Node* node, ge::Node* parent, SBReader* reader) {
    return parsePoint(node, parent, reader);
}

ge::Size NodeLoader::parseSize(ge::Node*, ge::Node* parent, SBReader* reader) {
    const float width = reader->readFloat();
    const float height = reader->readFloat();
    const int type = reader->readInt(false);
    bool unknown = false;
    const ge::Size size =
        resolveSize({width, height}, type, reader->getAnimationManager()->getContainerSize(parent), &unknown);
    // An unknown type is only logged. The size from resolveSize is still returned, and reading
    // goes on because all three fields have been consumed.
    if (unknown) ge::log("Unknown SB type.");
    return size;
}

float* NodeLoader::parseScaleLock(ge::Node* node, ge::Node*, SBReader* reader, const char* name) {
    float x = reader->readFloat();
    float y = reader->readFloat();
    const int type = reader->readInt(false);
    // Uses the numbers as read; the multiplication below affects only the returned pair.
    setRelativeScale(node, x, y, type, name);
    // Must come before the multiplication: the base value holds the unscaled numbers along with
    // the type that says how to scale them.
    if (isAnimated(reader, name))
        reader->getAnimationManager()->setBaseValue(
            ge::Value(ge::ValueVector{ge::Value(x), ge::Value(y), ge::Value(type)}), node, name);
    // With a resolution scale of 2, a stored pair of 0.5 and 1.5 is returned as 1 and 3. For other
    // types the pair is returned as read.
    if (type == static_cast<int>(ScaleType::MultiplyResolution)) {
        x *= resolutionScale();
        y *= resolutionScale();
    }
    // Index 0 is the horizontal scale and index 1 the vertical one, the order applyScaleLock
    // expects. The caller frees the array.
    return new float[2]{x, y};
}

float NodeLoader::parseFloat(ge::Node*, ge::Node*, SBReader* reader) { return reader->readFloat(); }

float NodeLoader::parseDegrees(ge::Node* node, ge::Node*, SBReader* reader, const char* name) {
    const float value = reader->readFloat();
    // Degrees need no type or conversion, so the base value is the same number that is returned.
    if (isAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(ge::Value(value), node, name);
    return value;
}

float NodeLoader::parseFloatScale(ge::Node*, ge::Node*, SBReader* reader) {
    float value = reader->readFloat();
    // The type is part of the record and must be read even when it changes nothing. With a
    // resolution scale of 2, a stored 12 of type MultiplyResolution is returned as 24.
    const int type = reader->readInt(false);
    if (type == static_cast<int>(ScaleType::MultiplyResolution)) value *= resolutionScale();
    return value;
}

// Both integer property kinds read with readInt(true), unlike the counts, type codes and event
// masks in this code, which pass false.
int NodeLoader::parseInteger(ge::Node*, ge::Node*, SBReader* reader) { return reader->readInt(true); }
int NodeLoader::parseIntegerLabeled(ge::Node*, ge::Node*, SBReader* reader) { return reader->readInt(true); }

float* NodeLoader::parseFloatVar(ge::Node*, ge::Node*, SBReader* reader) {
    const float value = reader->readFloat();
    const float variance = reader->readFloat();
    // The value is at index 0 and its variance at index 1; the caller frees the array.
    return new float[2]{value, variance};
}

bool NodeLoader::parseCheck(ge::Node* node, ge::Node*, SBReader* reader, const char* name) {
    const bool value = reader->readBool();
    if (isAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(ge::Value(value), node, name);
    return value;
}

// Finds the frame in one of two ways: by name in the frame cache when the record gives a sheet, or
// by wrapping a whole image file when the sheet name is empty.
ge::SpriteFrame* NodeLoader::parseSpriteFrame(ge::Node* node, ge::Node*, SBReader* reader, const char* name) {
    const std::string sheet = reader->readCacheRef();
    const std::string file = reader->readCacheRef();
    // Both names are consumed before this return, so a record without a file still leaves the
    // reader at the start of the next one.
    if (reader->hasFailed() || file.empty()) return nullptr;
    ge::SpriteFrame* frame = nullptr;
    const std::string& root = reader->getSBRootPath();
    if (!sheet.empty()) {
        const std::string sheetPath = ge::namedFileName(sheet, ge::folderAsDocument(root));
        auto* frames = ge::SpriteFrameCache::getInstance();
        auto& loaded = reader->getLoadedSheets();
        // The reader's set of sheet paths limits this to one request per sheet. The path is
        // recorded whether or not the sheet could be loaded, so a missing sheet is not tried again
        // for every frame that names it.
        if (!loaded.count(sheetPath)) {
            frames->addSpriteFramesWithFile(sheetPath);
            loaded.insert(sheetPath);
        }
        // The lookup is by frame name across the whole cache, not within this sheet. Since frames
        // already known by name are kept when a sheet is added, two sheets with the same frame
        // name give the frame that was there first.
        frame = frames->getSpriteFrameByName(file);
    } else {
        auto* texture = ge::Director::getInstance()->getTextureCache()->addImage(ge::namedFileName(file, ge::folderAsDocument(root)));
        // An image that cannot be loaded leaves the frame null. Otherwise the frame's rectangle
        // starts at zero and covers the full content size of the texture.
        if (texture)
            frame = ge::SpriteFrame::createWithTexture(texture, ge::Rect(ge::Vec2::ZERO, texture->getContentSize()));
    }
    // A frame is an object rather than a plain value, so it goes to setObject instead of
    // setBaseValue. A null frame is not registered.
    if (frame && isAnimated(reader, name)) reader->getAnimationManager()->setObject(frame, node, name);
    return frame;
}

ge::Animation* NodeLoader::parseAnimation(ge::Node*, ge::Node*, SBReader* reader) {
    // Both names are reduced by lastPathComponent, so the root folder plays no part here, unlike
    // for sheets and textures.
    const std::string file = SBReader::lastPathComponent(reader->readCacheRef());
    const std::string name = SBReader::lastPathComponent(reader->readCacheRef());
    if (reader->hasFailed() || name.empty()) return nullptr;
    auto* cache = ge::AnimationCache::getInstance();
    // The file has to be added first, because getAnimation looks only in the cache.
    cache->addAnimationsWithFile(file);
    return cache->getAnimation(name);
}

ge::Texture2D* NodeLoader::parseTexture(ge::Node*, ge::Node*, SBReader* reader) {
    const std::string path = ge::namedFileName(reader->readCacheRef(), ge::folderAsDocument(reader->getSBRootPath()));
    // Tested after the name has been read and resolved; a failed read or an empty path gives null
    // instead of a request to the texture cache.
    if (reader->hasFailed() || path.empty()) return nullptr;
    return ge::Director::getInstance()->getTextureCache()->addImage(path);
}

unsigned char NodeLoader::parseByte(ge::Node* node, ge::Node*, SBReader* reader, const char* name) {
    const unsigned char value = reader->readByte();
    if (isAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(ge::Value(value), node, name);
    return value;
}

ge::Color3B NodeLoader::parseColor3(ge::Node* node, ge::Node*, SBReader* reader, const char* name) {
    const unsigned char r = reader->readByte();
    const unsigned char g = reader->readByte();
    const unsigned char b = reader->readByte();
    // The base value is a map with the keys r, g and b, so the code that reads it back must use
    // the same keys.
    if (isAnimated(reader, name))
        reader->getAnimationManager()->setBaseValue(
            ge::Value(ge::ValueMap{{"r", ge::Value(r)}, {"g", ge::Value(g)}, {"b", ge::Value(b)}}), node, name);
    return {r, g, b};
}

ge::Color4F* NodeLoader::parseColor4FVar(ge::Node*, ge::Node*, SBReader* reader) {
    // Eight floats make two colours: the first four fill index 0 and the last four index 1.
    // Reading them in a loop fixes their order before the colours are built.
    float f[8];
    for (float& value : f) value = reader->readFloat();
    return new ge::Color4F[2]{{f[0], f[1], f[2], f[3]}, {f[4], f[5], f[6], f[7]}};
}

bool* NodeLoader::parseFlip(ge::Node*, ge::Node*, SBReader* reader) {
    const bool x = reader->readBool();
    const bool y = reader->readBool();
    // Index 0 is the x flip and index 1 the y flip; the caller frees the array.
    return new bool[2]{x, y};
}

ge::BlendFunc NodeLoader::parseBlendFunc(ge::Node*, ge::Node*, SBReader* reader) {
    const uint32_t source = static_cast<uint32_t>(reader->readInt(false));
    const uint32_t destination = static_cast<uint32_t>(reader->readInt(false));
    // The two numbers are passed on unchanged, source factor first.
    return {source, destination};
}

// These four return the string exactly as stored. Any path handling, as for the FntFile type, is
// done in parseProperties.
std::string NodeLoader::parseFntFile(ge::Node*, ge::Node*, SBReader* reader) { return reader->readCacheRef(); }
std::string NodeLoader::parseString(ge::Node*, ge::Node*, SBReader* reader) { return reader->readCacheRef(); }
std::string NodeLoader::parseText(ge::Node*, ge::Node*, SBReader* reader) { return reader->readCacheRef(); }
std::string NodeLoader::parseFontTTF(ge::Node*, ge::Node*, SBReader* reader) { return reader->readCacheRef(); }

namespace {
// The object a callback record names (the owner or the document's root),
// or null, logged, when there is none or the selector is empty.
ge::Ref* callbackTarget(int targetType, const std::string& selector, SBReader* reader) {
    // Stays null for any other type code, so an unknown code is reported in the same way as a
    // missing owner or root.
    ge::Ref* target = nullptr;
    if (targetType == static_cast<int>(TargetType::Owner))
        target = reader->getOwner();
    else if (targetType == static_cast<int>(TargetType::DocumentRoot))
        target = reader->getAnimationManager()->getRootNode();
    if (!target) {
        ge::log("Unexpected nullptr target for selector.");
        return nullptr;
    }
    if (selector.empty()) {
        ge::log("Unexpected empty selector.");
        return nullptr;
    }
    return target;
}

}  // namespace

// Binds a menu callback. The result is null when the record names no target, when the document is
// script controlled, or when no handler is found.
BlockData* NodeLoader::parseBlock(ge::Node* node, ge::Node*, SBReader* reader) {
    const std::string selector = reader->readCacheRef();
    const int targetType = reader->readInt(false);
    if (reader->hasFailed() || targetType == static_cast<int>(TargetType::None)) return nullptr;
    // A script-controlled document gets no native handler. The node, the selector and the events
    // are recorded with the reader instead, on the owner's or the document's side.
    if (reader->isScriptControlled()) {
        if (targetType == static_cast<int>(TargetType::Owner)) {
            reader->recordOwnerCallbackNode(node);
            reader->recordOwnerCallbackName(selector);
            // This record type stores no event mask, unlike BlockControl, so a fixed 1 is recorded
            // to accompany the node and the name.
            reader->addOwnerCallbackControlEvents(1);
        } else if (targetType == static_cast<int>(TargetType::DocumentRoot)) {
            reader->addDocumentCallbackNode(node);
            reader->addDocumentCallbackName(selector);
            reader->addDocumentCallbackControlEvents(1);
        }
        return nullptr;
    }
    ge::Ref* target = callbackTarget(targetType, selector, reader);
    if (!target) return nullptr;
    SEL_MenuHandler handler = nullptr;
    // The target itself is asked first if it can resolve selectors. The reader's own resolver is
    // the fallback, also when the target is a resolver but does not know this selector.
    if (auto* resolver = dynamic_cast<SBSelectorResolver*>(target))
        handler = resolver->resolveMenuItemCallback(target, selector.c_str());
    if (!handler && reader->getSelectorResolver())
        handler = reader->getSelectorResolver()->resolveMenuItemCallback(target, selector.c_str());
    // Reached both when there is no resolver and when none of those asked knows the selector.
    if (!handler) {
        ge::log("Skipping selector '%s' since no SBSelectorResolver is present.", selector.c_str());
        return nullptr;
    }
    // The caller owns the block; parseProperties frees it after the apply step.
    return new BlockData{handler, target};
}

// Works like parseBlock, but the record also carries an event mask, and the handler is looked up
// with resolveControlCallback.
BlockControlData* NodeLoader::parseBlockControl(ge::Node* node, ge::Node*, SBReader* reader) {
    const std::string selector = reader->readCacheRef();
    const int targetType = reader->readInt(false);
    // Has to be read before the early return, since the mask is present even when the target is
    // None.
    const int controlEvents = reader->readInt(false);
    if (reader->hasFailed() || targetType == static_cast<int>(TargetType::None)) return nullptr;
    if (reader->isScriptControlled()) {
        if (targetType == static_cast<int>(TargetType::DocumentRoot)) {
            reader->addDocumentCallbackNode(node);
            reader->addDocumentCallbackName(selector);
            reader->addDocumentCallbackControlEvents(controlEvents);
        } else {
            reader->recordOwnerCallbackNode(node);
            reader->recordOwnerCallbackName(selector);
            reader->addOwnerCallbackControlEvents(controlEvents);
        }
        return nullptr;
    }
    // Also logs the reason when there is no target or the selector is empty, so nothing more is
    // reported here.
    ge::Ref* target = callbackTarget(targetType, selector, reader);
    if (!target) return nullptr;
    SEL_ControlHandler handler = nullptr;
    if (auto* resolver = dynamic_cast<SBSelectorResolver*>(target))
        handler = resolver->resolveControlCallback(target, selector.c_str());
    if (!handler && reader->getSelectorResolver())
        handler = reader->getSelectorResolver()->resolveControlCallback(target, selector.c_str());
    if (!handler) {
        ge::log("Skipping selector '%s' since no SBSelectorResolver is present.", selector.c_str());
        return nullptr;
    }
    return new BlockControlData{handler, target, controlEvents};
}

ge::Node* NodeLoader::parseSBFile(ge::Node*, ge::Node* parent, SBReader* reader) {
    const std::string file = reader->readCacheRef();
    if (reader->hasFailed()) return nullptr;
    // The nested document is given the same parent as the node that holds the record.
    return reader->readSubDocument(file, parent);
}

float* NodeLoader::parseFloatXY(ge::Node*, ge::Node*, SBReader* reader) {
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    return new float[2]{x, y};
}

// ---- apply operations ------------------------------------------------------

void NodeLoader::applyPosition(ge::Node* node, ge::Node*, const char* name, const ge::Vec2& value, SBReader*) {
    if (std::string(name) == "position")
        node->setPosition(value);
    else
        unexpectedProperty(name);
}

void NodeLoader::applyPoint(ge::Node* node, ge::Node*, const char* name, const ge::Vec2& value, SBReader*) {
    if (std::string(name) == "anchorPoint")
        node->setAnchorPoint(value);
    else
        unexpectedProperty(name);
}

void NodeLoader::applyPointLock(ge::Node*, ge::Node*, const char* name, const ge::Vec2&, SBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applySize(ge::Node* node, ge::Node*, const char* name, const ge::Size& value, SBReader*) {
    if (std::string(name) == "contentSize")
        node->setContentSize(value);
    else
        unexpectedProperty(name);
}

void NodeLoader::applyScaleLock(ge::Node* node, ge::Node*, const char* name, float* value, SBReader*) {
    // A null value under the right name takes the logging branch too. The numbers are those
    // returned by parseScaleLock, with any resolution scale already included.
    if (std::string(name) == "scale" && value) {
        node->setScaleX(value[0]);
        node->setScaleY(value[1]);
    } else {
        unexpectedProperty(name);
    }
}

void NodeLoader::applyFloat(ge::Node*, ge::Node*, const char* name, float value, SBReader*) {
    // No float property is built in here, so every name is kept. A name that occurs twice keeps
    // the later value.
    _customProperties[name] = ge::Value(value);
}

void NodeLoader::applyDegrees(ge::Node* node, ge::Node*, const char* name, float value, SBReader*) {
    const std::string n = name;
    if (n == "rotation")
        node->setRotation(value);
    else if (n == "rotationX")
        node->setRotationSkewX(value);
    else if (n == "rotationY")
        node->setRotationSkewY(value);
    else
        unexpectedProperty(name);
}

void NodeLoader::applyFloatScale(ge::Node*, ge::Node*, const char* name, float, SBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyInteger(ge::Node* node, ge::Node*, const char* name, int value, SBReader*) {
    // Only tag is a node property; other integers are kept as custom values and are not logged.
    if (std::string(name) == "tag")
        node->setTag(value);
    else
        _customProperties[name] = ge::Value(value);
}

void NodeLoader::applyIntegerLabeled(ge::Node*, ge::Node*, const char* name, int, SBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyFloatVar(ge::Node*, ge::Node*, const char* name, float*, SBReader*) { unexpectedProperty(name); }

void NodeLoader::applyFloatXY(ge::Node* node, ge::Node*, const char* name, float* value, SBReader*) {
    // Index 0 is the x skew and index 1 the y skew, as parseFloatXY stores them.
    if (std::string(name) == "skew" && value) {
        node->setSkewX(value[0]);
        node->setSkewY(value[1]);
    } else {
        unexpectedProperty(name);
    }
}

void NodeLoader::applyCheck(ge::Node* node, ge::Node*, const char* name, bool value, SBReader*) {
    const std::string n = name;
    if (n == "visible")
        node->setVisible(value);
    else if (n == "ignoreAnchorPointForPosition")
        node->ignoreAnchorPointForPosition(value);
    else
        _customProperties[name] = ge::Value(value);
}

// A plain node has no use for this type or for the ones up to applyFntFile, so their names are
// logged and the values ignored.
void NodeLoader::applySpriteFrame(ge::Node*, ge::Node*, const char* name, ge::SpriteFrame*, SBReader*) {
    unexpectedProperty(name);
}
void NodeLoader::applyAnimation(ge::Node*, ge::Node*, const char* name, ge::Animation*, SBReader*) {
    unexpectedProperty(name);
}
void NodeLoader::applyTexture(ge::Node*, ge::Node*, const char* name, ge::Texture2D*, SBReader*) {
    unexpectedProperty(name);
}
void NodeLoader::applyByte(ge::Node*, ge::Node*, const char* name, unsigned char, SBReader*) {
    unexpectedProperty(name);
}
void NodeLoader::applyColor3(ge::Node*, ge::Node*, const char* name, const ge::Color3B&, SBReader*) {
    unexpectedProperty(name);
}
// The array is freed as soon as this call returns, so an implementation that needs the colours
// must copy them.
void NodeLoader::applyColor4FVar(ge::Node*, ge::Node*, const char* name, ge::Color4F*, SBReader*) {
    unexpectedProperty(name);
}
void NodeLoader::applyFlip(ge::Node*, ge::Node*, const char* name, bool*, SBReader*) { unexpectedProperty(name); }
void NodeLoader::applyBlendFunc(ge::Node*, ge::Node*, const char* name, const ge::BlendFunc&, SBReader*) {
    unexpectedProperty(name);
}
void NodeLoader::applyFntFile(ge::Node*, ge::Node*, const char* name, const char*, SBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyString(ge::Node*, ge::Node*, const char* name, const char* value, SBReader*) {
    // The text belongs to a local string in parseProperties and is gone after the record, so the
    // map must hold its own copy.
    _customProperties[name] = ge::Value(value);
}

void NodeLoader::applyText(ge::Node*, ge::Node*, const char* name, const char*, SBReader*) {
    unexpectedProperty(name);
}
void NodeLoader::applyFontTTF(ge::Node*, ge::Node*, const char* name, const char*, SBReader*) {
    unexpectedProperty(name);
}
// The block is freed after the call, so an implementation has to copy the handler and target out
// of it.
void NodeLoader::applyBlock(ge::Node*, ge::Node*, const char* name, BlockData*, SBReader*) { unexpectedProperty(name); }
void NodeLoader::applyBlockControl(ge::Node*, ge::Node*, const char* name, BlockControlData*, SBReader*) {
    unexpectedProperty(name);
}
// The embedded node is not attached to anything here; only the property name is logged.
void NodeLoader::applySBFile(ge::Node*, ge::Node*, const char* name, ge::Node*, SBReader*) {
    unexpectedProperty(name);
}

}  // namespace scenebuilder
