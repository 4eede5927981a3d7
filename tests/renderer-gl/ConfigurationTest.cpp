/*
 * Checks the configuration singleton in three states: before any GPU query, after gatherGPUInfo
 * has read a current GL context, and once that context is gone. The instance is shared by the
 * whole process, so the tests call destroyInstance at chosen points to control what it has already
 * gathered. A new instance answers the "ge." settings at once, while the "gl." ones appear through
 * gatherGPUInfo. The test with a context takes nearly all its expectations from GL itself, so it
 * follows whichever driver runs it.
 */
#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include "GLCallCounter.h"
#include "GLTestContext.h"
#include "TestSupport.h"
#include "core/Configuration.h"

namespace {

using ge::Configuration;
using ge::Value;

TEST(Configuration, AnswersFalseOrZeroBeforeTheGPUIsRead) {
    // Drops whatever an earlier test gathered, so that getInstance has to build an instance that
    // has read nothing.
    Configuration::destroyInstance();
    Configuration* configuration = Configuration::getInstance();
    EXPECT_FALSE(configuration->checkForGLExtension("GL_OES_vertex_array_object"));
    EXPECT_FALSE(configuration->checkForGLExtension(""));
    EXPECT_EQ(configuration->getMaxTextureSize(), 0);
    EXPECT_EQ(configuration->getMaxTextureUnits(), 0);
    EXPECT_FALSE(configuration->supportsNPOT());
    EXPECT_FALSE(configuration->supportsShareableVAO());
    // The light limits are usable without a GPU: they start at one light of each kind, unlike the
    // texture limits above, which stay 0 until they are read.
    EXPECT_EQ(configuration->getMaxSupportDirLightInShader(), 1);
    EXPECT_EQ(configuration->getMaxSupportPointLightInShader(), 1);
    EXPECT_EQ(configuration->getMaxSupportSpotLightInShader(), 1);

    EXPECT_EQ(configuration->getValue("ge.build_type").asString(), "RELEASE");
    EXPECT_EQ(configuration->getValue("ge.version").asString(), "ge 3.3");
    EXPECT_FALSE(configuration->getValue("ge.compiled_with_profiler").asBool());
    EXPECT_TRUE(configuration->getValue("ge.compiled_with_gl_state_cache").asBool());
    const Value fallback(60);
    // Comparing addresses shows that a missing key hands back the caller's own default by
    // reference. The default is a named object because the returned reference is only good while
    // that object lives.
    EXPECT_EQ(&configuration->getValue("ge.fps", fallback), &fallback);
    // With no default given, a missing key answers a null Value, so callers can tell "not
    // gathered" from an empty text.
    EXPECT_TRUE(configuration->getValue("gl.vendor").isNull());

    // Without a current context nothing is read.
    ge::test::LogCapture logs;
    configuration->gatherGPUInfo();
    EXPECT_TRUE(logs.contains("needs a current GL context"));
    EXPECT_EQ(configuration->getMaxTextureSize(), 0);
    Configuration::destroyInstance();
}

TEST(Configuration, ReadsTheCurrentContext) {
    ge::test::GLTestContext gl(8, 8);
    ASSERT_TRUE(gl.ok()) << gl.error();
    Configuration::destroyInstance();
    Configuration* configuration = Configuration::getInstance();

    // Has to exist before gatherGPUInfo runs, since its record of GL calls is searched further
    // down.
    ge::test::GLCallCounter counter;
    configuration->gatherGPUInfo();
    // An enum unknown to the driver would leave GL_INVALID_ENUM here, which is why vendor queries
    // must be guarded by their extension.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_EQ(configuration->getValue("gl.vendor").asString(),
              reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    EXPECT_EQ(configuration->getValue("gl.renderer").asString(),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_EQ(configuration->getValue("gl.version").asString(),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    GLint maxTextureSize = 0, maxUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxUnits);
    EXPECT_GT(maxTextureSize, 0);
    EXPECT_EQ(configuration->getMaxTextureSize(), maxTextureSize);
    EXPECT_EQ(configuration->getValue("gl.max_texture_size").asInt(), maxTextureSize);
    EXPECT_EQ(configuration->getMaxTextureUnits(), maxUnits);
    EXPECT_EQ(configuration->getValue("gl.max_texture_units").asInt(), maxUnits);

    // The flags follow the extensions text; each is also a setting.
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Searches for a substring, so "vertex_array_object" matches the extension under any vendor
    // prefix.
    auto has = [&](const char* name) { return extensions.find(name) != std::string::npos; };
    struct Flag {
        const char* key;
        bool value;
        bool expected;
    };
    // Each row holds a setting's key, the getter's answer and the expected one. The loop checks
    // getter and setting separately, so the two cannot drift apart unnoticed.
    for (const Flag& f : {
             Flag{"gl.supports_S3TC", configuration->supportsS3TC(), has("GL_EXT_texture_compression_s3tc")},
             Flag{"gl.supports_ATITC", configuration->supportsATITC(), has("GL_AMD_compressed_ATC_texture")},
             Flag{"gl.supports_PVRTC", configuration->supportsPVRTC(), has("GL_IMG_texture_compression_pvrtc")},
             Flag{"gl.supports_BGRA8888", configuration->supportsBGRA8888(), has("GL_IMG_texture_format_BGRA888")},
             Flag{"gl.supports_discard_framebuffer", configuration->supportsDiscardFramebuffer(),
                  has("GL_EXT_discard_framebuffer")},
             Flag{"gl.supports_vertex_array_object", configuration->supportsShareableVAO(),
                  has("vertex_array_object")},
             Flag{"gl.supports_NPOT", configuration->supportsNPOT(), true},
         }) {
        SCOPED_TRACE(f.key);
        EXPECT_EQ(f.value, f.expected);
        EXPECT_EQ(configuration->getValue(f.key).asBool(), f.expected);
    }
    EXPECT_EQ(configuration->getValue("gl.supports_ETC1").asBool(), has("GL_OES_compressed_ETC1_RGB8_texture"));
    EXPECT_FALSE(configuration->supportsETC());  // decoded in software whatever GL offers

    // Mesa names its VAO extension GL_OES_vertex_array_object: a substring match.
    EXPECT_TRUE(configuration->supportsShareableVAO());
    EXPECT_TRUE(configuration->checkForGLExtension("GL_OES_vertex_array_object"));
    EXPECT_FALSE(configuration->checkForGLExtension("GL_NO_SUCH_extension"));

    // The Apple sample-count query is only made where Apple's extension exists.
    const bool apple = has("GL_APPLE_framebuffer_multisample");
    const auto calls = counter.calls();
    const bool queried = std::find(calls.begin(), calls.end(), "glGetIntegerv(0x8D57)") != calls.end();
    EXPECT_EQ(queried, apple);
    // With no query made, the limit keeps its initial 0, and the setting must report that same
    // number.
    if (!apple) {
        EXPECT_EQ(configuration->getMaxSamplesAllowed(), 0);
    }
    EXPECT_EQ(configuration->getValue("gl.max_samples_allowed").asInt(), configuration->getMaxSamplesAllowed());

    const std::string info = configuration->getInfo();
    EXPECT_NE(info.find("gl.renderer"), std::string::npos);
    EXPECT_NE(info.find("ge.version"), std::string::npos);
}

TEST(Configuration, ExtensionsOutliveTheirContext) {
    {
        // The inner scope destroys the context before the lookup. The test does not call
        // gatherGPUInfo itself, so it relies on the singleton having been filled by then.
        ge::test::GLTestContext gl(8, 8);
        ASSERT_TRUE(gl.ok()) << gl.error();
    }
    // The context that was read is gone; the answers stay.
    EXPECT_TRUE(Configuration::getInstance()->checkForGLExtension("vertex_array_object"));
    Configuration::destroyInstance();
}

}  // namespace
