#!/usr/bin/env python3
"""Work kept for later holds what it touches until it has run.

Judged on the compiler's view (tools/ast_facts.py). In frameworks/engine, a
callable kept past the call that makes it must hold what it captures. The
callables are lambdas, `std::bind` and `std::bind_front` results (a member
function bound to an object included), and the functions and arguments
handed to `std::thread` or `std::async`. A callable is kept when it goes,
directly or through locals, records (a braced record pushed into a
container) or captures of other lambdas, into a member or a global, a
container's insertion (push_back, emplace, insert, ...), a thread, a
return, or an argument of a function that keeps that parameter: one whose
body sends the parameter to any of these, derived from the code to a fixed
point (the scheduler, timers, listeners, actions, worker queues, the main
thread's queue). What it must not capture without a hold: `this` (named,
or implied by `=` or `&` and a member's use), anything by reference, or a
value whose type points or refers to a class derived from `ge::Ref` (a
`self = this`, an init-capture of a cast of `this`, a local such as
`auto p = getParent()`), as the compiler types it. A hold is a captured
`RefPtr` or `WeakRef` made of the object (for `this`, also a shared or weak
liveness token the object lets go of when it ends).

A render command's function may capture `this` where the same function
queues it with `this` as its owner (Renderer::addCommand(command, this)):
the renderer holds the owner until the queue is rendered or cleaned.

A file's remaining cases are allowed by where the work is kept (the member,
the function called, `std::thread`, `return`) in ALLOWED, each with why it
cannot run on a freed object; an allowance nothing uses fails, so the list
only shrinks. Exits 1 when anything is reported.

    check_stored_work.py ROOT BUILD
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ast_facts  # noqa: E402

OWN_LISTENER = ("a listener the object made for itself and registered for its own node (or removed by its "
                "destructor): the dispatcher drops it when the node is cleaned up or ends")
OWN_MEMBER = "kept in a member of the object itself (or of a part it owns and never hands out), which ends with it"
OWN_NODE_CALLBACK = ("the node's own callback member, given the node itself: it is called by the node and "
                     "ends with it")
WITHDRAWN = "withdrawn by the object's destructor before it is freed: "

# file -> {where the work is kept: why it cannot run on a freed object}
ALLOWED = {
    "frameworks/engine/audio/AudioEngineImpl.cpp": {
        "queuePlayCallback": "a cache of the implementation's own; its queued starts run on the preload pool, "
                             "which AudioEngine::end deletes (joining it) before the implementation ends"},
    "frameworks/engine/audio/AudioManager.cpp": {"setFinishHandler": OWN_MEMBER},
    "frameworks/engine/core/Console.cpp": {"addLogSink": WITHDRAWN + "~Console removes its log sink"},
    "frameworks/engine/extension/Control.cpp": {
        "onTouchBegan": OWN_LISTENER, "onTouchMoved": OWN_LISTENER, "onTouchEnded": OWN_LISTENER,
        "onTouchCancelled": OWN_LISTENER},
    "frameworks/engine/extension/ScrollView.cpp": {
        "onTouchBegan": OWN_LISTENER, "onTouchMoved": OWN_LISTENER, "onTouchEnded": OWN_LISTENER,
        "onTouchCancelled": OWN_LISTENER},
    "frameworks/engine/menus/Menu.cpp": {
        "onTouchBegan": OWN_LISTENER, "onTouchMoved": OWN_LISTENER, "onTouchEnded": OWN_LISTENER,
        "onTouchCancelled": OWN_LISTENER},
    "frameworks/engine/network/AssetsManager.cpp": {
        "post": "the manager retains itself on the main thread while its worker runs; the worker's last task, "
                "posted after these, releases it there",
        "onFolderCreated": "an option of the extraction the worker runs and waits for within the same job",
        "std::thread": "the manager retains itself just before it starts its worker; the worker's last task "
                       "releases it on the main thread"},
    "frameworks/engine/network/AssetsManagerEx.cpp": {
        "_onSuccess": WITHDRAWN + "the manager cancels its own downloader, which reports nothing after that; "
                      "each callback holds the manager while it runs",
        "_onError": WITHDRAWN + "as _onSuccess", "_onProgress": WITHDRAWN + "as _onSuccess"},
    "frameworks/engine/network/EventAssetsManagerEx.cpp": {"init": OWN_MEMBER},
    "frameworks/engine/physics/PhysicsContact.cpp": {"init": OWN_MEMBER},
    "frameworks/engine/scene/EventListener.cpp": {"init": OWN_MEMBER},
    "frameworks/engine/scene/Layer.cpp": {
        "create": OWN_LISTENER, "onKeyPressed": OWN_LISTENER, "onKeyReleased": OWN_LISTENER,
        "onTouchBegan": OWN_LISTENER, "onTouchMoved": OWN_LISTENER, "onTouchEnded": OWN_LISTENER,
        "onTouchCancelled": OWN_LISTENER, "onTouchesBegan": OWN_LISTENER, "onTouchesMoved": OWN_LISTENER,
        "onTouchesEnded": OWN_LISTENER, "onTouchesCancelled": OWN_LISTENER},
    "frameworks/engine/scene/Scene.cpp": {
        "addCustomEventListener": WITHDRAWN + "~Scene removes its projection listener"},
    "frameworks/engine/scripting/lua-bindings/manual/lua_ge_manual.cpp": {
        "setOnEnterCallback": OWN_NODE_CALLBACK, "setOnExitCallback": OWN_NODE_CALLBACK,
        "setonEnterTransitionDidFinishCallback": OWN_NODE_CALLBACK,
        "setonExitTransitionDidStartCallback": OWN_NODE_CALLBACK},
    "frameworks/engine/scripting/lua-bindings/manual/lua_ge_services_manual.cpp": {
        "onKeyPressed": "the listener's own callback, given the listener itself",
        "onMouseDown": "the listener's own callback, given the listener itself",
        "onTouchBegan": "the listener's own callback, given the listener itself",
        "onTouchMoved": "the listener's own callback, given the listener itself",
        "onTouchEnded": "the listener's own callback, given the listener itself",
        "onTouchCancelled": "the listener's own callback, given the listener itself",
        "onTouchesBegan": "the listener's own callback, given the listener itself"},
    "frameworks/engine/scripting/lua-bindings/manual/lua_ge_skel_manual.cpp": {
        "setStartListener": OWN_NODE_CALLBACK, "setEndListener": OWN_NODE_CALLBACK,
        "setCompleteListener": OWN_NODE_CALLBACK, "setEventListener": OWN_NODE_CALLBACK},
    "frameworks/engine/scripting/lua-bindings/manual/lua_ge_xml_http_request.cpp": {
        "schedulePerFrame": WITHDRAWN + "the timer is keyed by the request, which unschedules it when it stops "
                            "timing and in its destructor"},
    "frameworks/engine/studio-nodes/CSLoader.cpp": {"emplace": OWN_MEMBER},
    "frameworks/engine/studio-scenes/InputDelegate.cpp": {
        "create": OWN_LISTENER, "onKeyPressed": OWN_LISTENER, "onKeyReleased": OWN_LISTENER,
        "onTouchBegan": OWN_LISTENER, "onTouchMoved": OWN_LISTENER, "onTouchEnded": OWN_LISTENER,
        "onTouchCancelled": OWN_LISTENER, "onTouchesBegan": OWN_LISTENER, "onTouchesMoved": OWN_LISTENER,
        "onTouchesEnded": OWN_LISTENER, "onTouchesCancelled": OWN_LISTENER},
    "frameworks/engine/studio-scenes/TriggerMng.cpp": {
        "create": WITHDRAWN + "a trigger removes its listeners when it ends; the callback holds the trigger"},
    "frameworks/engine/studio/WidgetReader.cpp": {"boolFromText": OWN_MEMBER},
    "frameworks/engine/text/Label.cpp": {
        "addCustomEventListener": WITHDRAWN + "~Label removes its atlas-reset listener"},
    "frameworks/engine/transitions/TransitionScene.cpp": {
        "create": WITHDRAWN + "run through runOnScene, whose actions ~TransitionScene stops"},
    "frameworks/engine/transitions/TransitionTiles.cpp": {
        "create": WITHDRAWN + "run through runGridAction and runOnScene, whose actions ~TransitionScene stops"},
    "frameworks/engine/ui/EditBox.cpp": {"addTouchEventListener": OWN_NODE_CALLBACK},
    "frameworks/engine/ui/Focus.cpp": {
        "onKeyReleased": WITHDRAWN + "the navigation controller removes its keyboard listener when it ends",
        "onPassFocusToChild": OWN_NODE_CALLBACK},
    "frameworks/engine/ui/Layout.cpp": {"onPassFocusToChild": OWN_NODE_CALLBACK},
    "frameworks/engine/ui/VideoPlayer.cpp": {"setStateChangeCallback": OWN_MEMBER, "setFinishCallback": OWN_MEMBER},
    "frameworks/engine/ui/WebView.cpp": {
        "shouldStartLoading": OWN_MEMBER, "didFinishLoading": OWN_MEMBER, "didFailLoading": OWN_MEMBER,
        "onJsCallback": OWN_MEMBER},
    "frameworks/engine/ui/Widget.cpp": {
        "onFocusChanged": OWN_NODE_CALLBACK, "onTouchBegan": OWN_LISTENER, "onTouchMoved": OWN_LISTENER,
        "onTouchEnded": OWN_LISTENER, "onTouchCancelled": OWN_LISTENER},
}


JOINED = "a thread of the object's own, joined before the object ends: "
MENDED_ELSEWHERE = "being mended elsewhere (worker threads hold what they touch): "
OWN_RENDER_COMMAND = ("the node's own render command (a member), queued only with the node as its owner, which the "
                      "renderer holds until the command is drawn")
RETURNED_COMMAND = "returned to the console's command table, which the console owns and clears before it ends"

# Found since the check reads the compiler's view: threads, render commands
# set where another function queues them, returned callables.
for _path, _sinks in {
    "frameworks/engine/armature/DataReaderHelper.cpp": {
        "std::thread": MENDED_ELSEWHERE + "the loader thread, joined by the helper's end"},
    "frameworks/engine/renderer/TextureCache.cpp": {
        "std::thread": MENDED_ELSEWHERE + "the loader thread, joined by the cache's end"},
    "frameworks/engine/scene/SpriteFrameCache.cpp": {
        "std::thread": MENDED_ELSEWHERE + "the removal worker, joined by the cache's end"},
    "frameworks/engine/audio/AudioPlayer.cpp": {"std::thread": JOINED + "~AudioPlayer joins the stream thread"},
    "frameworks/engine/audio/LongAudioPlayer.cpp": {"std::thread": JOINED + "~LongAudioPlayer stops and joins it"},
    "frameworks/engine/core/Console.cpp": {"std::thread": JOINED + "the console stops and joins its listener"},
    "frameworks/engine/network/WebSocket.cpp": {"std::thread": JOINED + "the helper joins its sub-thread"},
    "frameworks/engine/platform-linux/DesktopWindow.cpp": {
        "std::thread": JOINED + "stopWatching wakes and joins the display watch"},
    "frameworks/engine/network/HttpClient.cpp": {
        "std::thread": "the response is held (a RefPtr) by the worker record the thread captures with it; the "
                       "client joins its workers"},
    "frameworks/engine/scene/DrawNode.cpp": {"func": OWN_RENDER_COMMAND},
    "frameworks/engine/scene/Layer.cpp": {"func": OWN_RENDER_COMMAND},
    "frameworks/engine/scene/ProgressTimer.cpp": {"func": OWN_RENDER_COMMAND},
    "frameworks/engine/core/ConsoleCommands.cpp": {"return": RETURNED_COMMAND},
    "frameworks/engine/director/ConsoleCommands.cpp": {"return": RETURNED_COMMAND},
    "frameworks/engine/scripting/lua-bindings/manual/lua_ge_physics_manual.cpp": {
        "return": "a function made and called within the handler's one call"},
    "frameworks/engine/scripting/lua-bindings/manual/lua_ge_services_manual.cpp": {
        "return": "a function made and called within the handler's one call",
        "onTouchesBegan": "the listener's own callback, given the listener itself",
        "onTouchesMoved": "the listener's own callback, given the listener itself",
        "onTouchesEnded": "the listener's own callback, given the listener itself",
        "onTouchesCancelled": "the listener's own callback, given the listener itself",
        "onKeyReleased": "the listener's own callback, given the listener itself",
        "onMouseMove": "the listener's own callback, given the listener itself",
        "onMouseUp": "the listener's own callback, given the listener itself",
        "onMouseScroll": "the listener's own callback, given the listener itself"},
}.items():
    ALLOWED.setdefault(_path, {}).update(_sinks)

# Where a callable is kept whatever it is handed to next.
KEPT_PREFIXES = ("member:", "store:", "global:", "thread", "return")


def _call_key(sink):
    target, index = sink.split(":", 1)[1].rsplit("#", 1)
    return target, int(index)


def keeping_parameters(facts):
    """(function id, parameter index) of every callable parameter a
    function keeps, to a fixed point."""
    facts = [f for f in facts if f["k"] == "keeps"]
    kept, names, grew = set(), set(), True
    while grew:
        grew = False
        for fact in facts:
            key = (fact["id"], fact["i"])
            if key not in kept and any(is_kept(s, kept, names) for s in fact["s"]):
                kept.add(key)
                names.add((fact["n"], fact["i"]))
                grew = True
    return kept, names


def is_kept(sink, kept, names):
    if sink.startswith(KEPT_PREFIXES):
        return True
    if sink.startswith("call:"):
        return _call_key(sink) in kept
    if sink.startswith("name:"):
        return _call_key(sink) in names
    return False


def sink_label(sink):
    """How an allowance names where work is kept."""
    if sink.startswith(("member:", "store:", "global:")):
        return sink.split(":", 1)[1]
    if sink.startswith(("call:", "name:")):
        return _call_key(sink)[0].replace("(anonymous namespace)", "").split("(")[0].split("::")[-1]
    return {"thread": "std::thread"}.get(sink, sink)


def unheld(work, counted):
    """What a kept callable captures without a hold."""
    held, token = set(), False
    for capture in work["c"]:
        if capture.get("hold") == "token":
            token = True
        if capture.get("hold"):
            held.update(capture.get("of", ()))
    lacks = []
    if work["this"] and not token and "this" not in held:
        lacks.append("this")
    for capture in work["c"]:
        if capture.get("hold"):
            continue
        if capture.get("ref"):
            lacks.append(f"&{capture['n']}")
        elif capture["n"] not in held:
            named = sorted(p for p in capture["p"] if p in counted)
            if named:
                lacks.append(f"{capture['n']} ({', '.join(named)})")
    return lacks


def findings(facts):
    """(work fact, what it lacks, where it is kept) of every kept callable
    that captures something without a hold."""
    counted = {fact["n"] for fact in facts if fact["k"] == "ref"}
    kept, names = keeping_parameters(facts)
    found, seen = [], set()
    for work in sorted((f for f in facts if f["k"] == "work"), key=lambda f: (f["f"], f["l"])):
        key = (work["f"], work["l"], work["w"], work["fn"])
        if key in seen:
            continue
        seen.add(key)
        sinks = sorted(s for s in work["s"] if is_kept(s, kept, names))
        if not sinks:
            continue
        lacks = unheld(work, counted)
        if work.get("queued") and all(s == "member:func" for s in sinks):
            lacks = [lack for lack in lacks if lack != "this"]
        if lacks:
            found.append((work, lacks, sorted({sink_label(s) for s in sinks})))
    return found


def judge(facts, allowed=None):
    allowed = ALLOWED if allowed is None else allowed
    problems, used = [], set()
    for work, lacks, labels in findings(facts):
        for label in labels:
            used.add((work["f"], label))
        if all(label in allowed.get(work["f"], {}) for label in labels):
            continue
        problems.append(f"{work['f']}:{work['l']}: a {work['w']} kept by {', '.join(labels)} captures "
                        f"{', '.join(lacks)} without a hold (capture a RefPtr or WeakRef of it, or let the "
                        "object's end withdraw the work)")
    for path, sinks in sorted(allowed.items()):
        for sink in sorted(set(sinks) - {s for p, s in used if p == path}):
            problems.append(f"{path}: allowed to keep work by {sink} but does not: narrow the list")
    return problems


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1])
        return 2
    problems = judge(ast_facts.load(argv[2]))
    for problem in problems:
        print(problem)
    print(f"{len(problems)} kept callable(s) without a hold of what they capture")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
