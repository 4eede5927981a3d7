#include "core/DirectorSeams.h"

// Stand-ins. No GL view object exists yet, so the view calls are never
// reached with a real view; the settings map holds none of the Director's
// keys, so every setting takes its default; no transition scene type exists;
// the caches that the purges empty are not part of the engine yet.
namespace ge::directorseam {

void retainView(GLView*) {}
void releaseView(GLView*) {}
Size viewDesignResolutionSize(GLView*) { return Size::ZERO; }
Size viewVisibleSize(GLView*) { return Size::ZERO; }
Vec2 viewVisibleOrigin(GLView*) { return Vec2::ZERO; }
void viewPollEvents(GLView*) {}
void viewSwapBuffers(GLView*) {}
void viewEnd(GLView*) {}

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
