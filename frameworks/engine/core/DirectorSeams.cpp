/*
 * Thin forwarding functions through which the Director reaches the GL view, the application's
 * frame interval, the settings and the resource caches. They keep no state of their own: each call
 * goes straight to the view it is given or to the owner's instance or static functions. Callers
 * therefore need only the light header, while the includes of the concrete classes stay here.
 */
#include "core/DirectorSeams.h"

#include "actions/AnimationCache.h"
#include "core/Configuration.h"
#include "core/FileUtils.h"
#include "core/GLView.h"
#include "core/UserDefault.h"
#include "core/Value.h"
#include "platform-linux/Application.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "scene/DrawPrimitives.h"
#include "scene/SpriteFrameCache.h"

// The view calls forward to the GL view and the settings to Configuration.
// Stand-ins for the rest: no transition scene type exists yet, and the purges
// skip the caches that are not part of the engine yet (fonts, user
// defaults).
namespace ge::directorseam {

// The view functions dereference their argument unchecked, so the caller must hold a non-null
// view. Each retainView needs a matching releaseView, as the count is the view's own.
void retainView(GLView* view) { view->retain(); }
void releaseView(GLView* view) { view->release(); }
Size viewDesignResolutionSize(GLView* view) { return view->getDesignResolutionSize(); }
Size viewVisibleSize(GLView* view) { return view->getVisibleSize(); }
Vec2 viewVisibleOrigin(GLView* view) { return view->getVisibleOrigin(); }
void viewPollEvents(GLView* view) { view->pollEvents(); }
void viewSwapBuffers(GLView* view) { view->swapBuffers(); }
void viewEnd(GLView* view) { view->end(); }

void setApplicationAnimationInterval(double interval) {
    // Without an application object the interval is dropped here, not kept for one created later.
    if (Application* application = Application::getInstance()) application->setAnimationInterval(interval);
}

std::string configString(const char* key, const std::string& defaultValue) {
    // The default travels as a Value too, so a stored setting and the default go through the same
    // conversion to text; configInt and configBool work likewise.
    return Configuration::getInstance()->getValue(key, Value(defaultValue)).asString();
}

int configInt(const char* key, int defaultValue) {
    return Configuration::getInstance()->getValue(key, Value(defaultValue)).asInt();
}

bool configBool(const char* key, bool defaultValue) {
    return Configuration::getInstance()->getValue(key, Value(defaultValue)).asBool();
}

std::string gatherGPUInfo() {
    Configuration* configuration = Configuration::getInstance();
    // Must come before getInfo, so that the returned text includes what was just gathered.
    configuration->gatherGPUInfo();
    return configuration->getInfo();
}

void destroyConfiguration() { Configuration::destroyInstance(); }

void setDefaultAlphaPixelFormat(const std::string& name) {
    // Names match exactly, in lower case; any other name leaves the current default format in
    // place.
    if (name == "rgba8888") {
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA8888);
    } else if (name == "rgba4444") {
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    } else if (name == "rgba5551") {
        // The setting's name and the enumerator differ in spelling here: "rgba5551" selects
        // RGB5A1.
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGB5A1);
    }
}
void setPVRImagesHavePremultipliedAlpha(bool premultiplied) {
    Image::setPVRImagesHavePremultipliedAlpha(premultiplied);
}

bool isTransitionScene(Scene*) { return false; }

void purgeFontCaches() {}
void removeUnusedSpriteFrames() { SpriteFrameCache::getInstance()->removeUnusedSpriteFrames(); }
void purgeFileCache() { FileUtils::getInstance()->purgeCachedEntries(); }

// The GL state reset stays last, after the caches and the draw program have been let go.
void destroyCaches() {
    AnimationCache::destroyInstance();
    DrawPrimitives::releaseProgram();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    UserDefault::destroyInstance();
    FileUtils::destroyInstance();
    // Also resets the Director's matrix stacks.
    GL::invalidateStateCache();
}

}  // namespace ge::directorseam
