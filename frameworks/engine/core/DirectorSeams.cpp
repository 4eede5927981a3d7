#include "core/DirectorSeams.h"

#include "core/GLView.h"

// The view calls forward to the GL view. Stand-ins for the rest: the
// settings map holds none of the Director's keys, so every setting takes its
// default; no transition scene type exists; the caches that the purges empty
// are not part of the engine yet.
namespace ge::directorseam {

void retainView(GLView* view) { view->retain(); }
void releaseView(GLView* view) { view->release(); }
Size viewDesignResolutionSize(GLView* view) { return view->getDesignResolutionSize(); }
Size viewVisibleSize(GLView* view) { return view->getVisibleSize(); }
Vec2 viewVisibleOrigin(GLView* view) { return view->getVisibleOrigin(); }
void viewPollEvents(GLView* view) { view->pollEvents(); }
void viewSwapBuffers(GLView* view) { view->swapBuffers(); }
void viewEnd(GLView* view) { view->end(); }

void setApplicationAnimationInterval(double) {}

std::string configString(const char*, const std::string& defaultValue) { return defaultValue; }
int configInt(const char*, int defaultValue) { return defaultValue; }
bool configBool(const char*, bool defaultValue) { return defaultValue; }
std::string gatherGPUInfo() { return std::string(); }
void destroyConfiguration() {}

void setDefaultAlphaPixelFormat(const std::string&) {}
void setPVRImagesHavePremultipliedAlpha(bool) {}

bool isTransitionScene(Scene*) { return false; }

void purgeCachedData(bool) {}
void destroyCaches() {}

}  // namespace ge::directorseam
