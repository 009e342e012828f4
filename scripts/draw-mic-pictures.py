#!/usr/bin/env python3
"""Draws the microphone pictures of scene/mics/ as simple line art.

Each picture is 36 x 96 units in the ink #000000 (the figure replaces it by the
microphone's colour), its cable leaving the top at y = 3. End-addressed models
point down with their tip at the bottom; side-addressed ones hang with their
front to the right. The capsule lies at the model's capsule point, marked by an
invisible circle "capsule", with a path "aim" along the pickup (and "aim-back"
for two-sided ribbons). Run from the repository root; it rewrites scene/mics/.
"""
import math
import os

# id, address, length, head, body, capsule-to-tip (mm), mm per unit, capsule x, y, aim length, style
MICS = [
    ("sm57", "end", 157, 32, 32, 10, 2.093, 18, 85.2, 0, "stick"),
    ("sm58", "end", 162, 51, 51, 24, 2.16, 18, 78.9, 0, "ball"),
    ("sm7b", "end", 197.1, 62.5, 62.5, 40, 2.627, 18, 74.8, 0, "broadcast-yoke"),
    ("beta52a", "end", 113, 68, 68, 22, 2.345, 20.1, 80.6, 0, "kick-stand"),
    ("ksm313", "side", 135, 43, 43, 29, 1.8, 18, 73.9, 16.9, "ribbon2"),
    ("md421", "end", 215, 49, 46, 26, 2.867, 18, 80.9, 0, "slot-clip"),
    ("e906", "side", 134, 55, 34, 33, 1.897, 21.4, 72.6, 11.4, "flat"),
    ("e609", "side", 134, 55, 34, 33, 1.897, 21.4, 72.6, 11.4, "flat"),
    ("e845", "end", 185, 46, 46, 22, 2.467, 18, 81.1, 0, "ball"),
    ("c414", "side", 160, 50, 38, 30, 2.133, 18, 75.9, 13.1, "ldc-square"),
    ("c451b", "end", 160, 19, 19, 5, 2.133, 18, 87.7, 0, "pencil"),
    ("d112", "end", 115, 70, 70, 32, 2.448, 20.1, 76.9, 0, "kick-egg"),
    ("u47fet", "side", 160, 63, 63, 42, 2.573, 18, 73.7, 17.4, "ldc-tall"),
    ("u87", "side", 200, 56, 56, 36, 2.667, 18, 76.5, 12.2, "ldc"),
    ("tlm103", "side", 132, 60, 60, 30, 1.966, 18, 74.7, 14.8, "ldc-round"),
    ("km184", "end", 107, 22, 22, 4, 1.427, 18, 87.2, 0, "pencil"),
    ("m160", "end", 156, 38, 38, 18, 2.08, 18, 81.3, 0, "ribbon-end"),
    ("m201", "end", 160, 24, 24, 8, 2.133, 18, 86.2, 0, "pencil-dyn"),
    ("r121", "side", 158, 25, 25, 38, 2.107, 19.4, 72, 10, "ribbon2"),
    ("i5", "end", 141.5, 37.5, 37.5, 12, 1.887, 18, 83.6, 0, "stick"),
    ("d6", "end", 117, 51, 51, 18, 1.759, 18, 79.8, 0, "kick-short"),
    ("re20", "end", 216.7, 54.4, 54.4, 32, 2.889, 18, 78.9, 0, "broadcast-clip"),
    ("re27", "end", 216.7, 54.4, 54.4, 32, 2.889, 18, 78.9, 0, "broadcast-clip"),
    ("pr40", "end", 170, 52, 52, 24, 2.267, 18, 79.4, 0, "broadcast"),
    ("u47tube", "side", 240, 60, 60, 42, 3.2, 18, 76.9, 14.8, "ldc-tall"),
    ("e22s", "side", 190, 30, 21, 15, 2.533, 19.2, 84.1, 7.1, "small-side"),
    ("md1b", "side", 191, 51, 51, 42, 2.547, 18, 73.5, 13.9, "ldc"),
    ("r10", "side", 155, 25.4, 25.4, 34, 2.067, 18, 73.5, 11.6, "ribbon2"),
    ("pr30", "end", 165, 44.5, 44.5, 16, 2.2, 18, 82.7, 0, "broadcast"),
    ("md441", "end", 270, 36, 33, 18, 3.6, 18, 85, 0, "long-slot"),
    ("m88tg", "end", 160, 48.5, 48.5, 10, 2.133, 18, 85.3, 0, "ball-flat"),
    ("coles4038", "side", 197, 83, 61, 62, 2.862, 18, 68.3, 16.2, "coles"),
    ("u67", "side", 200, 56, 56, 36, 2.667, 18, 76.5, 12.2, "ldc"),
    ("d12", "end", 142, 54, 54, 14, 2.517, 21, 84.4, 0, "kick-round"),
    ("e602", "end", 153, 60, 60, 16, 2.069, 18, 82.3, 0, "kick-short"),
    ("c12", "side", 255, 43, 43, 32, 3.4, 18, 80.6, 11.8, "ldc-tall"),
    ("elam251", "side", 216, 50, 50, 32, 2.88, 18, 78.9, 14.3, "ldc-square"),
    ("c800g", "side", 191, 57, 57, 33, 2.547, 18, 77, 16.7, "ldc-round"),
    ("at4040", "side", 170, 53.4, 53.4, 31, 2.267, 18, 76.3, 17.3, "ldc"),
    ("nt1", "side", 189, 52, 52, 35, 2.52, 18, 76.1, 16, "ldc-round"),
    ("sm81", "end", 212, 23.5, 23.5, 6, 2.827, 18, 87.9, 0, "pencil"),
    ("nt5", "end", 118, 20, 20, 4, 1.573, 18, 87.5, 0, "pencil"),
    ("cmc6mk4", "end", 138, 20, 20, 5, 1.84, 18, 87.3, 0, "pencil-ring"),
    ("dpa4011", "end", 170, 19, 19, 5, 2.267, 18, 87.8, 0, "pencil"),
    ("at4041", "end", 159.5, 21, 21, 5, 2.127, 18, 87.6, 0, "pencil-ring"),
    ("c42", "end", 98, 21, 21, 4, 1.307, 18, 86.9, 0, "pencil"),
    ("km84", "end", 100, 21, 21, 5, 1.333, 18, 86.2, 0, "pencil"),
    ("beta58a", "end", 160, 50, 50, 22, 2.133, 18, 79.7, 0, "ball"),
    ("e835", "end", 180, 48, 48, 21, 2.4, 18, 81.2, 0, "ball"),
    ("e935", "end", 180, 47, 47, 20, 2.4, 18, 81.7, 0, "ball"),
    ("e945", "end", 186, 47, 47, 20, 2.48, 18, 81.9, 0, "ball"),
    ("beta87a", "end", 192, 51, 51, 14, 2.56, 18, 84.5, 0, "ball-flat"),
    ("kms105", "end", 180, 48, 48, 13, 2.4, 18, 84.6, 0, "ball-flat"),
    ("ksm9", "end", 191, 49, 49, 16, 2.547, 18, 83.7, 0, "ball"),
    ("om7", "end", 176, 53, 53, 9, 2.347, 18, 86.2, 0, "ball-flat"),
    ("m80", "end", 184, 48, 48, 11, 2.453, 18, 85.5, 0, "ball-flat"),
    ("d5", "end", 185, 51, 51, 22, 2.467, 18, 81.1, 0, "ball"),
    ("generic-dynamic", "end", 150, 36, 36, 12, 2, 18, 84, 0, "stick"),
    ("generic-condenser", "side", 180, 54, 54, 30, 2.4, 18, 77.5, 16.8, "ldc"),
    ("generic-ribbon", "side", 150, 44, 27, 39.5, 2, 18, 70.2, 12.2, "ribbon2"),
]

INK = "#000000"
WHITE = "#ffffff"


def n(v):
    """A number with at most two decimals, no trailing zeros."""
    t = "%.2f" % v
    t = t.rstrip("0").rstrip(".")
    return "0" if t in ("-0", "") else t


def attrs(**kw):
    out = ""
    for k, v in kw.items():
        k = k.replace("_", "-")
        out += ' %s="%s"' % (k, n(v) if isinstance(v, (int, float)) else v)
    return out


def path(d, **kw):
    return "<path d=\"%s\"%s/>" % (d, attrs(**kw))


def rect(x, y, w, h, **kw):
    return "<rect%s/>" % attrs(x=x, y=y, width=w, height=h, **kw)


def circle(cx, cy, r, **kw):
    return "<circle%s/>" % attrs(cx=cx, cy=cy, r=r, **kw)


def ellipse(cx, cy, rx, ry, **kw):
    return "<ellipse%s/>" % attrs(cx=cx, cy=cy, rx=rx, ry=ry, **kw)


def shade(opacity=0.22):
    return {"fill": INK, "fill_opacity": opacity}


def cable(x, top):
    # A cable that leaves the top at y = 3 and swings a little before the plug.
    mid = 3 + (top - 3) * 0.5
    return [path("M%s 3C%s %s %s %s %s %s" % (n(x), n(x - 3), n(mid), n(x + 3), n(mid), n(x), n(top)))]


def grille_lines(cx, y0, y1, half, step=2.6, curve=None):
    """Horizontal mesh lines between y0 and y1 inside a half width (or a function of y)."""
    out = []
    y = y0 + step
    while y < y1 - step * 0.5:
        h = curve(y) if curve else half
        if h > 0.8:
            out.append(path("M%s %sH%s" % (n(cx - h), n(y), n(cx + h)), stroke_width=0.6, stroke_opacity=0.7))
        y += step
    return out


def round_rect(x, y, w, h, r, **kw):
    return rect(x, y, w, h, rx=r, **kw)


def rounded_span(lo, hi, across_lo, across_hi, r, at, margin):
    """Where a straight line at `at` (across) runs inside a rounded rectangle
    shrunk by `margin`: the rectangle spans lo..hi along the line and
    across_lo..across_hi across it, with corners of radius r. None outside."""
    lo, hi, across_lo, across_hi = lo + margin, hi - margin, across_lo + margin, across_hi - margin
    r = max(0.0, min(r - margin, (hi - lo) / 2, (across_hi - across_lo) / 2))
    if not across_lo <= at <= across_hi:
        return None
    off = max(0.0, max(across_lo + r - at, at - (across_hi - r)))
    inset = r - math.sqrt(max(0.0, r * r - off * off))
    return lo + inset, hi - inset


def rounded_grille(x, y, w, h, r, step=2.4, margin=0.9):
    """Horizontal mesh lines inside a rounded rectangle, centred on it."""
    cx = x + w / 2

    def half(yy):
        span = rounded_span(x, x + w, y, y + h, r, yy, margin)
        return 0 if span is None else (span[1] - span[0]) / 2

    return grille_lines(cx, y, y + h, 0, step, half)


# ---------------------------------------------------------------------------
# End-addressed models: pointing down, the tip at the bottom.

def end_geometry(m):
    _, _, length, head, body, c2t, u, cx, cy, _, _ = m
    tip = cy + c2t / u
    top = max(8.0, tip - length / u)
    return tip, top, min(head / u, 34.0), min(body / u, 34.0), cx


def draw_end(m, view):
    style = m[10]
    tip, top, hw, bw, cx = end_geometry(m)
    length = tip - top
    out = []
    base = style.split("-")[0]
    with_mount = view == "side" and ("yoke" in style or "clip" in style or "stand" in style or style == "kick-egg")
    out += cable(cx, top)
    # the plug at the back of the body
    plug_w = max(3.0, bw * 0.45)
    out.append(rect(cx - plug_w / 2, top, plug_w, 3.2, **shade(0.35)))
    body_top = top + 3.2
    if base == "stick":
        neck = tip - length * 0.34
        b = bw * 0.5
        h = hw * 0.5 * 0.92
        out.append(path("M%s %sH%sV%sL%s %sH%sL%s %sZ" % (
            n(cx - b * 0.8), n(body_top), n(cx + b * 0.8), n(neck - 6), n(cx + b), n(neck),
            n(cx - b), n(cx - b * 0.8), n(neck - 6)), **shade(0.18)))
        out.append(path("M%s %sH%sV%sQ%s %s %s %sH%sQ%s %s %s %sZ" % (
            n(cx - h), n(neck), n(cx + h), n(tip - 3), n(cx + h), n(tip), n(cx + h - 3), n(tip),
            n(cx - h + 3), n(cx - h), n(tip), n(cx - h), n(tip - 3)), **shade(0.1)))
        out += grille_lines(cx, neck, tip - 1, h - 0.8, 2.2)
        out.append(path("M%s %sH%s" % (n(cx - b), n(neck), n(cx + b)), stroke_width=2))
        out.append(path("M%s %sV%s" % (n(cx - b * 0.45), n(body_top + 4), n(neck - 8)), stroke=WHITE, stroke_opacity=0.5, stroke_width=0.8))
    elif base == "ball":
        r = hw * 0.5
        centre = tip - r
        flat = style == "ball-flat"
        handle_end = centre - r * 0.55
        b0 = bw * 0.22
        b1 = bw * 0.36
        out.append(path("M%s %sL%s %sH%sL%s %sZ" % (
            n(cx - b0), n(body_top), n(cx - b1), n(handle_end), n(cx + b1), n(cx + b0), n(body_top)), **shade(0.2)))
        out.append(rect(cx - b1 - 0.6, handle_end - 2.5, 2 * b1 + 1.2, 3, **shade(0.4)))
        if flat:
            ry = r * 0.82
            cy2 = tip - ry
            out.append(path("M%s %sA%s %s 0 0 1 %s %sV%sQ%s %s %s %sH%sQ%s %s %s %sZ" % (
                n(cx - r), n(cy2), n(r), n(ry), n(cx + r), n(cy2), n(tip - 2.5), n(cx + r), n(tip),
                n(cx + r - 2.5), n(tip), n(cx - r + 2.5), n(cx - r), n(tip), n(cx - r), n(tip - 2.5)), **shade(0.1)))
            out += grille_lines(cx, cy2 - ry, tip, 0, 2.4, lambda y: (r - 0.8) if y >= cy2 else (r - 0.8) * math.sqrt(max(0, 1 - ((y - cy2) / ry) ** 2)))
        else:
            out.append(circle(cx, centre, r, **shade(0.1)))
            out += grille_lines(cx, centre - r, centre + r, 0, 2.4, lambda y: (r - 0.8) * math.sqrt(max(0, 1 - ((y - centre) / r) ** 2)))
            out.append(path("M%s %sA%s %s 0 0 0 %s %s" % (n(cx - r), n(centre), n(r), n(r * 0.35), n(cx + r), n(centre)), stroke_width=0.7))
        out.append(path("M%s %sV%s" % (n(cx - b0 * 0.5), n(body_top + 3), n(handle_end - 6)), stroke=WHITE, stroke_opacity=0.5, stroke_width=0.8))
    elif base == "pencil":
        b = bw * 0.5
        grille_len = max(5.0, bw * 1.6)
        out.append(path("M%s %sH%sV%sQ%s %s %s %sH%sQ%s %s %s %sZ" % (
            n(cx - b), n(body_top), n(cx + b), n(tip - 1.2), n(cx + b), n(tip), n(cx + b - 1.2), n(tip),
            n(cx - b + 1.2), n(cx - b), n(tip), n(cx - b), n(tip - 1.2)), **shade(0.16)))
        g0 = tip - grille_len
        if style == "pencil-dyn":
            out += grille_lines(cx, g0, tip, b - 0.7, 1.8)
        else:
            slot = 0.9
            x = cx - b + 1.4
            while x < cx + b - 1.2:
                out.append(path("M%s %sV%s" % (n(x), n(g0 + 1), n(tip - 1.5)), stroke_width=slot, stroke_opacity=0.6))
                x += 2.2
        out.append(path("M%s %sH%s" % (n(cx - b), n(g0), n(cx + b)), stroke_width=1.6))
        ring = body_top + (g0 - body_top) * (0.55 if style == "pencil-ring" else 0.12)
        out.append(path("M%s %sH%s" % (n(cx - b), n(ring), n(cx + b))))
        if style == "pencil-ring":
            out.append(path("M%s %sH%s" % (n(cx - b), n(ring + 1.6), n(cx + b))))
        out.append(path("M%s %sV%s" % (n(cx - b * 0.4), n(body_top + 3), n(g0 - 3)), stroke=WHITE, stroke_opacity=0.5, stroke_width=0.7))
    elif base in ("broadcast", "slot", "long"):
        b = bw * 0.5
        h = hw * 0.5
        grille_len = length * (0.48 if base == "broadcast" else 0.34)
        g0 = tip - grille_len
        out.append(path("M%s %sH%sV%sH%sZ" % (n(cx - b * 0.86), n(body_top), n(cx + b * 0.86), n(g0), n(cx - b * 0.86)), **shade(0.2)))
        if base == "broadcast":
            out.append(path("M%s %sH%sV%sQ%s %s %s %sH%sQ%s %s %s %sZ" % (
                n(cx - h), n(g0), n(cx + h), n(tip - 3), n(cx + h), n(tip), n(cx + h - 3), n(tip),
                n(cx - h + 3), n(cx - h), n(tip), n(cx - h), n(tip - 3)), **shade(0.08)))
            y = g0 + 3
            while y < tip - 2:
                out.append(path("M%s %sH%s" % (n(cx - h), n(y), n(cx + h)), stroke_width=1.1))
                y += 3.2
        else:
            out.append(path("M%s %sH%sL%s %sQ%s %s %s %sH%sQ%s %s %s %sZ" % (
                n(cx - h), n(g0), n(cx + h), n(cx + h * 0.8), n(tip - 2), n(cx + h * 0.75), n(tip),
                n(cx + h * 0.5), n(tip), n(cx - h * 0.5), n(cx - h * 0.75), n(tip), n(cx - h * 0.8), n(tip - 2)), **shade(0.1)))
            x = cx - h + 2
            while x < cx + h - 1.5:
                out.append(path("M%s %sV%s" % (n(x), n(g0 + 2), n(tip - 3)), stroke_width=1, stroke_opacity=0.75))
                x += 2.4
        out.append(path("M%s %sH%s" % (n(cx - h), n(g0), n(cx + h)), stroke_width=2))
        out.append(path("M%s %sV%s" % (n(cx - b * 0.5), n(body_top + 3), n(g0 - 3)), stroke=WHITE, stroke_opacity=0.5, stroke_width=0.8))
    elif base == "ribbon":
        b = bw * 0.5
        out.append(path("M%s %sH%sV%sA%s %s 0 0 1 %s %sZ" % (
            n(cx - b), n(body_top), n(cx + b), n(tip - b), n(b), n(b), n(cx - b), n(tip - b)), **shade(0.14)))
        w0 = tip - length * 0.45
        out.append(rect(cx - b * 0.45, w0, b * 0.9, tip - b - w0, rx=1.2, **shade(0.3)))
        out.append(path("M%s %sV%s" % (n(cx), n(w0 + 1.5), n(tip - b - 1.5)), stroke=WHITE, stroke_width=0.7))
        out.append(path("M%s %sH%s" % (n(cx - b), n(w0 - 2), n(cx + b)), stroke_width=1.6))
    elif base == "kick":
        r = hw * 0.5
        b = bw * 0.5
        if style == "kick-egg":
            # an egg with its widest part near the front
            c = tip - r
            out.append(path("M%s %sC%s %s %s %s %s %sA%s %s 0 0 0 %s %sC%s %s %s %s %s %sZ" % (
                n(cx - r * 0.35), n(body_top), n(cx - r * 0.9), n(body_top + 8), n(cx - r), n(c - r * 0.6), n(cx - r), n(c),
                n(r), n(r), n(cx + r), n(c), n(cx + r), n(c - r * 0.6), n(cx + r * 0.9), n(body_top + 8), n(cx + r * 0.35), n(body_top)), **shade(0.14)))
            out += grille_lines(cx, c - r * 0.2, tip, 0, 2.4, lambda y: (r - 0.9) * math.sqrt(max(0, 1 - ((y - c) / r) ** 2)))
        elif style == "kick-round":
            c = tip - r
            out.append(path("M%s %sH%sL%s %sH%sZ" % (n(cx - b * 0.35), n(body_top), n(cx + b * 0.35), n(cx + b * 0.55), n(c - r * 0.8), n(cx - b * 0.55)), **shade(0.24)))
            out.append(circle(cx, c, r, **shade(0.1)))
            out.append(circle(cx, c, r * 0.7, stroke_width=0.8))
            out += grille_lines(cx, c - r, c + r, 0, 2.5, lambda y: (r - 0.9) * math.sqrt(max(0, 1 - ((y - c) / r) ** 2)))
        else:
            # short kick mics: a wide head over a short body
            g0 = tip - max(r * 1.1, length * 0.45)
            out.append(path("M%s %sH%sL%s %sH%sZ" % (n(cx - b * 0.5), n(body_top), n(cx + b * 0.5), n(cx + r * 0.9), n(g0), n(cx - r * 0.9)), **shade(0.2)))
            out.append(path("M%s %sH%sV%sQ%s %s %s %sH%sQ%s %s %s %sZ" % (
                n(cx - r), n(g0), n(cx + r), n(tip - 4), n(cx + r), n(tip), n(cx + r - 4), n(tip),
                n(cx - r + 4), n(cx - r), n(tip), n(cx - r), n(tip - 4)), **shade(0.08)))
            out += grille_lines(cx, g0, tip, r - 1, 2.4)
            out.append(path("M%s %sH%s" % (n(cx - r), n(g0), n(cx + r)), stroke_width=1.8))
    if with_mount:
        out += mount(style, tip, top, hw, bw, cx)
    return out


def mount(style, tip, top, hw, bw, cx):
    out = []
    if "yoke" in style:
        # a yoke round the body, its bolt at the middle
        y = top + (tip - top) * 0.42
        r = bw * 0.5 + 2.2
        out.append(path("M%s %sV%sM%s %sV%s" % (n(cx - r), n(top + 8), n(tip - 12), n(cx + r), n(top + 8), n(tip - 12)), stroke_width=2.2))
        out.append(circle(cx - r, y, 2.2, **shade(0.5)))
        out.append(circle(cx + r, y, 2.2, **shade(0.5)))
        out.append(path("M%s %sQ%s %s %s %s" % (n(cx - r), n(top + 8), n(cx), n(top + 2), n(cx + r), n(top + 8)), stroke_width=2.2))
    elif "clip" in style:
        # a clip on the left of the body
        y0 = top + (tip - top) * 0.2
        out.append(path("M%s %sH%sV%sH%s" % (n(cx - bw * 0.5), n(y0), n(cx - bw * 0.5 - 3.5), n(y0 + 18), n(cx - bw * 0.5)), stroke_width=1.8))
        out.append(rect(cx - bw * 0.5 - 6, y0 + 6, 3, 6, **shade(0.5)))
    else:
        # a stand mount on the left side of the body
        y0 = top + 4
        out.append(path("M%s %sH%sV%s" % (n(cx - bw * 0.3), n(y0 + 6), n(max(1.5, cx - hw * 0.5 - 2.5)), n(y0 + 20)), stroke_width=2.2))
        out.append(circle(max(1.5, cx - hw * 0.5 - 2.5), y0 + 22, 1.8, **shade(0.5)))
    return out


# ---------------------------------------------------------------------------
# Side-addressed models: hanging from the cable, the front to the right.

def side_geometry(m):
    _, _, length, head, body, c2t, u, cx, cy, aim, _ = m
    tip = cy + c2t / u
    top = max(8.0, tip - length / u)
    front = cx + aim - 5.5          # the front surface
    depth = front - 18.0             # half depth of the head about x = 18
    return tip, top, min(head / u, 34.0), min(body / u, 34.0), cx, cy, front, depth


def draw_side(m):
    style = m[10]
    tip, top, hw, bw, cx, cy, front, d = side_geometry(m)
    out = cable(18, top)
    out.append(rect(18 - 2.2, top, 4.4, 3, **shade(0.35)))
    body_top = top + 3
    bh = min(bw * 0.5, d + 1.2)
    head_len = hw if style != "small-side" else hw * 1.4
    h0 = max(body_top + 6, tip - head_len)
    if style.startswith("ldc") or style == "coles":
        r = 2.5 if style == "ldc-square" else (d if style in ("ldc-round", "coles") else 4.5)
        r = min(r, (tip - h0) / 2)
        bodyr = 1.5 if style != "ldc-round" else bh * 0.6
        out.append(round_rect(18 - bh, body_top, 2 * bh, h0 - body_top + 2, bodyr, **shade(0.2)))
        out.append(path("M%s %sH%s" % (n(18 - bh), n(body_top + 5), n(18 + bh)), stroke_width=0.8))
        out.append(round_rect(18 - d, h0, 2 * d, tip - h0, r, **shade(0.08)))
        out += rounded_grille(18 - d, h0, 2 * d, tip - h0, r)
        # the diaphragm seen edge-on, and the front badge
        out.append(path("M%s %sV%s" % (n(cx), n(cy - (tip - h0) * 0.32), n(cy + (tip - h0) * 0.32)), stroke_width=2))
        out.append(circle(18 + bh - 1.6, body_top + (h0 - body_top) * 0.45, 1.1, fill=INK))
        out.append(path("M%s %sV%s" % (n(18 - bh + 1.5), n(body_top + 7), n(h0 - 4)), stroke=WHITE, stroke_opacity=0.5, stroke_width=0.8))
    elif style.startswith("ribbon"):
        out.append(round_rect(18 - bh, body_top, 2 * bh, tip - body_top, min(bh, 3), **shade(0.16)))
        w0 = h0
        out.append(rect(18 - d + 1.2, w0, 2 * (d - 1.2), tip - w0 - 2.5, rx=1, **shade(0.3)))
        out.append(path("M%s %sV%s" % (n(cx), n(w0 + 1.5), n(tip - 4)), stroke=WHITE, stroke_width=0.8))
        out.append(path("M%s %sH%sM%s %sH%s" % (n(18 - bh), n(w0 - 1.5), n(18 + bh), n(18 - bh), n(tip - 1.5), n(18 + bh)), stroke_width=1.6))
    elif style == "flat":
        back = 18 - (front - 18)
        out.append(path("M18 %sV%s" % (n(body_top), n(h0 - 6)), stroke_width=2.4))
        out.append(round_rect(back, h0 - 6, front - back, tip - h0 + 6, 2.5, **shade(0.16)))
        y = h0 - 2
        while y < tip - 2:
            out.append(path("M%s %sV%s" % (n(front - 0.2), n(y), n(y + 1.4)), stroke_width=1.6))
            y += 2.6
        out.append(path("M%s %sV%s" % (n(cx), n(cy - 7), n(cy + 7)), stroke_width=2))
        out.append(rect(back + 1.5, h0 - 3, 3, 4, **shade(0.5)))
    elif style == "small-side":
        bh2 = min(bw * 0.5, 4.2)
        out.append(round_rect(18 - bh2, body_top, 2 * bh2, h0 - body_top, 1.5, **shade(0.18)))
        out.append(path("M%s %sL%s %sL%s %sQ%s %s %s %sL%s %sZ" % (
            n(18 - bh2), n(h0), n(18 + bh2), n(h0), n(front), n(tip - 4), n(front), n(tip), n(front - 3), n(tip),
            n(18 - bh2), n(tip - 2)), **shade(0.1)))
        out.append(path("M%s %sV%s" % (n(cx), n(cy - 3), n(cy + 3)), stroke_width=1.8))
    return out


def draw_face(m):
    """The front of a side-addressed model, as on the place card."""
    style = m[10]
    tip, top, hw, bw, cx, cy, front, d = side_geometry(m)
    out = cable(18, top)
    out.append(rect(18 - 2.2, top, 4.4, 3, **shade(0.35)))
    body_top = top + 3
    b = bw * 0.5
    h = hw * 0.5
    h0 = max(body_top + 6, tip - hw * (1.25 if style.startswith("ldc") else 1.0))
    if style.startswith("ldc"):
        square = style == "ldc-square"
        out.append(round_rect(18 - b, body_top, 2 * b, h0 - body_top + 3, 1.5 if not style == "ldc-round" else b * 0.5, **shade(0.2)))
        r = 2.5 if square else h
        out.append(round_rect(18 - h, h0, 2 * h, tip - h0, r, **shade(0.08)))
        ry = (tip - h0) / 2
        for k in range(-3, 4):
            x = 18 + k * h / 3.6
            span = rounded_span(h0, tip, 18 - h, 18 + h, r, x, 1.2)
            if span is not None and span[1] - span[0] > 0.8:
                out.append(path("M%s %sV%s" % (n(x), n(span[0]), n(span[1])), stroke_width=0.5, stroke_opacity=0.6))
        out += rounded_grille(18 - h, h0, 2 * h, tip - h0, r)
        out.append(circle(cx, cy, min(h, ry) * 0.55, stroke_dasharray="1.5 1.2", stroke_width=0.9))
        out.append(circle(18, body_top + (h0 - body_top) * 0.45, 1.3, fill=INK))
        out.append(path("M%s %sV%s" % (n(18 - b + 1.5), n(body_top + 6), n(h0 - 3)), stroke=WHITE, stroke_opacity=0.5, stroke_width=0.8))
    elif style.startswith("ribbon") or style == "coles":
        if style == "coles":
            out.append(path("M18 %sV%s" % (n(body_top), n(h0)), stroke_width=2.4))
            out.append(round_rect(18 - h, h0, 2 * h, tip - h0, h * 0.8, **shade(0.1)))
            for row in range(6):
                for col in range(-2, 3):
                    out.append(circle(18 + col * h / 3, h0 + 4 + row * (tip - h0 - 8) / 5, 0.8, fill=INK, stroke="none"))
        else:
            out.append(round_rect(18 - b, body_top, 2 * b, tip - body_top, min(b, 3), **shade(0.16)))
            out.append(rect(18 - h * 0.6, h0, h * 1.2, tip - h0 - 2.5, rx=1, **shade(0.3)))
            out.append(rect(cx - 0.8, h0 + 1.5, 1.6, tip - h0 - 5.5, fill=WHITE, stroke="none"))
            out.append(path("M%s %sH%sM%s %sH%s" % (n(18 - b), n(h0 - 1.5), n(18 + b), n(18 - b), n(tip - 1.5), n(18 + b)), stroke_width=1.6))
    elif style == "flat":
        # seen from behind: the housing's back with its switch and screws
        out.append(path("M18 %sV%s" % (n(body_top), n(h0 - 4)), stroke_width=2.4))
        out.append(round_rect(18 - h, h0 - 4, 2 * h, tip - h0 + 4, 3, **shade(0.16)))
        out.append(rect(18 - 2, h0 + 2, 4, 7, rx=1, **shade(0.45)))
        for y in (h0 - 1, tip - 3):
            for x in (18 - h + 2.5, 18 + h - 2.5):
                out.append(circle(x, y, 0.9, fill=INK))
    elif style == "small-side":
        out.append(round_rect(18 - b, body_top, 2 * b, tip - body_top, 1.5, **shade(0.18)))
        out.append(circle(cx, cy, h * 0.6, **shade(0.1)))
        out += grille_lines(cx, cy - h * 0.6, cy + h * 0.6, 0, 1.6, lambda y: (h * 0.6 - 0.6) * math.sqrt(max(0, 1 - ((y - cy) / (h * 0.6)) ** 2)))
    return out


def references(m, view):
    mid, address, *_ = m
    cx, cy, aim = m[7], m[8], m[9]
    out = [circle(cx, cy, 0.6, id="capsule", stroke="none")]
    two_sided = m[10] == "ribbon2" or m[10] == "coles"
    if address == "end":
        out.append(path("M%s %sV95" % (n(cx), n(cy)), id="aim", stroke="none"))
    elif view == "side":
        out.append(path("M%s %sH%s" % (n(cx), n(cy), n(cx + aim)), id="aim", stroke="none"))
        if two_sided:
            out.append(path("M%s %sH%s" % (n(cx), n(cy), n(cx - aim)), id="aim-back", stroke="none"))
    else:
        out.append(path("M%s %sv0" % (n(cx), n(cy)), id="aim", stroke="none"))
        if two_sided:
            out.append(path("M%s %sv0" % (n(cx), n(cy)), id="aim-back", stroke="none"))
    return out


def document(m, view, body):
    mid, address = m[0], m[1]
    u = m[6]
    if address == "end":
        aim = "down"
    elif view == "side":
        aim = "right"
    else:
        aim = "away-from-viewer" if mid == "e906" else "toward-viewer"
    root = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 36 96" width="36" height="96" fill="none" '
            'stroke="#000000" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round" '
            'data-mic="%s" data-view="%s" data-mm-per-unit="%.3f" data-address="%s" data-aim="%s"' % (mid, view, u, address, aim))
    two_sided = m[10] == "ribbon2" or m[10] == "coles"
    if two_sided:
        back = "left" if view == "side" else "away-from-viewer"
        root += ' data-aim-back="%s"' % back
    return root + ">" + "".join(body + references(m, view)) + "</svg>\n"


def main():
    folder = os.path.join("scene", "mics")
    os.makedirs(folder, exist_ok=True)
    for f in os.listdir(folder):
        if f.endswith(".svg"):
            os.remove(os.path.join(folder, f))
    count = 0
    for m in MICS:
        mid, address, style = m[0], m[1], m[10]
        two_views = address == "side" or any(k in style for k in ("yoke", "clip", "stand")) or style == "kick-egg"
        if address == "side":
            pictures = {"side": draw_side(m), "face": draw_face(m)}
        elif two_views:
            pictures = {"side": draw_end(m, "side"), "face": draw_end(m, "face")}
        else:
            pictures = {"both": draw_end(m, "both")}
        for view, body in pictures.items():
            name = mid if view == "both" else "%s-%s" % (mid, view)
            with open(os.path.join(folder, name + ".svg"), "w") as out:
                out.write(document(m, view, body))
            count += 1
    print(count, "pictures")


if __name__ == "__main__":
    main()
