# Four car bodies (hatchback, sedan, pickup, old rusty coupe), one file each.
#
# A body sits where the scenes put a car object: origin at the middle of a 1.9 x 0.8 x 4.4 box,
# wheels at (+-0.95, -0.35, +-1.35), the ground 0.7 below. The bonnet, engine and battery of the
# scenes sit at -z, the rear lights at +z: the cars face engine -z (they back into the bays).
# Paint is white in the file; the scene's colour override gives each car and paint state its
# colour. Nodes per file:
#   Car / CarOpenBay      the body (the second with an empty engine bay under a separate bonnet)
#   Cabin / CabinBare     windows, pillars, roof (the second without wing mirrors)
#   Chassis, Shell, ShellOpenBay   the two-piece bodies of the scratch and refit jobs
#   RustyCar0..3          (coupe) the body from rusty to restored, CabinRusty
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common as c  # noqa: E402
import parts  # noqa: E402,F401  (textures)

P = c.P
WHEEL_Z = 1.35

STYLES = {
    "hatchback": dict(front=-2.2, rear=2.05, nose=0.25, tail=0.1, top=0.36,
                      cabin=dict(zf0=-0.85, zf1=-0.35, zr1=1.05, zr0=1.2, roof=0.24, spoiler=True)),
    "sedan": dict(front=-2.2, rear=2.2, nose=0.3, tail=0.18, top=0.36,
                  cabin=dict(zf0=-0.8, zf1=-0.25, zr1=0.75, zr0=1.25, roof=0.24)),
    "pickup": dict(front=-2.2, rear=2.2, nose=0.15, tail=0.02, top=0.4, bed=(0.45, 2.18),
                   cabin=dict(zf0=-0.85, zf1=-0.5, zr1=0.3, zr0=0.35, roof=0.3)),
    "coupe": dict(front=-2.2, rear=2.2, nose=0.35, tail=0.3, top=0.32, chrome=True, round_lights=True,
                  cabin=dict(zf0=-0.6, zf1=-0.05, zr1=0.55, zr0=1.35, roof=0.17)),
}


def trim(style):
    return c.pal("chrome", 0.25, 1.0) if style.get("chrome") else P["plastic"]


def lights(p, style, y, front, rear):
    head, tail, amber = c.Glow("headlight"), c.Glow("taillight"), c.Glow("indicator")
    for sx in (-1, 1):
        if style.get("round_lights"):
            p.cylinder((sx * 0.62, y, front + 0.01), 0.1, 0.06, "z", head, 10)
            p.cylinder((sx * 0.62, y, front - 0.005), 0.115, 0.04, "z", P["chrome"], 10)
        else:
            p.box((sx * 0.62, y, front + 0.02), (0.4, 0.13, 0.06), head, taper=(0.95, 1.0))
            p.box((sx * 0.86, y - 0.01, front + 0.05), (0.08, 0.08, 0.06), amber)
        p.box((sx * 0.7, y - 0.03, rear - 0.01), (0.36, 0.15, 0.04), tail)
        p.box((sx * 0.52, y - 0.03, rear - 0.005), (0.06, 0.12, 0.04), amber)


def body(name, style, y0, y1, wells, open_bay, paint, with_lights=True):
    """The painted body between heights y0 and y1 (wheel wells cut when `wells`)."""
    p = c.Part(name)
    front, rear = style["front"], style["rear"]
    hw = 0.94
    nose, tail = style["nose"], style["tail"]
    wf0, wf1 = -WHEEL_Z - 0.46, -WHEEL_Z + 0.46
    wr0, wr1 = WHEEL_Z - 0.46, WHEEL_Z + 0.46
    well_top = 0.05 if wells else y0
    mid = (y0 + y1) / 2
    # Front overhang with a sloping nose, then the sections between and over the wheels.
    p.slab((hw, hw - 0.04), y0 + 0.05, y1, (front + 0.06, wf0), (front + nose, wf0), paint, 0.5)
    p.slab(hw - 0.02, y0, y0 + 0.05, (front + 0.1, wf0), (front + 0.06, wf0), paint, 0.5)
    p.slab((hw, hw - 0.04), well_top, y1, (wf0, wf1), (wf0, wf1), paint, 0.5)
    p.slab((hw, hw - 0.04), y0, y1, (wf1, wr0), (wf1, wr0), paint, 0.5)
    p.slab((hw, hw - 0.04), well_top, y1, (wr0, wr1), (wr0, wr1), paint, 0.5)
    p.slab((hw, hw - 0.04), y0 + 0.05, y1, (wr1, rear - 0.04), (wr1, rear - tail), paint, 0.5)
    p.slab(hw - 0.02, y0, y0 + 0.05, (wr1, rear - 0.1), (wr1, rear - 0.05), paint, 0.5)
    if wells:
        # Inner tubs close the wells; black arch trims mark them from outside.
        for z0, z1 in ((wf0, wf1), (wr0, wr1)):
            p.slab(0.6, y0 + 0.02, well_top, (z0, z1), (z0, z1), P["black"])
            for sx in (-1, 1):
                p.box((sx * (hw + 0.005), well_top + 0.03, (z0 + z1) / 2), (0.03, 0.06, z1 - z0 + 0.04), P["black"])
    # Sills, underbody, bumpers, grille.
    t = trim(style)
    for sx in (-1, 1):
        p.box((sx * (hw + 0.005), y0 + 0.06, 0), (0.03, 0.1, wr0 - wf1), P["black"])
    p.box((0, y0 + 0.02, 0), (1.5, 0.04, rear - front - 0.3), P["black"])
    bumper_y = y0 + 0.1 if wells else mid - 0.05
    p.box((0, bumper_y, front + 0.02), (1.92, 0.14, 0.14), t, taper=(0.97, 0.8))
    p.box((0, bumper_y, rear - 0.02), (1.92, 0.14, 0.14), t, taper=(0.97, 0.8))
    p.box((0, bumper_y + 0.15, front + nose * 0.3), (1.0, 0.12, 0.04), P["black"])
    p.box((0, bumper_y + 0.15, front + nose * 0.3 - 0.01), (0.22, 0.06, 0.04), t)
    plate = c.Glow("plate")
    p.box((0, bumper_y, front - 0.06), (0.5, 0.1, 0.01), plate)
    p.box((0, bumper_y + 0.12, rear + 0.01 - tail), (0.5, 0.1, 0.02), plate)
    # Doors seams and handles (the separate door nodes cover them where a level swaps a door).
    for sx in (-1, 1):
        x = sx * (hw + 0.003)
        for z in (-0.85, 0.25, 0.95):
            p.box((x, (well_top + y1) / 2 + 0.05, z), (0.01, y1 - well_top - 0.05, 0.012), P["darksteel"])
        for z in (-0.1, 0.7):
            p.box((sx * (hw + 0.01), y1 - 0.12, z), (0.02, 0.03, 0.12), P["chrome"])
    # Top: bonnet area (open bay or crease), rear deck or the pickup's bed.
    top_y = y1
    if open_bay:
        bay = (front + nose + 0.05, -0.85)
        p.box((0, top_y - 0.02, bay[0] - 0.02), (1.7, 0.04, 0.06), P["darksteel"])
        p.box((0, mid - 0.05, (bay[0] + bay[1]) / 2), (1.7, 0.05, bay[1] - bay[0]), P["black"])
        # The body top is open here: cover only the fenders.
        for sx in (-1, 1):
            p.box((sx * 0.86, top_y + 0.005, (bay[0] + bay[1]) / 2), (0.16, 0.01, bay[1] - bay[0]), paint)
        p.box((0, top_y + 0.01, bay[1] + 0.03), (1.7, 0.03, 0.06), P["black"])
    else:
        p.box((0, top_y + 0.008, (front + nose - 0.85) / 2), (0.5, 0.016, -0.85 - front - nose - 0.1), paint,
              taper=(0.7, 1.0))
        p.box((0, top_y + 0.005, -0.82), (1.6, 0.012, 0.05), P["black"])
    if style.get("bed"):
        b0, b1 = style["bed"]
        inner = c.pal("darksteel", 0.8)
        p.box((0, top_y + 0.01, (b0 + b1) / 2), (1.7, 0.02, b1 - b0), inner)
        for sx in (-1, 1):
            p.box((sx * 0.9, top_y + 0.18, (b0 + b1) / 2), (0.1, 0.36, b1 - b0), paint)
        p.box((0, top_y + 0.18, b1 - 0.05), (1.7, 0.36, 0.08), paint)
        p.box((0, top_y + 0.18, b0 + 0.04), (1.7, 0.36, 0.08), paint)
        p.box((0, top_y + 0.3, b1 - 0.005), (0.6, 0.06, 0.08), t)
    if with_lights:
        lights(p, style, y1 - 0.12 if wells else mid + 0.05, front + nose * 0.5, rear - tail * 0.5)
    # Exhaust tip.
    p.cylinder((0.55, y0 + 0.05, rear - 0.02), 0.035, 0.14, "z", P["chrome"], 8)
    return p.build()


def cabin(name, style, paint, mirrors=True):
    """Greenhouse around the cabin object's origin (car origin + (0, 0.65, 0.2))."""
    p = c.Part(name)
    k = style["cabin"]
    oz = 0.2
    y0, y1 = -0.27, k["roof"]
    glass = c.glass()
    zf0, zf1, zr1, zr0 = (z - oz for z in (k["zf0"], k["zf1"], k["zr1"], k["zr0"]))
    xb, xt = 0.86, 0.72
    # Glass body, a painted belt below it, the roof on top.
    p.slab((xb - 0.02, xt - 0.02), y0 + 0.04, y1, (zf0 + 0.02, zr0 - 0.02), (zf1 + 0.02, zr1 - 0.02), glass)
    p.slab((xb, xb - 0.01), y0, y0 + 0.06, (zf0, zr0), (zf0 + 0.03, zr0 - 0.02), paint, 0.5)
    p.slab((xt + 0.01, xt - 0.03), y1 - 0.005, y1 + 0.045, (zf1 - 0.02, zr1 + 0.02), (zf1 + 0.03, zr1 - 0.03),
           paint, 0.5)
    # Pillars follow the glass edges: A at the windscreen, C at the back, B in between.
    def pillar(zb, zt, w, sx):
        xo = sx * 0.015
        p.hexa([(sx * xb + xo - 0.04 * sx, y0 + 0.04, zb), (sx * xb + xo, y0 + 0.04, zb), (sx * xb + xo, y0 + 0.04, zb + w),
                (sx * xb + xo - 0.04 * sx, y0 + 0.04, zb + w),
                (sx * xt + xo - 0.04 * sx, y1, zt), (sx * xt + xo, y1, zt), (sx * xt + xo, y1, zt + w),
                (sx * xt + xo - 0.04 * sx, y1, zt + w)], paint)

    zmid_b = (zf0 + zr0) / 2 + 0.05
    zmid_t = (zf1 + zr1) / 2 + 0.05
    for sx in (-1, 1):
        pillar(zf0, zf1, 0.08, sx)
        pillar(zr0 - 0.14, zr1 - 0.1, 0.12, sx)
        pillar(zmid_b - 0.04, zmid_t - 0.04, 0.08, sx)
        if mirrors:
            p.box((sx * 0.98, y0 + 0.12, zf0 + 0.12), (0.16, 0.1, 0.07), paint, taper=(0.9, 0.9))
            p.box((sx * 0.98, y0 + 0.12, zf0 + 0.16), (0.13, 0.07, 0.01), c.Glow("mirror"))
    # Seats and wheel behind the glass.
    for sx in (-1, 1):
        p.box((sx * 0.38, y0 + 0.14, zmid_b + 0.1), (0.42, 0.28, 0.1), P["seat"])
    p.cylinder((0.38, y0 + 0.2, zf0 + 0.45), 0.16, 0.03, "z", P["black"], 10)
    if k.get("spoiler"):
        p.box((0, y1 + 0.04, zr1 + 0.08), (1.4, 0.03, 0.18), paint)
    p.box((0, y1 + 0.05, zmid_t), (0.06, 0.015, 0.3), P["black"])  # aerial base / roof fin
    return p.build()


def chassis(style):
    """The lower frame of a two-piece body: rails, sills with wheel cut-outs, bumpers."""
    p = c.Part("Chassis")
    y0, y1 = -0.15, 0.15
    t = trim(style)
    p.box((0, -0.05, 0), (1.3, 0.12, 4.3), P["black"])
    for sx in (-1, 1):
        p.box((sx * 0.8, 0.0, 0), (0.12, 0.14, 1.7), P["darksteel"])
        for z in (-WHEEL_Z, WHEEL_Z):
            p.box((sx * 0.65, 0.0, z), (0.25, 0.1, 0.12), P["darksteel"])
            p.cylinder((sx * 0.7, 0.1, z), 0.06, 0.2, "y", c.srgb(200, 60, 30), 8)  # springs
    p.box((0, 0.0, style["front"] + 0.05), (1.9, 0.16, 0.12), t)
    p.box((0, 0.0, style["rear"] - 0.05), (1.9, 0.16, 0.12), t)
    return p.build()


def car(kind):
    style = STYLES[kind]
    c.reset()
    paint = P["white"]
    body("Car", style, -0.4, style["top"], True, False, paint)
    body("CarOpenBay", style, -0.4, style["top"], True, True, paint)
    cabin("Cabin", style, paint)
    cabin("CabinBare", style, paint, mirrors=False)
    chassis(style)
    body("Shell", style, -0.25, 0.25, False, False, paint)
    body("ShellOpenBay", style, -0.25, 0.25, False, True, paint)
    if kind == "coupe":
        # From the rusty car the job starts with to the restored one.
        for i, amount in enumerate((0.75, 0.5, 0.25)):
            rust = c.material(f"Rust{i}", (1, 1, 1, 1), 0.8, texture=parts.rust_texture(f"Rust{i}", amount, 40 + i))
            body(f"RustyCar{i}", style, -0.4, style["top"], True, False, rust)
        body("RustyCar3", style, -0.4, style["top"], True, False, paint)
        rust = c.material("Rust1", (1, 1, 1, 1), 0.8)
        cabin("CabinRusty", style, rust)
    c.export(f"car_{kind}.glb")


def main():
    for kind in STYLES:
        car(kind)


if __name__ == "__main__":
    c.run(main)
