#!/usr/bin/env python3
"""Engine objects named by a member without a reference are named through
the weak holder (frameworks/engine/core/WeakRef.h, `ge::WeakRef`), which
becomes null when the object ends; a member that keeps the object alive is a
`ge::RefPtr`.

Judged on the compiler's view (tools/ast_facts.py): in frameworks/engine, a
data member (static or not) of a class, struct or union whose type points or
refers to `ge::Ref` or a class derived from it, at any depth, is refused
outside the members ALLOWED by file, each with why it cannot dangle or that
it is not yet moved. The type is read as the compiler sees it: through
aliases, arrays, pointers to pointers, references, and the type arguments of
templates (standard containers, pairs, tuples, arrays, optional values);
`RefPtr`, `WeakRef` and the engine's retaining containers (`ge::Vector`,
`ge::Map`) hold what they name, and a function signature (`std::function`)
names no object. Members of classes declared inside a function body are not
looked at (they live no longer than the call).

The engine's singletons that can end while it runs are judged the same way:
a script destroys them (`ge.FileUtils:destroyInstance()`, the caches', the
readers' and the sound engine's), or the Director's end and purge does
(`endToLua`). Each is found in the compiler's view as a class with a
`destroyInstance` of its own, or ends through a function ENDS names. A member
that points or refers to one (a class derived from Ref is judged above) is
refused outside the members ALLOWED: hold the instance
(`FileUtils::holdInstance`, a `std::shared_ptr`) or ask `getInstance()` where
it is used. An allowance nothing uses any more fails too, so the list only
shrinks, and so does an ending function the engine no longer defines. Exits
1 when anything is reported.

    check_weak_members.py ROOT BUILD
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ast_facts  # noqa: E402

PARENT = "the tree's own link: a node is removed from its parent (and its parent link cleared) before either ends"
DURING = "set only for the length of one call or load, cleared before it returns"
PART = "a child the node made for itself and keeps in its own tree, marked as its part (Node::markAsPartOf), which no removal takes away"
RETAINED = "retained by hand while set and released when it goes (not yet on RefPtr)"
RECORD = "a field of a record handed to a handler for the length of one call"
NOT_YET = "not yet moved onto WeakRef: "
NOT_HELD = "not yet moved onto holders: target a container of RefPtr (or WeakRef) of "
SINGLETON = "the class's one instance: cleared where it ends (its destructor, or the destroy that deletes it)"
FOCUS_EVENT = "a field of a focus event made on the stack and dispatched within one call (ui/Focus.cpp)"

# file -> {member: why}
ALLOWED = {
    "frameworks/engine/3d/Bundle3D.cpp": {
        "_cursor": "CursorReason, a guard on the stack of the read that owns the reader, which outlives it",
    },
    "frameworks/engine/scene/EventDispatcher.cpp": {
        "_event": "TouchesPassedOn, a guard on the stack of the dispatch of that event, which outlives it",
        "_touches": "TouchesPassedOn, a guard on the stack of the dispatch that owns the list",
    },
    "frameworks/engine/3d/MeshVertexIndexData.h": {
        "_vertexData": NOT_YET + "a MeshVertexData",
    },
    "frameworks/engine/3d/Skeleton3D.h": {
        "_parent": NOT_YET + "a Bone3D",
    },
    "frameworks/engine/armature/Armature.h": {
        "_batchNode": NOT_YET + "a BatchNode",
    },
    "frameworks/engine/armature/ArmatureAnimation.h": {
        "_currentMovement": NOT_YET + "a MovementData",
        "armature": NOT_YET + "a Armature",
    },
    "frameworks/engine/armature/ColliderDetector.h": {
        "_bone": NOT_YET + "a Bone (an inline setter where Bone is incomplete)",
    },
    "frameworks/engine/armature/DisplayManager.h": {
        "_currentDisplay": NOT_YET + "a DecorativeDisplay",
    },
    "frameworks/engine/armature/Tween.h": {
        "_track": NOT_YET + "a MovementBoneData",
        "_tweenData": NOT_YET + "a FrameData",
    },
    "frameworks/engine/audio/AudioEngine.h": {
        "_engineImpl": NOT_YET + "a AudioEngineImpl",
    },
    "frameworks/engine/audio/AudioEngineImpl.h": {
        "_scheduler": NOT_YET + "a Scheduler",
    },
    "frameworks/engine/audio/AudioManager.h": {
        "_backgroundMusic": NOT_YET + "a CDLongAudioSource",
        "_soundEngine": NOT_YET + "a CDSoundEngine",
        "soundEngine": NOT_YET + "a CDSoundEngine",
    },
    "frameworks/engine/core/Director.h": {
        "_FPSLabel": NOT_YET + "a LabelAtlas",
        "_drawnBatchesLabel": NOT_YET + "a LabelAtlas",
        "_drawnVerticesLabel": NOT_YET + "a LabelAtlas",
        "_nextScene": NOT_YET + "a Scene",
        "s_sharedDirector": SINGLETON,
    },
    "frameworks/engine/core/EventFocus.h": {
        "_widgetGetFocus": FOCUS_EVENT,
        "_widgetLoseFocus": FOCUS_EVENT,
    },
    "frameworks/engine/core/ObjectArray.h": {
        "items": "the storage of the retaining array under __Array",
    },
    "frameworks/engine/core/Scheduler.cpp": {
        "currentTimer": NOT_YET + "a Timer",
    },
    "frameworks/engine/core/Scheduler.h": {
        "_scheduler": NOT_YET + "a Scheduler",
        "_target": "the target of a timer: unscheduled (and the timer dropped) when its target ends",
    },
    "frameworks/engine/core/ScriptEngine.h": {
        "event": RECORD,
        "eventSource": RECORD,
        "touch": RECORD,
    },
    "frameworks/engine/core/WeakRef.h": {
        "_object": "the weak holder itself: the object whose list the slot is in",
    },
    "frameworks/engine/editor-support/skel/PolygonBatch.h": {
        "_texture": NOT_YET + "a Texture2D",
    },
    "frameworks/engine/extension/Control.h": {
        "_target": "the C++ object of a handler a control calls; scripts' handlers go through the handler table",
    },
    "frameworks/engine/extension/ControlColourPicker.h": {
        "_background": NOT_YET + "a Sprite",
        "_overlay": NOT_YET + "a Sprite",
        "_shadow": NOT_YET + "a Sprite",
        "_slider": NOT_YET + "a Sprite",
    },
    "frameworks/engine/extension/ScrollView.h": {
        "_container": PART,
    },
    "frameworks/engine/network/AssetsManager.cpp": {
        "manager": NOT_YET + "a AssetsManager",
    },
    "frameworks/engine/network/AssetsManagerEx.h": {
        "_eventDispatcher": NOT_YET + "a EventDispatcher",
    },
    "frameworks/engine/network/EventAssetsManagerEx.h": {
        "_manager": NOT_YET + "a AssetsManagerEx",
    },
    "frameworks/engine/network/EventListenerAssetsManagerEx.h": {
        "_manager": NOT_YET + "a AssetsManagerEx",
    },
    "frameworks/engine/network/WebSocket.h": {
        "_threadHelper": NOT_YET + "a WsThreadHelper",
    },
    "frameworks/engine/physics/PhysicsContact.h": {
        "_a": NOT_YET + "a PhysicsShape",
        "_b": NOT_YET + "a PhysicsShape",
        "_shapeA": NOT_YET + "a PhysicsShape",
        "_shapeB": NOT_YET + "a PhysicsShape",
        "contact": NOT_YET + "a PhysicsContact",
    },
    "frameworks/engine/physics/PhysicsInfo.h": {
        "_owner": NOT_YET + "a PhysicsShape",
    },
    "frameworks/engine/physics/PhysicsJoint.h": {
        "_bodyA": NOT_YET + "a PhysicsBody",
        "_bodyB": NOT_YET + "a PhysicsBody",
    },
    "frameworks/engine/physics/PhysicsShape.h": {
        "_body": NOT_YET + "a PhysicsBody",
    },
    "frameworks/engine/physics/PhysicsWorld.h": {
        "_scene": NOT_YET + "a Scene",
        "shape": NOT_YET + "a PhysicsShape",
    },
    "frameworks/engine/platform-linux/DesktopWindow.h": {
        "_view": NOT_YET + "a EglView",
    },
    "frameworks/engine/platform-linux/EglView.h": {
        "_glView": NOT_YET + "a GLView",
    },
    "frameworks/engine/platform-linux/GEAccelerometerDispatcher.h": {
        "_acceleration": NOT_YET + "a Acceleration",
    },
    "frameworks/engine/platform-linux/MouseInput.h": {
        "_view": NOT_YET + "a EglView",
    },
    "frameworks/engine/renderer/GLProgramState.h": {
        "_program": NOT_YET + "a GLProgram",
    },
    "frameworks/engine/renderer/TextureCache.h": {
        "image": NOT_YET + "a Image",
    },
    "frameworks/engine/scene/ActionManager.h": {
        "currentAction": NOT_YET + "a Action",
        "target": RETAINED,
    },
    "frameworks/engine/scene/Camera.h": {
        "s_visitingCamera": NOT_YET + "a Camera",
    },
    "frameworks/engine/scene/ComponentContainer.h": {
        "_owner": "the node that owns the container as a member: they end together",
    },
    "frameworks/engine/scene/DrawPrimitives.cpp": {
        "program": NOT_YET + "a GLProgram",
    },
    "frameworks/engine/scene/Layer.h": {
        "_accelerationListener": NOT_YET + "a EventListener",
        "_keyboardListener": NOT_YET + "a EventListener",
        "_touchListener": NOT_YET + "a EventListener",
    },
    "frameworks/engine/scene/Node.h": {
        "_parent": PARENT,
        "_physicsBody": NOT_YET + "a PhysicsBody",
    },
    "frameworks/engine/scene/ParallaxNode.h": {
        "_child":
            "the child a parallax entry moves: every removal of a child goes through the node, which drops its entry",
    },
    "frameworks/engine/scene/Scene.h": {
        "_defaultCamera": PART,
    },
    "frameworks/engine/scene/Sprite.h": {
        "_textureAtlas": NOT_YET + "a TextureAtlas",
    },
    "frameworks/engine/scenebuilder/NodeLoader.h": {
        "target": "a block property's value, applied and dropped within the read of that property",
    },
    "frameworks/engine/scenebuilder/SBAnimationManager.h": {
        "_runningSequence": NOT_YET + "a SBSequence",
    },
    "frameworks/engine/scripting/lua-bindings/manual/LuaAssetsManagerDelegate.h": {
        "_manager": NOT_YET + "a AssetsManager",
    },
    "frameworks/engine/scripting/lua-bindings/manual/LuaEngine.h": {
        "armature": RECORD,
        "bone": RECORD,
    },
    "frameworks/engine/scripting/lua-bindings/manual/LuaValue.h": {
        "_object": "a script value holding an object: retained and released with the value",
    },
    "frameworks/engine/studio-nodes/CSLoader.cpp": {
        "handlerNode": "the loader's state saved while a nested load runs: " + DURING,
    },
    "frameworks/engine/studio-nodes/CSLoader.h": {
        "_handlerNode": DURING,
        "items": NOT_YET + "a ListView",
        "pages": NOT_YET + "a PageView",
    },
    "frameworks/engine/studio-scenes/InputDelegate.h": {
        "_accelerometerListener": NOT_YET + "a EventListener",
        "_keyboardListener": NOT_YET + "a EventListener",
        "_touchListener": NOT_YET + "a EventListener",
    },
    "frameworks/engine/studio-timeline/Timeline.h": {
        "_actionTimeline": NOT_YET + "a ActionTimeline",
        "_currentKeyFrame": NOT_YET + "a Frame",
    },
    "frameworks/engine/studio/ActionManagerEx.h": {
        "_instance": SINGLETON,
    },
    "frameworks/engine/studio/GUIReader.h": {
        "_instance": SINGLETON,
    },
    "frameworks/engine/studio/WidgetPropertiesReader.h": {
        "items": NOT_YET + "a ListView",
        "pages": NOT_YET + "a PageView",
    },
    "frameworks/engine/text/FontAtlas.h": {
        "_fontFreeType": NOT_YET + "a FontFreeType",
    },
    "frameworks/engine/text/FontFreeType.h": {
        "_fontAtlas": NOT_YET + "a FontAtlas",
    },
    "frameworks/engine/text/Label.h": {
        "_underlineNode": NOT_YET + "a DrawNode",
    },
    "frameworks/engine/text/LabelBMFont.h": {
        "_label": PART,
    },
    "frameworks/engine/text/LabelTTF.h": {
        "_renderLabel": PART,
    },
    "frameworks/engine/tilemaps/TMXCommon.h": {
        "program": NOT_YET + "a GLProgram",
    },
    "frameworks/engine/ui/Button.h": {
        "_buttonClickedRenderer": PART,
        "_buttonDisabledRenderer": PART,
        "_buttonNormalRenderer": PART,
        "_titleRenderer": PART,
    },
    "frameworks/engine/ui/CheckBox.h": {
        "renderer": PART,
    },
    "frameworks/engine/ui/EditBoxImpl.h": {
        "_editBox": NOT_YET + "a EditBox",
        "_label": NOT_YET + "a Label",
        "_labelPlaceHolder": NOT_YET + "a Label",
    },
    "frameworks/engine/ui/ImageView.h": {
        "_imageRenderer": PART,
    },
    "frameworks/engine/ui/Layout.h": {
        "_backGroundImage": PART,
        "_colorRender": PART,
        "_gradientRender": PART,
    },
    "frameworks/engine/ui/LayoutManager.h": {
        "_relativeWidgetLP": NOT_YET + "a RelativeLayoutParameter",
        "_widget": NOT_YET + "a Widget",
    },
    "frameworks/engine/ui/LoadingBar.h": {
        "_barRenderer": PART,
    },
    "frameworks/engine/ui/RichText.h": {
        "_elementRenderersContainer": PART,
    },
    "frameworks/engine/ui/ScrollView.h": {
        "_innerContainer": PART,
    },
    "frameworks/engine/ui/Slider.h": {
        "_barRenderer": PART,
        "_progressBarRenderer": PART,
        "_slidBallDisabledRenderer": PART,
        "_slidBallNormalRenderer": PART,
        "_slidBallPressedRenderer": PART,
        "_slidBallRenderer": PART,
    },
    "frameworks/engine/ui/Text.h": {
        "_labelAtlasRenderer": PART,
        "_labelBMFontRenderer": PART,
        "_labelRenderer": PART,
    },
    "frameworks/engine/ui/TextField.h": {
        "_clippingLayout": PART,
        "_cursorSprite": PART,
        "_textFieldEventListener": NOT_YET + "the C++ listener of the field's events",
        "_textFieldRenderer": PART,
    },
    "frameworks/engine/ui/VideoPlayer.h": {
        "_frameSprite": PART,
        "_videoPlayer": NOT_YET + "a VideoPlayer",
    },
    "frameworks/engine/ui/WebView.h": {
        "_webView": NOT_YET + "a WebView",
    },
}

# Found once the check read the compiler's types (containers, pairs,
# aliases, references).
FOUND_BY_TYPES = {
    "frameworks/engine/3d/Animate3D.h": {
        "fadingInAnimates": NOT_HELD + "the 3D sprites and their fading actions",
        "fadingOutAnimates": NOT_HELD + "the 3D sprites and their fading actions",
        "runningAnimates": NOT_HELD + "the 3D sprites and their running actions",
        "_boneCurves": NOT_HELD + "the target's bones",
    },
    "frameworks/engine/3d/Sprite3D.h": {"_attachments": NOT_HELD + "the attachment nodes"},
    "frameworks/engine/armature/DataReaderHelper.h": {"retired": NOT_HELD + "the records a read retired"},
    "frameworks/engine/audio/AudioManager.h": {"audioSourceChannels": NOT_HELD + "the long audio sources"},
    "frameworks/engine/core/EventTouch.h": {"_touches": RECORD},
    "frameworks/engine/core/Ref.h": {
        "_managedObjects": "the autorelease pool's own references: each object added gives the pool one "
                           "reference, which the pool's clear releases"},
    "frameworks/engine/core/ScriptEngine.h": {"touches": RECORD},
    "frameworks/engine/core/legacy/__Dictionary.h": {
        "_stringEntries": "the legacy dictionary's storage: it retains each value it takes and releases it when "
                          "it goes (not yet on RefPtr)",
        "_intEntries": "the legacy dictionary's storage: it retains each value it takes and releases it when "
                       "it goes (not yet on RefPtr)"},
    "frameworks/engine/extension/ScrollView.h": {"_touches": NOT_HELD + "the touches of the current gesture"},
    "frameworks/engine/renderer/GLProgramStateCache.h": {"_states": NOT_HELD + "the programs (a key)"},
    "frameworks/engine/scene/ActionManager.h": {
        "actions": "the action manager's storage: it retains each action it takes and releases it when it goes "
                   "(not yet on RefPtr)",
        "_index": NOT_YET + "the element's target, a key of the index (the element retains its target)",
        "_startedInUpdate": "identities only (compared, never followed) of actions started during the update "
                            "that runs, cleared when it ends"},
    "frameworks/engine/scene/ComponentContainer.h": {"_components": NOT_HELD + "the components"},
    "frameworks/engine/scene/EventDispatcher.h": {
        "fixedListeners": NOT_HELD + "the listeners",
        "sceneGraphListeners": NOT_HELD + "the listeners",
        "_nodeListenersMap": NOT_YET + "the nodes (keys) whose listeners the dispatcher keeps",
        "_nodePriorityMap": NOT_YET + "the nodes (keys) of the dispatch order",
        "_globalZOrderNodeMap": NOT_YET + "the nodes of the dispatch order",
        "_toAddedListeners": NOT_HELD + "the listeners waiting to be added",
        "_dirtyNodes": NOT_YET + "the nodes whose listeners are to be sorted again"},
    "frameworks/engine/scene/EventListenerTouch.h": {"_claimedTouches": NOT_HELD + "the claimed touches"},
    "frameworks/engine/scene/Layer.h": {"_layers": NOT_HELD + "the multiplexed layers"},
    "frameworks/engine/scene/Scene.h": {
        "_cameras": NOT_YET + "the scene's cameras, kept while they are in its tree",
        "_lights": NOT_YET + "the scene's lights, kept while they are in its tree"},
    "frameworks/engine/scene/SpriteBatchNode.h": {"_descendants": NOT_YET + "the batch node's sprites"},
    "frameworks/engine/scenebuilder/NodeLoaderLibrary.h": {"_loaders": NOT_HELD + "the node loaders"},
    "frameworks/engine/scenebuilder/SBAnimationManager.h": {
        "_nodeSequences": NOT_YET + "the animated nodes (keys)",
        "_baseValues": NOT_YET + "the animated nodes (keys)",
        "_objects": NOT_YET + "the animated nodes (keys)"},
    "frameworks/engine/studio-scenes/TriggerMng.h": {"_triggers": NOT_HELD + "the triggers"},
    "frameworks/engine/studio/GUIReader.h": {"customReaderObjects": NOT_HELD + "the custom readers"},
    "frameworks/engine/text/FontAtlasCache.h": {"s_atlasMap": NOT_HELD + "the cached font atlases"},
    "frameworks/engine/text/Label.h": {"_letters": NOT_YET + "the label's letter sprites"},
}
# Found once the check judged the singletons that can end too.
KEEPS_SINGLETONS = {
    "frameworks/engine/core/FileUtils.h": {
        "s_sharedFileUtils": "the class's one instance: owned by s_instanceOwner and cleared with it in "
                             "destroyInstance",
        "_previous": "the thread's earlier hold, put back when this one closes: holds nest on one thread's "
                     "stack, so the enclosing ThreadHold holds it as long",
    },
    "frameworks/engine/core/ObjectFactory.h": {"_sharedFactory": SINGLETON},
    "frameworks/engine/studio-base/DictionaryHelper.h": {"_instance": SINGLETON},
    "frameworks/engine/studio-nodes/ActionTimelineCache.h": {"_instance": SINGLETON},
    "frameworks/engine/studio-nodes/CSLoader.h": {"_instance": SINGLETON},
    "frameworks/engine/studio-nodes/CSLoader.cpp": {
        "loader": "a load's saved state, on the stack of the loader's own entry point, naming the loader that "
                  "runs it: the entry point opened the loader's calls first (core/SingletonCalls.h), so a "
                  "script's destroy during the load waits until the state has been given back",
    },
    "frameworks/engine/studio/StudioXmlConverter.h": {"_instance": SINGLETON},
}
for _found in (FOUND_BY_TYPES, KEEPS_SINGLETONS):
    for _path, _members in _found.items():
        ALLOWED.setdefault(_path, {}).update(_members)


# Singletons that end through a function other than a destroyInstance of
# their own: class -> the function that ends its instance. (Those derived
# from Ref, the Director and the texture cache among them, are judged as
# counted objects.)
ENDS = {
    # A script's ge.SimpleAudioEngine:destroyInstance(), and the Director's purge.
    "simpleaudio::SimpleAudioEngine": "simpleaudio::SimpleAudioEngine::end",
    # The platform side, ended with the simple engine.
    "ge::audio::SimpleAudioEngine": "ge::audio::SimpleAudioEngine::end",
}


def ending_singletons(facts, ends=None):
    """The classes whose one instance can end while the engine runs, and the
    problems of `ends` (a function the engine no longer defines)."""
    ends = ENDS if ends is None else ends
    functions = [fact for fact in facts if fact["k"] == "fn"]
    defined = {fact["n"] for fact in functions}
    singletons = {fact["cls"] for fact in functions
                  if fact.get("cls") and fact["n"] == fact["cls"] + "::destroyInstance"}
    problems = []
    for cls, function in sorted(ends.items()):
        if function in defined:
            singletons.add(cls)
        else:
            problems.append(f"{cls}: listed as ending through {function}, which the engine does not define: "
                            "narrow ENDS")
    return singletons, problems


def judge(facts, allowed=None, ends=None):
    """The problems of a set of facts: raw members outside `allowed`, and
    allowances nothing uses."""
    allowed = ALLOWED if allowed is None else allowed
    counted = {fact["n"] for fact in facts if fact["k"] == "ref"}
    singletons, problems = ending_singletons(facts, ends)
    used, seen = set(), set()
    for fact in sorted((f for f in facts if f["k"] == "field"), key=lambda f: (f["f"], f["l"], f["n"])):
        key = (fact["f"], fact["c"], fact["n"])
        if key in seen:
            continue
        seen.add(key)
        named = sorted(p for p in fact["p"] if p in counted)
        ending = sorted(p for p in fact["p"] if p in singletons and p not in counted)
        if not named and not ending:
            continue
        used.add((fact["f"], fact["n"]))
        if fact["n"] in allowed.get(fact["f"], {}):
            continue
        where = f"{fact['f']}:{fact['l']}: member {fact['c']}::{fact['n']} of type {fact['t']}"
        if named:
            problems.append(f"{where} names {', '.join(named)} without a hold: name the object with ge::WeakRef "
                            "(null once it ends) or hold it with ge::RefPtr")
        else:
            problems.append(f"{where} keeps the singleton {', '.join(ending)}, which a script or the Director's "
                            "end can destroy: hold the instance (FileUtils::holdInstance) or ask getInstance() "
                            "where it is used")
    for path, members in sorted(allowed.items()):
        for name in sorted(set(members) - {m for p, m in used if p == path}):
            problems.append(f"{path}: allowed to use member {name} but does not: narrow the list")
    return problems


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1])
        return 2
    problems = judge(ast_facts.load(argv[2]))
    for problem in problems:
        print(problem)
    print(f"weak members: {len(problems)} problem(s) with members naming counted objects or ending singletons "
          "without a hold")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
