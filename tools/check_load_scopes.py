#!/usr/bin/env python3
"""Checks that every entry point of the content readers opens the load budget.

A load of content is bounded by the budget of core/LoadBudget only when a
LoadBudget::Scope is open while it runs: an entry point that reads without
one makes each nested load (a sub-graph, a project node, a map) a top-level
load with a fresh budget. For each reader class listed in READERS, every
public member function whose name reads content (create..., load...,
read..., widgetFrom..., initWith..., add...FileInfo...) must open a
LoadBudget::Scope in its body, or hand the work to another entry point of
the same class that opens one itself (a creator calling its initialiser).
A function that reads nothing is listed in ALLOWED with its reason; an
allowance that matches nothing any more fails too. In the same folders, a
function that makes key frames (FRAME_MAKERS) must charge the budget in its
own body (FRAME_ALLOWED lists the exceptions). Exits 1 when anything is
reported. A function there that hands back a node or widget tree and
opens a scope passes the tree through loadedTreeFits (scene/DrawnTree.h),
which charges what the tree draws.

    tools/check_load_scopes.py [project root]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, definition_body, line_of, matching  # noqa: E402

ENGINE = "frameworks/engine"

# Header (under frameworks/engine) -> the reader classes it declares.
READERS = {
    "studio-nodes/CSLoader.h": ["CSLoader"],
    "studio-nodes/ActionTimelineCache.h": ["ActionTimelineCache"],
    "studio/GUIReader.h": ["GUIReader"],
    "studio/ActionManagerEx.h": ["ActionManagerEx"],
    "studio-scenes/SceneReader.h": ["SceneReader"],
    "armature/ArmatureDataManager.h": ["ArmatureDataManager"],
    "armature/DataReaderHelper.h": ["DataReaderHelper"],
    "armature/Armature.h": ["Armature"],
    "scenebuilder/SBReader.h": ["SBReader"],
    "effects/ParticleSystem.h": ["ParticleSystem"],
    "effects/ParticleSystemQuad.h": ["ParticleSystemQuad"],
    "tilemaps/TMXMapNode.h": ["TMXMapNode"],
    "tilemaps/TMXTiledMap.h": ["TMXTiledMap"],
    "tilemaps/FastTMXTiledMap.h": ["TMXTiledMap"],
    "tilemaps/TMXXMLParser.h": ["TMXMapInfo"],
    "text/FontFNT.h": ["FontFNT", "BMFontConfiguration"],
    "editor-support/skel/SkeletonRenderer.h": ["SkeletonRenderer"],
    "editor-support/skel/SkeletonAnimation.h": ["SkeletonAnimation"],
}

ENTRY = re.compile(r'^((create|load|read|widgetFrom|initWith)([A-Z_]\w*)?|add\w*FileInfo\w*)$')

# A class's own members and those of the bases listed here may take over the
# work of its entry points.
BASES = {
    "ParticleSystemQuad": ["ParticleSystem"],
    "TMXTiledMap": ["TMXMapNode"],
    "SkeletonAnimation": ["SkeletonRenderer"],
}

STREAM_VALUE = "reads one value of the document being read, for the node loaders inside readNodeTreeFromData's scope"

# (header, class, function) -> why it needs no scope of its own.
ALLOWED = {
    ("studio/GUIReader.h", "GUIReader", "createWidgetByClassName"): "makes an empty widget by class name; reads nothing",
    ("studio/GUIReader.h", "GUIReader", "createReaderByClassName"): "makes a reader object by class name; reads nothing",
    ("effects/ParticleSystem.h", "ParticleSystem", "createWithTotalParticles"):
        "makes an empty system of the given size; reads nothing (charged to a load it is made in)",
    ("effects/ParticleSystem.h", "ParticleSystem", "initWithParticleCount"):
        "makes an empty system of the given size; reads nothing (charged to a load it is made in)",
    ("effects/ParticleSystemQuad.h", "ParticleSystemQuad", "createWithTotalParticles"):
        "makes an empty system of the given size; reads nothing (charged to a load it is made in)",
    ("effects/ParticleSystemQuad.h", "ParticleSystemQuad", "initWithParticleCount"):
        "makes an empty system of the given size; reads nothing (charged to a load it is made in)",
    ("armature/DataReaderHelper.h", "DataReaderHelper", "loadFileAsync"):
        "queues the file; the loader thread reads it inside a scope of its own",
    ("armature/ArmatureDataManager.h", "ArmatureDataManager", "addArmatureFileInfoAsync"):
        "queues the file; the loader thread reads it inside a scope of its own",
    ("scenebuilder/SBReader.h", "SBReader", "readInt"): STREAM_VALUE,
    ("scenebuilder/SBReader.h", "SBReader", "readKeyframe"): STREAM_VALUE,
    ("scenebuilder/SBReader.h", "SBReader", "readCallbackKeyframesForSeq"): STREAM_VALUE,
    ("scenebuilder/SBReader.h", "SBReader", "readSoundKeyframesForSeq"): STREAM_VALUE,
    ("scenebuilder/NodeLoader.h", "NodeLoader", "parseProperties"):
        "reads a node's properties from the document SBReader hands it, inside readNodeTreeFromData's scope",
}

DEFINED = re.compile(r'\b(\w+)::(~?\w+)\s*\(')
ACCESS = re.compile(r'\b(public|protected|private)\s*:(?!:)')
DECLARED = re.compile(r'(?<![.>:\w])(~?[A-Za-z_]\w*)\s*\(')


def body_after(text, paren):
    """The body `{...}` of a definition whose parameter list opens at
    `paren`, or None for a declaration."""
    index = matching(text, paren, "(", ")")
    while index < len(text) and text[index] not in "{;=":
        index += 1
    if index >= len(text) or text[index] != "{":
        return None
    return text[index:matching(text, index, "{", "}")]


def class_body(text, name):
    """The text between the braces of `class name` (or struct), or None."""
    for match in re.finditer(r'\b(class|struct)\s+' + re.escape(name) + r'\b[^;{]*\{', text):
        start = match.end() - 1
        return match.group(1), text[start + 1:matching(text, start, "{", "}") - 1]
    return None, None


def members(kind, body):
    """(name, public and taking parameters, inline body or None) of each
    member function of a class body."""
    entries = []
    access = "public" if kind == "struct" else "private"
    index = 0
    while index < len(body):
        char = body[index]
        if char == "{":
            index = matching(body, index, "{", "}")
            continue
        access_match = ACCESS.match(body, index)
        if access_match:
            access = access_match.group(1)
            index = access_match.end()
            continue
        declared = DECLARED.match(body, index)
        if declared and (index == 0 or not (body[index - 1].isalnum() or body[index - 1] == "_")):
            name = declared.group(1)
            paren = declared.end() - 1
            nothing = takes_nothing(body, paren)
            entries.append((name, access == "public" and not nothing, None if nothing else body_after(body, paren)))
            end = matching(body, paren, "(", ")")
            index = end
            continue
        index += 1
    return entries


def takes_nothing(text, paren):
    """Whether the parameter list opening at `paren` is empty: such a
    function has nothing to read content from."""
    return text[paren + 1:matching(text, paren, "(", ")") - 1].strip() in ("", "void")


_DEFINITIONS = {}  # id of a folder's source list -> its definition index


def definitions(sources, class_name, name):
    """Bodies of `class_name::name(...)` defined in `sources`, but those of
    an overload without parameters."""
    key = id(sources)
    if key not in _DEFINITIONS:
        index = {}
        for text in sources:
            for match in DEFINED.finditer(text):
                paren = match.end() - 1
                body = body_after(text, paren)
                if body is not None and not takes_nothing(text, paren):
                    index.setdefault((match.group(1), match.group(2)), []).append(body)
        _DEFINITIONS[key] = (sources, index)  # the list is kept so that its id stays its own
    return _DEFINITIONS[key][1].get((class_name, name), [])


def read_blanked(project, header):
    if not header:
        return ""
    with open(os.path.join(project, ENGINE, header), encoding="utf-8", errors="replace") as f:
        return blank_comments_and_strings(f.read())


def member_bodies(header_text, sources, class_name):
    """name -> bodies of the member functions of `class_name` (inline or in
    `sources`), and the names of its public reading entry points; (None,
    None) when the header declares no such class."""
    kind, body = class_body(header_text, class_name)
    if body is None:
        return None, None
    bodies = {}
    entries = set()
    for name, public, inline in members(kind, body):
        bodies.setdefault(name, [])
        if inline is not None:
            bodies[name].append(inline)
        if public and ENTRY.match(name):
            entries.add(name)
    for name in bodies:
        bodies[name] += definitions(sources, class_name, name)
    return bodies, entries


def delegates(body, scoped):
    """Whether `body` names (calls, or takes the address of) a member in `scoped`."""
    return any(re.search(r'\b' + re.escape(name) + r'\s*[(,)]', body) for name in scoped)


def opens_scope(body):
    return re.search(r'\bLoadBudget::Scope\b', body) is not None


# What reads content: FileUtils' reads of a whole file (a document that may
# name more work), the whole-file sound decoder and the sprite-sheet reader.
# A class whose member functions reach one of these, or a reading entry
# point of another such class by its qualified name, is a reader: each of
# its public functions that reaches one must open a scope (or be allowed
# below). One image made into a texture is not a reader's entry: its decode
# is charged to the load it runs in, and bounded alone by the image limits.
READS = re.compile(r'\b(getDataFromFile|getStringFromFile|getValueMapFromFile|getValueVectorFromFile|getFileData'
                   r'|getFileDataFromZip|CDReadAudioFileData|addSpriteFramesWithFile)\s*\(')
# Making textures: a read of its own only in a class that also calls a
# reader's entry point (it builds images from what the reader read, as a 3D
# sprite makes its materials' textures after the model reader ran).
BUILDS = re.compile(r'\b(addImage|addImageAsync|initWithImageFile)\s*\(')
CALLED = re.compile(r'\b(\w+)\s*\(')
QUALIFIED_CALL = re.compile(r'\b(\w+)::(\w+)\s*\(')

# Folders whose classes are not readers of content: the bindings hand a
# script's call to the engine's entry points, which open their own scopes.
NOT_READERS = ("scripting/",)

# Classes found reading that are the reading mechanism itself, or read no
# content a load builds from -> why.
PRIMITIVES = {
    ("core/FileUtils.h", "FileUtils"): "the file reader itself: every read is charged to the load it runs in (files)",
    ("core/PlistReader.h", "SAXParser"): "the XML reader: read once per load within its caller's scope",
    ("core/PlistReader.h", "DictMaker"): "the property-list reader behind FileUtils::getValueMapFromFile",
    ("renderer/Image.h", "Image"):
        "the decoder itself: its ImageDecode charges the pixels a header declares to the load it runs in",
    ("renderer/GLProgram.h", "GLProgram"): "shader sources of the engine, not content",
    ("network/Manifest.h", "Manifest"): "an update manifest: one document the asset manager reads, not content",
    ("core/legacy/__Array.h", "__Array"): "reads one property list into one array; builds nothing from it",
    ("core/legacy/__String.h", "__String"): "reads one file into one string",
}


def source_texts(project, folder, cache):
    if folder not in cache:
        texts = []
        for name in sorted(os.listdir(folder)):
            if name.endswith(".cpp"):
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    texts.append(blank_comments_and_strings(f.read()))
        cache[folder] = texts
    return cache[folder]


CLASS_DEFINED = re.compile(r'\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?(?::[^;{()]*)?\{')


def scoped_members(bodies):
    """Members that open a scope or hand the work to one that does."""
    scoped = {name for name, found in bodies.items() if any(opens_scope(b) for b in found)}
    growing = True
    while growing:
        growing = False
        for name, found in bodies.items():
            if name not in scoped and any(delegates(b, scoped - {name}) for b in found):
                scoped.add(name)
                growing = True
    return scoped


def found_readers(project, listed, cache):
    """{(header, class): (header text, sources, bodies, public reading members)}
    of the classes outside READERS whose members reach a read. Calling an
    entry point of another class that opens its own scope hands the work
    to a load: it is no read of the caller."""
    classes = {}
    engine = os.path.join(project, ENGINE)
    for directory, subfolders, names in os.walk(engine):
        subfolders.sort()
        for name in sorted(names):
            if not name.endswith(".h"):
                continue
            header = os.path.relpath(os.path.join(directory, name), engine)
            if header.startswith(NOT_READERS):
                continue
            with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as f:
                text = blank_comments_and_strings(f.read())
            for match in CLASS_DEFINED.finditer(text):
                class_name = match.group(1)
                if class_name in listed.get(header, ()) or (header, class_name) in classes:
                    continue
                kind, body = class_body(text, class_name)
                if body is None:
                    continue
                sources = source_texts(project, directory, cache)
                bodies, public = {}, set()
                for member, is_public, inline in members(kind, body):
                    bodies.setdefault(member, [])
                    if inline is not None:
                        bodies[member].append(inline)
                    if is_public and member != class_name and not member.startswith("~"):
                        public.add(member)
                for member in bodies:
                    bodies[member] += definitions(sources, class_name, member)
                classes[(header, class_name)] = (text, sources, bodies, public)
    scoped = {key: scoped_members(value[2]) for key, value in classes.items()}
    # Reading members, to a fixed point: a read, a member of the class that
    # reads, or an entry point of another reader that opens no scope.
    reading = {key: set() for key in classes}
    unscoped = set()
    calls = {}  # (key, member) -> (reads, member names called, qualified names called)
    for key, (_, _, bodies, _) in classes.items():
        for member, found in bodies.items():
            text = "\n".join(found)
            calls[(key, member)] = (READS.search(text) is not None, set(CALLED.findall(text)),
                                    set(QUALIFIED_CALL.findall(text)))
    # Members that reach a read through any entry point, scoped or not.
    reaching = {key: set() for key in classes}
    reaching_entries = set()
    for through_scoped in (False, True):
        found, entries = (reaching, reaching_entries) if through_scoped else (reading, unscoped)
        growing = True
        while growing:
            growing = False
            for key, (_, _, bodies, public) in classes.items():
                for member in bodies:
                    if member in found[key]:
                        continue
                    reads, called, qualified = calls[(key, member)]
                    if reads or called & found[key] or qualified & entries:
                        found[key].add(member)
                        growing = True
                        if member in public and (through_scoped or member not in scoped[key]):
                            entries.add((key[1], member))
    # Classes that build images from what a reader read: making a texture
    # reads too, and so does calling any reader's entry point.
    listed_names = {c for cs in listed.values() for c in cs}
    primitive_names = {k[1] for k in PRIMITIVES}
    reader_entries = {(c, m) for c, m in reaching_entries if c not in primitive_names}

    def calls_reader(key, qualified):
        return any(c != key[1] and ((c, n) in reader_entries or (c in listed_names and ENTRY.match(n)))
                   for c, n in qualified)

    builds = {key: set() for key in classes}
    for key, (_, _, bodies, _) in classes.items():
        if key in PRIMITIVES or not any(calls_reader(key, calls[(key, m)][2]) for m in bodies) or \
                not any(BUILDS.search(b) for found in bodies.values() for b in found):
            continue
        for member in bodies:
            if any(BUILDS.search(b) for b in bodies[member]) or calls_reader(key, calls[(key, member)][2]):
                builds[key].add(member)
        growing = True
        while growing:
            growing = False
            for member in bodies:
                if member not in builds[key] and calls[(key, member)][1] & (builds[key] | reading[key]):
                    builds[key].add(member)
                    growing = True

    def reads_in(key, body):
        qualified = set(QUALIFIED_CALL.findall(body))
        return (READS.search(body) or set(CALLED.findall(body)) & (reading[key] | builds[key])
                or qualified & unscoped or (builds[key] and (BUILDS.search(body) or calls_reader(key, qualified))))

    found = {}
    for key, (text, sources, bodies, public) in classes.items():
        entries = (reading[key] | builds[key]) & public
        if not entries:
            continue
        # An overload that reads nothing (one taking a texture) is no entry.
        judged = dict(bodies)
        for member in entries:
            judged[member] = [b for b in bodies[member] if reads_in(key, b)]
        found[key] = (text, sources, judged, entries)
    return found


def judge(project, header, header_text, sources, class_name, bodies, entries, problems, used):
    """Reports the entry points of one reader class that open no scope."""
    # Members that open a scope, or hand the work to one that does
    # (a name counts when any of its overloads does).
    scoped = set()
    for base in BASES.get(class_name, []):
        base_bodies, _ = member_bodies(header_text, sources, base)
        if base_bodies is None:
            base_header = next((h for h, c in READERS.items() if base in c), None)
            base_bodies, _ = member_bodies(read_blanked(project, base_header), sources, base)
        for name, found in (base_bodies or {}).items():
            if any(opens_scope(b) for b in found):
                scoped.add(name)
    # An overload may hand the work to one of its name that opens the scope.
    direct = {name for name, found in bodies.items() if any(opens_scope(b) for b in found)}

    def others(name):
        return (scoped - {name}) | ({name} & direct)

    growing = True
    while growing:
        growing = False
        for name, found in bodies.items():
            if name not in scoped and any(opens_scope(b) or delegates(b, others(name)) for b in found):
                scoped.add(name)
                growing = True
    for name in sorted(entries):
        found = bodies[name]
        key = (header, class_name, name)
        if key in ALLOWED:
            used.add(key)
            continue
        if not found:
            problems.append(f"{ENGINE}/{header}: {class_name}::{name} reads content but no definition "
                            f"of it was found to check for a LoadBudget::Scope")
        elif not all(opens_scope(b) or delegates(b, others(name)) for b in found):
            problems.append(f"{ENGINE}/{header}: {class_name}::{name} reads content without opening a "
                            f"LoadBudget::Scope (or handing the work to an entry point that opens one)")


def check(project):
    problems = []
    used = set()
    cache = {}
    for header, classes in READERS.items():
        header_path = os.path.join(project, ENGINE, header)
        if not os.path.exists(header_path):
            problems.append(f"{ENGINE}/{header}: listed reader header not found")
            continue
        with open(header_path, encoding="utf-8", errors="replace") as f:
            header_text = blank_comments_and_strings(f.read())
        sources = source_texts(project, os.path.dirname(header_path), cache)
        for class_name in classes:
            bodies, entries = member_bodies(header_text, sources, class_name)
            if bodies is None:
                problems.append(f"{ENGINE}/{header}: class {class_name} not found")
                continue
            judge(project, header, header_text, sources, class_name, bodies, entries, problems, used)
    primitives_seen = set()
    for (header, class_name), (header_text, sources, bodies, entries) in sorted(
            found_readers(project, READERS, cache).items()):
        if (header, class_name) in PRIMITIVES:
            primitives_seen.add((header, class_name))
            continue
        judge(project, header, header_text, sources, class_name, bodies, entries, problems, used)
    for key in sorted(set(PRIMITIVES) - primitives_seen):
        if not os.path.exists(os.path.join(project, ENGINE, key[0])):
            continue  # a tree without the primitive's header (the check's tests)
        problems.append(f"{ENGINE}/{key[0]}: {key[1]} is listed as a reading primitive but reads nothing any more")
    for key in sorted(set(ALLOWED) - used):
        problems.append(f"{ENGINE}/{key[0]}: allowance for {key[1]}::{key[2]} matches no entry point any more")
    return problems


# Key frames are made only where the load is charged for them: a function of
# the readers' folders that makes one (a skel timeline, a builder key frame,
# an old UI action frame) charges the budget in its own body, unless listed
# in FRAME_ALLOWED. The definitions of the makers themselves are not inside
# a function and so are not counted.
FRAME_MAKERS = re.compile(
    r'\bsk\w+Timeline_create\s*\('
    r'|\bnew\s*(?:\(\s*std::nothrow\s*\)\s*)?(?:SBKeyframe|Frame|Action\w*Frame)\s*\('
    r'|\bcreateWith\s*<\s*SBKeyframe\s*>')
CHARGES = re.compile(r'\bcharge\w*\s*\(')
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype"}

# (source under frameworks/engine, function) -> why it needs no charge.
FRAME_ALLOWED = {
    ("scenebuilder/SBAnimationManager.cpp", "applyAnimatedProperty"):
        "one key frame for a tween while a sequence plays; reads nothing",
}


def function_spans(code):
    """(start, end, name) of every function body defined in `code`."""
    spans = []
    for match in re.finditer(r'([A-Za-z_]\w*)\s*\(', code):
        if match.group(1) in NOT_FUNCTIONS:
            continue
        body = definition_body(code, match.end())
        if body:
            spans.append((body[0], body[1], match.group(1)))
    return spans


def check_frame_charges(project):
    problems = []
    used = set()
    folders = sorted({os.path.dirname(header) for header in READERS})
    for folder in folders:
        full = os.path.join(project, ENGINE, folder)
        if not os.path.isdir(full):
            continue
        for name in sorted(os.listdir(full)):
            if not name.endswith(".cpp"):
                continue
            path = f"{folder}/{name}"
            with open(os.path.join(full, name), encoding="utf-8", errors="replace") as f:
                code = blank_comments_and_strings(f.read())
            made_at = list(FRAME_MAKERS.finditer(code))
            spans = function_spans(code) if made_at else []
            for made in made_at:
                inside = [span for span in spans if span[0] <= made.start() < span[1]]
                if not inside:
                    continue
                start, end, function = max(inside, key=lambda span: span[0])
                if (path, function) in FRAME_ALLOWED:
                    used.add((path, function))
                elif not CHARGES.search(code, start, end):
                    problems.append(f"{ENGINE}/{path}:{line_of(code, made.start())}: {function} makes key frames "
                                    f"without charging the load budget for them")
    for key in sorted(set(FRAME_ALLOWED) - used):
        problems.append(f"{ENGINE}/{key[0]}: allowance for {key[1]} matches no key-frame maker any more")
    return problems


# A tree a load hands back is charged for what it draws once it is built
# (scene/DrawnTree.h): in the readers' folders, a function that returns a node
# or a widget and opens a scope passes its tree through loadedTreeFits.
TREE_MAKER = re.compile(r'\b(?:Node|Widget)\s*\*\s*(?:\w+::)*(\w+)\s*\(')
TREE_CHARGE = re.compile(r'\bloadedTreeFits\s*\(')


def check_tree_charges(project):
    problems = []
    folders = sorted({os.path.dirname(header) for header in READERS})
    for folder in folders:
        full = os.path.join(project, ENGINE, folder)
        if not os.path.isdir(full):
            continue
        for name in sorted(os.listdir(full)):
            if not name.endswith(".cpp"):
                continue
            with open(os.path.join(full, name), encoding="utf-8", errors="replace") as f:
                code = blank_comments_and_strings(f.read())
            for made in TREE_MAKER.finditer(code):
                body = definition_body(code, made.end())
                if not body:
                    continue
                text = code[body[0]:body[1]]
                if opens_scope(text) and not TREE_CHARGE.search(text):
                    problems.append(f"{ENGINE}/{folder}/{name}:{line_of(code, made.start())}: {made.group(1)} "
                                    f"hands back a loaded tree without charging what it draws (loadedTreeFits)")
    return problems


def main():
    project = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = check(project) + check_frame_charges(project) + check_tree_charges(project)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} reader entry point(s) or key-frame maker(s) outside the load budget")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
