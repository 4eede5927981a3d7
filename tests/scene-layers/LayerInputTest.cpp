// Layer input: listeners made on request, their kind following the touch
// mode, and the events handed to the script engine.
#include "SceneLayersSupport.h"
#include "TestSupport.h"
#include "core/EventAcceleration.h"
#include "core/EventKeyboard.h"
#include "scene/EventListenerAcceleration.h"
#include "scene/EventListenerKeyboard.h"
#include "scene/EventListenerTouch.h"
#include "motion/MotionManager.h"
#include "platform-linux/GEAccelerometerDispatcher.h"
#include "scene/Layer.h"

namespace layertest {
namespace {

using ge::EventListenerTouchAllAtOnce;
using ge::EventListenerTouchOneByOne;
using ge::Layer;

// Shows the listeners a layer holds.
class OpenLayer : public Layer {
public:
    // Layer::create would build a plain Layer, so the subclass goes through construction, init and
    // autorelease itself.
    static OpenLayer* create() {
        auto* layer = new OpenLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    // The accessors hand out borrowed pointers, null while that kind of input is off. Fetch them
    // again after changing a setting, because the layer may have replaced the listener.
    ge::EventListener* touchListener() const { return _touchListener; }
    ge::EventListener* keyboardListener() const { return _keyboardListener; }
    ge::EventListener* accelerationListener() const { return _accelerationListener; }
};

class LayerInputTest : public DirectorTest {
protected:
    // Install the engine before sending input. The returned pointer is for reading `events` and
    // setting `answer`; the tests do not delete it.
    RecordingScriptEngine* installEngine() {
        auto* engine = new RecordingScriptEngine();
        ge::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }
    // A layer of the full window in the running scene.
    OpenLayer* layerInScene() {
        // runScene has to come first: it creates `view`, and its frames clear the autorelease
        // pool, which would free a layer that no parent holds yet.
        ge::Scene* scene = runScene();
        OpenLayer* layer = OpenLayer::create();
        scene->addChild(layer);
        return layer;
    }
    // A touch without movement at (50, 50), inside the 200 x 200 view. It needs `view`, so the
    // scene must be running.
    void tap(intptr_t id) {
        view->begin({id}, {50}, {50});
        view->finish({id}, {50}, {50});
    }
};

TEST_F(LayerInputTest, ALayerCoversTheWindowAndDescribesItself) {
    // The layer takes its size from the director's window, so the view has to be in place before
    // the layer is created.
    runScene();
    Layer* layer = Layer::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getContentSize(), director->getWinSize());
    // With the anchor point ignored, the position names the lower left corner even though the
    // anchor is the centre.
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getAnchorPoint(), ge::Vec2(0.5f, 0.5f));
    layer->setTag(4);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 4>");
    EXPECT_EQ(layer->getTouchMode(), Layer::TOUCH_MODE_ALL_AT_ONCE);
    EXPECT_TRUE(layer->isSwallowsTouches());
}

TEST_F(LayerInputTest, TouchModeDecidesTheListenerKind) {
    OpenLayer* layer = layerInScene();
    layer->setTouchMode(Layer::TOUCH_MODE_ONE_BY_ONE);
    EXPECT_EQ(layer->touchListener(), nullptr);  // touch off: the mode is only stored
    layer->setTouchMode(Layer::TOUCH_MODE_ALL_AT_ONCE);

    layer->setTouchEnabled(true);
    EXPECT_NE(dynamic_cast<EventListenerTouchAllAtOnce*>(layer->touchListener()), nullptr);

    // While touch is on, a change of mode takes effect at once by exchanging the listener for one
    // of the other kind.
    layer->setTouchMode(Layer::TOUCH_MODE_ONE_BY_ONE);
    auto* oneByOne = dynamic_cast<EventListenerTouchOneByOne*>(layer->touchListener());
    ASSERT_NE(oneByOne, nullptr);
    EXPECT_TRUE(oneByOne->isSwallowTouches());

    // The listener is looked up again afterwards, since the pointer from before the change may no
    // longer be the layer's.
    layer->setSwallowsTouches(false);
    oneByOne = dynamic_cast<EventListenerTouchOneByOne*>(layer->touchListener());
    ASSERT_NE(oneByOne, nullptr);
    EXPECT_FALSE(oneByOne->isSwallowTouches());

    layer->setTouchEnabled(false);
    EXPECT_EQ(layer->touchListener(), nullptr);
    EXPECT_FALSE(layer->isTouchEnabled());
}

TEST_F(LayerInputTest, AScriptLayerClaimsATouchOnlyWhenTheScriptSaysSo) {
    RecordingScriptEngine* engine = installEngine();
    OpenLayer* layer = layerInScene();
    layer->setTouchMode(Layer::TOUCH_MODE_ONE_BY_ONE);
    layer->setTouchEnabled(true);

    // The engine's answer to the began event decides the claim. With 0 the touch is not claimed,
    // so the tap's finish is not reported and only "type4:0" is written.
    engine->answer = 0;
    tap(1);
    EXPECT_EQ(engine->events, (std::vector<std::string>{"type4:0"}));

    engine->events.clear();
    engine->answer = 1;
    view->begin({2}, {50}, {50});
    view->move({2}, {60}, {60});
    view->finish({2}, {60}, {60});
    // A claimed touch is followed to its end: the last number is the action, 0 for began, 1 for
    // moved and 2 for ended.
    EXPECT_EQ(engine->events, (std::vector<std::string>{"type4:0", "type4:1", "type4:2"}));
}

TEST_F(LayerInputTest, ALayerWithoutScriptsClaimsAndSwallowsEveryTouch) {
    OpenLayer* layer = layerInScene();
    layer->setTouchMode(Layer::TOUCH_MODE_ONE_BY_ONE);
    layer->setTouchEnabled(true);

    int behind = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&behind](ge::Touch*, ge::Event*) {
        ++behind;
        return true;
    };
    // Fixed priority 1 places this listener after the layer's own, so it counts only the touches
    // that the layer lets through.
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    tap(1);
    EXPECT_EQ(behind, 0);

    // The layer still claims the touch but no longer swallows it, so the second tap reaches the
    // listener behind and the count becomes 1.
    layer->setSwallowsTouches(false);
    tap(2);
    EXPECT_EQ(behind, 1);
}

TEST_F(LayerInputTest, AllAtOnceTouchesReachTheScriptAsBatches) {
    RecordingScriptEngine* engine = installEngine();
    OpenLayer* layer = layerInScene();
    layer->setTouchEnabled(true);
    tap(1);
    // The fields are event type, action and number of touches in the batch. One finger going down
    // and up gives two batches of one.
    EXPECT_EQ(engine->events, (std::vector<std::string>{"type5:0:1", "type5:2:1"}));
}

TEST_F(LayerInputTest, KeyReleasesReachTheScript) {
    RecordingScriptEngine* engine = installEngine();
    OpenLayer* layer = layerInScene();
    layer->setKeypadEnabled(true);
    // The keypad switch and the keyboard switch control the same listener, which is why it can be
    // turned off below through the other name.
    EXPECT_TRUE(layer->isKeyboardEnabled());
    ASSERT_NE(layer->keyboardListener(), nullptr);

    ge::EventKeyboard pressed(7, true);
    ge::EventKeyboard released(7, false);
    director->getEventDispatcher()->dispatchEvent(&pressed);
    director->getEventDispatcher()->dispatchEvent(&released);
    // Two events were dispatched but one is recorded: the press is not forwarded, and the release
    // carries its key code 7.
    EXPECT_EQ(engine->events, (std::vector<std::string>{"type6:7"}));

    layer->setKeyboardEnabled(false);
    EXPECT_EQ(layer->keyboardListener(), nullptr);
    director->getEventDispatcher()->dispatchEvent(&released);
    EXPECT_EQ(engine->events.size(), 1u);
}

TEST_F(LayerInputTest, AccelerometerSamplesReachTheScript) {
    RecordingScriptEngine* engine = installEngine();
    OpenLayer* layer = layerInScene();
    ge::GEAccelerometerDispatcher* device = ge::GEAccelerometerDispatcher::sharedAccelerometerDispather();

    // Enabling input on the layer also turns on the shared device, and disabling it below turns
    // the device off again.
    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(device->isAccelerometerEnabled());
    ASSERT_NE(layer->accelerationListener(), nullptr);
    // The layer is running, so the interval is passed on to the device at once.
    layer->setAccelerometerInterval(0.25);
    EXPECT_DOUBLE_EQ(device->getAccelerometerInterval(), 0.25);

    platform::SimulatedAccelerometer::deliver({0.1, 0.2, 0.3, 1.0});
    EXPECT_EQ(engine->events, (std::vector<std::string>{"type7"}));

    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(device->isAccelerometerEnabled());
    EXPECT_EQ(layer->accelerationListener(), nullptr);

    // Not running: the interval stays.
    OpenLayer* idle = OpenLayer::create();
    // This layer was never added to a scene. Its request for 0.5 must leave the 0.25 set by the
    // running layer in place.
    idle->setAccelerometerEnabled(true);
    idle->setAccelerometerInterval(0.5);
    EXPECT_DOUBLE_EQ(device->getAccelerometerInterval(), 0.25);
    // The device is shared, so the switch is undone before the test ends.
    idle->setAccelerometerEnabled(false);
}

}  // namespace
}  // namespace layertest
