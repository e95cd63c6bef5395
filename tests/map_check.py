#!/usr/bin/env python3
"""map_check.py FILE: reads what `dot -Tjson` makes of a map and prints, as
one JSON object, what the tests judge:

  crossings  each edge whose line runs through a box other than its own two
             ends, with that box
  overlaps   each label that overlaps a box or another label
  names      every node's label text, by the node's name, its lines joined
             by newlines as dot drew them

A line is followed along its Bezier pieces; a box or a label is taken a
point smaller on every side, so that lines and labels may touch it.
"""
import json
import sys

GRACE = 1.0


def boxes_of(doc):
    boxes = {}
    for o in doc.get("objects", []):
        x, y = (float(v) for v in o["pos"].split(","))
        w, h = float(o["width"]) * 72, float(o["height"]) * 72
        boxes[o["_gvid"]] = (o["name"], (x - w / 2, y - h / 2, x + w / 2, y + h / 2))
    return boxes


def shrunk(b, by=GRACE):
    return (b[0] + by, b[1] + by, b[2] - by, b[3] - by)


def inside(b, x, y):
    return b[0] < x < b[2] and b[1] < y < b[3]


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def curve_points(edge):
    """Points along the edge's drawn line, 24 to a Bezier piece."""
    points = []
    for op in edge.get("_draw_", []):
        if op["op"] not in ("b", "B", "L"):
            continue
        p = op["points"]
        if op["op"] == "L":
            for (x0, y0), (x1, y1) in zip(p, p[1:]):
                points += [(x0 + (x1 - x0) * t / 24, y0 + (y1 - y0) * t / 24) for t in range(25)]
            continue
        for k in range(0, len(p) - 3, 3):
            (x0, y0), (x1, y1), (x2, y2), (x3, y3) = p[k:k + 4]
            for i in range(25):
                t = i / 24
                u = 1 - t
                points.append((u ** 3 * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t ** 3 * x3,
                               u ** 3 * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t ** 3 * y3))
    return points


def label_box(edge):
    """The box of an edge's label, from the text lines dot drew: each line as
    wide as dot says, from a quarter of its size below the baseline to
    eight tenths above."""
    box = None
    for op in edge.get("_ldraw_", []):
        if op["op"] == "F":
            size = op["size"]
        if op["op"] != "T":
            continue
        x, y = op["pt"]
        w = op["width"]
        left = x - w / 2 if op["align"] == "c" else x if op["align"] == "l" else x - w
        b = (left, y - 0.25 * size, left + w, y + 0.8 * size)
        box = b if box is None else (min(box[0], b[0]), min(box[1], b[1]), max(box[2], b[2]), max(box[3], b[3]))
    return box


def names_of(doc):
    names = {}
    for o in doc.get("objects", []):
        lines = [op["text"] for op in o.get("_ldraw_", []) if op["op"] == "T"]
        names[o["name"]] = "\n".join(lines)
    return names


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        doc = json.load(f)
    boxes = boxes_of(doc)
    crossings, overlaps = [], []
    labels = []
    for e in doc.get("edges", []):
        tail, head = e["tail"], e["head"]
        who = f"{boxes[tail][0]} -> {boxes[head][0]} {e.get('label', '')!r}"
        points = curve_points(e)
        for gvid, (name, b) in boxes.items():
            if gvid in (tail, head):
                continue
            s = shrunk(b)
            if any(inside(s, x, y) for x, y in points):
                crossings.append(f"{who} crosses {name}")
        lb = label_box(e)
        if lb is not None:
            labels.append((who, lb))
    for who, lb in labels:
        for name, b in boxes.values():
            if overlap(shrunk(lb), b):
                overlaps.append(f"label of {who} overlaps {name}")
    for i, (who, lb) in enumerate(labels):
        for other, ob in labels[i + 1:]:
            if overlap(shrunk(lb), shrunk(ob)):
                overlaps.append(f"label of {who} overlaps label of {other}")
    json.dump({"crossings": crossings, "overlaps": overlaps, "names": names_of(doc)}, sys.stdout)


main()
