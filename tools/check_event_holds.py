#!/usr/bin/env python3
"""The manifest-based asset manager (frameworks/engine/network/AssetsManagerEx)
sends its events synchronously, and a listener may let the manager's last
reference go while it hears one. So every public operation and every
downloader callback holds the manager (RefPtr<AssetsManagerEx> hold(this)) as
its first statement, and no step writes a member after its event in the same
block: the state is set before the event is sent. One update of a storage
runs at a time: every public operation takes the storage's update lock
(`if (!takeStorage(...)) return;`) right after the hold.

The version-file manager (frameworks/engine/network/AssetsManager) takes the
same lock: its update hands the worker a `network::StorageLock` of the
storage (`job.storage`), and the worker waits for it
(`job.storage->lock()`) before anything that touches the storage (the
package download, the unpacking, removals, finishing a stopped move); the
functions that do are reached only from that worker, which records the new
version before the lock goes, or take the lock themselves first (a
`network::StorageLock` of the storage whose `tryLock()` must answer Held
before the first touch: the finishing of a stopped move when a manager
opens the storage).

    check_event_holds.py ROOT     check the tree
    check_event_holds.py --self-test
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, line_of, run_self_tested_check  # noqa: E402

SOURCE = "frameworks/engine/network/AssetsManagerEx.cpp"
HEADER = "frameworks/engine/network/AssetsManagerEx.h"
# The operations a script calls (with the header's public section they are
# checked against, so a new one is not missed).
ENTRIES = ("checkUpdate", "update", "downloadFailedAssets")

HOLD = re.compile(r"\s*RefPtr\s*<\s*AssetsManagerEx\s*>\s*\w+\s*\(\s*this\s*\)\s*;")
ENTRY = re.compile(r"\bvoid\s+AssetsManagerEx::(" + "|".join(ENTRIES) + r")\s*\(\s*\)\s*\{")
CALLBACK = re.compile(r"\b_downloader\s*->\s*_on\w+\s*=\s*\[[^\]]*\]\s*\([^)]*\)\s*\{")
TAKE = re.compile(r"\s*if\s*\(\s*!\s*takeStorage\s*\([^;]*\)\s*\)\s*return\s*;")
SEND = re.compile(r"\bsendEvent\s*\(")
MEMBER_WRITE = re.compile(r"(?:\b_\w+\s*(?:[-+*/|&]?=(?!=)|\+\+|--))|(?:(?:\+\+|--)\s*_\w+)")


def statement_end(code, start):
    """The position after the ';' ending the statement that opens at `start`."""
    depth = 0
    for at in range(start, len(code)):
        if code[at] in "([{":
            depth += 1
        elif code[at] in ")]}":
            depth -= 1
        elif code[at] == ";" and depth == 0:
            return at + 1
    return len(code)


def writes_after(code, start):
    """The first member written after `start` at the same block level, up to
    the block's end; None when there is none."""
    depth = 0
    at = start
    while at < len(code):
        c = code[at]
        if c in "{(":
            depth += 1
        elif c in "})":
            depth -= 1
            if depth < 0:
                return None
        elif depth == 0:
            match = MEMBER_WRITE.match(code, at)
            if match and (at == 0 or not (code[at - 1].isalnum() or code[at - 1] == "_")):
                return at
        at += 1
    return None


def problems_in(name, text):
    code = blank_comments_and_strings(text)
    found = []
    for match in ENTRY.finditer(code):
        hold = HOLD.match(code, match.end())
        if not hold:
            found.append(f"{name}:{line_of(code, match.start())}: {match.group(1)} does not hold the manager first "
                         "(a listener may let it go during an event)")
        elif not TAKE.match(code, hold.end()):
            found.append(f"{name}:{line_of(code, match.start())}: {match.group(1)} does not take the storage's "
                         "update lock right after the hold (another manager may be updating it)")
    for match in CALLBACK.finditer(code):
        if not HOLD.match(code, match.end()):
            found.append(f"{name}:{line_of(code, match.start())}: a downloader callback does not hold the manager "
                         "first")
    for match in SEND.finditer(code):
        if code[:match.start()].rstrip().endswith("void AssetsManagerEx::"):
            continue  # the definition itself
        write = writes_after(code, statement_end(code, match.start()))
        if write is not None:
            found.append(f"{name}:{line_of(code, write)}: a member written after an event in the same block "
                         "(set it before sending)")
    return found


# What the check must refuse and let pass; judged before every run.
REFUSED = [
    "void AssetsManagerEx::checkUpdate() {\n    if (!guardReady()) return;\n}",
    "void AssetsManagerEx::update() {\n    _updateRequested = true;\n    RefPtr<AssetsManagerEx> hold(this);\n}",
    "void AssetsManagerEx::downloadFailedAssets() { downloadAssets(_failedUnits); }",
    "void AssetsManagerEx::update() {\n    RefPtr<AssetsManagerEx> hold(this);\n    if (!guardReady()) return;\n}",
    "void AssetsManagerEx::update() {\n    RefPtr<AssetsManagerEx> hold(this);\n    guardReady();\n"
    "    if (!takeStorage(EventCode::UPDATE_INCOMPLETE)) return;\n}",
    "_downloader->_onError = [this](const Downloader::Error& error) { onDownloadError(error); };",
    "void f() {\n    sendEvent(EventCode::MANIFEST_DOWNLOAD_FAILED);\n    _state = State::IDLE;\n}",
    "void f() {\n    sendEvent(EventCode::PROGRESS, \"\", message);\n    ++_remaining;\n}",
    "void f() {\n    sendEvent(EventCode::PROGRESS);\n    _updateRequested = false;\n}",
    "void f() {\n    sendEvent(EventCode::PROGRESS);\n    _percent += 1;\n}",
]
ACCEPTED = [
    "void AssetsManagerEx::checkUpdate() {\n    RefPtr<AssetsManagerEx> hold(this);\n"
    "    if (!takeStorage(EventCode::MANIFEST_DOWNLOAD_FAILED)) return;\n    if (!guardReady()) return;\n}",
    "_downloader->_onError = [this](const Downloader::Error& error) {\n"
    "    RefPtr<AssetsManagerEx> hold(this);\n    onDownloadError(error);\n};",
    "void f() {\n    _state = State::IDLE;\n    sendEvent(EventCode::MANIFEST_DOWNLOAD_FAILED);\n}",
    "void f() {\n    if (x) {\n        sendEvent(EventCode::ASSET_FAILED, key);\n        return;\n    }\n    _state = State::IDLE;\n}",
    "void f() {\n    sendEvent(EventCode::ASSET_FAILED, key);\n    failed = true;\n}",
    "void f() {\n    sendEvent(EventCode::NEW_VERSION_AVAILABLE);\n    if (_updateRequested == true) start();\n}",
    "void f() {\n    sendEvent(EventCode::PROGRESS);\n    // _state = State::IDLE;\n}",
    "void AssetsManagerEx::sendEvent(EventCode code) {\n    _dispatcher->dispatch(code);\n}",
]


# The version-file manager.
VF_SOURCE = "frameworks/engine/network/AssetsManager.cpp"
# What touches the storage folder or the recorded version.
VF_TOUCH = re.compile(r"\b(?:downLoad|unzipPackage|finishMove|remove|AtomicFileWriter|ZipExtractor\s*::\s*\w+)\s*[(<:]?")
VF_HELPERS = ("downLoad", "unzipPackage")
VF_WORKER = "downloadAndUncompress"
# A lock of its own: `network::StorageLock name(_storagePath);` then `name.tryLock()`.
VF_OWN_LOCK = re.compile(r"\bStorageLock\s+(\w+)\s*\(\s*_storagePath\s*\)")
VF_LOCK = re.compile(r"\bjob\s*\.\s*storage\s*->\s*lock\s*\(")
VF_HANDED = re.compile(r"\bjob\s*\.\s*storage\s*=\s*std\s*::\s*make_shared\s*<\s*network\s*::\s*StorageLock\s*>"
                       r"\s*\(\s*_storagePath\s*\)")
VF_DEFINITION = re.compile(r"\bAssetsManager::(~?\w+)\s*\(([^()]|\([^()]*\))*\)\s*(?:const\s*)?(?::[^{;]*)?\{")


def function_bodies(code):
    """(name, start, end) of every AssetsManager member defined in `code`."""
    bodies = []
    for match in VF_DEFINITION.finditer(code):
        depth = 0
        for at in range(match.end() - 1, len(code)):
            if code[at] == "{":
                depth += 1
            elif code[at] == "}":
                depth -= 1
                if depth == 0:
                    bodies.append((match.group(1), match.end(), at))
                    break
    return bodies


def version_file_problems(name, text):
    code = blank_comments_and_strings(text)
    found = []
    bodies = function_bodies(code)
    names = {body[0] for body in bodies}
    if VF_WORKER not in names or "update" not in names:
        return [f"{name}: AssetsManager::update or ::{VF_WORKER} is not defined here: update this check"]
    for function, start, end in bodies:
        body = code[start:end]
        if function == "update" and not VF_HANDED.search(body):
            found.append(f"{name}:{line_of(code, start)}: update does not hand its worker the storage's lock "
                         "(job.storage = std::make_shared<network::StorageLock>(_storagePath))")
        touches = [m for m in VF_TOUCH.finditer(body) if not body[:m.start()].rstrip().endswith(("::", "bool", "void"))]
        if function == VF_WORKER:
            lock = VF_LOCK.search(body)
            first = touches[0].start() if touches else None
            if not lock or (first is not None and first < lock.start()):
                at = start + (first if first is not None else 0)
                found.append(f"{name}:{line_of(code, at)}: {VF_WORKER} touches the storage before it holds the "
                             "storage's lock (job.storage->lock())")
            continue
        own = VF_OWN_LOCK.search(body)
        taken = own and re.search(r"\b" + own.group(1) + r"\s*\.\s*tryLock\s*\(", body[own.end():])
        locked_from = own.end() + taken.end() if taken else None
        for m in touches:
            called = m.group(0).split("(")[0].strip()
            if locked_from is not None and m.start() > locked_from:
                continue  # after the function took the storage's lock itself
            if function in VF_HELPERS and called not in VF_HELPERS:
                continue  # the helpers themselves run inside the worker, under the lock
            found.append(f"{name}:{line_of(code, start + m.start())}: {function} touches the storage ({called}) "
                         f"outside {VF_WORKER}, which holds the storage's lock")
    return found


VF_REFUSED = [
    "void AssetsManager::update() {\n    job.storagePath = _storagePath;\n    std::thread(work).detach();\n}\n"
    "void AssetsManager::downloadAndUncompress(Job job) {\n    bool ok = job.storage->lock() == Held;\n}",
    "void AssetsManager::update() {\n    job.storage = std::make_shared<network::StorageLock>(_storagePath);\n}\n"
    "void AssetsManager::downloadAndUncompress(Job job) {\n    bool ok = downLoad(job);\n"
    "    job.storage->lock();\n}",
    "void AssetsManager::update() {\n    job.storage = std::make_shared<network::StorageLock>(_storagePath);\n}\n"
    "void AssetsManager::downloadAndUncompress(Job job) {\n    remove(zipPath.c_str());\n}",
    "void AssetsManager::update() {\n    job.storage = std::make_shared<network::StorageLock>(_storagePath);\n}\n"
    "void AssetsManager::downloadAndUncompress(Job job) {\n    job.storage->lock();\n}\n"
    "bool AssetsManager::checkUpdate() {\n    unzipPackage(job);\n    return true;\n}",
]
VF_REFUSED += [
    # A lock made but never taken, or taken after the touch.
    "void AssetsManager::update() {\n    job.storage = std::make_shared<network::StorageLock>(_storagePath);\n}\n"
    "void AssetsManager::downloadAndUncompress(Job job) {\n    job.storage->lock();\n}\n"
    "void AssetsManager::finishInterruptedMove() {\n    network::StorageLock storage(_storagePath);\n"
    "    finishMove(journal);\n}",
    "void AssetsManager::update() {\n    job.storage = std::make_shared<network::StorageLock>(_storagePath);\n}\n"
    "void AssetsManager::downloadAndUncompress(Job job) {\n    job.storage->lock();\n}\n"
    "void AssetsManager::finishInterruptedMove() {\n    remove(zipPath.c_str());\n"
    "    network::StorageLock storage(_storagePath);\n    if (storage.tryLock() != Held) return;\n}",
]
VF_ACCEPTED = [
    "void AssetsManager::update() {\n    job.storage = std::make_shared<network::StorageLock>(_storagePath);\n}\n"
    "void AssetsManager::downloadAndUncompress(Job job) {\n    job.storage->lock();\n}\n"
    "void AssetsManager::finishInterruptedMove() {\n    network::StorageLock storage(_storagePath);\n"
    "    if (storage.tryLock() != Held) return;\n    finishMove(journal);\n    remove(zipPath.c_str());\n}",
    "void AssetsManager::update() {\n    job.storage = std::make_shared<network::StorageLock>(_storagePath);\n}\n"
    "void AssetsManager::downloadAndUncompress(Job job) {\n    bool ok = job.storage->lock() == Held;\n"
    "    if (ok) ok = downLoad(job);\n    if (ok) unzipPackage(job);\n    remove(zipPath.c_str());\n}\n"
    "bool AssetsManager::downLoad(Job& job) {\n    AtomicFileWriter package(zipPath, 0666);\n    return true;\n}\n"
    "bool AssetsManager::unzipPackage(const Job& job) {\n    ZipExtractor::extract(zipPath, staging, options);\n"
    "    return true;\n}\n"
    "bool AssetsManager::checkUpdate() {\n    // remove(zipPath) is for the worker\n    return true;\n}",
]


def all_problems(name, text):
    """Both managers' rules over one text (the self-test's samples)."""
    if "AssetsManager::" in text and "AssetsManagerEx::" not in text:
        return version_file_problems(name, text)
    return problems_in(name, text)


def public_operations(header):
    code = blank_comments_and_strings(header)
    start = code.find("public:")
    end = min(at for at in (code.find("protected:", start), code.find("private:", start), len(code)) if at > 0)
    return set(re.findall(r"^\s*void\s+(\w+)\s*\(\s*\)\s*;", code[start:end], re.M))


def check(root):
    found = []
    for required in (SOURCE, HEADER):
        if not os.path.isfile(os.path.join(root, required)):
            return [f"{required} is missing"]
    with open(os.path.join(root, HEADER), encoding="utf-8") as f:
        operations = public_operations(f.read())
    for name in sorted(operations - set(ENTRIES)):
        found.append(f"{HEADER}: the public operation {name} is not in this check's ENTRIES")
    with open(os.path.join(root, SOURCE), encoding="utf-8") as f:
        text = f.read()
    code = blank_comments_and_strings(text)
    for name in ENTRIES:
        if not re.search(r"\bvoid\s+AssetsManagerEx::" + name + r"\s*\(", code):
            found.append(f"{SOURCE}: {name} is not defined here any more: update this check")
    if len(CALLBACK.findall(code)) < 3:
        found.append(f"{SOURCE}: the downloader callbacks are not where this check looks for them")
    found += problems_in(SOURCE, text)
    if not os.path.isfile(os.path.join(root, VF_SOURCE)):
        return found + [f"{VF_SOURCE} is missing"]
    with open(os.path.join(root, VF_SOURCE), encoding="utf-8") as f:
        found += version_file_problems(VF_SOURCE, f.read())
    return found


def main(argv):
    return run_self_tested_check(argv, __doc__, all_problems, REFUSED + VF_REFUSED, ACCEPTED + VF_ACCEPTED, check)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
