#!/usr/bin/python3
"""Writes the TrueType faces the text tests download and render.

Usage: make_test_fonts.py OUTPUT_DIR

Every face has 1000 units per em, a box glyph (a square frame, "A") and a
bar glyph (a vertical stroke, "I") that rendering tests can find on a page.
The files (see tests/support/README.md):
  mrltest.ttf          simple glyphs, composites, with "cvt ", "fpgm", "prep"
  mrltest_nocvt.ttf    the same glyphs without "cvt ", "fpgm", "prep"
  mrltest_hostile.ttf  a cyclic composite pair and a component past 'loca'
  mrltest.ttc          two faces with distinct full names
  mrltest_longname.ttf a full name of more than 63 characters
  mrltest_3000.ttf     3,000 glyphs
  mrltest_bighead.ttf  header tables of more than 65,535 bytes
"""

import os
import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent
from fontTools.ttLib.ttCollection import TTCollection

UPEM = 1000
ADVANCE = 700
# advances other than ADVANCE, so that 'hmtx' has several long entries
ADVANCES = {"space": 300, "bar": 500}


def rect(pen, x0, y0, x1, y1, clockwise=True):
    pts = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
    if not clockwise:
        pts.reverse()
    pen.moveTo(pts[0])
    for p in pts[1:]:
        pen.lineTo(p)
    pen.closePath()


def box_glyph():
    pen = TTGlyphPen(None)
    rect(pen, 100, 0, 600, 700)
    rect(pen, 200, 100, 500, 600, clockwise=False)
    return pen.glyph()


def bar_glyph():
    pen = TTGlyphPen(None)
    rect(pen, 300, 0, 400, 700)
    return pen.glyph()


def empty_glyph():
    return TTGlyphPen(None).glyph()


def composite(parts):
    """parts: (glyph name, dx, dy, transform or None)."""
    g = Glyph()
    g.numberOfContours = -1
    g.components = []
    for name, dx, dy, transform in parts:
        c = GlyphComponent()
        c.glyphName = name
        c.x, c.y = dx, dy
        c.flags = 0x0004  # ROUND_XY_TO_GRID
        if transform is not None:
            c.transform = transform
        g.components.append(c)
    return g


def base_glyphs():
    """Glyph order, glyphs and cmap of the ordinary faces."""
    glyphs = {
        ".notdef": box_glyph(),
        "space": empty_glyph(),
        "box": box_glyph(),
        "bar": bar_glyph(),
        # two components, the second with offsets beyond a byte
        "boxbar": composite([("box", 0, 0, None), ("bar", 300, -200, None)]),
        # a composite of a composite, with a scale and a 2x2 transform
        "nested": composite([("boxbar", 0, 0, [[0.5, 0], [0, 0.5]]),
                             ("bar", 10, 0, [[1.0, 0.25], [0, 1.0]])]),
        # a uniform scale
        "small": composite([("box", 50, 50, [[0.5, 0], [0, 0.5]])]),
    }
    order = [".notdef", "space", "box", "bar", "boxbar", "nested", "small"]
    cmap = {0x20: "space", 0x41: "box", 0x49: "bar", 0x42: "boxbar", 0x4E: "nested", 0x53: "small"}
    return order, glyphs, cmap


def build(family, style, order, glyphs, cmap, hinting=True, full_name=None, cvt_values=None):
    fb = FontBuilder(UPEM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (ADVANCES.get(n, ADVANCE), 0) for n in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    full = full_name or ("%s %s" % (family, style))
    fb.setupNameTable({"familyName": family, "styleName": style, "fullName": full,
                       "psName": full.replace(" ", "")[:63]})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    if hinting:
        from array import array
        from fontTools.ttLib import newTable
        cvt = newTable("cvt ")
        cvt.values = array("h", cvt_values if cvt_values is not None else [0, 100, 700])
        fb.font["cvt "] = cvt
        # fpgm and prep: a single harmless instruction each (PUSHB[0] 0, POP)
        fb.font["fpgm"] = table("fpgm", b"\xb0\x00\x21")
        fb.font["prep"] = table("prep", b"\xb0\x00\x21")
    # left side bearings from the glyphs' boxes
    glyf = fb.font["glyf"]
    for n in order:
        g = glyf[n]
        if g.isComposite():
            g.recalcBounds(glyf)
        fb.font["hmtx"].metrics[n] = (ADVANCES.get(n, ADVANCE), getattr(g, "xMin", 0))
    return fb.font


def table(tag, data):
    from fontTools.ttLib import newTable
    t = newTable(tag)
    t.program = __import__("fontTools.ttLib.tables.ttProgram", fromlist=["Program"]).Program()
    t.program.fromBytecode(data)
    return t


def save(font, path):
    font.save(path)


def patch_components(path, patches):
    """Rewrites component glyph indices in a saved face: patches maps a glyph
    id to the list of component glyph ids to write in order."""
    data = bytearray(open(path, "rb").read())
    num_tables = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(num_tables):
        tag, _, off, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tables[tag] = (off, length)
    head = tables[b"head"][0]
    long_loca = struct.unpack(">h", data[head + 50:head + 52])[0] == 1
    loca, glyf = tables[b"loca"][0], tables[b"glyf"][0]
    for gid, comps in patches.items():
        if long_loca:
            off = struct.unpack(">I", data[loca + 4 * gid:loca + 4 * gid + 4])[0]
        else:
            off = 2 * struct.unpack(">H", data[loca + 2 * gid:loca + 2 * gid + 2])[0]
        p = glyf + off + 10
        for comp in comps:
            flags = struct.unpack(">H", data[p:p + 2])[0]
            struct.pack_into(">H", data, p + 2, comp)
            p += 4 + (4 if flags & 0x0001 else 2)
            p += 2 if flags & 0x0008 else 4 if flags & 0x0040 else 8 if flags & 0x0080 else 0
    open(path, "wb").write(bytes(data))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    order, glyphs, cmap = base_glyphs()

    save(build("MRL Test Sans", "Regular", order, glyphs, cmap), os.path.join(out, "mrltest.ttf"))
    save(build("MRL Test NoHint", "Regular", order, glyphs, cmap, hinting=False),
         os.path.join(out, "mrltest_nocvt.ttf"))

    # Hostile: "loopa" uses "loopb" and "loopb" uses "loopa" (written as
    # composites of "box" and "bar", then their component indices rewritten);
    # "past" names a glyph beyond the face's glyph count.
    h_order = order + ["loopa", "loopb", "past"]
    h_glyphs = dict(glyphs)
    h_glyphs["loopa"] = composite([("box", 0, 0, None)])
    h_glyphs["loopb"] = composite([("bar", 0, 0, None)])
    h_glyphs["past"] = composite([("box", 0, 0, None), ("bar", 0, 0, None)])
    h_cmap = dict(cmap)
    h_cmap.update({0x61: "loopa", 0x62: "loopb", 0x70: "past"})
    path = os.path.join(out, "mrltest_hostile.ttf")
    save(build("MRL Test Hostile", "Regular", h_order, h_glyphs, h_cmap), path)
    ia, ib, ip = h_order.index("loopa"), h_order.index("loopb"), h_order.index("past")
    patch_components(path, {ia: [ib], ib: [ia], ip: [h_order.index("box"), len(h_order) + 50]})

    # A collection of two faces with distinct full names.
    a = build("MRL Test Sans", "Regular", order, glyphs, cmap, full_name="MRL Collection One")
    b = build("MRL Test Sans", "Bold", order, glyphs, cmap, full_name="MRL Collection Two")
    pa, pb = os.path.join(out, "_one.ttf"), os.path.join(out, "_two.ttf")
    save(a, pa)
    save(b, pb)
    ttc = TTCollection()
    ttc.fonts = [TTFont(pa), TTFont(pb)]
    ttc.save(os.path.join(out, "mrltest.ttc"))
    os.remove(pa)
    os.remove(pb)

    long_name = "MRL Test Face With A Full Name Far Longer Than Sixty Three Characters Regular"
    assert len(long_name) > 63
    save(build("MRL Test Long", "Regular", order, glyphs, cmap, full_name=long_name),
         os.path.join(out, "mrltest_longname.ttf"))

    # 3,000 glyphs: the base glyphs, then alternating boxes and bars mapped
    # from U+E000 on.
    m_order = list(order)
    m_glyphs = dict(glyphs)
    m_cmap = dict(cmap)
    for i in range(3000 - len(order)):
        name = "g%04d" % i
        m_order.append(name)
        m_glyphs[name] = box_glyph() if i % 2 == 0 else bar_glyph()
        m_cmap[0xE000 + i] = name
    save(build("MRL Test Many", "Regular", m_order, m_glyphs, m_cmap), os.path.join(out, "mrltest_3000.ttf"))

    # Header tables over 65,535 bytes: a control-value table of 40,000 entries.
    save(build("MRL Test Big", "Regular", order, glyphs, cmap, cvt_values=[i % 1000 for i in range(40000)]),
         os.path.join(out, "mrltest_bighead.ttf"))


if __name__ == "__main__":
    main()
