#pragma once
// The Director's calls into parts of the engine that are built apart: the GL
// view, the application's frame clock, the engine settings, scene transitions
// and the resource caches. Each function names the call it stands for; until
// its owner lands it does the least that keeps the Director correct without
// it (see DirectorSeams.cpp).
#include <string>

#include "core/math/Geometry.h"
#include "core/math/Vec2.h"

namespace ge {

class GLView;
class Scene;

namespace directorseam {

// GL view (GLView): reference counting, the design resolution, the visible
// area, input polling, presenting and ending.
void retainView(GLView* view);
void releaseView(GLView* view);
Size viewDesignResolutionSize(GLView* view);
Size viewVisibleSize(GLView* view);
Vec2 viewVisibleOrigin(GLView* view);
void viewPollEvents(GLView* view);
void viewSwapBuffers(GLView* view);
void viewEnd(GLView* view);

// Application::setAnimationInterval: re-creates the platform frame clock.
void setApplicationAnimationInterval(double interval);

// Configuration::getValue with a default, as text, integer or flag.
std::string configString(const char* key, const std::string& defaultValue);
int configInt(const char* key, int defaultValue);
bool configBool(const char* key, bool defaultValue);
// Configuration: gather the GPU information and describe it; destroy.
std::string gatherGPUInfo();
void destroyConfiguration();

// The texture default alpha pixel format ("rgba8888", "rgba4444",
// "rgba5551") and the premultiplied-alpha flag of PVR images.
void setDefaultAlphaPixelFormat(const std::string& name);
void setPVRImagesHavePremultipliedAlpha(bool premultiplied);

// Whether the scene is a transition between two scenes.
bool isTransitionScene(Scene* scene);

// Cache purges of Director::purgeCachedData: the font caches, unused sprite
// frames and the file-path cache.
void purgeFontCaches();
void removeUnusedSpriteFrames();
void purgeFileCache();
// The caches the Director's purge destroys, then the GL state cache reset.
void destroyCaches();

}  // namespace directorseam
}  // namespace ge
