#pragma once
// A single line of text from a character-map image: every byte of the text
// selects one fixed-size cell of the image, drawn side by side, one quad per
// byte. The Director's statistics use it.
#include <string>

#include "scene/AtlasNode.h"

namespace ge {

class LabelAtlas : public AtlasNode {
public:
    // Not initialised: call an initWithString form before setString.
    static LabelAtlas* create();
    static LabelAtlas* create(const std::string& string, const std::string& charMapFile, int itemWidth,
                              int itemHeight, int startCharMap);
    // From a character-map configuration file ("textureFilename",
    // "itemWidth", "itemHeight", "firstChar"); null (logged) when the file
    // gives no whole item size, a first character outside 0-255 or an image
    // that cannot be used.
    static LabelAtlas* create(const std::string& string, const std::string& fntFile);

    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);
    bool initWithString(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                        int startCharMap);
    bool initWithString(const std::string& string, const std::string& fntFile);

    virtual void setString(const std::string& label);
    virtual const std::string& getString() const { return _string; }

    void updateAtlasValues() override;
    std::string getDescription() const override;

protected:
    void updateColor() override;

    std::string _string;
    int _mapStartChar = 0;
};

}  // namespace ge
