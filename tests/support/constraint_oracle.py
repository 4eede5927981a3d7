#!/usr/bin/python3
"""Solves a view tree's layout constraints with kiwisolver, as an independent
check of the toolkit's own solver.

Reads JSON (argument: a file) written by tests/support/ConstraintOracle.h:
  {"views": [{"parent": -1 | index, "frame": [x, y, w, h], "own": [w, h],
              "constrained": bool}, ...],
   "constraints": [[view, anchor, other | -1, otherAnchor, multiplier, constant], ...]}
The equations go to kiwisolver strongest first, in the toolkit's order:
the frames of views without constraints; edges and centres; widths and
heights on an axis where the view has at most one edge or centre; widths
and heights on an axis where it has two or more (sizes give way to edge
pairs); each constrained view's own size; its frame's place. Within one
strength, earlier equations win, as in the toolkit: each is added as a
required constraint and dropped when it cannot hold beside those before it
(equal strengths in kiwisolver would split or pick arbitrarily between two
tied equations). Prints {"frames": [[x, y, w, h], ...]} in one space, and
"refused": how many size equations were dropped.
"""
import json
import sys

import kiwisolver as kiwi


def anchor_expr(v, anchor):
    x, y, w, h = v
    return {
        "left": x, "right": x + w, "centerX": x + w * 0.5, "width": w,
        "top": y, "bottom": y + h, "centerY": y + h * 0.5, "height": h,
    }[anchor]


def relation(views, c):
    item, anchor, other, other_anchor, multiplier, constant = c
    lhs = anchor_expr(views[item], anchor)
    if other < 0:
        return lhs == constant
    return lhs == anchor_expr(views[other], other_anchor) * multiplier + constant


def pins(views, spec, i):
    v = spec["views"][i]
    x, y, w, h = views[i]
    fx, fy, fw, fh = v["frame"]
    p = v["parent"]
    px, py = (views[p][0], views[p][1]) if p >= 0 else (0, 0)
    return [x == px + fx, y == py + fy, w == fw, h == fh]


def is_size(c):
    return c[1] in ("width", "height")


def make_vars(spec):
    return [tuple(kiwi.Variable(f"v{i}{k}") for k in "xywh") for i in range(len(spec["views"]))]


VERTICAL = ("top", "bottom", "centerY", "height")


def paired_axes(spec):
    counts = {}
    for c in spec["constraints"]:
        if not is_size(c):
            key = (c[0], c[1] in VERTICAL)
            counts[key] = counts.get(key, 0) + 1
    return {k for k, n in counts.items() if n >= 2}


def ordered_equations(spec, views):
    """(is a size, equation) in the order the toolkit tries them."""
    paired = paired_axes(spec)
    pinned, positions, sizes, paired_sizes, own, place = [], [], [], [], [], []
    for i, v in enumerate(spec["views"]):
        if not v["constrained"]:
            pinned += pins(views, spec, i)
    for c in spec["constraints"]:
        rel = relation(views, c)
        if not is_size(c):
            positions.append(rel)
        elif (c[0], c[1] in VERTICAL) in paired:
            paired_sizes.append(rel)
        else:
            sizes.append(rel)
    for i, v in enumerate(spec["views"]):
        if not v["constrained"]:
            continue
        x, y, w, h = views[i]
        fx, fy, _, _ = v["frame"]
        p = v["parent"]
        px, py = (views[p][0], views[p][1]) if p >= 0 else (0, 0)
        own += [w == v["own"][0], h == v["own"][1]]
        place += [x == px + fx, y == py + fy]
    return ([(False, e) for e in pinned + positions] + [(True, e) for e in sizes + paired_sizes] +
            [(False, e) for e in own + place])


def solve(spec):
    views = make_vars(spec)
    s = kiwi.Solver()
    refused = 0
    for size, equation in ordered_equations(spec, views):
        try:
            s.addConstraint(equation)
        except kiwi.UnsatisfiableConstraint:
            refused += 1 if size else 0
    s.updateVariables()
    return [[round(var.value(), 6) for var in (x, y, w, h)] for (x, y, w, h) in views], refused


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        spec = json.load(f)
    frames, refused = solve(spec)
    print(json.dumps({"frames": frames, "refused": refused}))


if __name__ == "__main__":
    main()
