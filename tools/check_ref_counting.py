#!/usr/bin/env python3
"""Retained engine objects are held by the RAII holder
(frameworks/engine/core/RefPtr.h, `ge::RefPtr`), not by hand.

Engine code here is every C++ source that can hold a `ge::Ref`: the engine
(frameworks/engine), the game's own code (frameworks/runtime-src), the
platform stand-ins (platform) and the SDKs (sdk). In it, a call of retain(),
release() or autorelease() - through `.`, `->`, a qualified name, inside a
member function without a receiver, or named as a member pointer - is
refused outside the files in ALLOWED, each listed with the kinds it may use
and why: the counting mechanism itself (Ref and the autorelease pool,
RefPtr, the retaining containers, the script-reference registry) and the
places not yet moved onto RefPtr. An allowance nothing uses any more fails
too, so the list only shrinks. `.release()` on a name the same file
declares as a std::unique_ptr is the standard library's, not a count.
Comments and literals do not count as calls. Exits 1 when anything is
reported.

    check_ref_counting.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, run_allowance_check  # noqa: E402

FOLDERS = ("frameworks/engine", "frameworks/runtime-src", "platform", "sdk")

KINDS = ("retain", "release", "autorelease")
# The name, with any qualification (x->Ref::release()), before its "(".
# Ref's take no arguments, so a call with some (context->release(x)) is
# another class's.
CALL = re.compile(r"((?:\b\w+\s*::\s*)*)\b(retain|release|autorelease)\s*\(\s*\)")
MEMBER_POINTER = re.compile(r"&\s*(?:\w+\s*::\s*)+(retain|release|autorelease)\b")
# Words before a bare name that still make it a call, not a declaration.
CALL_KEYWORDS = ("return", "else", "do", "co_return")

MECHANISM = "the counting mechanism itself"
FACTORY = "a create function of its own: hands its new object to the autorelease pool, as createWith does"
NOT_YET = "not yet on RefPtr: "

# file -> (kinds it may use, why).
ALLOWED = {
    # The mechanism.
    "frameworks/engine/core/Ref.h": ({"autorelease"}, MECHANISM + ": createWith"),
    "frameworks/engine/core/Ref.cpp": ({"release"}, MECHANISM + ": the autorelease pool"),
    "frameworks/engine/core/RefPtr.h": ({"retain", "release"}, MECHANISM + ": the holder"),
    "frameworks/engine/core/Vector.h": ({"retain", "release"}, "the retaining container ge::Vector"),
    "frameworks/engine/core/Map.h": ({"retain", "release"}, "the retaining container ge::Map"),
    "frameworks/engine/core/ObjectArray.cpp": ({"retain", "release"}, "the retaining array under __Array"),
    "frameworks/engine/core/legacy/__Array.cpp": ({"retain", "release", "autorelease"},
                                                  "the legacy retaining container __Array"),
    "frameworks/engine/core/legacy/__Dictionary.cpp": ({"retain", "release"},
                                                       "the legacy retaining container __Dictionary"),
    "frameworks/engine/scripting/lua-bindings/manual/LuaScriptLinks.cpp": (
        {"retain", "release"}, "the script-reference registry: what scripts retained"),
    "frameworks/engine/scripting/lua-bindings/manual/LuaValue.cpp": (
        {"retain", "release"}, "a script value holding an object, copied by value like a holder"),
    "frameworks/engine/scripting/lua-bindings/manual/LuaTextureHandlers.cpp": (
        {"release"}, "LuaFunctionRef::release lets go of a Lua function, not an engine object"),
    "frameworks/engine/scripting/lua-bindings/manual/CustomGUIReader.cpp": (
        {"release"}, "the script-reference registry: a reader a script registered"),
    "frameworks/engine/scripting/lua-bindings/manual/LuaFrameSupport.cpp": (
        {"release"}, "the script-reference registry: a function handle's last reference"),
    "frameworks/engine/scripting/lua-bindings/manual/lua_ge_audio_manual.cpp": (
        {"release"}, "the script-reference registry: a function handle's last reference"),
    "frameworks/engine/scripting/lua-bindings/manual/lua_ge_utils.cpp": (
        {"release"}, "the script-reference registry: a function handle's last reference"),
    "frameworks/engine/scripting/lua-bindings/manual/lua_ge_xml_http_request.cpp": (
        {"retain", "release"}, "a script's request keeps itself alive while its transfer runs"),
    "frameworks/engine/scripting/lua-bindings/manual/lua_ge_scenebuilder_manual.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/scripting/lua-bindings/manual/lua_ge_studio_manual.cpp": ({"autorelease"}, FACTORY),
    # Create functions written out by hand.
    "frameworks/engine/armature/Armature.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/armature/ArmatureAnimation.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/armature/BatchNode.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/armature/Bone.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/armature/DecorativeDisplay.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/armature/DisplayManager.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/armature/Skin.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/armature/Tween.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/network/AssetsManagerEx.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/studio/ActionManagerEx.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/studio/ActionObject.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/studio/ActionTimelineData.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/studio-nodes/ComAudio.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/studio-timeline/ActionTimeline.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/studio-timeline/Frame.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/studio-timeline/Timeline.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/text/FontCharMap.cpp": ({"autorelease"}, FACTORY),
    "frameworks/engine/text/FontFreeType.cpp": ({"autorelease"}, FACTORY),
    # Not yet moved onto RefPtr.
    "frameworks/engine/actions/AnimationCache.cpp": ({"release"}, NOT_YET + "the shared cache's teardown"),
    "frameworks/engine/armature/ArmatureDataManager.cpp": ({"release"}, NOT_YET + "the shared manager's teardown"),
    "frameworks/engine/armature/ColliderDetector.cpp": ({"release"}, NOT_YET + "a physics body of a collider"),
    "frameworks/engine/armature/DataReaderHelper.cpp": ({"retain", "release"},
                                                         NOT_YET + "records swapped in while loading"),
    "frameworks/engine/audio/AudioManager.cpp": ({"release"}, NOT_YET + "the shared manager, its engine and channels"),
    "frameworks/engine/audio/SimpleAudioPlatform.cpp": ({"release"}, NOT_YET + "the shared buffer manager"),
    "frameworks/engine/audio/SoundEngine.cpp": ({"release", "autorelease"}, NOT_YET + "sources"),
    "frameworks/engine/core/Configuration.cpp": ({"release"}, NOT_YET + "the shared configuration's teardown"),
    "frameworks/engine/core/Scheduler.cpp": ({"retain", "release", "autorelease"},
                                             NOT_YET + "timers and entries kept alive while they run"),
    "frameworks/engine/director/Director.cpp": ({"release"}, "the shared Director lets go of itself at purge"),
    "frameworks/engine/director/DirectorStats.cpp": ({"retain", "release"}, NOT_YET + "the statistics labels"),
    "frameworks/engine/director/ScreenCapture.cpp": ({"release"}, NOT_YET + "the capture's image, in a shared_ptr"),
    "frameworks/engine/editor-support/skel/SkelEngine.cpp": ({"retain", "release"},
                                                             NOT_YET + "textures held through the skeleton "
                                                             "library's untyped renderer object"),
    "frameworks/engine/effects/ParticleExamples.cpp": ({"release"}, NOT_YET + "a decoded image"),
    "frameworks/engine/effects/ParticleSystem.cpp": ({"release"}, NOT_YET + "a decoded image"),
    "frameworks/engine/extension/TableView.cpp": ({"retain", "autorelease"}, NOT_YET + "a recycled cell handed out"),
    "frameworks/engine/network/AssetsManager.cpp": ({"retain", "release", "autorelease"},
                                                    NOT_YET + "the manager kept alive while its download runs"),
    "frameworks/engine/network/WebSocket.cpp": ({"release"}, NOT_YET + "the socket's thread helper"),
    "frameworks/engine/physics/PhysicsContact.cpp": ({"release"}, NOT_YET + "pooled contacts"),
    "frameworks/engine/physics/PhysicsWorld.cpp": ({"release"}, NOT_YET + "pooled contacts"),
    "frameworks/engine/platform-linux/GLView.cpp": ({"release"}, NOT_YET + "the touches of an event"),
    "frameworks/engine/renderer/GLProgramCache.cpp": ({"release"}, NOT_YET + "the shared cache and its programs"),
    "frameworks/engine/renderer/GLProgramStateCache.cpp": ({"release"}, NOT_YET + "cached program states"),
    "frameworks/engine/renderer/TextureCache.cpp": ({"release", "autorelease"},
                                                    NOT_YET + "images and textures while loading"),
    "frameworks/engine/scene/ActionManager.cpp": ({"retain", "release"},
                                                  NOT_YET + "targets and actions kept alive while they run"),
    "frameworks/engine/scene/ChildDetach.cpp": (
        {"retain", "autorelease"},
        "a node a removal asked from another change's hooks takes away is kept until the autorelease pool is next "
        "cleared (retained, then autoreleased), which RefPtr has no form for: the functions up the stack use it"),
    "frameworks/engine/scene/ComponentContainer.cpp": ({"retain", "release"}, NOT_YET + "components and their owner"),
    "frameworks/engine/scene/DrawPrimitives.cpp": ({"retain", "release"}, NOT_YET + "the drawing program"),
    "frameworks/engine/scene/EventDispatcher.cpp": ({"retain", "release"},
                                                    NOT_YET + "listeners kept alive while the tables change"),
    "frameworks/engine/scene/Layer.cpp": ({"retain", "release"}, NOT_YET + "the multiplexed layers"),
    "frameworks/engine/scene/Node.cpp": ({"retain", "release"},
                                         NOT_YET + "the physics body, reached through the physics seam"),
    "frameworks/engine/scene/RenderTexture.cpp": ({"release"}, NOT_YET + "a read-back image"),
    "frameworks/engine/scene/Sprite.cpp": ({"release"}, NOT_YET + "a decoded image"),
    "frameworks/engine/scene/SpriteFrameCache.cpp": ({"release"}, NOT_YET + "the shared cache's teardown"),
    "frameworks/engine/scenebuilder/NodeLoaders.cpp": ({"retain", "release"}, NOT_YET + "the registered loaders"),
    "frameworks/engine/scenebuilder/SBReader.cpp": ({"retain", "autorelease"}, NOT_YET + "the read result"),
    "frameworks/engine/studio-nodes/CSLoader.cpp": ({"retain", "release", "autorelease"},
                                                    NOT_YET + "nodes while a file is read"),
    "frameworks/engine/studio-scenes/SceneReader.cpp": ({"retain", "autorelease"}, NOT_YET + "the read result"),
    "frameworks/engine/studio-scenes/TriggerMng.cpp": ({"retain", "release"}, NOT_YET + "the registered triggers"),
    "frameworks/engine/text/FontAtlas.cpp": ({"release"}, NOT_YET + "page textures"),
    "frameworks/engine/text/FontAtlasCache.cpp": ({"release"}, NOT_YET + "cached atlases"),
    "frameworks/engine/text/FontFNT.cpp": ({"release", "autorelease"}, NOT_YET + "the font's atlas"),
    "frameworks/engine/text/Label.cpp": ({"release", "autorelease"}, NOT_YET + "textures and a failed label"),
    "frameworks/engine/ui/EditBoxImplCommon.cpp": ({"retain", "autorelease"}, NOT_YET + "the edit box handed out"),
    "frameworks/runtime-src/Classes/SdkViewOverlay.cpp": ({"release"}, NOT_YET + "the shared overlay"),
    "frameworks/runtime-src/Classes/sdk/AppControllerSdk.cpp": ({"retain", "release"},
                                                                NOT_YET + "alerts and timers shown"),
    "platform/app/AlertController.cpp": ({"retain", "release", "autorelease"}, NOT_YET + "alerts while shown"),
    "platform/app/RunLoop.cpp": ({"retain", "release", "autorelease"}, NOT_YET + "scheduled timers"),
    "sdk/operations/facade/SdkTimers.cpp": ({"retain"}, NOT_YET + "tickers and sources handed to the run loop"),
    "sdk/operations/facade/StatisticsSDKAPIOrders.cpp": ({"retain"}, NOT_YET + "the order poll handed to the run loop"),
}


def unique_pointer_names(code):
    """Names the file declares as std::unique_ptr (their release() hands
    the pointer over; it counts nothing)."""
    names = set(re.findall(r"\bunique_ptr\s*<[^;{}()]*>\s*&{0,2}\s*(\w+)\s*[;=({,)]", code))
    names |= set(re.findall(r"\b(\w+)\s*=\s*(?:std\s*::\s*)?make_unique\b", code))
    return names


def is_call(code, match, unique_pointers):
    """Whether the name at `match` is a call of the counting functions, not
    a declaration or definition of them (`void retain();`,
    `void Ref::release() {`) nor a unique_ptr's release()."""
    before = code[:match.start()].rstrip()
    if before.endswith(".") or before.endswith("->"):
        if match.group(2) == "release" and not match.group(1):
            receiver = re.search(r"(\w+)\s*(?:\.|->)$", before)
            if receiver and before.endswith(".") and receiver.group(1) in unique_pointers:
                return False
        return True
    # A qualified name without a receiver is Ref's only when Ref qualifies
    # it (AudioDevice::release() is another class's static function).
    if match.group(1) and not re.search(r"\bRef\s*::\s*$", match.group(1)):
        return False
    # A bare name (inside a member function) or Ref::release(): a call
    # unless a type or a declarator comes first.
    word = re.search(r"(\w+)$", before)
    if word:
        return word.group(1) in CALL_KEYWORDS
    return not before.endswith(("*", "&", "~"))


def problems_in(path, text, used=None):
    code = blank_comments_and_strings(text)
    allowed_kinds = ALLOWED.get(path, (set(), ""))[0]
    unique_pointers = unique_pointer_names(code)
    found = []

    def report(position, kind):
        if used is not None:
            used.add((path, kind))
        if kind not in allowed_kinds:
            found.append(f"{path}:{line_of(code, position)}: {kind}() by hand: hold the object in a ge::RefPtr")

    for match in CALL.finditer(code):
        if is_call(code, match, unique_pointers):
            report(match.start(2), match.group(2))
    for match in MEMBER_POINTER.finditer(code):
        report(match.start(1), match.group(1))
    return found


def main(argv):
    return run_allowance_check(argv, __doc__.strip().splitlines()[-1], FOLDERS, ALLOWED, problems_in,
                               "reference counting: {} count(s) kept by hand outside the holder", "{}()")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
