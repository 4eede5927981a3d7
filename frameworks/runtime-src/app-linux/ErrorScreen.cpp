/*
 * Builds a scene of its own around the error text and hands it to the Director, which then shows
 * it instead of the game's scene. A plain colour layer lies under one label, and a key listener
 * tied to the scene ends the run. Without a Director or a scene it returns and shows nothing.
 */
#include "ErrorScreen.h"

#include "core/Director.h"
#include "core/KeyCodes.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerKeyboard.h"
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

    // The cut counts bytes, and substr stops at the string's end, so a short error goes in whole;
    // one of 5000 bytes gives its first 4000 and then the dots.
    std::string text = "The game stopped with an error:\n\n" + error.substr(0, kMaxShownBytes);
    if (error.size() > kMaxShownBytes) text += "\n...";
    text += "\n\nPress Escape or Enter, or close the window, to quit.";
    const ge::Size box(size.width - 2 * kMargin, size.height - 2 * kMargin);
    if (ge::Label* label = ge::Label::createWithSystemFont(text, "", kFontSize, box, ge::TextHAlignment::LEFT,
                                                           ge::TextVAlignment::TOP)) {
        // With the anchor at the top left, the position names that corner of the box: a visible
        // area of 640 by 1136 from origin 0, 0 puts it at 24, 1112.
        label->setAnchorPoint(ge::Vec2(0, 1));
        label->setPosition(ge::Vec2(origin.x + kMargin, origin.y + size.height - kMargin));
        scene->addChild(label);
    }
    // Escape (the back key) and Enter end the run, as the window's close does.
    if (ge::EventListenerKeyboard* keys = ge::EventListenerKeyboard::create()) {
        keys->onKeyPressed = [](int code, ge::Event*) {
            using ge::KeyCode;
            const bool quits = code == static_cast<int>(ge::KEY_BACK) || code == static_cast<int>(KeyCode::KEY_ESCAPE) ||
                               code == static_cast<int>(KeyCode::KEY_ENTER) ||
                               code == static_cast<int>(KeyCode::KEY_KP_ENTER) ||
                               code == static_cast<int>(KeyCode::KEY_RETURN);
            if (quits) ge::Director::getInstance()->end();
        };
        scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, scene);
    }
    // An error can come before the game ran a scene; then there is nothing to replace, and this
    // one starts as the first.
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
}
