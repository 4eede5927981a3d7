#!/usr/bin/python3
"""Solves a view tree's layout constraints with kiwisolver, as an independent
check of the toolkit's own solver.

Reads JSON (argument: a file) written by tests/support/ConstraintOracle.h:
  {"views": [{"parent": -1 | index, "frame": [x, y, w, h], "own": [w, h],
              "constrained": bool}, ...],
   "constraints": [[view, anchor, other | -1, otherAnchor, multiplier, constant], ...]}
Views without constraints keep their frames (required); edges and centres
are required; widths and heights strong, but medium on an axis where the
view has two or more edges or centres (sizes give way to edge pairs); a
view's own size weak and its frame's place weaker still. Prints {"frames": [[x, y, w, h], ...]} in one space, and
"refused": how many size constraints would not hold were they required too.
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


SIZE = kiwi.strength.strong
PAIRED_SIZE = kiwi.strength.medium
OWN = kiwi.strength.weak
PLACE = kiwi.strength.create(0, 0, 0.001)
VERTICAL = ("top", "bottom", "centerY", "height")


def paired_axes(spec):
    counts = {}
    for c in spec["constraints"]:
        if not is_size(c):
            key = (c[0], c[1] in VERTICAL)
            counts[key] = counts.get(key, 0) + 1
    return {k for k, n in counts.items() if n >= 2}


def solve(spec):
    views = make_vars(spec)
    paired = paired_axes(spec)
    s = kiwi.Solver()
    for i, v in enumerate(spec["views"]):
        if not v["constrained"]:
            for c in pins(views, spec, i):
                s.addConstraint(c)
    for c in spec["constraints"]:
        rel = relation(views, c)
        if is_size(c):
            rel = rel | (PAIRED_SIZE if (c[0], c[1] in VERTICAL) in paired else SIZE)
        s.addConstraint(rel)
    for i, v in enumerate(spec["views"]):
        if not v["constrained"]:
            continue
        x, y, w, h = views[i]
        fx, fy, _, _ = v["frame"]
        p = v["parent"]
        px, py = (views[p][0], views[p][1]) if p >= 0 else (0, 0)
        s.addConstraint((w == v["own"][0]) | OWN)
        s.addConstraint((h == v["own"][1]) | OWN)
        s.addConstraint((x == px + fx) | PLACE)
        s.addConstraint((y == py + fy) | PLACE)
    s.updateVariables()
    return [[round(var.value(), 6) for var in (x, y, w, h)] for (x, y, w, h) in views]


def refused_sizes(spec):
    views = make_vars(spec)
    s = kiwi.Solver()
    for i, v in enumerate(spec["views"]):
        if not v["constrained"]:
            for c in pins(views, spec, i):
                s.addConstraint(c)
    for c in spec["constraints"]:
        if not is_size(c):
            s.addConstraint(relation(views, c))
    refused = 0
    for c in spec["constraints"]:
        if is_size(c):
            try:
                s.addConstraint(relation(views, c))
            except kiwi.UnsatisfiableConstraint:
                refused += 1
    return refused


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        spec = json.load(f)
    print(json.dumps({"frames": solve(spec), "refused": refused_sizes(spec)}))


if __name__ == "__main__":
    main()
