#!/usr/bin/env python3
"""map_check.py FILE: reads what `dot -Tjson` makes of a map and prints, as
one JSON object, what the tests judge:

  crossings  each edge whose line runs through a box other than its own two
             ends, with that box
  overlaps   each label that overlaps a box or another label
  names      every node's label text, by the node's name, its lines joined
             by newlines as dot drew them
  tangles    pairs of lines that cross each other
  shared     pairs of lines that run along one lane track together
  strays     labels, those at a two-way line's ends too, that stand nearer
             another line than their own
  lines      every edge: tail, head, label, and the node centres of its ends

Stubs are edges like any other: S<from>_<to> and M<from>_<to> at the head
of the line from a box, A<from>_<to> at the tail of an arrival's line into
its box, which has no label, so it counts among crossings, tangles and
tracks but never as a stray.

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


def corners(edge):
    """The line's corners, from the tail, or the tip of the arrow at its
    tail ("s,"), to the arrow's tip ("e,"): the map draws straight pieces,
    each a Bezier whose inner points lie on it."""
    parts = edge.get("pos", "").split()
    ends = {q[0]: tuple(float(v) for v in q[2:].split(",")) for q in parts if q[:2] in ("s,", "e,")}
    p = [tuple(float(v) for v in q.split(",")) for q in parts if q[:2] not in ("s,", "e,")]
    if "e" not in ends or not p:
        return []
    return ([ends["s"]] if "s" in ends else []) + p[0::3] + [ends["e"]]


def segments(points):
    return list(zip(points, points[1:]))


def cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def proper_crossing(s, t):
    """Whether two pieces cross each other, not merely touch."""
    (a, b), (c, d) = s, t
    d1, d2, d3, d4 = cross(c, d, a), cross(c, d, b), cross(a, b, c), cross(a, b, d)
    return ((d1 > 1e-6 and d2 < -1e-6) or (d1 < -1e-6 and d2 > 1e-6)) and \
           ((d3 > 1e-6 and d4 < -1e-6) or (d3 < -1e-6 and d4 > 1e-6))


def same_track(s, t):
    """Two pieces on one straight track, overlapping by more than a point."""
    (a, b), (c, d) = s, t
    for k in (0, 1):
        j = 1 - k
        if abs(a[k] - b[k]) < 0.5 and abs(c[k] - d[k]) < 0.5 and abs(a[k] - c[k]) < 1.5:
            lo, hi = max(min(a[j], b[j]), min(c[j], d[j])), min(max(a[j], b[j]), max(c[j], d[j]))
            if hi - lo > 1:
                return True
    return False


def distance(p, s):
    (a, b) = s
    dx, dy = b[0] - a[0], b[1] - a[1]
    length = dx * dx + dy * dy
    t = 0 if length == 0 else max(0, min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length))
    x, y = a[0] + t * dx, a[1] + t * dy
    return ((p[0] - x) ** 2 + (p[1] - y) ** 2) ** 0.5


def buckets(pieces, side=64):
    """Pieces by the squares of side points they touch."""
    found = {}
    for k, (owner, s) in enumerate(pieces):
        (a, b) = s
        for x in range(int(min(a[0], b[0]) // side), int(max(a[0], b[0]) // side) + 1):
            for y in range(int(min(a[1], b[1]) // side), int(max(a[1], b[1]) // side) + 1):
                found.setdefault((x, y), []).append(k)
    return found


def between_lines(doc):
    pieces = []
    edges = doc.get("edges", [])
    for i, e in enumerate(edges):
        pieces += [(i, s) for s in segments(corners(e))]
    grid = buckets(pieces)
    tangles, shared = set(), set()
    for ks in grid.values():
        for x in range(len(ks)):
            for y in range(x + 1, len(ks)):
                (i, s), (j, t) = pieces[ks[x]], pieces[ks[y]]
                if i == j:
                    continue
                key = (min(i, j), max(i, j))
                if proper_crossing(s, t):
                    tangles.add(key)
                if same_track(s, t):
                    shared.add(key)
    strays = []
    for i, e in enumerate(edges):
        for place, text in (("lp", "label"), ("tail_lp", "taillabel"), ("head_lp", "headlabel")):
            if place not in e:
                continue
            c = tuple(float(v) for v in e[place].split(","))
            own = min((distance(c, s) for s in segments(corners(e))), default=0)
            near = set()
            for x in range(int(c[0] // 64) - 1, int(c[0] // 64) + 2):
                for y in range(int(c[1] // 64) - 1, int(c[1] // 64) + 2):
                    near.update(grid.get((x, y), []))
            if any(pieces[k][0] != i and distance(c, pieces[k][1]) < own for k in near):
                strays.append(e.get(text, ""))
    name = lambda i: f"{edges[i]['tail']}->{edges[i]['head']}"
    return ([f"{name(i)} x {name(j)}" for i, j in sorted(tangles)],
            [f"{name(i)} = {name(j)}" for i, j in sorted(shared)], strays)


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
    tangles, shared, strays = between_lines(doc)
    centre = {o["_gvid"]: [float(v) for v in o["pos"].split(",")] for o in doc.get("objects", [])}
    lines = [{"tail": boxes[e["tail"]][0], "head": boxes[e["head"]][0], "label": e.get("label", ""),
              "taillabel": e.get("taillabel", ""), "headlabel": e.get("headlabel", ""),
              "dotted": e.get("style", "") == "dotted", "from": centre[e["tail"]], "to": centre[e["head"]]}
             for e in doc.get("edges", [])]
    json.dump({"crossings": crossings, "overlaps": overlaps, "names": names_of(doc), "tangles": tangles,
               "shared": shared, "strays": strays, "lines": lines}, sys.stdout)


main()
