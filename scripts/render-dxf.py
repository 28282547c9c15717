#!/usr/bin/env python3
# Renders a DXF drawing to a PNG picture with ezdxf's drawing add-on and matplotlib (for the
# pictures of the manual): render-dxf.py IN.dxf OUT.png [WIDTH_INCHES]
# SimSun, the font the profile drawing names, is rarely installed on Linux; the picture
# uses Noto Sans CJK (fonts-noto-cjk; matplotlib knows the collection by its first face,
# "Noto Sans CJK JP", which holds the simplified Chinese characters too) in its place.
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import ezdxf
from ezdxf.addons.drawing import Frontend, RenderContext
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
from ezdxf.tools import fonts

fonts.font_face_cache[fonts.cache_key("simsun.ttc")] = fonts.FontFace(
    "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", "normal", "normal", "normal")

doc = ezdxf.readfile(sys.argv[1])
width = float(sys.argv[3]) if len(sys.argv) > 3 else 16
fig = plt.figure(figsize=(width, width * 0.6))
ax = fig.add_axes([0, 0, 1, 1])
ctx = RenderContext(doc)
ctx.set_current_layout(doc.modelspace())
# Black on white, as the drawing is printed (colour 7 turns black on a light background).
ctx.current_layout_properties.set_colors("#ffffff")
Frontend(ctx, MatplotlibBackend(ax)).draw_layout(doc.modelspace(), finalize=True,
                                                 layout_properties=ctx.current_layout_properties)
ax.set_facecolor("white")
fig.patch.set_facecolor("white")
fig.savefig(sys.argv[2], dpi=110, facecolor="white")
