#!/usr/bin/env python3
"""Tests of the frame-entry check (tools/check_frame_entries.py) on made-up
trees: the project's shape passes, and each way round the guard fails (an
entry without the scope, with it late or of another stage, an override in a
derived class, a binding without a helper, a helper that does not ask the
guard, a hand-written binding calling the entry, input handed to the
dispatcher around its entry, a life-cycle handler of the game's code without
the scope, a text control acted on as its user outside the input stage).

    tools/check_frame_entries_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from source_scan import run_check_on_tree  # noqa: E402

SCRIPT = os.path.join(HERE, "check_frame_entries.py")

GUARD = """
enum class FrameStage : int {
    None = 0,
    Loop = 1,    // Director::mainLoop
    Update = 3,  // Scheduler::update
    Input = 5,       // EventSink::deliverInput
    Background = 6,  // Application::applicationDidEnterBackground
};
"""
HEADS = """
class Director : public Ref {};
class DisplayLinkDirector : public Director {};
class Scheduler : public Ref {};
class EventDispatcher : public Ref, public EventSink {};
"""
DELIVERY = """
void EventDispatcher::deliverInput(Event* event) {
    FrameScope scope(FrameStage::Input, "EventSink::deliverInput");
    if (!scope.entered()) return;
    dispatchEvent(event);
}
void EventDispatcher::dispatchEvent(Event* event) { walk(event); }
"""
KEYS = """
void sendKey(int code) {
    EventKeyboard event(code, true);
    Director::getInstance()->getEventSink()->deliverInput(&event);
}
"""
EDITING = """
bool endEditing() {
    FrameScope scope(FrameStage::Input, "keyboard::endEditing");
    if (!scope.entered()) return false;
    platform::TextInputControl* control = platform::TextInputControl::firstResponder();
    return control && control->resignFirstResponder();
}
void pressReturn(EglView* view) {
    FrameScope scope(FrameStage::Input, "keyboard::pressReturn");
    if (!scope.entered()) return;
    if (auto* control = platform::TextInputControl::firstResponder()) {
        control->pressReturn();
    } else if (view) {
        view->insertText("\\n");
    }
}
"""
TOUCHES = """
void EglView::handleTouches(const std::vector<TouchPoint>& touches) {
    FrameScope scope(FrameStage::Input, "EglView::handleTouches");
    if (!scope.entered()) return;
    if (platform::TextInputControl* control = platform::TextInputControl::firstResponder()) {
        if (!control->frame().containsPoint(touches[0])) control->resignFirstResponder();
    }
    glView()->handleTouchesBegin(touches);
}
"""
OWNER = """
class EditBoxImplLinux : public EditBoxImplCommon, public platform::TextInputControlDelegate {};
void EditBoxImplLinux::nativeCloseKeyboard() { _textInput->resignFirstResponder(); }
bool EditBoxImplLinux::shouldReturn(platform::TextInputControl* control) {
    if (control == _textInput.get()) control->resignFirstResponder();
    return false;
}
"""
APP = """
class AppDelegate : public ge::Application {};
void AppDelegate::applicationDidEnterBackground() {
    ge::FrameScope scope(ge::FrameStage::Background, "Application::applicationDidEnterBackground");
    if (!scope.entered()) return;
    tellScripts();
}
"""
LOOP = """
void DisplayLinkDirector::mainLoop() {
    FrameScope scope(FrameStage::Loop, "Director::mainLoop");
    if (!scope.entered()) return;
    drawScene();
}
"""
UPDATE = """
void Scheduler::update(float dt) {
    FrameScope scope(FrameStage::Update, "Scheduler::update");
    if (!scope.entered()) return;
    run(dt);
}
void Timer::update(float dt) { run(dt); }
"""
HELPER = """
void mainLoopFromScript(lua_State* L, Director* director) {
    if (FrameScope::refuses(FrameStage::Loop)) {
        raise(L, "refused");
        return;
    }
    director->mainLoop();
}
"""
YAML = """
classes:
  Director:
    functions:
      mainLoop: {sig: "() -> nothing", call: "ge::lua::mainLoopFromScript(L, $self)"}
      getTotalFrames: "() -> number"
  Timer:
    functions:
      update: "(number) -> nothing"
"""


def tree(**changes):
    files = {
        "frameworks/engine/core/FrameScope.h": GUARD,
        "frameworks/engine/core/Director.h": HEADS,
        "frameworks/engine/director/Director.cpp": LOOP,
        "frameworks/engine/core/Scheduler.cpp": UPDATE,
        "frameworks/engine/scripting/lua-bindings/manual/Links.cpp": HELPER,
        "tools/bindings/ge.yaml": YAML,
        "frameworks/engine/scene/EventDispatcher.cpp": DELIVERY,
        "frameworks/engine/platform-linux/KeyboardInput.cpp": KEYS,
        "frameworks/runtime-src/Classes/AppDelegate.cpp": APP,
        "frameworks/engine/platform-linux/KeyboardEditing.cpp": EDITING,
        "frameworks/engine/platform-linux/EglView.cpp": TOUCHES,
        "frameworks/engine/ui/EditBoxImplLinux.cpp": OWNER,
    }
    files.update(changes)
    return files


class FrameEntriesCheck(unittest.TestCase):
    def run_on(self, files):
        return run_check_on_tree(SCRIPT, files)

    def test_the_projects_shape_passes(self):
        result = self.run_on(tree())
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_each_way_round_the_guard_fails(self):
        bypasses = {
            "no scope": {"frameworks/engine/director/Director.cpp":
                         "void DisplayLinkDirector::mainLoop() { drawScene(); }"},
            "scope after work": {"frameworks/engine/core/Scheduler.cpp": UPDATE.replace(
                "    FrameScope scope", "    prepare();\n    FrameScope scope")},
            "entered not asked": {"frameworks/engine/core/Scheduler.cpp": UPDATE.replace(
                "    if (!scope.entered()) return;\n", "")},
            "another stage": {"frameworks/engine/director/Director.cpp": LOOP.replace(
                "FrameStage::Loop", "FrameStage::Update")},
            "an override in a further class": {"frameworks/engine/core/Director.h": HEADS +
                                               "class TestDirector : public DisplayLinkDirector {};",
                                               "frameworks/engine/director/Test.cpp":
                                               "void TestDirector::mainLoop() { frame(); }"},
            "a comment is no scope": {"frameworks/engine/director/Director.cpp": LOOP.replace(
                "    FrameScope scope", "    // FrameScope scope")},
            "binding without helper": {"tools/bindings/ge.yaml": YAML.replace(
                '{sig: "() -> nothing", call: "ge::lua::mainLoopFromScript(L, $self)"}', '"() -> nothing"')},
            "bound on a derived class": {"tools/bindings/ge.yaml": YAML +
                                         "  DisplayLinkDirector:\n    functions:\n      mainLoop: \"() -> nothing\"\n"},
            "helper not asking": {"frameworks/engine/scripting/lua-bindings/manual/Links.cpp":
                                  "void mainLoopFromScript(lua_State* L, Director* d) { d->mainLoop(); }"},
            "hand-written binding": {"frameworks/engine/scripting/lua-bindings/manual/Other.cpp":
                                     "int lua_loop(lua_State* L) { director(L)->mainLoop(); return 0; }"},
            "an entry nothing defines": {"frameworks/engine/core/FrameScope.h": GUARD.replace(
                "Update = 3,  // Scheduler::update", "Update = 3,  // Scheduler::tick")},
            "stages naming nothing": {"frameworks/engine/core/FrameScope.h": "enum class FrameStage { None };"},
            "input delivered without the scope": {"frameworks/engine/scene/EventDispatcher.cpp": DELIVERY.replace(
                '    FrameScope scope(FrameStage::Input, "EventSink::deliverInput");\n'
                '    if (!scope.entered()) return;\n', "")},
            "input handed to the dispatcher around the entry": {
                "frameworks/engine/platform-linux/KeyboardInput.cpp": KEYS.replace(
                    "getEventSink()->deliverInput", "getEventDispatcher()->dispatchEvent")},
            "a touch dispatched by the game's code": {
                "frameworks/runtime-src/Classes/Touches.cpp":
                "void tap(EventDispatcher* d) { EventTouch touch; d->dispatchEvent(&touch); }"},
            "editing ended around the input stage": {"frameworks/engine/platform-linux/KeyboardEditing.cpp":
                                                     EDITING.replace(
                '    FrameScope scope(FrameStage::Input, "keyboard::endEditing");\n'
                '    if (!scope.entered()) return false;\n', "")},
            "a touch ending the editing before its input stage": {
                "frameworks/engine/platform-linux/EglView.cpp":
                "void EglView::handleTouches(const std::vector<TouchPoint>& touches) {\n"
                "    if (auto* control = platform::TextInputControl::firstResponder()) control->resignFirstResponder();\n"
                "    deliver(touches);\n}\n"
                "void EglView::deliver(const std::vector<TouchPoint>& touches) {\n"
                "    FrameScope scope(FrameStage::Input, \"EglView::handleTouches\");\n"
                "    if (!scope.entered()) return;\n"
                "    glView()->handleTouchesBegin(touches);\n}\n"},
            "the editing ended in a lambda the input stage only makes": {
                "frameworks/engine/platform-linux/KeyboardEditing.cpp": EDITING.replace(
                    "return control && control->resignFirstResponder();",
                    "later([control] { control->resignFirstResponder(); });\n    return true;")},
            "return pressed by the game's code": {
                "frameworks/runtime-src/app-linux/Replay.cpp":
                "void replayReturn() { if (auto* c = platform::TextInputControl::firstResponder()) c->pressReturn(); }"},
            "an owner ending the editing of the control being edited": {
                "frameworks/engine/ui/EditBoxImplLinux.cpp": OWNER.replace(
                    "_textInput->resignFirstResponder();",
                    "platform::TextInputControl::firstResponder()->resignFirstResponder();")},
            "a life-cycle handler without the scope": {
                "frameworks/runtime-src/Classes/AppDelegate.cpp":
                "class AppDelegate : public ge::Application {};\n"
                "void AppDelegate::applicationDidEnterBackground() { tellScripts(); }"},
        }
        for name, change in bypasses.items():
            with self.subTest(name):
                result = self.run_on(tree(**change))
                self.assertEqual(result.returncode, 1, result.stdout)


if __name__ == "__main__":
    unittest.main()
