#!/usr/bin/env python3
"""Engine objects named by a member without a reference are named through
the weak holder (frameworks/engine/core/WeakRef.h, `ge::WeakRef`), which
becomes null when the object ends; a member that keeps the object alive is a
`ge::RefPtr`.

In frameworks/engine, a data member of a class, struct or union whose type is
a raw pointer to a counted object (with any namespace qualifier, `const` or
`static`, an array of them, or several declarators) is refused outside the
members ALLOWED lists by file, each with why it cannot dangle or that it is
not yet moved. An
allowance nothing uses any more fails too, so the list only shrinks.
The counted types are derived from the class heads of frameworks/engine:
`Ref` and every class or struct whose bases name one of them, transitively
(a template base counts through its arguments too).
Comments and literals do not count. Members of classes declared inside a
function body are not looked at (they live no longer than the call).
Exits 1 when anything is reported.

    check_weak_members.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, source_files  # noqa: E402

FOLDERS = ("frameworks/engine",)

PARENT = "the tree's own link: a node is removed from its parent (and its parent link cleared) before either ends"
DURING = "set only for the length of one call or load, cleared before it returns"
PART = "a child the node made for itself and keeps in its own tree, marked as its part (Node::markAsPartOf), which no removal takes away"
RETAINED = "retained by hand while set and released when it goes (not yet on RefPtr)"
RECORD = "a field of a record handed to a handler for the length of one call"
NOT_YET = "not yet moved onto WeakRef: "
SINGLETON = "the class's one instance: cleared where it ends (its destructor, or the destroy that deletes it)"
FOCUS_EVENT = "a field of a focus event made on the stack and dispatched within one call (ui/Focus.cpp)"

# file -> {member: why}
ALLOWED = {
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

ROOT_TYPE = "Ref"
SPECIFIERS = r"(?:(?:static|mutable|inline|constexpr|thread_local|const|volatile|class|struct)\s+)*"
RAW_MEMBER = re.compile(r"^" + SPECIFIERS + r"(?:::\s*)?(?:\w+\s*::\s*)*(\w+)\s*(?:const\s*)?\*(.*)$", re.S)
DERIVED_HEAD = re.compile(r"\b(?:class|struct)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?:(?!:)([^;{}()]*)\{")
BASE_WORDS = {"public", "protected", "private", "virtual"}
DECLARATOR = re.compile(r"^\s*\**\s*(?:const\s+)?(\w+)\s*(\[[^\]]*\]\s*)*(?:=|\{|,|$)", re.S)
ACCESS = re.compile(r"^\s*(?:public|private|protected)\s*:(?!:)")
NOT_DATA = re.compile(r"^\s*(?:using|typedef|friend|template|static_assert|enum|virtual|explicit|operator)\b")
CLASS_HEAD = re.compile(r"\b(?:class|struct|union)\b")
FUNCTION_TAIL = re.compile(r"(?:\)|\bconst|\boverride|\bfinal|\bnoexcept|\btry|->\s*[\w:<>*& ]+)\s*$")


def blank_directives(code):
    """Preprocessor lines (with their continuations) as spaces."""
    out, continued = [], False
    for line in code.split("\n"):
        if continued or line.lstrip().startswith("#"):
            continued = line.rstrip().endswith("\\")
            out.append(" " * len(line))
        else:
            out.append(line)
    return "\n".join(out)


def matching_brace(code, open_index):
    depth = 0
    for k in range(open_index, len(code)):
        if code[k] == "{":
            depth += 1
        elif code[k] == "}":
            depth -= 1
            if depth == 0:
                return k
    return len(code) - 1


def class_statements(code):
    """(position, text) of every statement directly in a class, struct or
    union body; brace initialisers stay in their statement, function bodies
    and everything inside functions are left out."""
    scopes, start, i, n = [], 0, 0, len(code)
    while i < n:
        c = code[i]
        in_class = bool(scopes) and scopes[-1] == "class"
        if c == "{":
            head = code[start:i]
            if re.search(r"\benum\b", head):
                i = matching_brace(code, i) + 1
                continue
            if CLASS_HEAD.search(head) and "(" not in head and "=" not in head:
                scopes.append("class")
                start = i + 1
            elif re.search(r"\bnamespace\b|\bextern\s*$", head) and not in_class:
                scopes.append("namespace")
                start = i + 1
            elif in_class and not FUNCTION_TAIL.search(head) and "(" not in head:
                i = matching_brace(code, i) + 1  # an initialiser: the statement goes on
                continue
            else:
                i = matching_brace(code, i) + 1  # a function body (or anything outside a class)
                start = i
                continue
        elif c == "}":
            if scopes:
                scopes.pop()
            start = i + 1
        elif c == ";":
            if in_class:
                yield start, code[start:i]
            start = i + 1
        i += 1


def counted_types(codes):
    """The names of Ref and of every class deriving from it, from the class
    heads in `codes` (sources with comments and literals blanked)."""
    bases = {}
    for code in codes:
        for head in DERIVED_HEAD.finditer(code):
            words = re.findall(r"\w+(?!\s*::)\b", head.group(2))
            bases.setdefault(head.group(1), set()).update(w for w in words if w not in BASE_WORDS)
    counted, grew = {ROOT_TYPE}, True
    while grew:
        grew = False
        for name, names in bases.items():
            if name not in counted and names & counted:
                counted.add(name)
                grew = True
    return counted


def raw_members(code, counted):
    """(position, type, name) of the raw pointer data members to counted types."""
    for start, text in class_statements(code):
        body = text
        while True:
            access = ACCESS.match(body)
            if not access:
                break
            body = body[access.end():]
        if NOT_DATA.match(body):
            continue
        match = RAW_MEMBER.match(body.strip())
        if not match or match.group(1) not in counted:
            continue
        declarators = match.group(2)
        # A function declaration: its name is followed by "(" before any "=".
        head = declarators.split("=", 1)[0].split("{", 1)[0]
        if "(" in head:
            continue
        offset = start + text.index(body) + (len(body) - len(body.lstrip()))
        for part in re.split(r",(?![^{]*\})", declarators):
            declarator = DECLARATOR.match(part)
            if declarator:
                yield offset, match.group(1), declarator.group(1)


def prepared(text):
    return blank_directives(blank_comments_and_strings(text))


def problems_in(path, text, used=None, counted=None, code=None):
    """A file's problems; `counted`: the counted types (by default those the
    file itself derives); `code`: the file already prepared."""
    code = prepared(text) if code is None else code
    if counted is None:
        counted = counted_types([code])
    allowed = ALLOWED.get(path, {})
    found = []
    for position, type_name, name in raw_members(code, counted):
        if used is not None:
            used.add((path, name))
        if name not in allowed:
            found.append(f"{path}:{line_of(code, position)}: raw {type_name}* member {name}: name the object "
                         "with ge::WeakRef (null once it ends) or hold it with ge::RefPtr")
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    # Each file is read and prepared once: the types come from all of them.
    codes = {path: prepared(text) for path, text in source_files(argv[1], FOLDERS)}
    counted = counted_types(codes.values())
    problems, used = [], set()
    for path, code in codes.items():
        problems += problems_in(path, None, used, counted, code)
    for path, members in sorted(ALLOWED.items()):
        for name in sorted(set(members) - {m for p, m in used if p == path}):
            problems.append(f"{path}: allowed to use member {name} but does not: narrow the list")
    for problem in problems:
        print(problem)
    print(f"weak members: {len(problems)} raw pointer member(s) to counted types outside the weak holder "
          f"({len(counted)} counted types)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
