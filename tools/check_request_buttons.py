#!/usr/bin/env python3
"""A button of the SDKs' screens that sends a request sends one per intent:
what its action runs takes a hold of an InFlightGuard (views/InFlight.h)
before the request goes, or hands the request to a door that does (a code
button's requestCode, ks_panel::post, ks_realname::submit, a login form's
loginBlock). Otherwise a second tap while the first request is out sends a
second request: two SMS codes, two orders, two claims.

In the SDKs (sdk/), the member function a button's touch-up action calls
(`addAction(ControlEvent::TouchUpInside, [...](...) { name(); })`) is
followed through the functions of the same file it calls; when what it
reaches sends a request (PostCouponURL, PostWithURLString, the operations
manager's post, a KSLoginAPI:: or KSPayAPI:: call) and nothing it reaches
takes a guard's hold (`guard.begin()`) or calls a guarded door, the action
is reported, but for the few ALLOWED (with why) whose request is no second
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
GUARD = re.compile(r"\bInFlightGuard\s+(\w+)\s*[;{(]")
# Actions whose request is no second intent of the same kind, with why.
ALLOWED = {
    ("sdk/channel/pay/KSPayVC.cpp", "goToCoupons"):
        "opens the coupon picker; the price is asked when a coupon is chosen, and a price for a choice "
        "no longer made is dropped",
    ("sdk/channel/usercentre/KSGiftVC.cpp", "doBtnClick"):
        "switches the list's category; only the latest category's list shows",
    ("sdk/channel/usercentre/KSSuSubNameVC.cpp", "addSubName"):
        "opens an alert; the request goes from the alert's confirm button, which the alert takes away",
    ("sdk/operations/giftbag/DiscountGiftBag.cpp", "selectTab"):
        "loads the tab's lists; a reply for a tab no longer shown is dropped",
    ("sdk/operations/giftbag/DiscountGiftLayout.cpp", "XslbBtn_onclick"):
        "loads the tab's lists; a reply for a tab no longer shown is dropped",
    ("sdk/operations/giftbag/DiscountGiftLayout.cpp", "ZzlbBtn_onclick"):
        "loads the tab's lists; a reply for a tab no longer shown is dropped",
    ("sdk/operations/giftbag/DiscountGiftLayout.cpp", "XglbBtn_onclick"):
        "loads the tab's lists; a reply for a tab no longer shown is dropped",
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


def problems_in(files):
    """Every touch-up action that sends a request without a guard's hold,
    in (path, text) pairs."""
    files = [(path, blank_comments_and_strings(text)) for path, text in files]
    guards = guard_names(files)
    takes_hold = re.compile(r"\b(?:" + "|".join(map(re.escape, sorted(guards))) + r")\s*\.\s*begin\s*\(\s*\)") \
        if guards else None
    found = []
    for path, code in files:
        if not path.endswith(".cpp"):
            continue
        defined = bodies(code)
        reported = set()
        for action in ACTION.finditer(code):
            name = action.group(1)
            start_key = (owner_at(defined, action.start()), name)
            if start_key not in defined or start_key in reported:
                continue
            # What the action runs within this file: its class's functions
            # called plainly, free functions, and Class::name calls.
            reached, pending, spans = {start_key}, [start_key], []
            while pending:
                owner, _ = key = pending.pop()
                for start, end in defined.get(key, ()):
                    spans.append((start, end))
                    for call in CALL.finditer(code, start, end):
                        before = code[max(0, call.start() - 2):call.start()]
                        if before in ("->", ".") or before.endswith("."):
                            continue
                        qualified = re.search(r"(\w+)::$", code[max(0, call.start() - 64):call.start()])
                        candidates = [(qualified.group(1), call.group(1))] if qualified else \
                            [(owner, call.group(1)), ("", call.group(1))]
                        for callee in candidates:
                            if callee in defined and callee not in reached:
                                reached.add(callee)
                                pending.append(callee)
            text = "\n".join(code[start:end] for start, end in spans)
            if not SENDS.search(text):
                continue
            if DOORS.search(text) or (takes_hold and takes_hold.search(text)):
                continue
            if (path, name) in ALLOWED:
                continue
            reported.add(start_key)
            found.append(f"{path}:{line_of(code, action.start())}: the button's action {name} sends a request "
                         f"without a guard's hold: a second tap sends it again (views/InFlight.h)")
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
