#!/usr/bin/env python3
"""An action that holds another action (a repeat's inner action, a
sequence's two) takes it only through Action::holdInner (scene/Action.h),
which refuses an action that is, or holds, the holder: an action made to
run itself never ends, and copying it recurses without end.

In the engine (frameworks/engine), a member of an action class whose type
holds an action (RefPtr<...> of an action class) is never assigned, reset
or swapped directly; holdInner takes the member by reference. Action
classes are those deriving, at any depth, from Action.

A held action is also run (its update or step) only through
Action::updateHeld or stepHeld, which tell the holder whether the step
stopped it (a CallFunc stopping its node's actions): a stopped action runs
nothing more in that step. A function that runs one directly must ask
stoppedInStep() itself. Comments and literals do not count. Exits 1 when
anything is reported.

    check_held_actions.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, definition_body, line_of, source_files  # noqa: E402

FOLDERS = ("frameworks/engine",)

CLASS = re.compile(r"\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?:\s*([^{;]*)\{")
BASE = re.compile(r"(?:public|protected|private)?\s*(?:virtual\s+)?([\w:]+)")
# Held but never run, so no cycle through them can spin: a fade's reverse,
# read for the opacity it started from.
NOT_RUN = {"_reverseAction"}
MEMBER = re.compile(r"\bRefPtr<\s*(\w+)\s*>\s+(_\w+)\s*(\[[^\]]*\])?\s*[;={]")


def class_bodies(code):
    """(name, bases, start, end) of every class with bases in `code`."""
    found = []
    for match in CLASS.finditer(code):
        bases = [b.group(1).split("::")[-1] for b in BASE.finditer(match.group(2)) if b.group(1)]
        depth, k = 0, match.end() - 1
        while k < len(code):
            depth += {"{": 1, "}": -1}.get(code[k], 0)
            k += 1
            if not depth:
                break
        found.append((match.group(1), bases, match.end(), k))
    return found


def action_classes(files):
    """The classes deriving from Action, at any depth, in (path, code) pairs."""
    parents = {}
    for _, code in files:
        for name, bases, _, _ in class_bodies(code):
            parents.setdefault(name, set()).update(bases)
    actions = {"Action"}
    grew = True
    while grew:
        grew = False
        for name, bases in parents.items():
            if name not in actions and bases & actions:
                actions.add(name)
                grew = True
    return actions


def held_members(files, actions):
    """Action class -> names of its members (its bases' too) that hold an
    action, but for those NOT_RUN lists."""
    own, parents = {}, {}
    for _, code in files:
        for name, bases, start, end in class_bodies(code):
            parents.setdefault(name, set()).update(bases)
            if name not in actions:
                continue
            for member in MEMBER.finditer(code, start, end):
                if member.group(1) in actions and member.group(2) not in NOT_RUN:
                    own.setdefault(name, set()).add(member.group(2))

    def of(name, seen):
        names = set(own.get(name, ()))
        for base in parents.get(name, ()):
            if base not in seen:
                seen.add(base)
                names |= of(base, seen)
        return names

    return {name: of(name, {name}) for name in actions}


# A definition's qualified name and parameters, up to its body's brace.
DEFINITION = re.compile(r"\b(\w+)::~?\w+\s*\(")


def scopes(code, classes):
    """(class, start, end) of the class bodies and the member function
    bodies (lambdas inside included) of `classes` in `code`."""
    found = [(name, start, end) for name, _, start, end in class_bodies(code) if name in classes]
    for match in DEFINITION.finditer(code):
        if match.group(1) not in classes:
            continue
        body = definition_body(code, match.end())
        if body:
            found.append((match.group(1), *body))
    return found


def problems_in(files):
    """Every direct change of a held action in (path, text) pairs."""
    files = [(path, blank_comments_and_strings(text)) for path, text in files]
    actions = action_classes(files)
    held = held_members(files, actions)
    found = []
    for path, code in files:
        seen = set()
        for name, start, end in scopes(code, {a for a in actions if held.get(a)}):
            names = "|".join(sorted(map(re.escape, held[name])))
            change = re.compile(r"\b(" + names + r")\s*(?:\[[^\]]*\]\s*)?(?:=(?!=)|\.\s*(?:reset|swap)\s*\()")
            for match in change.finditer(code, start, end):
                if match.start() in seen:
                    continue
                seen.add(match.start())
                found.append(f"{path}:{line_of(code, match.start())}: {match.group(1)} changed directly in {name}: "
                             f"an action takes another only through holdInner, which refuses one that holds it")
            run = re.compile(r"\b(" + names + r")\s*(?:\[[^\]]*\]\s*)?(?:\.\s*get\s*\(\s*\)\s*)?"
                             r"->\s*(?:update|step)\s*\(")
            asks = re.search(r"\bstoppedInStep\s*\(", code[start:end])
            for match in run.finditer(code, start, end):
                if match.start() in seen or asks:
                    continue
                seen.add(match.start())
                found.append(f"{path}:{line_of(code, match.start())}: {match.group(1)} run directly in {name}: "
                             f"an action runs one it holds through updateHeld or stepHeld, which tell it "
                             f"whether the step stopped it")
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    problems = problems_in(list(source_files(argv[1], FOLDERS)))
    for problem in problems:
        print(problem)
    print(f"held actions: {len(problems)} change(s) outside holdInner or run(s) outside updateHeld and stepHeld")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
