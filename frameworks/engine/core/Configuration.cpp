/*
 * Keeps one shared record of what the GL driver offers, as typed fields for quick checks and as a
 * dictionary of settings for lookup by key. Creating the instance stores only the "ge." entries;
 * gatherGPUInfo adds the "gl." ones and needs a current GL context. Flags are written through one
 * helper, so field and dictionary entry agree, also when a capability is overridden.
 */
#include "core/Configuration.h"

#include "core/Version.h"

#include <GLES2/gl2.h>

#include <utility>

#include "core/Log.h"

namespace ge {

namespace {
// Null before the first getInstance and again after destroyInstance; a later getInstance then
// builds a new one without the gathered GL information.
Configuration* g_sharedConfiguration = nullptr;

// The engine version the settings record (also printed by the console).

// GL_MAX_SAMPLES_APPLE is only a valid query where Apple's multisample
// extension exists; elsewhere it would leave GL_INVALID_ENUM behind.
constexpr GLenum kMaxSamplesApple = 0x8D57;

// Turns the null that glGetString gives on failure, for example without a current context, into an
// empty text.
std::string glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}
}  // namespace

Configuration* Configuration::getInstance() {
    if (!g_sharedConfiguration) {
        g_sharedConfiguration = new Configuration();
        g_sharedConfiguration->setHeldByEngine(true);
        g_sharedConfiguration->init();
    }
    return g_sharedConfiguration;
}

void Configuration::destroyInstance() {
    if (g_sharedConfiguration) {
        Configuration* configuration = g_sharedConfiguration;
        // Cleared before the release, so the global never points at an object being destroyed.
        g_sharedConfiguration = nullptr;
        configuration->release();
    }
}

Configuration::Configuration() = default;
Configuration::~Configuration() = default;

bool Configuration::init() {
    _valueDict["ge.version"] = Value(geVersion());
    _valueDict["ge.compiled_with_profiler"] = Value(false);
    _valueDict["ge.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["ge.build_type"] = Value("RELEASE");
    return true;
}

// The field reference and the key must belong to the same capability; nothing here checks the
// pairing.
void Configuration::setFlag(const char* key, bool& field, bool value) {
    field = value;
    _valueDict[key] = Value(value);
}

void Configuration::gatherGPUInfo() {
    const std::string version = glText(GL_VERSION);
    // An empty version text is taken as the sign that no context is current. Returning here leaves
    // earlier fields and settings as they were.
    if (version.empty()) {
        log("ge: the GPU information needs a current GL context");
        return;
    }
    _valueDict["gl.vendor"] = Value(glText(GL_VENDOR));
    _valueDict["gl.renderer"] = Value(glText(GL_RENDERER));
    _valueDict["gl.version"] = Value(version);

    // Has to be stored, and marked as read, before the first checkForGLExtension below; until then
    // every extension check answers false.
    _glExtensions = glText(GL_EXTENSIONS);
    _glExtensionsRead = true;

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &_maxTextureSize);
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);

    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &_maxTextureUnits);
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);

    // Reset first, so gathering again on a context without the extension does not keep the old
    // limit.
    _maxSamplesAllowed = 0;
    if (checkForGLExtension("GL_APPLE_framebuffer_multisample")) {
        glGetIntegerv(kMaxSamplesApple, &_maxSamplesAllowed);
    }
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    setFlag("gl.supports_ETC1", _supportsETC1, checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture"));
    setFlag("gl.supports_S3TC", _supportsS3TC, checkForGLExtension("GL_EXT_texture_compression_s3tc"));
    setFlag("gl.supports_ATITC", _supportsATITC, checkForGLExtension("GL_AMD_compressed_ATC_texture"));
    setFlag("gl.supports_PVRTC", _supportsPVRTC, checkForGLExtension("GL_IMG_texture_compression_pvrtc"));
    // Set without a query, as OpenGL ES 2.0 itself accepts such texture sizes, with limits on
    // wrapping and mipmaps.
    setFlag("gl.supports_NPOT", _supportsNPOT, true);
    setFlag("gl.supports_BGRA8888", _supportsBGRA8888, checkForGLExtension("GL_IMG_texture_format_BGRA888"));
    setFlag("gl.supports_discard_framebuffer", _supportsDiscardFramebuffer,
            checkForGLExtension("GL_EXT_discard_framebuffer"));
    // The name has no vendor prefix, so the substring search accepts it from any vendor, such as
    // GL_OES_vertex_array_object.
    setFlag("gl.supports_vertex_array_object", _supportsShareableVAO, checkForGLExtension("vertex_array_object"));

    // Every query above is valid for this context; report anything GL says.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) log("ge: GL error 0x%04X while reading the GPU information", error);
}

bool Configuration::overrideCapability(const std::string& key, bool value) {
    // Pairs each key with the address of its field, so a match can go through setFlag and change
    // both places.
    const std::pair<const char*, bool*> flags[] = {
        {"gl.supports_ETC1", &_supportsETC1},
        {"gl.supports_S3TC", &_supportsS3TC},
        {"gl.supports_ATITC", &_supportsATITC},
        {"gl.supports_PVRTC", &_supportsPVRTC},
        {"gl.supports_NPOT", &_supportsNPOT},
        {"gl.supports_BGRA8888", &_supportsBGRA8888},
        {"gl.supports_discard_framebuffer", &_supportsDiscardFramebuffer},
        {"gl.supports_vertex_array_object", &_supportsShareableVAO},
    };
    for (const auto& [name, field] : flags) {
        if (key == name) {
            setFlag(name, *field, value);
            return true;
        }
    }
    return false;
}

bool Configuration::checkForGLExtension(const std::string& searchName) const {
    return _glExtensionsRead && _glExtensions.find(searchName) != std::string::npos;
}

std::string Configuration::getInfo() const { return Value(_valueDict).getDescription(); }

// Returns a reference, not a copy: either to the stored entry or to the caller's own default,
// which must then live as long as the result is used.
const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    auto it = _valueDict.find(key);
    return it != _valueDict.end() ? it->second : defaultValue;
}

}  // namespace ge
