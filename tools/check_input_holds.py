#!/usr/bin/env python3
"""The event dispatcher is switched on and off (EventDispatcher::setEnabled)
only by the Director: on once it has a view, off when it is purged. Engine
code that must keep the player's input from the scenes for a while (a scene
transition) takes an input hold (EventDispatcher::holdInput, given back with
releaseInput), which drops touches, keys, the mouse, the accelerometer and
controllers and lets everything else through. Switching the dispatcher off
instead loses what is not input: a physics contact's "begin" (whose
"separate" then comes alone), the game's own events and the engine's.

Judged on the compiler's call graph (tools/ast_facts.py): a function of the
engine that calls EventDispatcher::setEnabled (lambdas included) is refused
unless ALLOWED lists it with its reason; an allowance that matches nothing
any more fails too. Scripts reach setEnabled through the generated bindings,
which are not engine sources. Exits 1 when anything is reported.

    tools/check_input_holds.py ROOT BUILD
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ast_facts  # noqa: E402

SWITCH = "ge::EventDispatcher::setEnabled"

# Function (qualified name) -> why it may switch the dispatcher.
ALLOWED = {
    "ge::Director::setOpenGLView": "dispatching starts once the Director has a view that input comes from",
    "ge::Director::purgeDirector": "dispatching ends with the Director",
}


def judge(facts, allowed=None):
    allowed = ALLOWED if allowed is None else allowed
    problems, used = [], set()
    for fact in facts:
        if fact["k"] != "fn" or not any(call.split("(")[0] == SWITCH for call in fact["calls"]):
            continue
        if fact["n"] in allowed:
            used.add(fact["n"])
            continue
        problems.append(f"{fact['f']}:{fact['l']}: {fact['n']} switches the event dispatcher: hold the player's "
                        "input with EventDispatcher::holdInput instead, so that contacts and custom events still "
                        "arrive")
    for name in sorted(set(allowed) - used):
        problems.append(f"{name}: allowed to switch the event dispatcher but does not: narrow the list")
    return problems


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1])
        return 2
    problems = judge(ast_facts.load(argv[2]))
    for problem in problems:
        print(problem)
    print(f"{len(problems)} switch(es) of the event dispatcher outside the Director")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
