#include "ErrorScreen.h"

#include "core/Director.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "text/Label.h"

namespace {

// A traceback of a few dozen lines fits; more would run off the screen.
constexpr size_t kMaxShownBytes = 4000;
constexpr float kMargin = 24;
constexpr float kFontSize = 20;

}  // namespace

void showErrorScreen(const std::string& error) {
    ge::Director* director = ge::Director::getInstance();
    if (!director) return;
    const ge::Size size = director->getVisibleSize();
    const ge::Vec2 origin = director->getVisibleOrigin();
    ge::Scene* scene = ge::Scene::create();
    if (!scene) return;
    scene->addChild(ge::LayerColor::create(ge::Color4B(60, 16, 24, 255)));

    std::string text = "The game stopped with an error:\n\n" + error.substr(0, kMaxShownBytes);
    if (error.size() > kMaxShownBytes) text += "\n...";
    text += "\n\nClose the window to quit.";
    const ge::Size box(size.width - 2 * kMargin, size.height - 2 * kMargin);
    if (ge::Label* label = ge::Label::createWithSystemFont(text, "", kFontSize, box, ge::TextHAlignment::LEFT,
                                                           ge::TextVAlignment::TOP)) {
        label->setAnchorPoint(ge::Vec2(0, 1));
        label->setPosition(ge::Vec2(origin.x + kMargin, origin.y + size.height - kMargin));
        scene->addChild(label);
    }
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
}
