# Reads a profile drawing back with ezdxf and compares it with the expectations of a JSON
# file; prints "ok", or one line per difference.
#
#   check_profile_dxf.py DRAWING.dxf EXPECTATIONS.json
#
# Expectations (elevations in m, chainages in m; every key optional):
#   h, v                  the scales 1:h and 1:v
#   rows                  {caption: [texts in x order]} of the table band (layer 表格): the
#                         texts whose middle lies within 3.5 mm of the caption's (rows are
#                         8 mm high or more), the upper first at one x
#   ground                [[chainage, z], ...] the vertices of the ground line(s)
#   pipes                 [[[c1, z1], [c2, z2]], ...] the lines of layer 管道, any order
#   manholes              [[chainage, bottom z, top z], ...] the closed outlines of 检查井
#   names                 the texts of 检查井 in x order
#   grade                 [[chainage, z], ...] the vertices of 水力坡度线 ([] for none)
#   notes                 texts that must be among those of layer 标注
# Coordinates: x = chainage * 1000 / h; y = y0 + z * 1000 / v, with y0 taken from the first
# ground vertex (or the first pipe line), so that every layer is checked against one datum.
import json
import sys

import ezdxf
from ezdxf import recover

LAYERS = ["地面线", "管道", "检查井", "水力坡度线", "标注", "表格"]
TOL = 1e-4


def main():
    path, expect_path = sys.argv[1], sys.argv[2]
    with open(expect_path, encoding="utf-8") as f:
        e = json.load(f)
    problems = []
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    for err in auditor.errors:
        problems.append("audit: %s" % (err.message,))
    names = {layer.dxf.name for layer in doc.layers}
    for name in LAYERS:
        if name not in names:
            problems.append("layer missing: " + name)
    msp = doc.modelspace()
    by_layer = {name: [x for x in msp if x.dxf.layer == name] for name in LAYERS}
    others = sorted({x.dxf.layer for x in msp} - set(LAYERS))
    if others:
        problems.append("entities on other layers: %s" % others)
    for t in msp.query("TEXT"):
        if t.dxf.style != "PLUVORA_CJK":
            problems.append("text %r in style %s" % (t.dxf.text, t.dxf.style))
    style = doc.styles.get("PLUVORA_CJK")
    if style.dxf.font != "simsun.ttc":
        problems.append("text style font: " + style.dxf.font)

    h, v = e.get("h", 1000), e.get("v", 100)

    def X(c):
        return c * 1000.0 / h

    def vertices(entity):
        return [(p[0], p[1]) for p in entity.get_points("xy")]

    def point_text(p):
        return "(%.4f, %.4f)" % p

    # The datum: y0 such that y = y0 + z * 1000 / v.
    y0 = None
    grounds = [x for x in by_layer["地面线"] if x.dxftype() == "LWPOLYLINE"]
    if e.get("ground") and grounds:
        first = vertices(grounds[0])[0]
        y0 = first[1] - e["ground"][0][1] * 1000.0 / v
    pipe_lines = [x for x in by_layer["管道"] if x.dxftype() == "LINE"]
    if y0 is None and e.get("pipes") and pipe_lines:
        low = min(pipe_lines, key=lambda l: (l.dxf.start.x, l.dxf.start.y))
        y0 = low.dxf.start.y - min(p[0][1] for p in e["pipes"] if p[0][0] == 0) * 1000.0 / v

    def Y(z):
        return y0 + z * 1000.0 / v

    def compare_points(what, got, want):
        want = [(X(c), Y(z)) for c, z in want]
        if len(got) != len(want) or any(abs(a[0] - b[0]) > TOL or abs(a[1] - b[1]) > TOL for a, b in zip(got, want)):
            problems.append("%s: %s, expected %s" % (what, " ".join(map(point_text, got)), " ".join(map(point_text, want))))

    if "ground" in e:
        if len(by_layer["地面线"]) != len(grounds):
            problems.append("地面线 holds more than polylines")
        got = [p for g in grounds for p in vertices(g)]
        compare_points("地面线", got, e["ground"])

    if "pipes" in e:
        if len(by_layer["管道"]) != len(pipe_lines):
            problems.append("管道 holds more than lines")
        got = sorted((l.dxf.start.x, l.dxf.start.y, l.dxf.end.x, l.dxf.end.y) for l in pipe_lines)
        want = sorted((X(a[0]), Y(a[1]), X(b[0]), Y(b[1])) for a, b in e["pipes"])
        if len(got) != len(want) or any(abs(p - q) > TOL for g, w in zip(got, want) for p, q in zip(g, w)):
            problems.append("管道: %s, expected %s" % (got, want))

    if "manholes" in e:
        outlines = [x for x in by_layer["检查井"] if x.dxftype() == "LWPOLYLINE"]
        got = []
        for o in outlines:
            if not o.closed:
                problems.append("检查井: an outline that is not closed")
            pts = vertices(o)
            xs, ys = [p[0] for p in pts], [p[1] for p in pts]
            got.append(((min(xs) + max(xs)) / 2, min(ys), max(ys)))
        got.sort()
        want = sorted((X(c), Y(b), Y(t)) for c, b, t in e["manholes"])
        if len(got) != len(want) or any(abs(p - q) > TOL for g, w in zip(got, want) for p, q in zip(g, w)):
            problems.append("检查井 outlines: %s, expected %s" % (got, want))
    if "names" in e:
        texts = sorted((t.dxf.insert.x, t.dxf.text) for t in by_layer["检查井"] if t.dxftype() == "TEXT")
        if [t for _, t in texts] != e["names"]:
            problems.append("检查井 names: %s, expected %s" % ([t for _, t in texts], e["names"]))

    if "grade" in e:
        lines = by_layer["水力坡度线"]
        got = [p for g in lines for p in vertices(g)]
        compare_points("水力坡度线", got, e["grade"])

    if "notes" in e:
        texts = {t.dxf.text for t in by_layer["标注"] if t.dxftype() == "TEXT"}
        for n in e["notes"]:
            if n not in texts:
                problems.append("标注 lacks %r" % n)

    if "rows" in e:
        table = [t for t in by_layer["表格"] if t.dxftype() == "TEXT"]

        def middle(t):
            return t.dxf.align_point.y if t.dxf.valign else t.dxf.insert.y

        for caption, want in e["rows"].items():
            heads = [t for t in table if t.dxf.text == caption]
            if len(heads) != 1:
                problems.append("table caption %r found %d times" % (caption, len(heads)))
                continue
            head = heads[0]
            # The texts of the row: level with its caption, or (two lines in a row) within
            # 3.5 mm of it; in x order, the upper line first.
            row = sorted((round(t.dxf.align_point.x, 4), -middle(t), t.dxf.text) for t in table
                         if t is not head and abs(middle(t) - middle(head)) < 3.5)
            got = [s for _, _, s in row]
            if got != want:
                problems.append("row %s: %s, expected %s" % (caption, got, want))

    print("\n".join(problems) if problems else "ok")


main()
