#!/usr/bin/env python3
"""A button of the SDKs' screens that sends a request sends one per intent:
what its action runs takes a hold of an InFlightGuard (views/InFlight.h)
before the request goes, or hands the request to a door that does (a code
button's requestCode, ks_panel::post, ks_realname::submit, a login form's
loginBlock). Otherwise a second tap while the first request is out sends a
second request: two SMS codes, two orders, two claims.

In the SDKs (sdk/), the member function a button's touch-up action calls
(`addAction(ControlEvent::TouchUpInside, [...](...) { name(); })`), and the
block of a tap recogniser (a row's or a picture's tap), are followed in the
order of their text through the functions of the same file they call (on
their own object, plainly or through `self->`; blocks stored for later,
`x = [...](...) {...}`, are skipped); when the first thing reached that
matters sends a request (PostCouponURL, PostWithURLString, the operations
manager's post, a KSLoginAPI:: or KSPayAPI:: call) rather than taking a
guard's hold (`guard.begin()`) or calling a guarded door, the action is
reported (a branch that sends before the hold is taken counts), but for the few ALLOWED (with why) whose request is no second
intent (a list's tab, a picker that asks later). Comments and literals do not count. Exits 1 when anything is
reported.

    check_request_buttons.py ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings, definition_body, line_of, source_files  # noqa: E402

FOLDERS = ("sdk",)

ACTION = re.compile(r"\baddAction\s*\(\s*(?:[\w:]*::)?ControlEvent::TouchUpInside\s*,\s*"
                    r"\[[^\]]*\]\s*\([^)]*\)\s*\{\s*(?:self->|this->)?(\w+)\s*\(")
DEFINITION = re.compile(r"\b(\w+)::(~?\w+)\s*\(")
FREE_DEFINITION = re.compile(r"^[\w:<>&*\s]+?\b(\w+)\s*\(", re.M)
CALL = re.compile(r"\b(\w+)\s*\(")
KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "else", "do", "case", "decltype",
            "static_cast", "dynamic_cast", "const_cast", "reinterpret_cast"}
SENDS = re.compile(r"\bPostCouponURL\s*\(|\bPostWithURLString\s*\(|shareManager\s*\(\s*\)\s*->\s*post\s*\("
                   r"|\bKSLoginAPI::\w+\s*\(|\bKSPayAPI::\w+\s*\(")
TAP = re.compile(r"\bTapGestureRecognizer::create\s*\(\s*\[[^\]]*\]\s*\([^)]*\)\s*\{")
STORED_BLOCK = re.compile(r"(?<![=!<>])=\s*\[[^\]]*\]\s*\([^)]*\)\s*(?:mutable\s*)?(?:->\s*[\w:<>]+\s*)?\{")
GUARD = re.compile(r"\bInFlightGuard\s+(\w+)\s*[;{(]")
# Actions whose request is no second intent of the same kind, with why.
ALLOWED = {
    ("sdk/channel/pay/KSPayVC.cpp", "goToCoupons"):
        "opens the coupon picker; the price is asked when a coupon is chosen, and a price for a choice "
        "no longer made is dropped",
    ("sdk/channel/usercentre/KSGiftVC.cpp", "doBtnClick"):
        "switches the list's category; only the latest category's list shows",
    ("sdk/operations/giftbag/DiscountGiftBag.cpp", "selectTab"):
        "loads the tab's lists; a reply for a tab no longer shown is dropped",
    ("sdk/operations/giftbag/DiscountGiftLayout.cpp", "XslbBtn_onclick"):
        "loads the tab's lists; a reply for a tab no longer shown is dropped",
    ("sdk/operations/giftbag/DiscountGiftLayout.cpp", "ZzlbBtn_onclick"):
        "loads the tab's lists; a reply for a tab no longer shown is dropped",
    ("sdk/operations/giftbag/DiscountGiftLayout.cpp", "XglbBtn_onclick"):
        "loads the tab's lists; a reply for a tab no longer shown is dropped",
    ("sdk/operations/giftbag/InfinitePayDialogs.cpp", "labelczhd"):
        "switches the dialog's list (a load, no order or claim); the list shown is the latest",
    ("sdk/operations/giftbag/InfinitePayDialogs.cpp", "labelzxhd"):
        "switches the dialog's list (a load, no order or claim); the list shown is the latest",
}
DOORS = re.compile(r"\brequestCode\s*\(|\bks_panel::post\s*\(|\bks_realname::submit\s*\(|\bloginBlock\s*\(")


def bodies(code):
    """(class, name) -> [(start, end)] of the function bodies defined in
    `code` (class "" for free functions)."""
    found = {}

    def add(key, body):
        if body and body not in found.setdefault(key, []):
            found[key].append(body)

    for match in DEFINITION.finditer(code):
        add((match.group(1), match.group(2)), definition_body(code, match.end()))
    for match in FREE_DEFINITION.finditer(code):
        if match.group(1) not in KEYWORDS and not code[max(0, match.start(1) - 2):match.start(1)] == "::":
            add(("", match.group(1)), definition_body(code, match.end()))
    return found


def owner_at(defined, position):
    """The class of the member function whose body holds `position`."""
    best = None
    for (owner, _), spans in defined.items():
        for start, end in spans:
            if start <= position < end and (best is None or start > best[0]):
                best = (start, owner)
    return best[1] if best else ""


def guard_names(files):
    names = set()
    for _, code in files:
        names.update(GUARD.findall(code))
    return names


def brace_span(code, opening):
    """(start, end) of the braces opening at `opening` (end: past the close)."""
    depth, k = 0, opening
    while k < len(code):
        depth += {"{": 1, "}": -1}.get(code[k], 0)
        k += 1
        if not depth:
            break
    return opening, k


def actions_in(code, defined):
    """(position, key, name) of each touch-up action's member function and of
    each tap recogniser's block (a row's or a picture's tap), the block
    standing as a function of its own."""
    found = []
    for action in ACTION.finditer(code):
        found.append((action.start(), (owner_at(defined, action.start()), action.group(1)), action.group(1)))
    for tap in TAP.finditer(code):
        owner = owner_at(defined, tap.start())
        key = (owner, f"<tap at {tap.start()}>")
        defined[key] = [brace_span(code, tap.end() - 1)]
        names = [call.group(1) for call in CALL.finditer(code, *defined[key][0])
                 if (owner, call.group(1)) in defined or ("", call.group(1)) in defined]
        found.append((tap.start(), key, names[0] if names else "tap"))
    return found


def first_effect(code, defined, key, hold_or_door, memo, path=()):
    """What the function `key` does first, in the order of its text, of
    sending a request ("sends") and taking a hold or calling a guarded door
    ("guarded"), following the calls it makes on its own object (plainly or
    through `self->`) and free functions of the file; None when neither."""
    if key in memo:
        return memo[key]
    if key in path:
        return None
    owner = key[0]
    events = []
    for start, end in defined.get(key, ()):
        # A block stored for later (`x = [...](...) {...}`) runs on another
        # intent: what it does is not this one's.
        stored = [brace_span(code, match.end() - 1) for match in STORED_BLOCK.finditer(code, start, end)]
        for match in hold_or_door.finditer(code, start, end):
            events.append((match.start(), 0, "guarded"))
        for match in SENDS.finditer(code, start, end):
            events.append((match.start(), 0, "sends"))
        for call in CALL.finditer(code, start, end):
            before = code[max(0, call.start() - 6):call.start()]
            through_self = before.endswith("self->")
            if not through_self and (before.endswith("->") or before.endswith(".")):
                continue
            qualified = re.search(r"(\w+)::$", code[max(0, call.start() - 64):call.start()])
            candidates = [(qualified.group(1), call.group(1))] if qualified else \
                [(owner, call.group(1))] if through_self else [(owner, call.group(1)), ("", call.group(1))]
            for callee in candidates:
                if callee in defined:
                    events.append((call.start(), 1, callee))
                    break
    events = [e for e in events if not any(lo <= e[0] < hi for lo, hi in stored)] if events else events
    verdict = None
    for _, _, event in sorted(events, key=lambda e: (e[0], e[1])):
        verdict = event if isinstance(event, str) else \
            first_effect(code, defined, event, hold_or_door, memo, path + (key,))
        if verdict:
            break
    memo[key] = verdict
    return verdict


def problems_in(files):
    """Every touch-up action or tap that can send a request before it takes
    a guard's hold, in (path, text) pairs."""
    files = [(path, blank_comments_and_strings(text)) for path, text in files]
    guards = guard_names(files)
    holds = [r"\b(?:" + "|".join(map(re.escape, sorted(guards))) + r")\s*\.\s*begin\s*\(\s*\)"] if guards else []
    hold_or_door = re.compile("|".join(holds + [DOORS.pattern]))
    found = []
    for path, code in files:
        if not path.endswith(".cpp"):
            continue
        defined = bodies(code)
        memo, reported = {}, set()
        for position, key, name in actions_in(code, defined):
            if key not in defined or key in reported:
                continue
            if first_effect(code, defined, key, hold_or_door, memo) != "sends":
                continue
            if (path, name) in ALLOWED:
                continue
            reported.add(key)
            found.append(f"{path}:{line_of(code, position)}: the button's action {name} sends a request "
                         f"before any guard's hold: a second tap sends it again (views/InFlight.h)")
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    problems = problems_in(list(source_files(argv[1], FOLDERS)))
    for problem in problems:
        print(problem)
    print(f"request buttons: {len(problems)} action(s) sending without a guard's hold")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
