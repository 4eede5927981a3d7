#pragma once
// Makes the node of a display record (skin, nested armature or particle
// system), sets a skin up from its texture record and moves each kind of
// display with its bone. Stateless; main thread only.
#include <string>

namespace ge {
class ParticleSystemQuad;
}

namespace studio {

class Bone;
class DecorativeDisplay;
class DisplayData;
class Skin;

class DisplayBuilder {
public:
    DisplayBuilder() = delete;

    // Gives the decorative display a copy of the record (of the record's
    // kind) and makes its node.
    static void addDisplay(Bone* bone, DecorativeDisplay* display, DisplayData* displayData);
    static void createDisplay(Bone* bone, DecorativeDisplay* display);
    static void createSpriteDisplay(Bone* bone, DecorativeDisplay* display);
    // Anchor point and collision bodies from the texture record.
    static void setupSpriteDisplay(Bone* bone, DecorativeDisplay* display, const std::string& displayName, Skin* skin);
    static void createArmatureDisplay(Bone* bone, DecorativeDisplay* display);
    static void createParticleDisplay(Bone* bone, DecorativeDisplay* display);
    static void updateDisplay(Bone* bone, float dt, bool dirty);
    static void updateParticleDisplay(Bone* bone, ge::ParticleSystemQuad* system, float dt);
};

}  // namespace studio
