#!/usr/bin/python3
"""Makes the demo game's own assets (the images of tools/make_demo_sprites.py
and the sounds of tools/make_demo_sounds.py stay as they are).

    /usr/bin/python3 demo/make_assets.py

Needs Pillow and fontTools (Debian's python3-pil and python3-fonttools,
hence /usr/bin/python3), the package fonts-dejavu-core and sox. Writes into
demo/res:

  fonts/game.ttf        DejaVu Sans Bold cut down to printable ASCII.
  sprites/player.png    the player's sheet: four 64 x 64 walking frames side
  sprites/player.plist  by side, named "player-0.png" to "player-3.png".
  sprites/spark.png     a 32 x 32 soft white dot, the particles' texture.
  maps/tiles.png        the tile set: four 64 x 64 tiles (grass, earth,
                        brick, a faint star).
  maps/level.tmx        the level: 10 x 18 tiles of 64 points, layers "sky"
                        and "ground", the object group "solids" (what the
                        physics world collides with) and the object "spawn"
                        (the player's start) in the group "marks".
  ui/button.png         the title's button, 240 x 72, and its pressed look.
  ui/button-pressed.png
  sounds/catch.wav      a rising blip: a gem caught.
  sounds/miss.wav       a falling thud: a gem reached the ground.

Every file comes out the same on every run (no time stamps, no dither).
"""
import base64
import os
import struct
import subprocess
import sys
import zlib

from fontTools import subset
from PIL import Image, ImageDraw

ROOT = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(ROOT, "res")
DEJAVU_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SUPER = 4  # supersampling factor for soft edges

TILE = 64
MAP_COLUMNS = 10
MAP_ROWS = 18
# Tile ids (GIDs) of the tile set, in its order.
GRASS, EARTH, BRICK, STAR = 1, 2, 3, 4
# Platforms: (row, first column, last column), rows counted from the top.
PLATFORMS = [(11, 0, 1), (8, 8, 9)]
GROUND_ROW = 16


def smooth(size, draw_fn):
    """Draws at SUPER times the size and scales down."""
    big = Image.new("RGBA", (size[0] * SUPER, size[1] * SUPER), (0, 0, 0, 0))
    draw_fn(ImageDraw.Draw(big), SUPER)
    return big.resize(size, Image.LANCZOS)


def save_png(image, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    image.save(path, "PNG", optimize=True)


def font():
    options = subset.Options()
    options.layout_features = ["kern"]
    options.notdef_outline = True
    options.hinting = True
    target = os.path.join(RES, "fonts", "game.ttf")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    face = subset.load_font(DEJAVU_BOLD, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="".join(chr(c) for c in range(0x20, 0x7F)))
    subsetter.subset(face)
    subset.save_font(face, target, options)


def player_frame(step):
    """A round orange walker; `step` 0-3 moves its feet and bobs its body."""
    bob = [0, 2, 0, 2][step]
    feet = [(-10, 10), (-4, 4), (10, -10), (4, -4)][step]

    def draw(d, s):
        def box(x0, y0, x1, y1):
            return [x0 * s, y0 * s, x1 * s, y1 * s]
        # Feet first, under the body.
        for dx in feet:
            d.ellipse(box(32 + dx - 9, 52, 32 + dx + 9, 62), fill=(90, 50, 30, 255))
        d.ellipse(box(10, 8 + bob, 54, 54 + bob), fill=(245, 140, 40, 255), outline=(120, 60, 10, 255),
                  width=2 * s)
        d.ellipse(box(20, 16 + bob, 32, 30 + bob), fill=(255, 255, 255, 255))
        d.ellipse(box(34, 16 + bob, 46, 30 + bob), fill=(255, 255, 255, 255))
        d.ellipse(box(26, 20 + bob, 31, 27 + bob), fill=(20, 20, 40, 255))
        d.ellipse(box(40, 20 + bob, 45, 27 + bob), fill=(20, 20, 40, 255))
        d.arc(box(24, 30 + bob, 42, 44 + bob), 20, 160, fill=(120, 40, 10, 255), width=2 * s)
    return smooth((64, 64), draw)


def player_sheet():
    sheet = Image.new("RGBA", (64 * 4, 64), (0, 0, 0, 0))
    entries = []
    for step in range(4):
        sheet.paste(player_frame(step), (64 * step, 0))
        entries.append(f"""\t\t<key>player-{step}.png</key>
\t\t<dict>
\t\t\t<key>frame</key>
\t\t\t<string>{{{{{64 * step},0}},{{64,64}}}}</string>
\t\t\t<key>offset</key>
\t\t\t<string>{{0,0}}</string>
\t\t\t<key>rotated</key>
\t\t\t<false/>
\t\t\t<key>sourceSize</key>
\t\t\t<string>{{64,64}}</string>
\t\t</dict>""")
    save_png(sheet, os.path.join(RES, "sprites", "player.png"))
    plist = f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
\t<key>frames</key>
\t<dict>
{chr(10).join(entries)}
\t</dict>
\t<key>metadata</key>
\t<dict>
\t\t<key>format</key>
\t\t<integer>2</integer>
\t\t<key>textureFileName</key>
\t\t<string>player.png</string>
\t</dict>
</dict>
</plist>
"""
    with open(os.path.join(RES, "sprites", "player.plist"), "w") as out:
        out.write(plist)


def spark():
    image = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    pixels = image.load()
    for y in range(32):
        for x in range(32):
            r = (((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5) / 16.0
            alpha = max(0.0, 1.0 - r) ** 2
            pixels[x, y] = (255, 255, 255, int(round(alpha * 255)))
    save_png(image, os.path.join(RES, "sprites", "spark.png"))


def tiles():
    sheet = Image.new("RGBA", (TILE * 4, TILE), (0, 0, 0, 0))
    d = ImageDraw.Draw(sheet)
    # Grass over earth.
    d.rectangle([0, 0, TILE - 1, TILE - 1], fill=(120, 80, 45, 255))
    d.rectangle([0, 0, TILE - 1, 15], fill=(70, 170, 60, 255))
    for x in range(0, TILE, 8):
        d.polygon([(x, 16), (x + 4, 22), (x + 8, 16)], fill=(70, 170, 60, 255))
    # Earth with a few fixed pebbles.
    x0 = TILE
    d.rectangle([x0, 0, x0 + TILE - 1, TILE - 1], fill=(110, 72, 40, 255))
    for px, py in [(8, 10), (40, 6), (24, 30), (52, 40), (12, 50), (36, 54)]:
        d.ellipse([x0 + px, py, x0 + px + 6, py + 4], fill=(140, 100, 60, 255))
    # Bricks.
    x0 = 2 * TILE
    d.rectangle([x0, 0, x0 + TILE - 1, TILE - 1], fill=(70, 80, 120, 255))
    for row in range(4):
        y = row * 16
        d.line([(x0, y), (x0 + TILE - 1, y)], fill=(40, 45, 70, 255), width=2)
        shift = 0 if row % 2 == 0 else 16
        for bx in range(shift, TILE, 32):
            d.line([(x0 + bx, y), (x0 + bx, y + 15)], fill=(40, 45, 70, 255), width=2)
    # A faint star on a clear tile.
    x0 = 3 * TILE

    def star(dd, s):
        cx, cy, r = 32 * s, 32 * s, 6 * s
        dd.polygon([(cx, cy - r * 2), (cx + r // 2, cy - r // 2), (cx + r * 2, cy), (cx + r // 2, cy + r // 2),
                    (cx, cy + r * 2), (cx - r // 2, cy + r // 2), (cx - r * 2, cy), (cx - r // 2, cy - r // 2)],
                   fill=(255, 255, 220, 150))
    sheet.paste(smooth((TILE, TILE), star), (x0, 0))
    save_png(sheet, os.path.join(RES, "maps", "tiles.png"))


def level():
    sky = [[0] * MAP_COLUMNS for _ in range(MAP_ROWS)]
    for row, column in [(1, 2), (2, 7), (4, 4), (5, 9), (6, 1), (9, 3), (10, 8), (13, 5), (3, 0)]:
        sky[row][column] = STAR
    ground = [[0] * MAP_COLUMNS for _ in range(MAP_ROWS)]
    for column in range(MAP_COLUMNS):
        ground[GROUND_ROW][column] = GRASS
        ground[GROUND_ROW + 1][column] = EARTH
    for row, first, last in PLATFORMS:
        for column in range(first, last + 1):
            ground[row][column] = BRICK

    def encoded(cells):
        raw = b"".join(struct.pack("<I", g) for row in cells for g in row)
        return base64.b64encode(zlib.compress(raw, 9)).decode("ascii")

    solids = [(0, GROUND_ROW * TILE, MAP_COLUMNS * TILE, 2 * TILE, "ground")]
    for row, first, last in PLATFORMS:
        solids.append((first * TILE, row * TILE, (last - first + 1) * TILE, TILE, "platform"))
    objects = "\n".join(
        f'  <object id="{i + 1}" name="{name}" x="{x}" y="{y}" width="{w}" height="{h}"/>'
        for i, (x, y, w, h, name) in enumerate(solids))
    spawn_id = len(solids) + 1
    text = f"""<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" renderorder="right-down" width="{MAP_COLUMNS}" height="{MAP_ROWS}" tilewidth="{TILE}" tileheight="{TILE}" infinite="0" nextlayerid="5" nextobjectid="{spawn_id + 1}">
 <properties>
  <property name="title" value="The meadow"/>
 </properties>
 <tileset firstgid="1" name="tiles" tilewidth="{TILE}" tileheight="{TILE}" tilecount="4" columns="4">
  <image source="tiles.png" width="{TILE * 4}" height="{TILE}"/>
 </tileset>
 <layer id="1" name="sky" width="{MAP_COLUMNS}" height="{MAP_ROWS}">
  <data encoding="base64" compression="zlib">
   {encoded(sky)}
  </data>
 </layer>
 <layer id="2" name="ground" width="{MAP_COLUMNS}" height="{MAP_ROWS}">
  <data encoding="base64" compression="zlib">
   {encoded(ground)}
  </data>
 </layer>
 <objectgroup id="3" name="solids">
{objects}
 </objectgroup>
 <objectgroup id="4" name="marks">
  <object id="{spawn_id}" name="spawn" x="{MAP_COLUMNS * TILE // 2 - 32}" y="{GROUND_ROW * TILE - 64}" width="64" height="64"/>
 </objectgroup>
</map>
"""
    os.makedirs(os.path.join(RES, "maps"), exist_ok=True)
    with open(os.path.join(RES, "maps", "level.tmx"), "w") as out:
        out.write(text)


def buttons():
    for name, fill, edge in [("button", (60, 150, 90, 255), (20, 70, 40, 255)),
                             ("button-pressed", (40, 110, 65, 255), (20, 70, 40, 255))]:
        def draw(d, s, fill=fill, edge=edge):
            d.rounded_rectangle([2 * s, 2 * s, 238 * s, 70 * s], radius=20 * s, fill=fill, outline=edge, width=4 * s)
        save_png(smooth((240, 72), draw), os.path.join(RES, "ui", name + ".png"))


def sounds():
    folder = os.path.join(RES, "sounds")
    os.makedirs(folder, exist_ok=True)
    common = ["sox", "-D", "-n", "-r", "22050", "-b", "16", "-c", "1"]
    subprocess.run(common + [os.path.join(folder, "catch.wav"), "synth", "0.12", "sine", "880-1760",
                             "fade", "0", "0.12", "0.05", "vol", "0.5"], check=True)
    subprocess.run(common + [os.path.join(folder, "miss.wav"), "synth", "0.2", "sine", "220-80",
                             "fade", "0", "0.2", "0.1", "vol", "0.6"], check=True)


def main():
    font()
    player_sheet()
    spark()
    tiles()
    level()
    buttons()
    sounds()
    return 0


if __name__ == "__main__":
    sys.exit(main())
