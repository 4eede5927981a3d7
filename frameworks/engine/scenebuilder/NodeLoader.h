/*
 * Fixes the contract between the reader, which drives a loader through loadNode and
 * parseProperties, and the loader classes that specialise it. A subclass overrides createNode to
 * choose the node class, and overrides just those apply operations whose property names it knows.
 * Parse and apply are virtual separately, so a subclass can change what is done with a value
 * without touching how it is read. The reader, node and parent are passed into each operation
 * instead of being stored, which lets one loader object serve many nodes.
 */
#pragma once
// The base of the builder's node loaders: it makes a plain node and reads a
// node record's property list, one parse and one apply operation per
// property type. Parse reads the value (container-relative units, the
// resolution scale, the root path) and records base values of animated
// properties; apply gives the value to the node by name. The base applies
// what every node has and keeps unknown integer, float, bool and string
// properties as custom properties; the loaders of NodeLoaders.h handle the
// names of their own classes and pass the rest back here.
#include <string>

#include "core/Ref.h"
#include "core/Value.h"
#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "scenebuilder/SBInterfaces.h"

namespace ge {
// Forward declarations are enough here because these classes appear only as pointers in the
// signatures; a source file that calls their methods includes the full headers.
class Node;
class SpriteFrame;
class Animation;
class Texture2D;
}  // namespace ge

namespace scenebuilder {

class SBReader;

// A menu callback as two halves, an object and a member function to call on it. Both start as
// null, and MenuItemLoader::applyBlock installs nothing unless both are set.
struct BlockData {
    SEL_MenuHandler selMenuHandler = nullptr;
    // A plain pointer that takes no reference, so the struct does not keep the target alive.
    ge::Ref* target = nullptr;
};

// The control counterpart of BlockData, with the events that should trigger the handler added.
struct BlockControlData {
    SEL_ControlHandler selControlHandler = nullptr;
    ge::Ref* target = nullptr;
    // Held as a plain int and cast to Control::EventType by ControlLoader::applyBlockControl, so
    // its bits must follow that enum's numbering.
    int controlEvents = 0;
};

// A library hands out the same loader object for each lookup of a class name, so a subclass that
// stores something about one node in a member would carry it over to the next node.
class NodeLoader : public ge::Ref {
public:
    static NodeLoader* create();
    NodeLoader() = default;
    ~NodeLoader() override = default;

    virtual ge::Node* loadNode(ge::Node* parent, SBReader* reader);
    virtual void parseProperties(ge::Node* node, ge::Node* parent, SBReader* reader);
    // Returns a reference to the loader's own map, not a copy. The values belong to the loader,
    // not to a node, so copy what has to outlive the loader's next use.
    virtual ge::ValueMap& getCustomProperties() { return _customProperties; }

    // The position of a stored point of a position type in a container.
    static ge::Vec2 getAbsolutePosition(const ge::Vec2& point, int type, const ge::Size& containerSize,
                                        const std::string& propertyName = "");
    // Sets the node's x and y scale; type 1 multiplies by the resolution scale.
    static void setRelativeScale(ge::Node* node, float scaleX, float scaleY, int type,
                                 const std::string& propertyName = "");

protected:
    // The hook that decides the node class. The overrides in NodeLoaders.cpp ignore both arguments
    // and set at most a few defaults, which properties applied afterwards may replace.
    virtual ge::Node* createNode(ge::Node* parent, SBReader* reader);

    // A parser with a name parameter can treat properties of the same type differently; one
    // without it learns only the type from its arguments.
    virtual ge::Vec2 parsePosition(ge::Node* node, ge::Node* parent, SBReader* reader, const char* name);
    virtual ge::Vec2 parsePoint(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual ge::Vec2 parsePointLock(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual ge::Size parseSize(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual float* parseScaleLock(ge::Node* node, ge::Node* parent, SBReader* reader, const char* name);
    virtual float parseFloat(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual float parseDegrees(ge::Node* node, ge::Node* parent, SBReader* reader, const char* name);
    virtual float parseFloatScale(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual int parseInteger(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual int parseIntegerLabeled(ge::Node* node, ge::Node* parent, SBReader* reader);
    // The result is read as two consecutive floats: element 0 is the value, element 1 its
    // variance. An apply override has to test for null before indexing.
    virtual float* parseFloatVar(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual bool parseCheck(ge::Node* node, ge::Node* parent, SBReader* reader, const char* name);
    virtual ge::SpriteFrame* parseSpriteFrame(ge::Node* node, ge::Node* parent, SBReader* reader, const char* name);
    virtual ge::Animation* parseAnimation(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual ge::Texture2D* parseTexture(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual unsigned char parseByte(ge::Node* node, ge::Node* parent, SBReader* reader, const char* name);
    virtual ge::Color3B parseColor3(ge::Node* node, ge::Node* parent, SBReader* reader, const char* name);
    // The same layout as parseFloatVar with colours: the base colour first, its variance second.
    virtual ge::Color4F* parseColor4FVar(ge::Node* node, ge::Node* parent, SBReader* reader);
    // Two consecutive bools, horizontal flip first and vertical flip second.
    virtual bool* parseFlip(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual ge::BlendFunc parseBlendFunc(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual std::string parseFntFile(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual std::string parseString(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual std::string parseText(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual std::string parseFontTTF(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual BlockData* parseBlock(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual BlockControlData* parseBlockControl(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual ge::Node* parseSBFile(ge::Node* node, ge::Node* parent, SBReader* reader);
    virtual float* parseFloatXY(ge::Node* node, ge::Node* parent, SBReader* reader);

    // An apply override must check both the node's class and the name, and call its base class's
    // version on a miss. Without that call, properties such as those common to all nodes would be
    // lost for the subclass.
    virtual void applyPosition(ge::Node* node, ge::Node* parent, const char* name, const ge::Vec2& value, SBReader* reader);
    virtual void applyPoint(ge::Node* node, ge::Node* parent, const char* name, const ge::Vec2& value, SBReader* reader);
    virtual void applyPointLock(ge::Node* node, ge::Node* parent, const char* name, const ge::Vec2& value, SBReader* reader);
    virtual void applySize(ge::Node* node, ge::Node* parent, const char* name, const ge::Size& value, SBReader* reader);
    virtual void applyScaleLock(ge::Node* node, ge::Node* parent, const char* name, float* value, SBReader* reader);
    virtual void applyFloat(ge::Node* node, ge::Node* parent, const char* name, float value, SBReader* reader);
    virtual void applyDegrees(ge::Node* node, ge::Node* parent, const char* name, float value, SBReader* reader);
    virtual void applyFloatScale(ge::Node* node, ge::Node* parent, const char* name, float value, SBReader* reader);
    virtual void applyInteger(ge::Node* node, ge::Node* parent, const char* name, int value, SBReader* reader);
    // Takes integers that stand for a choice; the loaders cast them straight to enums such as an
    // alignment or a scroll direction, while applyInteger receives plain quantities such as a
    // particle count.
    virtual void applyIntegerLabeled(ge::Node* node, ge::Node* parent, const char* name, int value, SBReader* reader);
    virtual void applyFloatVar(ge::Node* node, ge::Node* parent, const char* name, float* value, SBReader* reader);
    virtual void applyFloatXY(ge::Node* node, ge::Node* parent, const char* name, float* value, SBReader* reader);
    virtual void applyCheck(ge::Node* node, ge::Node* parent, const char* name, bool value, SBReader* reader);
    virtual void applySpriteFrame(ge::Node* node, ge::Node* parent, const char* name, ge::SpriteFrame* value, SBReader* reader);
    virtual void applyAnimation(ge::Node* node, ge::Node* parent, const char* name, ge::Animation* value, SBReader* reader);
    virtual void applyTexture(ge::Node* node, ge::Node* parent, const char* name, ge::Texture2D* value, SBReader* reader);
    virtual void applyByte(ge::Node* node, ge::Node* parent, const char* name, unsigned char value, SBReader* reader);
    virtual void applyColor3(ge::Node* node, ge::Node* parent, const char* name, const ge::Color3B& value, SBReader* reader);
    virtual void applyColor4FVar(ge::Node* node, ge::Node* parent, const char* name, ge::Color4F* value, SBReader* reader);
    virtual void applyFlip(ge::Node* node, ge::Node* parent, const char* name, bool* value, SBReader* reader);
    virtual void applyBlendFunc(ge::Node* node, ge::Node* parent, const char* name, const ge::BlendFunc& value, SBReader* reader);
    virtual void applyFntFile(ge::Node* node, ge::Node* parent, const char* name, const char* value, SBReader* reader);
    virtual void applyString(ge::Node* node, ge::Node* parent, const char* name, const char* value, SBReader* reader);
    virtual void applyText(ge::Node* node, ge::Node* parent, const char* name, const char* value, SBReader* reader);
    virtual void applyFontTTF(ge::Node* node, ge::Node* parent, const char* name, const char* value, SBReader* reader);
    virtual void applyBlock(ge::Node* node, ge::Node* parent, const char* name, BlockData* value, SBReader* reader);
    virtual void applyBlockControl(ge::Node* node, ge::Node* parent, const char* name, BlockControlData* value, SBReader* reader);
    virtual void applySBFile(ge::Node* node, ge::Node* parent, const char* name, ge::Node* value, SBReader* reader);

    ge::ValueMap _customProperties;
};

}  // namespace scenebuilder
