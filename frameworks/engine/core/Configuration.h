#pragma once
// What the GL implementation can do, read once from the current context, and
// the engine's dictionary of settings. Capability reads made before the GL
// information is gathered answer false or 0.
#include <string>

#include "core/Ref.h"
#include "core/Value.h"

namespace ge {

class Configuration : public Ref {
public:
    static Configuration* getInstance();
    static void destroyInstance();

    // Reads limits, extensions and vendor texts from the current GL context
    // into the fields and the "gl.*" settings.
    void gatherGPUInfo();

    // True when the GL extensions text holds the name (as a substring);
    // false until the GL information has been gathered.
    bool checkForGLExtension(const std::string& searchName) const;

    // Forces one capability flag, named by its "gl.supports_*" key, until the
    // GPU information is gathered again; tests use it to reach the software
    // paths a driver would otherwise skip. False for a key that is no flag.
    bool overrideCapability(const std::string& key, bool value);

    // The settings as text (Value's description of a map).
    std::string getInfo() const;
    // The stored value, or defaultValue when the key is absent.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    int getMaxModelviewStackDepth() const { return _maxModelviewStackDepth; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    int getMaxSamplesAllowed() const { return _maxSamplesAllowed; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // ETC textures are always decoded in software on this platform.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return _supportsS3TC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }
    int getMaxSupportDirLightInShader() const { return _maxDirLightInShader; }
    int getMaxSupportPointLightInShader() const { return _maxPointLightInShader; }
    int getMaxSupportSpotLightInShader() const { return _maxSpotLightInShader; }

    ~Configuration() override;

private:
    Configuration();
    bool init();
    // Stores a flag both in its field and under its "gl.*" key.
    void setFlag(const char* key, bool& field, bool value);

    int _maxTextureSize = 0;
    int _maxModelviewStackDepth = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    // A copy of GL's extensions text: GL's own pointer dies with its context.
    std::string _glExtensions;
    bool _glExtensionsRead = false;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    ValueMap _valueDict;
};

}  // namespace ge
