#!/usr/bin/env python3
"""Checks that every entry point that reads content opens the load budget.

A load of content is bounded by the budget of core/LoadBudget only when a
LoadBudget::Scope is open while it runs: an entry point that reads without
one makes each nested load (a sub-graph, a project node, a map) a top-level
load with a fresh budget.

Judged on the compiler's call graph (tools/ast_facts.py). A file read is a
call of FileUtils' whole-file reads, the whole-sound decoder, the sheet
reader, the TGA decoder's file read, C's fopen or a standard input file
stream. A function reaches a read when it makes one, or calls a function
that reaches one without opening a scope of its own; the route goes
through the class's own members, file-local helpers and free functions (a
member of another class is judged in its own class). The reading
mechanisms themselves (PRIMITIVES: FileUtils, the XML and property-list
readers, the image decoder and the texture cache that calls it, shaders)
stop the route. Every public member function taking parameters (not a
constructor or destructor) and every free function declared in a header
that reaches a read must open a LoadBudget::Scope in its body, or is
listed in ALLOWED with its reason; an allowance that matches nothing any
more fails too. The bindings (scripting/) hand a script's call to these
entry points and are not judged.

In the readers' folders, a function that makes key frames (FRAME_MAKERS)
must charge the budget in its own body (FRAME_ALLOWED lists the
exceptions), and the sources of what plays (PLAYED) call nothing that loads
a file (PLAY_ALLOWED lists the exceptions), and a function that hands back
a node or widget tree and opens a scope passes the tree through
loadedTreeFits (scene/DrawnTree.h), which charges what it draws; those
parts read the source text. Exits 1 when anything is reported.

    tools/check_load_scopes.py ROOT BUILD
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ast_facts  # noqa: E402
from source_scan import blank_comments_and_strings, definition_body, line_of  # noqa: E402

ENGINE = "frameworks/engine"

# Calls that read a file (by qualified name), beside fopen and the input
# file streams the facts mark themselves.
READS = {
    "ge::FileUtils::getDataFromFile", "ge::FileUtils::getStringFromFile", "ge::FileUtils::getValueMapFromFile",
    "ge::FileUtils::getValueVectorFromFile", "ge::FileUtils::getFileData", "ge::FileUtils::getFileDataFromZip",
    "ge::audio::CDReadAudioFileData", "ge::SpriteFrameCache::addSpriteFramesWithFile", "ge::tgaDecodeFile",
}

# The reading mechanisms: a call into them is no read of the caller (but
# for READS), and they are not judged -> why.
PRIMITIVES = {
    "ge::FileUtils": "the file reader itself: every read is charged to the load it runs in (files)",
    "ge::FileUtilsLinux": "the file reader itself, on this platform",
    "ge::SAXParser": "the XML reader: read once per load within its caller's scope",
    "ge::DictMaker": "the property-list reader behind FileUtils::getValueMapFromFile",
    "ge::Image": "the decoder itself: its ImageDecode charges the pixels a header declares to the load it runs in",
    "ge::TextureCache": "one image made into a texture: its decode is charged to the load it runs in, and bounded "
                        "alone by the image limits",
    "ge::Texture2D": "one image made into a texture, as the texture cache",
    "ge::GLProgram": "shader sources of the engine, not content",
    "ge::extension::Manifest": "an update manifest: one document the asset manager reads, not content",
    "ge::__Array": "reads one property list into one array; builds nothing from it",
    "ge::__String": "reads one file into one string",
}

# Folders whose functions are not judged: the bindings hand a script's call
# to the engine's entry points, which open their own scopes.
NOT_READERS = ("frameworks/engine/scripting/",)

STREAM_VALUE = "reads one value of the document being read, for the node loaders inside readNodeTreeFromData's scope"
SETTINGS = "the user-defaults store: the game's own settings file, not content a load builds from"
UPDATES = "the updater's downloads: files it writes and checks, not content a load builds from"
SKEL_RUNTIME = ("the skel runtime's C entry point, called by SkeletonRenderer's entries, which open the scope "
                "around it")
DECODER = "the decoder itself: the function that reads a whole sound or image for an entry point's load"

# Qualified function name -> why it needs no scope of its own.
ALLOWED = {
    "scenebuilder::SBReader::readKeyframe": STREAM_VALUE,
    "scenebuilder::NodeLoader::parseProperties":
        "reads a node's properties from the document SBReader hands it, inside readNodeTreeFromData's scope",
    "ge::BMFontConfiguration::parseConfigFile":
        "reads the font file for BMFontConfiguration::create, inside the scope FontFNT's entry opens",
    "ge::EngineSettings::loadFromFile": "the engine's own settings, read once at start-up; not content",
    "ge::SpriteFrameCache::removeSpriteFramesFromFileAsync":
        "reads a sheet only to name the frames to remove; builds nothing",
    "ge::UserDefault::deleteValueForKey": SETTINGS,
    "ge::UserDefault::getBoolForKey": SETTINGS,
    "ge::UserDefault::getDoubleForKey": SETTINGS,
    "ge::UserDefault::getFloatForKey": SETTINGS,
    "ge::UserDefault::getIntegerForKey": SETTINGS,
    "ge::UserDefault::getStringForKey": SETTINGS,
    "ge::UserDefault::getValueForKey": SETTINGS,
    "ge::audio::CDReadAudioFileData": DECODER + " (charged by wholeFilePcmFits)",
    "ge::audio::CDReadLinearPcmFile": DECODER + " (charged by wholeFilePcmFits)",
    "ge::tgaDecodeFile": DECODER + " (a TGA index map; its callers open the scope)",
    "ge::readTGAFile": DECODER + " (the older name of tgaDecodeFile)",
    "ge::extension::AssetsManagerEx::create": UPDATES,
    "ge::extension::Downloader::batchDownloadAsync": UPDATES,
    "ge::extension::Downloader::batchDownloadSync": UPDATES,
    "ge::extension::Downloader::downloadAsync": UPDATES,
    "ge::extension::md5OfFile": UPDATES,
    "skel::_skUtil_readFile": SKEL_RUNTIME,
    "skel::skSkeletonJson_readSkeletonDataFile": SKEL_RUNTIME,
    "studio::WidgetPropertiesReader0300::createTreeFromBinary":
        "builds a widget tree for GUIReader's entries, inside the scope they open",
    "studio::WidgetPropertiesReader::createTreeFromJson":
        "builds a widget tree for GUIReader's entries, inside the scope they open",
}


def functions(facts):
    """id -> the function's facts, merged over the translation units."""
    found = {}
    for fact in facts:
        if fact["k"] != "fn":
            continue
        known = found.setdefault(fact["id"], dict(fact, calls=set(), reads=set(), scope=False))
        known["calls"].update(fact["calls"])
        known["reads"].update(fact.get("reads", ()))
        known["scope"] = known["scope"] or fact.get("scope", False)
    return found


def qualified_name(function_id):
    """The qualified name of a function's id (its name and parameter types)."""
    plain = function_id.replace("(anonymous namespace)", "{anonymous}")
    return plain[:plain.index("(")].replace("{anonymous}", "(anonymous namespace)")


def reaching(found):
    """Ids of the functions that reach a read without a scope on the way."""
    def primitive(function):
        return function.get("cls") in PRIMITIVES

    def reads(function):
        return function["reads"] or any(qualified_name(c) in READS for c in function["calls"])

    reach, grew = set(), True
    while grew:
        grew = False
        for key, function in found.items():
            if key in reach or function["scope"] or primitive(function):
                continue
            if reads(function) or any(c in reach and (not found[c].get("cls") or
                                                       found[c].get("cls") == function.get("cls"))
                                      for c in function["calls"]):
                reach.add(key)
                grew = True
    return reach


def is_entry(function):
    if function["np"] == 0 or function["x"] or function["f"].startswith(NOT_READERS):
        return False
    return function["a"] == "public" or (function["a"] == "external" and function["d"].endswith(".h"))


def judge(facts, allowed=None):
    allowed = ALLOWED if allowed is None else allowed
    found = functions(facts)
    problems, used, seen = [], set(), set()
    for key in sorted(reaching(found), key=lambda k: (found[k]["f"], found[k]["l"])):
        function = found[key]
        if not is_entry(function):
            continue
        name = function["n"]
        if name in allowed:
            used.add(name)
            continue
        if name in seen:
            continue
        seen.add(name)
        problems.append(f"{function['f']}:{function['l']}: {name} reaches a file read without opening a "
                        "LoadBudget::Scope (or handing the work to an entry point that opens one)")
    for name in sorted(set(allowed) - used):
        problems.append(f"allowance for {name} matches no entry point reaching a read any more")
    return problems


# The readers' folders, where key frames are made.
FRAME_FOLDERS = ["armature", "editor-support/skel", "effects", "scenebuilder", "studio", "studio-nodes",
                 "studio-scenes", "text", "tilemaps"]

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
    folders = FRAME_FOLDERS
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


# What plays reads no file: the files a timeline, a sequence or an old UI
# action names are resolved (and charged) by the load that reads it, so the
# sources of what plays (PLAYED, under frameworks/engine: key frames entered
# and applied, actions and animations stepped, a bone's display changed) call
# nothing that loads a file, outside the functions PLAY_ALLOWED lists with
# their reasons.
PLAYED = (
    "studio-timeline/Frame.cpp", "studio-timeline/Timeline.cpp", "studio-timeline/ActionTimeline.cpp",
    "studio/ActionFrame.cpp", "studio/ActionObject.cpp", "studio/ActionManagerEx.cpp",
    "scenebuilder/SBSequence.cpp", "scenebuilder/SBAnimationManager.cpp",
    "armature/ArmatureAnimation.cpp", "armature/Tween.cpp", "armature/ProcessBase.cpp",
    "armature/DisplayManager.cpp", "armature/Bone.cpp",
    "editor-support/skel/AnimationState.cpp", "editor-support/skel/Animation.cpp",
    "editor-support/skel/Skeleton.cpp", "editor-support/skel/SkeletonAnimation.cpp",
)
# A call that reads or decodes a file: the texture cache's loads, a sprite's
# texture by file name, sheets, FileUtils' whole-file reads, sounds, readers.
LOADS = re.compile(
    r'\b(addImage\w*|initWithFile\w*|initWithImageFile\w*|addSpriteFramesWithFile|getDataFromFile'
    r'|getStringFromFile|getValueMapFromFile|getValueVectorFromFile|preload\w*|play(Effect|BackgroundMusic)'
    r'|readNodeTreeFromFile|createNode|createTimeline|createAction\w*)\s*\('
    r'|\bsetTexture\s*\(\s*\w*(Name|File|Path|name|file|path)\s*\)')
# (source under frameworks/engine, function) -> why it may load.
PLAY_ALLOWED = {
    ("studio-timeline/Frame.cpp", "setTextureName"):
        "resolves a texture key frame's name when the frame is named, within the load that reads its timeline; "
        "entering the frame loads nothing",
    ("scenebuilder/SBSequence.cpp", "update"):
        "a sound key frame plays the sound its document's load decoded (SBReader::readSoundKeyframesForSeq); "
        "the effect is found decoded",
    ("editor-support/skel/SkeletonAnimation.cpp", "initWithFile"):
        "making the node reads its files, a load of its own (SkeletonRenderer::initWithFile), before it plays",
}


def check_played_members(project):
    problems = []
    used = set()
    for path in PLAYED:
        full = os.path.join(project, ENGINE, path)
        if not os.path.isfile(full):
            problems.append(f"{ENGINE}/{path}: listed as what plays but not found")
            continue
        with open(full, encoding="utf-8", errors="replace") as f:
            code = blank_comments_and_strings(f.read())
        for start, end, function in function_spans(code):
            for load in LOADS.finditer(code, start, end):
                if (path, function) in PLAY_ALLOWED:
                    used.add((path, function))
                    continue
                problems.append(f"{ENGINE}/{path}:{line_of(code, load.start())}: {function} loads a file as it "
                                f"plays ({load.group(0).strip()}); resolve it where the content is read")
    for key in sorted(set(PLAY_ALLOWED) - used):
        problems.append(f"{ENGINE}/{key[0]}: allowance for {key[1]} matches no load as content plays any more")
    return problems


# A tree a load hands back is charged for what it draws once it is built
# (scene/DrawnTree.h): in the readers' folders, a function that returns a node
# or a widget and opens a scope passes its tree through loadedTreeFits.
TREE_MAKER = re.compile(r'\b(?:Node|Widget)\s*\*\s*(?:\w+::)*(\w+)\s*\(')
TREE_CHARGE = re.compile(r'\bloadedTreeFits\s*\(')
SCOPE = re.compile(r'\bLoadBudget::Scope\b')


def check_tree_charges(project):
    problems = []
    for folder in FRAME_FOLDERS:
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
                if SCOPE.search(text) and not TREE_CHARGE.search(text):
                    problems.append(f"{ENGINE}/{folder}/{name}:{line_of(code, made.start())}: {made.group(1)} "
                                    f"hands back a loaded tree without charging what it draws (loadedTreeFits)")
    return problems


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1])
        return 2
    problems = judge(ast_facts.load(argv[2])) + check_frame_charges(argv[1]) + check_played_members(argv[1]) + \
        check_tree_charges(argv[1])
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} reader entry point(s), key-frame maker(s) or played member(s) outside the load budget")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
