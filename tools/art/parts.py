# Car parts every body shares: wheels (tyre and rims), doors, bonnet, mirror, lights, battery,
# engine, exhaust, seat, jack. Each node sits around its own pivot at the size the scenes give
# the object that draws it; variants for a part held or laid flat turn the same mesh.
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common as c  # noqa: E402

P = c.P


# [SECTION] Textures
def tread_texture(worn):
    """Tyre tread: chevron blocks, shallower and greyer when worn (128 x 128)."""
    n = 128
    y, x = np.mgrid[0:n, 0:n] / n
    groove = ((y * 8 + np.abs(x - 0.5) * 3) % 1.0) < (0.18 if worn else 0.32)
    centre = np.abs(x - 0.5) < 0.04
    base = 0.13 if worn else 0.1
    v = np.where(groove | centre, 0.035, base) + 0.03 * c.noise((n, n), 11)
    if worn:
        v += 0.05 * c.noise((n, n), 12, base=8)
    img = np.zeros((n, n, 4))
    img[..., 0] = img[..., 1] = img[..., 2] = v
    img[..., 2] += 0.005
    img[..., 3] = 1
    return c.image_from_array("TreadWorn" if worn else "Tread", img)


def rust_texture(name, amount, seed):
    """Rust over white paint: `amount` 0..1 of the surface eaten, with pitting (128 x 128)."""
    n = 128
    field = c.noise((n, n), seed, octaves=5, base=3)
    pits = c.noise((n, n), seed + 1, octaves=3, base=16)
    rust = np.clip((field - (1 - amount)) * 6 + (pits - 0.5) * 0.8 * amount, 0, 1)
    paint = np.array([0.92, 0.92, 0.9])
    r1 = np.array([0.42, 0.17, 0.06])
    r2 = np.array([0.22, 0.08, 0.03])
    tone = c.noise((n, n), seed + 2, base=12)[..., None]
    rc = r1 * (1 - tone) + r2 * tone
    img = np.ones((n, n, 4))
    img[..., :3] = paint * (1 - rust[..., None]) + rc * rust[..., None]
    return c.image_from_array(name, img)


def scratch_texture():
    """Bright scratches on a transparent strip (128 x 32), for the decal quads."""
    w, h = 128, 32
    img = np.zeros((h, w, 4))
    r = c.rng(7)
    for k in range(9):
        y0 = r.uniform(4, h - 4)
        slope = r.uniform(-0.12, 0.12)
        x0, x1 = sorted(r.uniform(0, w, 2))
        for x in range(int(x0), int(x1)):
            y = int(y0 + slope * (x - x0))
            if 0 <= y < h:
                img[y, x] = (0.85, 0.85, 0.82, 0.9)
                if y + 1 < h:
                    img[y + 1, x] = (0.45, 0.45, 0.45, 0.6)
    return c.image_from_array("Scratches", img)


# [SECTION] Wheels: axle along x, radius 0.35, 0.3 wide (the Wheel template's box).
def tyre(p, worn):
    mat = c.material("TreadWorn" if worn else "Tread", (1, 1, 1, 1), 0.9, texture=tread_texture(worn))
    side = c.P["rubber"]
    segs = 16
    r0, r1, w = 0.35, 0.23, 0.28
    # Tread band (textured), rounded shoulders, sidewall rings, and the lip the rim sits in.
    p.cylinder((0, 0, 0), r0, w - 0.04, "x", mat, segs, caps=False, uv_scale=4.0)
    for sx in (-1, 1):
        p.cylinder((sx * (w / 2 - 0.01), 0, 0), r0, 0.02, "x", side, segs, radius2=r0 - 0.02, caps=False) \
            if sx > 0 else p.cylinder((sx * (w / 2 - 0.01), 0, 0), r0 - 0.02, 0.02, "x", side, segs, radius2=r0,
                                      caps=False)
        p.annulus((sx * w / 2, 0, 0), r1, r0 - 0.02, "x", sx, side, segs)
        p.annulus((sx * (w / 2 + 0.003), 0, 0), r1 + 0.03, r1 + 0.045, "x", sx, c.P["darksteel"], segs)
    p.cylinder((0, 0, 0), r1, w, "x", c.P["black"], segs, caps=False, inward=True)


def rim(p, old, thickness=0.2, faces=(-1, 1)):
    """A rim seen from both sides: new ones are five-spoke silver alloys, old ones rusty steel."""
    if old:
        disc = c.material("OldRimSteel", c.srgb(105, 88, 70), 0.8, 0.5)
        spoke = P["rust"]
    else:
        disc = c.material("RimAlloy", c.srgb(205, 208, 214), 0.25, 1.0)
        spoke = disc
    p.cylinder((0, 0, 0), 0.225, thickness, "x", P["darksteel"], 16)
    # (the faces stand just inside the tyre's lip, so the tyre frames them)
    for sx in faces:
        x = sx * (thickness / 2 + 0.005)
        p.cylinder((x, 0, 0), 0.225, 0.012, "x", disc, 16)
        p.cylinder((x + sx * 0.012, 0, 0), 0.06, 0.02, "x", P["chrome"], 8)
        if old:
            for k in range(8):
                a = 2 * math.pi * k / 8
                p.cylinder((x + sx * 0.008, 0.14 * math.cos(a), 0.14 * math.sin(a)), 0.025, 0.01, "x", P["black"], 6)
            p.cylinder((x + sx * 0.006, 0, 0), 0.2, 0.006, "x", spoke, 16)
        else:
            for k in range(5):
                a = 2 * math.pi * k / 5
                cy, cz = 0.12 * math.cos(a), 0.12 * math.sin(a)
                dz, dy = math.cos(a), math.sin(a)
                # Spokes as thin boxes leaning along their angle (two boxes approximate it).
                for t in (0.08, 0.16):
                    p.box((x + sx * 0.01, t * math.cos(a), t * math.sin(a)), (0.014, 0.05, 0.05), spoke)
            for k in range(5):
                a = 2 * math.pi * (k + 0.5) / 5
                p.cylinder((x + sx * 0.009, 0.14 * math.cos(a), 0.14 * math.sin(a)), 0.045, 0.008, "x",
                           P["darksteel"], 6)


def wheels():
    new_rim = c.Part("Rim")
    rim(new_rim, old=False)
    rim_obj = new_rim.build()
    # A loose new rim as it stands on its stand or is carried (0.1 thick, like its collider).
    loose = c.Part("RimLoose")
    rim(loose, old=False, thickness=0.06)
    loose.build()
    old_rim = c.Part("OldRim")
    rim(old_rim, old=True, thickness=0.04)
    old_obj = old_rim.build()

    t = c.Part("Tyre")
    tyre(t, worn=False)
    tyre_obj = t.build()
    tw = c.Part("TyreWorn")
    tyre(tw, worn=True)
    worn_obj = tw.build()

    # Whole wheels: the tyre node with its rim below, so a wheel is one object.
    wheel = c.instance(tyre_obj, "Wheel")
    c.instance(rim_obj, "WheelRim", parent=wheel)
    old_wheel = c.instance(worn_obj, "WheelOld")
    rim2 = c.Part("WheelOldRim")
    rim(rim2, old=True, thickness=0.2)
    rim2.build(parent=old_wheel)

    # A rim on its stand (the new rims of the rim job) and a stack of old rims.
    stand = c.Part("RimStand")
    stand.box((0, 0, 0), (0.4, 0.1, 0.4), P["darksteel"])
    stand.box((0, 0.08, 0), (0.06, 0.06, 0.3), P["black"])
    stand.build()
    stack = c.Part("RimStack")
    for k in range(4):
        stack.cylinder((0.02 * (k % 2), -0.24 + k * 0.15, 0), 0.25, 0.13, "y", c.pal("chrome", 0.3, 1.0), 14)
        stack.cylinder((0.02 * (k % 2), -0.24 + k * 0.15 + 0.066, 0), 0.1, 0.004, "y", P["darksteel"], 10)
    stack.build()
    return rim_obj, old_obj


# [SECTION] Body panels that come off.
def door_mesh(name, length=1.1):
    p = c.Part(name)
    paint = P["white"]
    glass = c.glass()
    # Panel (lower), window frame (upper); handle and seam on both faces so it fits either side.
    p.box((0, -0.12, 0), (0.05, 0.46, length), paint)
    p.box((0, 0.27, -length * 0.02), (0.03, 0.3, length * 0.92), glass, taper=(1.0, 0.85))
    p.box((0, 0.43, -length * 0.05), (0.04, 0.03, length * 0.78), paint)
    for sx in (-1, 1):
        p.box((sx * 0.03, 0.02, length * 0.3), (0.012, 0.03, 0.14), P["chrome"])
        p.box((sx * 0.026, -0.2, 0), (0.004, 0.02, length * 0.96), P["darksteel"])
    return p


def door_nodes():
    # Standing, hinged at its front edge (engine -z) so "DoorOpen" swings it out.
    door = c.empty("Door")
    hinge = c.empty("DoorHinge", parent=door, at=(0, 0, -0.55))
    panel = door_mesh("DoorPanel").build(parent=hinge, at=(0, 0, 0.55))
    c.clip(hinge, "DoorOpen", [(0.0, c.rotate_engine("y", 0)), (0.8, c.rotate_engine("y", -65))])
    c.clip(hinge, "DoorIdle", [(0.0, c.rotate_engine("y", 0)), (0.1, c.rotate_engine("y", 0))])
    wide = door_mesh("DoorWide", 1.2).build()
    # Carried in front of the body: long side across.
    carried = c.empty("DoorCarried")
    inner = c.instance(wide, "DoorCarriedPanel", parent=carried)
    inner.rotation_mode = "QUATERNION"
    inner.rotation_quaternion = c.rotate_engine("y", 90)
    # Laid flat on a table or a zone.
    flat = c.empty("DoorFlat")
    lying = c.instance(wide, "DoorFlatPanel", parent=flat)
    lying.rotation_mode = "QUATERNION"
    lying.rotation_quaternion = c.rotate_engine("z", 90)
    return panel


def bonnet_mesh(name, sx=1.8, sz=1.3):
    p = c.Part(name)
    p.box((0, 0, 0), (sx, 0.05, sz), P["white"], taper=(0.97, 0.96))
    p.box((0, 0.03, 0), (sx * 0.3, 0.02, sz * 0.9), P["white"], taper=(0.8, 1.0))
    return p


def bonnet_nodes():
    # Hinged at the windscreen end (engine +z): the clips lift its front edge.
    bonnet = c.empty("Bonnet")
    hinge = c.empty("BonnetHinge", parent=bonnet, at=(0, 0, 0.65))
    bonnet_mesh("BonnetPanel").build(parent=hinge, at=(0, 0, -0.65))
    up = [(0.0, c.rotate_engine("x", 0)), (1.0, c.rotate_engine("x", 55))]
    c.clip(hinge, "OpenBonet", up)
    c.clip(hinge, "Open", up)
    c.clip(hinge, "Closed", [(0.0, c.rotate_engine("x", 0)), (0.1, c.rotate_engine("x", 0))])
    # The loose bonnet in hand or on the floor (1.3 x 1.0).
    bonnet_mesh("BonnetPart", 1.3, 1.0).build()


def small_parts():
    # Wing mirror (0.2 x 0.12 x 0.08): housing, glass facing back.
    m = c.Part("Mirror")
    m.box((0, 0, 0), (0.2, 0.12, 0.07), P["white"], taper=(0.9, 0.9))
    m.box((0, 0, 0.04), (0.17, 0.09, 0.01), c.Glow("mirror"))
    m.box((-0.09, -0.02, -0.01), (0.05, 0.03, 0.04), P["black"])
    m.build()

    # The lit rear light (0.35 x 0.15 x 0.03): glows when the lights are on.
    tl = c.Part("TailLightLit")
    tl.box((0, 0, 0), (0.35, 0.15, 0.03), c.Glow("taillight_on"))
    tl.box((0.12, 0, 0.005), (0.08, 0.12, 0.03), c.Glow("indicator_on"))
    tl.build()
    hl = c.Part("HeadLightLit")
    hl.box((0, 0, 0), (0.35, 0.15, 0.03), c.Glow("headlight_on"))
    hl.build()

    # Battery (0.35 x 0.3 x 0.25) with its posts, the tray it sits in, the cable clamps.
    b = c.Part("Battery")
    b.box((0, -0.01, 0), (0.35, 0.28, 0.25), P["battery"])
    b.box((0, 0.135, 0), (0.33, 0.02, 0.23), c.srgb(200, 40, 30))
    b.box((0, 0.0, 0.126), (0.2, 0.08, 0.004), P["yellow"])
    b.cylinder((-0.11, 0.16, 0.06), 0.018, 0.04, "y", c.pal("chrome", 0.3, 1.0), 8)
    b.cylinder((0.11, 0.16, 0.06), 0.018, 0.04, "y", c.pal("chrome", 0.3, 1.0), 8)
    b.build()
    tr = c.Part("BatteryTray")
    tr.box((0, 0, 0), (0.45, 0.05, 0.35), P["black"])
    for sx in (-1, 1):
        tr.box((sx * 0.215, 0.04, 0), (0.02, 0.05, 0.35), P["black"])
    tr.build()
    te = c.Part("Terminals")
    te.box((-0.11, 0, 0.06), (0.05, 0.04, 0.05), P["red"])
    te.box((0.11, 0, 0.06), (0.05, 0.04, 0.05), P["black"])
    te.cylinder((-0.11, 0.0, -0.02), 0.012, 0.12, "z", P["red"], 6)
    te.cylinder((0.11, 0.0, -0.02), 0.012, 0.12, "z", P["black"], 6)
    te.build()

    # Engine block under the bonnet (1.2 x 0.35 x 0.9).
    e = c.Part("Engine")
    e.box((0, -0.05, 0.05), (0.8, 0.25, 0.6), P["darksteel"])
    e.box((0, 0.1, 0.05), (0.6, 0.08, 0.45), c.srgb(150, 30, 30))
    e.box((-0.4, 0.0, -0.3), (0.35, 0.3, 0.25), P["black"])
    e.cylinder((0.35, 0.05, -0.25), 0.1, 0.15, "y", P["black"], 10)
    e.cylinder((0.35, 0.13, -0.25), 0.07, 0.02, "y", P["yellow"], 10)
    e.box((0, -0.1, -0.4), (1.1, 0.12, 0.06), P["steel"])
    for k in range(4):
        e.cylinder((-0.22 + k * 0.15, 0.16, 0.05), 0.025, 0.04, "y", c.pal("chrome", 0.3, 1.0), 6)
    e.build()

    # Exhaust: muffler and pipe (0.25 x 0.25 x 1.2), and the long pipes under the cars.
    ex = c.Part("Exhaust")
    steel = c.pal("steel", 0.4, 0.9)
    ex.cylinder((0, 0, 0.15), 0.12, 0.6, "z", steel, 12)
    ex.cylinder((0, -0.02, -0.35), 0.035, 0.5, "z", steel, 8)
    ex.cylinder((0, -0.02, 0.55), 0.04, 0.1, "z", c.pal("chrome", 0.3, 1.0), 8)
    ex.build()
    for name, length in (("ExhaustPipe", 2.5), ("WindPipe", 2.8)):
        pp = c.Part(name)
        pp.cylinder((0, 0, 0), 0.045, length, "z", steel, 8)
        pp.cylinder((0, 0, length * 0.15), 0.09, length * 0.25, "z", steel, 10)
        pp.cylinder((0, 0, length / 2 - 0.05), 0.055, 0.1, "z", c.pal("chrome", 0.3, 1.0), 8)
        pp.build()

    # Seat (0.55 x 0.9 x 0.6): cushion, backrest, headrest.
    s = c.Part("Seat")
    cloth = P["seat"]
    s.box((0, -0.32, 0.0), (0.5, 0.14, 0.55), cloth, taper=(0.95, 0.95))
    s.box((0, 0.02, -0.24), (0.5, 0.58, 0.12), cloth, taper=(0.9, 1.0))
    s.box((0, 0.37, -0.24), (0.26, 0.14, 0.1), cloth)
    s.box((0, 0.0, -0.18), (0.3, 0.4, 0.02), c.srgb(200, 60, 40))
    s.box((0, -0.42, 0.0), (0.4, 0.06, 0.4), P["black"])
    s.build()

    # Scratch decal (0.02 x 0.08 x 0.6): a textured strip on both faces.
    sc = c.Part("Scratch")
    mat = c.material("Scratch", (1, 1, 1, 1), 0.4, texture=scratch_texture(), alpha=1.0)
    for sx in (-1, 1):
        x = sx * 0.006
        sc.wall_quad([(x, -0.04, -0.3), (x, -0.04, 0.3), (x, 0.04, 0.3), (x, 0.04, -0.3)], mat, (sx, 0, 0))
    sc.build()

    # Trolley jack in two nodes. "Jack" is what stays on the floor (origin 0.15 m up): the
    # chassis on its castors, the handle along +z and the sleeve the ram slides in. "JackRam" rides
    # with the car (origin at the top of its saddle, under the car's floor): a long ram that hides
    # in the sleeve and below the floor while the car is down and shows as the car goes up.
    j = c.Part("Jack")
    j.box((0, -0.08, 0), (0.36, 0.12, 0.7), P["red"])
    j.cylinder((0, 0.02, 0), 0.09, 0.2, "y", P["red"], 12)
    j.cylinder((0, 0.12, 0), 0.1, 0.02, "y", P["black"], 12)
    j.box((0, -0.01, 0.33), (0.12, 0.06, 0.08), P["darksteel"])
    j.cylinder((0, 0.02, 0.8), 0.02, 0.9, "z", c.pal("chrome", 0.3, 1.0), 6)
    j.cylinder((0, 0.02, 1.25), 0.03, 0.12, "z", P["black"], 8)
    for sx in (-1, 1):
        for z in (-0.28, 0.28):
            j.cylinder((sx * 0.2, -0.1, z), 0.05, 0.04, "x", P["black"], 8)
    j.build()
    r = c.Part("JackRam")
    r.cylinder((0, -0.02, 0), 0.12, 0.04, "y", P["black"], 12)
    r.cylinder((0, -0.54, 0), 0.065, 1.0, "y", c.pal("chrome", 0.3, 1.0), 10)
    r.build()


def main():
    c.reset()
    c.bpy.context.scene.frame_end = 30
    wheels()
    door_nodes()
    bonnet_nodes()
    small_parts()
    # Draws nothing: for objects whose look another object's model already includes (a head
    # inside a character, a cabin inside a whole car), so their primitive is not drawn either.
    c.empty("Empty")
    c.export("parts.glb", animations=True)


if __name__ == "__main__":
    c.run(main)
