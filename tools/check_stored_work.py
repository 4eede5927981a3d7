#!/usr/bin/env python3
"""Work kept for later holds what it touches until it has run.

In frameworks/engine, a lambda that is kept past the call that makes it
(assigned to a member or through a pointer, pushed into a container, passed
to a function that keeps its callable, or named and then kept so) must not
capture `this`, everything by reference (`&`), a name by reference (`&x`),
everything by copy (`=`) while it uses the object's members, or a raw pointer
to an engine object (a type derived from Ref), without a hold of it in the
same capture list: a `RefPtr` or `WeakRef` made of it, `shared_from_this()`
or `weak_from_this()`, or (for `this`) a shared or weak liveness token the
object lets go of when it ends.

Nothing is listed by hand: the engine object types are the classes whose
heads derive from Ref, at any depth; the functions that keep their callable
are those with a callable parameter (a std::function, an alias of one, or a
template parameter) that their body assigns, moves or pushes into something,
captures in a lambda, or hands to another function that keeps it.

A file's remaining cases are allowed by where the work is kept (the member
assigned or the function called) in ALLOWED, each with why it cannot run on
a freed object; an allowance nothing uses fails, so the list only shrinks.
Comments and literals do not count. Exits 1 when anything is reported.

    check_stored_work.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, matching, source_files  # noqa: E402

FOLDERS = ("frameworks/engine",)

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
        "postLast": "the worker's last task: it releases the manager's hold on itself on the main thread",
        "onFolderCreated": "an option of the extraction the worker runs and waits for within the same job"},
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

# A render command's function may capture `this` when the code that sets it
# queues the command with `this` as its owner: the renderer holds the owner
# until the queue is rendered or cleaned (renderer/Renderer.h, addCommand).
QUEUED_WITH_OWNER = re.compile(r"\baddCommand\s*\([^;]*,\s*this\s*[,)]")


def rest_of_blocks(code, position, levels=2):
    """The text from `position` to the end of the block it is in, and of the
    `levels` - 1 blocks around that."""
    depth = 0
    for k in range(position, len(code)):
        if code[k] == "{":
            depth += 1
        elif code[k] == "}":
            depth -= 1
            if depth <= -levels:
                return code[position:k]
    return code[position:]




CALLABLE_TYPE = re.compile(r"\bstd\s*::\s*function\s*<")
STORE_CALLS = ("push_back", "emplace_back", "push_front", "emplace_front", "push", "emplace", "insert",
               "emplace_hint", "try_emplace", "insert_or_assign")
HOLD_EXPRESSION = re.compile(r"\b(?:RefPtr|WeakRef|shared_from_this|weak_from_this|make_shared|shared_ptr|weak_ptr)\b")
HOLD_TYPE = re.compile(r"\b(?:RefPtr|WeakRef|shared_ptr|weak_ptr)\s*<")
KEYWORDS = {"if", "while", "for", "switch", "return", "sizeof", "catch", "decltype", "alignof", "static_assert",
            "operator", "new", "delete", "throw", "case", "co_return", "else", "do"}


def code_of(text):
    return blank_comments_and_strings(text)


def class_bases(files):
    """name -> set of base names, from every class head in `files`."""
    bases = {}
    head = re.compile(r"\b(?:class|struct)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?:\s*([^{;()]*)\{")
    for _, code in files:
        for match in head.finditer(code):
            names = set()
            for base in match.group(2).split(","):
                base = re.sub(r"<.*", "", base)
                words = re.findall(r"\w+", base)
                words = [w for w in words if w not in ("public", "protected", "private", "virtual")]
                if words:
                    names.add(words[-1])
            bases.setdefault(match.group(1), set()).update(names)
    return bases


def ref_types(files):
    """The names of the classes derived from Ref, at any depth (Ref too)."""
    bases = class_bases(files)
    found = {"Ref"}
    changed = True
    while changed:
        changed = False
        for name, parents in bases.items():
            if name not in found and parents & found:
                found.add(name)
                changed = True
    return found


def callable_aliases(files):
    """Names that stand for a std::function type (using X = std::function...)."""
    names = set()
    for _, code in files:
        for match in re.finditer(r"\busing\s+(\w+)\s*=\s*std\s*::\s*function\s*<", code):
            names.add(match.group(1))
        for match in re.finditer(r"\btypedef\s+std\s*::\s*function\s*<", code):
            end = matching(code, match.end() - 1, "<", ">")
            name = re.match(r"\s*(\w+)\s*;", code[end:])
            if name:
                names.add(name.group(1))
    return names


FUNCTION_HEAD = re.compile(r"(?:~?\b(\w+))\s*\(")


def functions(code):
    """(name, parameters text, body start, body end) of every function
    definition in `code`."""
    for match in FUNCTION_HEAD.finditer(code):
        name = match.group(1)
        if name in KEYWORDS:
            continue
        close = matching(code, match.end() - 1, "(", ")")
        tail = re.match(r"(?:\s*(?:const|override|final|noexcept|mutable|volatile|&&|&))*\s*"
                        r"(?:->\s*[\w:<>*&, ]+)?\s*(?::[^;{]*?(?:\([^;]*?\)|\{[^;]*?\})\s*)*\{", code[close:])
        if not tail:
            continue
        start = close + tail.end() - 1
        end = matching(code, start, "{", "}")
        yield name, code[match.end():close - 1], start, end


def callable_parameters(parameters, aliases, template_names):
    """Names of the parameters whose type is callable."""
    names = []
    depth, current, pieces = 0, "", []
    for c in parameters:
        depth += {"<": 1, "(": 1, "[": 1, ">": -1, ")": -1, "]": -1}.get(c, 0)
        if c == "," and depth == 0:
            pieces.append(current)
            current = ""
        else:
            current += c
    pieces.append(current)
    for piece in pieces:
        piece = piece.split("=", 1)[0].strip()
        name = re.search(r"(\w+)\s*$", piece)
        if not name:
            continue
        kind = piece[:name.start()]
        words = set(re.findall(r"\w+", kind))
        if CALLABLE_TYPE.search(kind) or words & aliases or words & template_names:
            names.append((name.group(1), bool(words & template_names)))
    return names


def is_argument(arguments, name):
    """Whether `name` itself (or moved or forwarded) is one of the arguments."""
    n = re.escape(name)
    whole = r"(?:std\s*::\s*move\s*\(\s*" + n + r"\s*\)|std\s*::\s*forward\s*<[^>]*>\s*\(\s*" + n + r"\s*\)|" + n + ")"
    return any(re.fullmatch(whole, piece) for piece in split_top(arguments))


def keeps(body, parameter, storing):
    """Whether `body` keeps the callable `parameter` past the call."""
    p = re.escape(parameter)
    value = r"(?:std\s*::\s*move\s*\(\s*" + p + r"\s*\)|std\s*::\s*forward\s*<[^>]*>\s*\(\s*" + p + r"\s*\)|" + p + r")"
    if re.search(r"(?<![=!<>])=\s*" + value + r"\s*;", body):
        return True
    if re.search(r"\[[^\]]*\b" + p + r"\b[^\]]*\]", body):  # captured by a lambda
        return True
    if re.search(r"[{,]\s*" + value + r"\s*[,}]", body):  # a record made of it
        return True
    for call in re.finditer(r"\b(\w+)\s*(?:<[^<>()]*>)?\s*\(", body):
        name = call.group(1)
        if name not in STORE_CALLS and name not in storing:
            continue
        if is_argument(body[call.end():matching(body, call.end() - 1, "(", ")") - 1], parameter):
            return True
    return False


def storing_functions(files, aliases):
    """Names of the functions that keep a callable parameter, to a fixed point."""
    candidates = []
    for _, code in files:
        for name, parameters, start, end in functions(code):
            before = code[max(0, start - 2000):start]
            templates = set()
            template = re.findall(r"template\s*<([^<>]*)>[^;{}]*$", before)
            if template:
                templates = set(re.findall(r"(?:typename|class)\s+(\w+)", template[-1]))
            body = code[start:end]
            # A template parameter counts as a callable where the body calls it.
            names = [p for p, templated in callable_parameters(parameters, aliases, templates)
                     if not templated or re.search(r"(?<![\w.>])" + re.escape(p) + r"\s*\(", body)]
            if names:
                candidates.append((name, names, code[start:end]))
    storing = set()
    changed = True
    while changed:
        changed = False
        for name, names, body in candidates:
            if name not in storing and any(keeps(body, p, storing) for p in names):
                storing.add(name)
                changed = True
    return storing


class Scanner:
    def __init__(self, files):
        self.types = ref_types(files)
        self.aliases = callable_aliases(files)
        self.storing = storing_functions(files, self.aliases)
        self.hold_names = set()
        for _, code in files:
            for match in re.finditer(r"\b(?:RefPtr|WeakRef|shared_ptr|weak_ptr)\s*<", code):
                end = matching(code, match.end() - 1, "<", ">")
                name = re.match(r"\s*&?\s*(\w+)\s*[;={(,)]", code[end:])
                if name:
                    self.hold_names.add(name.group(1))


def split_top(text):
    pieces, depth, current = [], 0, ""
    for c in text:
        depth += {"<": 1, "(": 1, "[": 1, "{": 1, ">": -1, ")": -1, "]": -1, "}": -1}.get(c, 0)
        if c == "," and depth == 0:
            pieces.append(current.strip())
            current = ""
        else:
            current += c
    if current.strip():
        pieces.append(current.strip())
    return pieces


def lambdas(code):
    """(start, capture list text, body start, body end) of every lambda."""
    for match in re.finditer(r"\[", code):
        start = match.start()
        before = code[:start].rstrip()
        # A subscript follows a name, a closing bracket or a literal.
        if before and (before[-1].isalnum() or before[-1] in "_)]\"'"):
            if not re.search(r"\b(?:return|case|co_return)$", before):
                continue
        if code.startswith("[[", start):
            continue
        close = matching(code, start, "[", "]")
        after = re.match(r"\s*(?:\((?:[^()]|\([^()]*\))*\)\s*)?(?:mutable\s*|noexcept\s*|constexpr\s*)*"
                         r"(?:->\s*[\w:<>*&, ]+?\s*)?\{", code[close:])
        if not after:
            continue
        body_start = close + after.end() - 1
        yield start, code[start + 1:close - 1], body_start, matching(code, body_start, "{", "}")


def raw_type(scanner, name, before):
    """The engine object type a name is declared as a raw pointer to, seen in
    the text `before` its use; None when it is not one (or held)."""
    n = re.escape(name)
    last = None
    for match in re.finditer(r"\b(?!auto\b)(\w+)\s*(?:<[^;<>]*>)?\s*(?:const\s*)?\*\s*(?:const\s+)?" + n +
                             r"\b\s*[=;,){]", before):
        last = ("raw", match.group(1), match.start())
    for match in re.finditer(r"\bauto\s*\*?\s*(?:const\s*)?" + n + r"\s*=\s*([^;]*)", before):
        rhs = match.group(1)
        kind = re.match(r"\s*(?:new\s+(\w+)|(\w+)\s*::\s*create\w*\s*\(|(?:static|dynamic|reinterpret)_cast\s*<\s*"
                        r"(?:const\s+)?(\w+)\s*\*)", rhs)
        if kind and (last is None or match.start() > last[2]):
            last = ("raw", kind.group(1) or kind.group(2) or kind.group(3), match.start())
        elif not kind and (last is None or match.start() > last[2]):
            last = ("other", "", match.start())
    for match in re.finditer(HOLD_TYPE.pattern + r"[^;]*?\b" + n + r"\b", before):
        if last is None or match.start() > last[2]:
            last = ("held", "", match.start())
    if last and last[0] == "raw" and last[1] in scanner.types:
        return last[1]
    return None


def capture_problems(scanner, captures, body, before):
    """What a kept lambda's capture list lacks a hold for."""
    held, unheld = set(), []
    items = split_top(captures)
    for item in items:
        init = re.match(r"&?\s*(\w+)\s*=\s*(.*)$", item, re.S)
        if init:
            expression = init.group(2).strip()
            if HOLD_EXPRESSION.search(expression):
                inner = re.search(r"\(\s*(\w+)\s*\)", expression)
                held.add(inner.group(1) if inner and inner.group(1) != "this" else "this")
                if inner:
                    held.add(inner.group(1))
                continue
            word = re.fullmatch(r"(?:std\s*::\s*move\s*\(\s*)?(\w+)\s*\)?", expression)
            if word and word.group(1) in scanner.hold_names:
                held.add("this")  # a liveness token of the object's
                continue
            if item.startswith("&"):
                unheld.append(("reference", init.group(1)))
            elif expression == "this":
                unheld.append(("this", init.group(1)))
            elif word and raw_type(scanner, word.group(1), before):
                unheld.append((word.group(1), init.group(1)))
            continue
        if item == "this":
            unheld.append(("this", "this"))
        elif item == "&":
            unheld.append(("everything by reference", "&"))
        elif item == "=":
            if re.search(r"\bthis\b|(?<![\w.>])_[a-z]\w*\b", body):
                unheld.append(("this", "="))
        elif item.startswith("&"):
            unheld.append(("reference", item[1:].strip()))
        elif re.fullmatch(r"\w+", item):
            if item in scanner.hold_names and re.search(HOLD_TYPE.pattern + r"[^;]*?\b" + item + r"\b", before):
                held.add("this")
            elif raw_type(scanner, item, before):
                unheld.append((item, item))
    return [(kind, name) for kind, name in unheld
            if not (kind == "this" and "this" in held) and name not in held]


def enclosing_call(code, start):
    """The name of the function whose argument list the text at `start` is
    directly in, or None."""
    depth = 0
    for k in range(start - 1, -1, -1):
        c = code[k]
        if c in ")]}":
            depth += 1
        elif c in "([{":
            if depth == 0:
                if c != "(":
                    return None
                name = re.search(r"(\w+)\s*(?:<[^<>()]*>)?\s*$", code[:k])
                return name.group(1) if name else None
            depth -= 1
        elif c == ";" and depth == 0:
            return None
    return None


def kept_where(scanner, code, start, end):
    """Where the lambda at code[start:end] is kept ("member onTouchBegan",
    "call schedule"), or None when it is not kept past the call."""
    before = code[:start].rstrip()
    assign = re.search(r"([\w\]\)]+(?:\s*(?:\.|->)\s*\w+)*)\s*(?<![=!<>+\-*/])=$", before)
    if assign:
        target = assign.group(1)
        line_start = code.rfind("\n", 0, start) + 1
        statement = code[max(code.rfind(";", 0, start), code.rfind("{", 0, start), code.rfind("}", 0, start)) + 1:start]
        declaration = re.search(r"(?:\bauto|>|\w)\s+&?(\w+)\s*=$", statement.rstrip())
        if declaration and not re.search(r"(?:\.|->)\s*\w+\s*=$", statement.rstrip()):
            return kept_name(scanner, code, declaration.group(1), end)
        del line_start
        words = re.findall(r"\w+", target)
        return "member " + (words[-1] if words else "?")
    call = enclosing_call(code, start)
    if call and (call in STORE_CALLS or call in scanner.storing):
        return "call " + call
    return None


def kept_argument(code, position, name):
    """Whether the use of `name` at `position` is a whole argument of the
    call around it."""
    depth = 0
    for open_paren in range(position - 1, -1, -1):
        c = code[open_paren]
        if c in ")]}":
            depth += 1
        elif c in "([{":
            if depth == 0:
                break
            depth -= 1
    close = matching(code, open_paren, "(", ")")
    return is_argument(code[open_paren + 1:close - 1], name)


def kept_name(scanner, code, name, after):
    """Where a lambda named `name` (a local) is kept, looked for in the rest
    of its block."""
    depth, k = 0, after
    block_end = len(code)
    while k < len(code):
        if code[k] == "{":
            depth += 1
        elif code[k] == "}":
            if depth == 0:
                block_end = k
                break
            depth -= 1
        k += 1
    rest = code[after:block_end]
    n = re.escape(name)
    assign = re.search(r"([\w\]\)]+(?:\s*(?:\.|->)\s*\w+)*)\s*=\s*(?:std\s*::\s*move\s*\(\s*" + n + r"\s*\)|" + n + r")\s*;", rest)
    if assign and not re.search(r"(?:\bauto|>|\w)\s+&?\w+\s*$", rest[:assign.start()] + assign.group(1)):
        return "member " + re.findall(r"\w+", assign.group(1))[-1]
    for use in re.finditer(r"(?<![\w.>])" + n + r"\b", rest):
        position = after + use.start()
        moved = re.search(r"std\s*::\s*move\s*\(\s*$", code[:position])
        if moved:
            position = moved.start()
        call = enclosing_call(code, position)
        if call and (call in STORE_CALLS or call in scanner.storing) and kept_argument(code, position, name):
            return "call " + call
        captured = re.search(r"\[[^\]]*$", rest[:use.start()])
        if captured and "]" in rest[use.start():use.start() + 200]:
            return None
    return None


def problems_in(path, text, used, scanner, allowed):
    code = code_of(text)
    found = []
    for start, captures, body_start, body_end in lambdas(code):
        if re.match(r"\s*\(", code[body_end:]):
            continue  # called where it is made
        where = kept_where(scanner, code, start, body_end)
        if not where:
            continue
        function_start = max(0, start - 6000)
        lacks = capture_problems(scanner, captures, code[body_start:body_end], code[function_start:start])
        if where == "member func" and QUEUED_WITH_OWNER.search(rest_of_blocks(code, body_end)):
            lacks = [(kind, name) for kind, name in lacks if kind != "this"]
        if not lacks:
            continue
        sink = where.split(" ", 1)[1]
        used.add((path, sink))
        if sink in allowed.get(path, {}):
            continue
        what = ", ".join(name if kind in ("this", "reference", "everything by reference") else f"{name} ({kind}*)"
                         for kind, name in lacks)
        found.append(f"{path}:{line_of(code, start)}: work kept by {where} captures {what} without a hold "
                     "(capture a RefPtr or WeakRef of it, or let the object's end withdraw the work)")
    return found


def check(root, allowed=None):
    if allowed is None:
        allowed = {path: dict(sinks) for path, sinks in ALLOWED.items()}
    files = [(path, code_of(text)) for path, text in source_files(root, FOLDERS)]
    scanner = Scanner(files)
    problems, used = [], set()
    for path, text in source_files(root, FOLDERS):
        problems += problems_in(path, text, used, scanner, allowed)
    for path, sinks in sorted(allowed.items()):
        for sink in sorted(set(sinks) - {s for p, s in used if p == path}):
            problems.append(f"{path}: allowed to keep work by {sink} but does not: narrow the list")
    return problems


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    problems = check(argv[1])
    for problem in problems:
        print(problem)
    print(f"{len(problems)} kept lambda(s) without a hold of what they capture")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
