# The workshop: floor with bays and stains, walls with windows, gates, lifts, tables, racks,
# shelves, the client's waiting area and the props that make it lived-in.
#
# Each solid piece is a node the size of the scene object that draws it (its box collider), built
# around that object's origin. Static dressing that no scene object stands for is merged into a
# few "Dressing*" nodes drawn by the Workshop object, so it costs a handful of draw calls.
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common as c  # noqa: E402
import parts  # noqa: E402

P = c.P
BAYS = (-8.0, 0.0, 9.0)  # bay centres in x; every bay is centred on z = 2
BAY_Z = 2.0


# [SECTION] Textures
def concrete_texture():
    n = 128
    base = 0.5 + 0.12 * (c.noise((n, n), 101, octaves=5, base=4) - 0.5)
    speck = (c.rng(102).random((n, n)) > 0.985) * -0.08
    v = np.clip(base + speck, 0, 1)
    # Expansion joints every tile edge (the tile is 4 m).
    v[:2, :] *= 0.7
    v[:, :2] *= 0.7
    img = np.ones((n, n, 4))
    img[..., 0] = v * 0.98
    img[..., 1] = v
    img[..., 2] = v * 1.03
    return c.image_from_array("Concrete", img)


def stain_texture():
    n = 128
    y, x = (np.mgrid[0:n, 0:n] - n / 2) / (n / 2)
    r = np.sqrt(x * x + y * y) + 0.35 * (c.noise((n, n), 103, octaves=4, base=3) - 0.5)
    a = np.clip((0.8 - r) * 3.0, 0, 1) * 0.85
    img = np.zeros((n, n, 4))
    img[..., 0] = 0.03
    img[..., 1] = 0.03
    img[..., 2] = 0.035
    img[..., 3] = a
    return c.image_from_array("OilStain", img)


def block_texture():
    """Painted concrete blocks, 128 x 128 for a 2 m x 1 m patch (8 x 5 rows)."""
    w, h = 128, 64
    v = np.full((h, w), 0.86) + 0.04 * (c.noise((h, w), 104, base=8) - 0.5)
    for row in range(5):
        y = int(row * h / 5)
        v[y, :] = 0.7
        off = 0 if row % 2 == 0 else w // 8
        for k in range(4):
            x = (off + k * w // 4) % w
            v[y:y + h // 5, x] = 0.72
    img = np.ones((h, w, 4))
    img[..., 0] = v * 0.97
    img[..., 1] = v * 0.98
    img[..., 2] = v
    return c.image_from_array("Blocks", img)


def poster_texture(seed):
    """A bright workshop poster: a colour field, a tyre or a car shape and stripes (64 x 96)."""
    w, h = 64, 96
    r = c.rng(seed)
    bg = [(0.9, 0.3, 0.1), (0.1, 0.35, 0.8), (0.95, 0.8, 0.1), (0.15, 0.6, 0.3)][seed % 4]
    img = np.ones((h, w, 4))
    img[..., :3] = bg
    yy, xx = np.mgrid[0:h, 0:w]
    if seed % 2 == 0:
        d = np.sqrt((xx - w / 2) ** 2 + (yy - h * 0.45) ** 2)
        img[(d < 22) & (d > 11)] = (0.08, 0.08, 0.08, 1)
        img[d <= 11] = (0.8, 0.8, 0.85, 1)
    else:
        img[(yy > 38) & (yy < 54) & (xx > 8) & (xx < 56)] = (0.95, 0.95, 0.95, 1)
        img[(yy > 28) & (yy < 40) & (xx > 18) & (xx < 44)] = (0.95, 0.95, 0.95, 1)
        for cx in (18, 46):
            img[((xx - cx) ** 2 + (yy - 55) ** 2) < 36] = (0.08, 0.08, 0.08, 1)
    img[8:14, 6:58] = (1, 1, 1, 1)
    img[78:82, 6:40] = (1, 1, 1, 1)
    img[86:89, 6:50] = (1, 1, 1, 1)
    img[:3, :] = img[-3:, :] = (1, 1, 1, 1)
    img[:, :3] = img[:, -3:] = (1, 1, 1, 1)
    _ = r
    return img


def poster_material():
    """The four posters side by side in one texture, so a wall's posters are one draw call."""
    atlas = np.concatenate([poster_texture(k) for k in range(4)], axis=1)
    return c.material("Posters", (1, 1, 1, 1), 0.7, texture=c.image_from_array("Posters", atlas))


# [SECTION] Floor
def floor():
    p = c.Part("Floor")
    conc = c.material("Concrete", (1, 1, 1, 1), 0.85, texture=concrete_texture())
    x0, x1, z0, z1 = -16, 16, -11, 11
    t = 0.25  # one texture tile per 4 m
    p.floor_quad(x0, z0, x1, z1, 0.0, conc, uv=((x0 * t, z0 * t), (x1 * t, z0 * t), (x1 * t, z1 * t), (x0 * t, z1 * t)))
    line = P["yellow"]
    w = 0.1
    for bx in BAYS:
        hx, hz = 1.9, 3.1
        for sx in (-1, 1):
            p.floor_quad(bx + sx * hx - w / 2, BAY_Z - hz, bx + sx * hx + w / 2, BAY_Z + hz, 0.004, line)
        p.floor_quad(bx - hx, BAY_Z + hz - w, bx + hx, BAY_Z + hz, 0.004, line)
        # Stop marks for the front wheels, a bay number plate of dashes.
        for sx in (-1, 1):
            p.floor_quad(bx + sx * 0.95 - 0.2, BAY_Z - 2.05, bx + sx * 0.95 + 0.2, BAY_Z - 1.95, 0.004, P["white"])
    # The walkway from the gate, hatched at its edges.
    for sx in (-1, 1):
        p.floor_quad(sx * 3.0 - 0.06, -11, sx * 3.0 + 0.06, -5.5, 0.004, line)
    for k in range(8):
        z = -10.6 + k * 0.7
        p.hexa([(-3.0, 0.004, z), (-2.6, 0.004, z + 0.25), (-2.6, 0.004, z + 0.4), (-3.0, 0.004, z + 0.15),
                (-3.0, 0.006, z), (-2.6, 0.006, z + 0.25), (-2.6, 0.006, z + 0.4), (-3.0, 0.006, z + 0.15)], line)
    # Parts area on the left and the client's waiting area, marked in white and blue.
    for (ax0, az0, ax1, az1, col) in ((-14.6, -2.6, -11.8, 4.6, P["white"]), (5.0, -10.8, 11.0, -8.2, P["blue"])):
        p.floor_quad(ax0, az0, ax1, az0 + 0.08, 0.004, col)
        p.floor_quad(ax0, az1 - 0.08, ax1, az1, 0.004, col)
        p.floor_quad(ax0, az0, ax0 + 0.08, az1, 0.004, col)
        p.floor_quad(ax1 - 0.08, az0, ax1, az1, 0.004, col)
    # Drain grates in the middle of each bay.
    for bx in BAYS:
        p.box((bx, 0.003, BAY_Z + 3.6), (1.2, 0.006, 0.2), P["darksteel"])
    # Oil stains: a few under each bay and by the tyre rack.
    stain = c.material("OilStain", (1, 1, 1, 1), 0.3, texture=stain_texture(), alpha=1.0)
    r = c.rng(105)
    spots = [(bx + r.uniform(-0.6, 0.6), BAY_Z + r.uniform(-1.8, 1.8)) for bx in BAYS for _ in range(2)]
    spots += [(4.0, 7.6), (-11.0, 6.0), (12.5, -2.0)]
    for k, (sx, sz) in enumerate(spots):
        s = r.uniform(0.5, 1.1)
        p.floor_quad(sx - s, sz - s * 0.8, sx + s, sz + s * 0.8, 0.007 + k * 0.0002, stain)
    return p.build()


# [SECTION] Walls: solid boxes at the scene's sizes, detailed on their inner faces.
def wall(name, size, inward, windows, posters=()):
    """`inward`: the unit axis into the room ('+x', '-x', '+z', '-z')."""
    p = c.Part(name)
    sx, sy, sz = size
    blocks = c.material("Blocks", (1, 1, 1, 1), 0.9, texture=block_texture())
    p.box((0, 0, 0), size, blocks, uv_scale=0.5)
    axis, sign = inward[1], 1 if inward[0] == "+" else -1
    half = (sx if axis == "x" else sz) / 2
    face = sign * (half + 0.01)
    length = sz if axis == "x" else sx

    def at(u, y, d=0.0):
        # u along the wall, d off its inner face.
        return (face + sign * d, y, u) if axis == "x" else (u, y, face + sign * d)

    def block(u, y, du, dy, dd, mat):
        cx, cy, cz = at(u, y, dd / 2)
        size3 = (dd, dy, du) if axis == "x" else (du, dy, dd)
        p.box((cx, cy, cz), size3, mat)

    # The blue band at the bottom, a white stripe above it, a steel skirting.
    block(0, -sy / 2 + 0.6, length - 0.02, 1.2, 0.02, P["wallstripe"])
    block(0, -sy / 2 + 1.25, length - 0.02, 0.1, 0.025, P["white"])
    block(0, -sy / 2 + 0.05, length - 0.02, 0.1, 0.04, P["darksteel"])
    glass = c.Glow("window")
    for u in windows:
        block(u, 1.0, 2.2, 1.1, 0.02, glass)
        for dy in (-0.58, 0.58):
            block(u, 1.0 + dy, 2.35, 0.08, 0.06, P["darksteel"])
        for du in (-1.13, 0.0, 1.13):
            block(u + du, 1.0, 0.08, 1.2, 0.06, P["darksteel"])
        block(u, 0.4, 2.4, 0.06, 0.12, P["steel"])
        # A wall lamp between windows.
        block(u + 1.6, 1.9, 0.3, 0.12, 0.2, P["darksteel"])
        block(u + 1.6, 1.83, 0.26, 0.03, 0.18, c.Glow("lamp"))
    for k, u in enumerate(posters):
        mat = poster_material()
        u0, u1 = (k % 4) / 4, (k % 4 + 1) / 4
        cx, cy, cz = at(u, -0.6, 0.015)
        if axis == "x":
            corners = [(cx, cy - 0.45, cz - 0.3), (cx, cy - 0.45, cz + 0.3), (cx, cy + 0.45, cz + 0.3), (cx, cy + 0.45, cz - 0.3)]
        else:
            corners = [(cx - 0.3, cy - 0.45, cz), (cx + 0.3, cy - 0.45, cz), (cx + 0.3, cy + 0.45, cz), (cx - 0.3, cy + 0.45, cz)]
        ahead = (cx + sign * 1, cy, cz) if axis == "x" else (cx, cy, cz + sign * 1)
        # UVs so the poster reads the right way from inside.
        uv = ((u0, 0), (u1, 0), (u1, 1), (u0, 1))
        if (axis == "z" and sign < 0) or (axis == "x" and sign > 0):
            uv = ((u1, 0), (u0, 0), (u0, 1), (u1, 1))
        p.wall_quad(corners, mat, ahead, uv)
    return p.build()


def walls():
    wall("BackWall", (32, 5, 0.3), "-z", windows=(-11, -4, 3, 10), posters=(-13.4, -7.2, 6.4, 13.2))
    wall("LeftWall", (0.3, 5, 22), "+x", windows=(-6, 6), posters=(-1.0, 1.0))
    wall("RightWall", (0.3, 5, 22), "-x", windows=(-6, 6), posters=(0.0,))
    wall("FrontWallLeft", (13, 5, 0.3), "+z", windows=(-3.5,), posters=(1.5,))
    wall("FrontWallRight", (13, 5, 0.3), "+z", windows=(-1.5,), posters=())


# [SECTION] Gates
def stripes(p, center, size, along, n):
    """Yellow and black hazard blocks along one axis."""
    cx, cy, cz = center
    for k in range(n):
        f = (k + 0.5) / n - 0.5
        col = P["yellow"] if k % 2 == 0 else P["black"]
        if along == "y":
            p.box((cx, cy + f * size[1], cz), (size[0], size[1] / n, size[2]), col)
        else:
            p.box((cx + f * size[0], cy, cz), (size[0] / n, size[1], size[2]), col)


def gates():
    # Roller shutter housing over the 6 m opening (the object sits 4.6 m up), rolled-up shutter,
    # and the side posts down to the floor.
    g = c.Part("EntranceGate")
    g.box((0, 0.05, 0), (6.4, 0.7, 0.4), P["darksteel"])
    g.box((0, -0.3, -0.05), (6.0, 0.12, 0.3), c.pal("steel", 0.5, 0.8))
    for k in range(5):
        g.box((0, 0.2 - k * 0.1, -0.21), (6.2, 0.02, 0.01), P["black"])
    for sx in (-1, 1):
        stripes(g, (sx * 3.12, -2.4, 0), (0.22, 4.4, 0.38), "y", 11)
    g.box((0, 0.45, -0.22), (1.6, 0.3, 0.02), P["red"])  # sign board
    g.build()
    d = c.Part("SideDoor")
    d.box((0, 0, 0), (2.2, 0.3, 0.4), P["darksteel"])
    for sx in (-1, 1):
        d.box((sx * 1.05, -1.1, 0), (0.12, 1.9, 0.38), P["darksteel"])
    d.box((0, 0.3, -0.21), (0.9, 0.22, 0.02), c.Glow("exit"))
    d.build()
    # The barriers that close the way out during a job (colliders 6 x 3 and 2 x 2).
    b = c.Part("GateBarrier")
    for sx in (-1, 1):
        b.box((sx * 2.9, -0.95, 0), (0.16, 1.1, 0.16), P["black"])
        b.box((sx * 2.9, -1.48, 0), (0.5, 0.04, 0.5), P["darksteel"])
    stripes(b, (0, -0.45, 0), (5.8, 0.12, 0.08), "x", 15)
    b.build()
    s = c.Part("DoorBarrier")
    for sx in (-1, 1):
        s.box((sx * 0.9, -0.45, 0), (0.12, 1.1, 0.12), P["black"])
    stripes(s, (0, 0.0, 0), (1.8, 0.1, 0.06), "x", 7)
    s.build()


# [SECTION] Lifts: a base at the floor and two posts; each post's carriage with its arms is a node
# of its own ("PostLeftCarriage", origin where the carriage sits on the post with the lift down),
# drawn by an object that rides with the car, so the arms are under the car at any height.
def lift():
    base = c.Part("CarLift")
    base.box((0, 0, 0), (2.4, 0.1, 4.8), c.pal("darksteel", 0.6, 0.6))
    for sx in (-1, 1):
        base.box((sx * 1.6, 0.0, 0), (0.6, 0.1, 0.6), P["darksteel"])
    for k in range(6):
        base.box((0, 0.052, -2.0 + k * 0.8), (2.3, 0.004, 0.1), P["black"])
    stripes(base, (0, 0.056, -2.38), (2.3, 0.01, 0.06), "x", 9)
    root = base.build()
    for name, sx in (("PostLeft", -1), ("PostRight", 1)):
        post = c.Part(name)
        post.box((0, 0, 0), (0.25, 2.4, 0.25), P["red"])
        post.box((0, 1.22, 0), (0.3, 0.05, 0.3), P["darksteel"])
        post.box((-sx * 0.14, 0.6, 0), (0.03, 1.0, 0.1), P["yellow"])
        post.build()
        arms = c.Part(name + "Carriage")
        arms.box((0, 0, 0), (0.32, 0.3, 0.32), P["darksteel"])
        arms.box((-sx * 0.2, 0, 0), (0.2, 0.25, 0.32), P["darksteel"])
        for dz in (-0.9, 0.9):
            arms.hexa([(-sx * 0.25, -0.04, -0.08), (-sx * 0.25, -0.04, 0.08), (-sx * 0.95, -0.04, dz + 0.08),
                       (-sx * 0.95, -0.04, dz - 0.08), (-sx * 0.25, 0.04, -0.08), (-sx * 0.25, 0.04, 0.08),
                       (-sx * 0.95, 0.04, dz + 0.08), (-sx * 0.95, 0.04, dz - 0.08)], P["darksteel"])
            arms.cylinder((-sx * 0.92, 0.08, dz), 0.07, 0.06, "y", P["black"], 8)
        arms.build()
    return root


# [SECTION] Furniture
def tools_table():
    # 3 x 0.9 x 1.2, tools resting on top (0.45 up from the origin), a pegboard at the back.
    p = c.Part("ToolsTable")
    top = P["wood"]
    p.box((0, 0.42, 0), (3.0, 0.06, 1.2), top)
    for sx in (-1, 1):
        for sz in (-1, 1):
            p.box((sx * 1.42, -0.03, sz * 0.52), (0.08, 0.84, 0.08), P["blue"])
    p.box((0, -0.3, 0), (2.9, 0.04, 1.1), P["darksteel"])
    p.box((0, 0.25, -0.56), (2.9, 0.25, 0.04), P["blue"])
    for k in range(3):
        p.box((-0.95 + k * 0.95, 0.25, -0.59), (0.8, 0.18, 0.02), P["navy"])
        p.box((-0.95 + k * 0.95, 0.25, -0.61), (0.2, 0.03, 0.02), P["chrome"])
    p.box((0, 1.2, 0.56), (3.0, 1.4, 0.04), c.srgb(180, 150, 110))
    for k in range(12):
        for j in range(5):
            p.box((-1.35 + k * 0.245, 0.6 + j * 0.28, 0.535), (0.02, 0.02, 0.01), P["darkwood"])
    for k, col in enumerate((P["red"], P["yellow"], P["blue"], P["green"])):
        p.box((-1.1 + k * 0.7, 1.45, 0.52), (0.5, 0.05, 0.04), col)
    p.build()


def shelf_unit(p, cx, cz, w, h, d, levels, seed, along_x=True):
    r = c.rng(seed)
    frame = P["blue"]
    for sx in (-1, 1):
        for sz in (-1, 1):
            ox, oz = (sx * (w / 2 - 0.03), sz * (d / 2 - 0.03)) if along_x else (sx * (d / 2 - 0.03), sz * (w / 2 - 0.03))
            p.box((cx + ox, 0, cz + oz), (0.05, h, 0.05), frame)
    box_cols = [c.srgb(190, 150, 100), c.srgb(170, 130, 80), P["red"], P["blue"], P["yellow"], P["darksteel"]]
    for k in range(levels):
        y = -h / 2 + 0.1 + k * (h - 0.15) / (levels - 1 if levels > 1 else 1)
        sz3 = (w, 0.04, d) if along_x else (d, 0.04, w)
        p.box((cx, y, cz), sz3, P["darksteel"])
        if k == levels - 1:
            continue
        u = -w / 2 + 0.1
        while u < w / 2 - 0.3:
            bw = r.uniform(0.2, 0.45)
            bh = r.uniform(0.15, 0.3)
            col = box_cols[int(r.integers(len(box_cols)))]
            if along_x:
                p.box((cx + u + bw / 2, y + 0.02 + bh / 2, cz), (bw, bh, d * 0.8), col)
            else:
                p.box((cx, y + 0.02 + bh / 2, cz + u + bw / 2), (d * 0.8, bh, bw), col)
            u += bw + r.uniform(0.03, 0.15)


def furniture():
    tools_table()
    # Parts shelf 3 x 2 x 0.8 and the tall shelf by the tyre stack (1 x 2 x 3, along z).
    p = c.Part("PartsShelf")
    shelf_unit(p, 0, 0, 3.0, 2.0, 0.8, 4, 201)
    p.build()
    s = c.Part("Shelf")
    shelf_unit(s, 0, 0, 3.0, 2.0, 1.0, 4, 202, along_x=False)
    s.build()
    # Workbench 2.5 x 0.9 x 1.0 with a vice and a toolbox.
    w = c.Part("Workbench")
    w.box((0, 0.42, 0), (2.5, 0.06, 1.0), P["wood"])
    for sx in (-1, 1):
        w.box((sx * 1.15, -0.03, 0), (0.1, 0.84, 0.9), P["darksteel"])
    w.box((0, -0.3, 0), (2.3, 0.04, 0.9), P["darksteel"])
    w.box((-0.8, 0.55, 0.3), (0.2, 0.2, 0.25), P["blue"])
    w.box((-0.8, 0.68, 0.3), (0.3, 0.06, 0.1), P["darksteel"])
    w.box((0.6, 0.55, -0.1), (0.6, 0.2, 0.3), P["red"])
    w.box((0.6, 0.67, -0.1), (0.3, 0.03, 0.04), P["black"])
    w.cylinder((0.1, 0.5, 0.2), 0.05, 0.1, "y", P["yellow"], 8)
    w.build()
    # Parts table 1.4 x 0.9 x 2.0, door stand 0.6 x 0.1 x 1.4, mirror cabinet 0.6 x 0.9 x 0.6.
    t = c.Part("PartsTable")
    t.box((0, 0.42, 0), (1.4, 0.06, 2.0), P["wood"])
    for sx in (-1, 1):
        for sz in (-1, 1):
            t.box((sx * 0.64, -0.03, sz * 0.92), (0.07, 0.84, 0.07), P["darksteel"])
    t.box((0, -0.32, 0), (1.3, 0.03, 1.9), P["darksteel"])
    t.build()
    ds = c.Part("DoorStand")
    ds.box((0, 0, 0), (0.6, 0.1, 1.4), P["darksteel"])
    for sz in (-0.5, 0.5):
        for sx in (-1, 1):
            ds.box((sx * 0.08, 0.25, sz), (0.04, 0.5, 0.04), P["yellow"])
    ds.build()
    m = c.Part("MirrorShelf")
    m.box((0, 0, 0), (0.6, 0.9, 0.6), P["red"])
    m.box((0.301, 0.1, 0), (0.01, 0.5, 0.45), P["darksteel"])
    m.box((0.305, 0.1, 0.15), (0.02, 0.12, 0.03), P["chrome"])
    m.build()
    # Tyre rack 9.5 x 0.1 x 1.0 at the floor, tyres standing in it.
    tr = c.Part("TyreRack")
    tr.box((0, 0, 0), (9.5, 0.1, 1.0), P["darksteel"])
    for k in range(6):
        x = -4.7 + k * 1.88
        for sz in (-1, 1):
            tr.box((x, 0.9, sz * 0.45), (0.06, 1.8, 0.06), P["blue"])
    for y in (0.05, 1.0):
        for sz in (-1, 1):
            tr.box((0, y + 0.05, sz * 0.45), (9.5, 0.05, 0.05), P["blue"])
    tread = c.material("Tread", (1, 1, 1, 1), 0.9, texture=parts.tread_texture(False))
    for row, y in ((0, 0.42), (1, 1.37)):
        for k in range(12):
            x = -4.3 + k * 0.78
            tr.cylinder((x, y, 0), 0.32, 0.24, "x", tread, 10, cap_mat=P["rubber"])
            tr.cylinder((x, y, 0), 0.18, 0.26, "x", P["black"], 8)
    tr.build()
    # A stack of old tyres (the 1.2 x 1.0 obstacle).
    ts = c.Part("TyreStack")
    for k in range(4):
        ts.cylinder((0.03 * (k % 2), -0.38 + k * 0.25, 0), 0.58, 0.24, "y", tread, 12, cap_mat=P["rubber"])
        ts.cylinder((0.03 * (k % 2), -0.38 + k * 0.25 + 0.122, 0), 0.3, 0.004, "y", P["black"], 10)
    ts.build()


# [SECTION] Dressing: the third lift, the waiting area, lamps and props, merged per material.
def dressing():
    p = c.Part("Dressing")
    # The bay at x = -8 has its own lift (posts at rest) so all three bays read as lift bays.
    bx = BAYS[0]
    p.box((bx, 0.05, BAY_Z), (2.4, 0.1, 4.8), P["darksteel"])
    for sx in (-1, 1):
        p.box((bx + sx * 1.6, 1.2, BAY_Z), (0.25, 2.4, 0.25), P["red"])
        p.box((bx + sx * 1.6, 0.05, BAY_Z), (0.6, 0.1, 0.6), P["darksteel"])
        p.box((bx + sx * 1.4, 0.25, BAY_Z), (0.2, 0.25, 0.32), P["darksteel"])
    # Client waiting area along the front wall, right of the gate: chairs, table, plant, vending.
    for k in range(4):
        x = 5.6 + k * 0.7
        p.box((x, 0.45, -10.3), (0.55, 0.08, 0.5), P["blue"])
        p.box((x, 0.75, -10.55), (0.55, 0.5, 0.06), P["blue"])
        p.box((x, 0.2, -10.3), (0.05, 0.42, 0.05), P["darksteel"])
    p.box((5.9, 0.4, -9.4), (1.0, 0.04, 0.55), c.srgb(230, 230, 230))
    p.box((5.9, 0.2, -9.4), (0.06, 0.4, 0.06), P["darksteel"])
    p.box((5.75, 0.44, -9.4), (0.25, 0.04, 0.18), P["red"])  # magazines
    p.cylinder((9.2, 0.2, -10.4), 0.2, 0.4, "y", c.srgb(160, 90, 50), 8)
    p.sphere((9.2, 0.75, -10.4), 0.38, P["green"], 8, 5, scale=(1, 1.2, 1))
    p.box((10.3, 0.9, -10.45), (0.8, 1.8, 0.6), P["red"])
    p.box((10.3, 1.1, -10.14), (0.6, 0.9, 0.02), c.Glow("vending"))
    p.cylinder((8.4, 0.55, -10.5), 0.16, 1.1, "y", c.srgb(230, 230, 235), 8)
    p.cylinder((8.4, 1.25, -10.5), 0.14, 0.3, "y", c.srgb(120, 180, 230), 8)
    # Oil drums, cones, a compressor, tool chests, tyre piles, jerry cans.
    drums = [(-15.2, 10.2, P["blue"]), (-14.5, 10.3, P["red"]), (-15.3, 9.5, P["blue"]), (15.2, 10.2, P["green"]),
             (14.5, -10.2, P["red"])]
    for x, z, col in drums:
        p.cylinder((x, 0.45, z), 0.3, 0.9, "y", col, 10)
        p.cylinder((x, 0.905, z), 0.3, 0.01, "y", P["darksteel"], 10)
        p.cylinder((x, 0.3, z), 0.305, 0.04, "y", P["darksteel"], 10)
    for x, z in ((-3.6, -10.2), (3.6, -10.2), (-5.5, 5.8), (12.0, 5.8)):
        p.cylinder((x, 0.25, z), 0.16, 0.5, "y", P["orange"], 8, radius2=0.03)
        p.cylinder((x, 0.28, z), 0.1, 0.06, "y", P["white"], 8)
        p.box((x, 0.02, z), (0.42, 0.04, 0.42), P["black"])
    # Compressor by the right wall.
    p.cylinder((15.3, 0.45, 0.0), 0.3, 1.2, "z", P["red"], 10)
    p.box((15.3, 0.95, -0.2), (0.4, 0.3, 0.4), P["darksteel"])
    for z in (-0.45, 0.45):
        p.cylinder((15.3, 0.1, z), 0.1, 0.08, "x", P["black"], 8)
    # Roll cabs (tool chests) along the back wall and by the bays.
    for x, z in ((-9.4, 10.4), (1.5, 10.4), (12.3, 10.4), (-14.8, -6.0)):
        p.box((x, 0.55, z), (1.2, 1.0, 0.55), P["red"])
        for k in range(5):
            p.box((x, 0.25 + k * 0.17, z - 0.28), (1.1, 0.01, 0.01), P["black"])
            p.box((x, 0.3 + k * 0.17, z - 0.285), (0.4, 0.02, 0.02), P["chrome"])
        p.box((x, 1.08, z), (1.24, 0.05, 0.58), P["black"])
        for sx in (-1, 1):
            p.cylinder((x + sx * 0.5, 0.03, z), 0.04, 0.06, "z", P["black"], 6)
    # Piles of old tyres in corners.
    tread = c.material("Tread", (1, 1, 1, 1), 0.9, texture=parts.tread_texture(False))
    for x, z, n in ((-15.0, -10.0, 3), (15.1, 8.4, 4), (-6.2, 10.3, 2)):
        for k in range(n):
            p.cylinder((x, 0.12 + k * 0.24, z), 0.34, 0.24, "y", tread, 12, cap_mat=P["rubber"])
    # Jerry cans, a fire extinguisher, buckets, a broom.
    for k in range(3):
        p.box((-15.4 + k * 0.32, 0.25, 7.6), (0.28, 0.5, 0.16), P["red"] if k != 1 else P["green"])
    p.cylinder((-15.7, 0.35, -3.0), 0.08, 0.6, "y", P["red"], 8)
    p.box((-15.8, 1.2, -3.0), (0.04, 0.3, 0.3), P["white"])
    p.cylinder((13.5, 0.18, 10.4), 0.16, 0.36, "y", P["yellow"], 8, radius2=0.19)
    p.cylinder((14.0, 0.7, 10.7), 0.02, 1.4, "y", P["darkwood"], 6)
    # Hanging lamps over the bays (y 4.6) on short rods: bright faces, dark shades.
    for bx in BAYS:
        for dz in (-1.2, 1.2):
            p.box((bx, 4.6, BAY_Z + dz), (0.5, 0.1, 1.2), P["darksteel"])
            p.box((bx, 4.54, BAY_Z + dz), (0.42, 0.02, 1.1), c.Glow("lamp"))
    # A workshop sign on the back wall above the middle bay.
    p.box((0, 4.1, 10.8), (5.0, 0.8, 0.05), P["navy"])
    p.box((0, 4.1, 10.77), (4.8, 0.6, 0.02), P["orange"])
    for k in range(6):
        p.box((-1.9 + k * 0.76, 4.1, 10.75), (0.5, 0.36, 0.02), P["white"] if k % 2 == 0 else P["navy"])
    return p.build()


def main():
    c.reset()
    c.bpy.context.scene.frame_end = 90
    floor()
    walls()
    gates()
    lift()
    furniture()
    dressing()
    c.export("workshop.glb", animations=True)


if __name__ == "__main__":
    c.run(main)
