# The screens' pictures: the logo (rendered: bevelled 3D letters over a wrench and a tyre) and the
# white button icons (drawn from distance fields), into assets/sprites/.
import math
import os
import sys

import bpy
import numpy as np
from mathutils import Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common as c  # noqa: E402
import parts  # noqa: E402
import tools  # noqa: E402

P = c.P


# [SECTION] Icons: 128 x 128, white with soft edges, drawn from signed distances (negative inside).
N = 128


def grid():
    y, x = np.mgrid[0:N, 0:N].astype(float)
    return (x + 0.5) / N * 2 - 1, 1 - (y + 0.5) / N * 2  # -1..1, y up


def circle(x, y, cx, cy, r):
    return np.hypot(x - cx, y - cy) - r


def box(x, y, cx, cy, hw, hh, angle=0.0, radius=0.0):
    ca, sa = math.cos(angle), math.sin(angle)
    u = (x - cx) * ca + (y - cy) * sa
    v = -(x - cx) * sa + (y - cy) * ca
    qx, qy = np.abs(u) - hw + radius, np.abs(v) - hh + radius
    return np.hypot(np.maximum(qx, 0), np.maximum(qy, 0)) + np.minimum(np.maximum(qx, qy), 0) - radius


def union(*ds):
    return np.minimum.reduce(ds)


def cut(a, b):
    return np.maximum(a, -b)


def save_icon(name, d):
    a = np.clip(0.5 - d * N / 2.5, 0, 1)  # about a pixel of soft edge
    img = np.ones((N, N, 4))
    img[..., 3] = a
    save_png(name, img)


def save_png(name, rgba):
    h, w = rgba.shape[:2]
    img = bpy.data.images.new(name, width=w, height=h, alpha=True)
    img.pixels.foreach_set(np.ascontiguousarray(rgba[::-1], dtype=np.float32).ravel())
    img.filepath_raw = os.path.join(c.SPRITES, name + ".png")
    img.file_format = "PNG"
    img.save()
    print(f"ART {name}.png: {w}x{h}")


def icons():
    x, y = grid()
    # Action: a gear.
    ang = np.arctan2(y, x)
    r = np.hypot(x, y)
    teeth = 0.62 + 0.14 * (np.cos(ang * 8) > 0.2)
    gear = cut(r - teeth, circle(x, y, 0, 0, 0.26))
    save_icon("IconAction", gear)
    # Tools: a spanner on the diagonal with an open jaw.
    a = math.radians(45)
    handle = box(x, y, 0, 0, 0.68, 0.12, a, 0.1)
    head = circle(x, y, 0.52, 0.52, 0.3)
    jaw = box(x, y, 0.66, 0.66, 0.24, 0.1, a + math.pi / 2)
    ring = cut(circle(x, y, -0.55, -0.55, 0.26), circle(x, y, -0.55, -0.55, 0.12))
    save_icon("IconTools", union(cut(union(handle, head), jaw), ring))
    # Talk: a speech bubble with three dots.
    bubble = union(box(x, y, 0, 0.12, 0.78, 0.5, 0, 0.3),
                   box(x, y, -0.36, -0.5, 0.12, 0.22, math.radians(-30)))
    dots = union(*(circle(x, y, cx, 0.12, 0.11) for cx in (-0.38, 0, 0.38)))
    save_icon("IconTalk", cut(bubble, dots))
    # Hold: a ring three quarters filled around a fingertip.
    ring = np.abs(r - 0.7) - 0.1
    arc = np.where((ang > math.pi / 2) & (ang <= math.pi), np.abs(r - 0.7) - 0.03, ring)
    save_icon("IconHold", union(arc, circle(x, y, 0, 0, 0.3)))


def level_selection_marks():
    """The padlock on a locked level's button, and the frame around the level on preview."""
    x, y = grid()
    arc = cut(np.abs(circle(x, y, 0, 0.22, 0.4)) - 0.1, y - 0.22)
    shackle = union(arc, box(x, y, -0.4, 0.06, 0.1, 0.16), box(x, y, 0.4, 0.06, 0.1, 0.16))
    body = box(x, y, 0, -0.32, 0.62, 0.46, 0, 0.12)
    keyhole = union(circle(x, y, 0, -0.24, 0.11), box(x, y, 0, -0.44, 0.05, 0.14))
    save_icon("IconLock", union(shackle, cut(body, keyhole)))
    # A rounded ring drawn nine-sliced: 24 pixels of each edge keep their size.
    outer = box(x, y, 0, 0, 0.96, 0.96, 0, 0.34)
    save_icon("SelectFrame", cut(outer, box(x, y, 0, 0, 0.84, 0.84, 0, 0.24)))


def colour_icon(name, layers):
    """Layers of (distance field, rgb) painted in order, with soft edges."""
    img = np.zeros((N, N, 4))
    for d, rgb in layers:
        a = np.clip(0.5 - d * N / 2.5, 0, 1)[..., None]
        img[..., :3] = img[..., :3] * (1 - a) + np.array(rgb) * a
        img[..., 3:] = np.maximum(img[..., 3:], a)
    save_png(name, img)


def dialog_pictures():
    x, y = grid()
    # Confetti for the win dialog: bright strips and dots thrown out from one corner.
    r = c.rng(31)
    layers = []
    colours = [(0.95, 0.3, 0.2), (1.0, 0.8, 0.1), (0.2, 0.6, 1.0), (0.3, 0.85, 0.4), (0.9, 0.4, 0.9)]
    for k in range(26):
        cx, cy = r.uniform(-0.85, 0.85), r.uniform(-0.85, 0.85)
        col = colours[k % len(colours)]
        if k % 3 == 0:
            layers.append((circle(x, y, cx, cy, r.uniform(0.04, 0.07)), col))
        else:
            layers.append((box(x, y, cx, cy, r.uniform(0.06, 0.11), 0.03, r.uniform(0, math.pi), 0.01), col))
    colour_icon("Confetti", layers)
    # A sad face for the lose dialog.
    face = circle(x, y, 0, 0, 0.9)
    eyes = union(circle(x, y, -0.3, 0.22, 0.1), circle(x, y, 0.3, 0.22, 0.1))
    mouth = cut(np.abs(circle(x, y, 0, -0.62, 0.42)) - 0.05, y + 0.32)
    colour_icon("SadFace", [(face, (1.0, 0.78, 0.2)), (eyes, (0.2, 0.13, 0.05)), (mouth, (0.2, 0.13, 0.05))])


# [SECTION] Logo: 512 x 256, rendered with a transparent background.
def text(body, size, extrude, at, mat):
    curve = bpy.data.curves.new("LogoText", "FONT")
    curve.body = body
    curve.size = size
    curve.extrude = extrude
    curve.bevel_depth = 0.02
    curve.bevel_resolution = 1
    curve.align_x = "CENTER"
    curve.align_y = "CENTER"
    obj = bpy.data.objects.new("LogoText", curve)
    bpy.context.scene.collection.objects.link(obj)
    obj.location = at
    obj.rotation_euler = (math.radians(90), 0, 0)
    obj.data.materials.append(mat)
    return obj


def logo():
    c.reset()
    orange = c.material("LogoOrange", P["orange"], 0.35, 0.1)
    navy = c.material("LogoNavy", P["navy"], 0.5)
    white = c.material("LogoWhite", (0.95, 0.95, 0.95, 1), 0.4)
    text("TORVANE", 0.86, 0.12, (0.2, 0.0, 0.25), orange)
    text("CAR  WORKSHOP", 0.34, 0.05, (0.2, -0.05, -0.5), white)
    # A plate behind the letters, a tyre and a crossed wrench to the side.
    plate = c.Part("Plate")
    plate.box((-0.2, -0.15, -0.1), (4.5, 1.5, 0.1), navy)
    plate.build()
    wheel = c.Part("LogoTyre")
    parts.tyre(wheel, worn=False)
    parts.rim(wheel, old=False)
    # (engine +x shows on the left from this camera)
    w = wheel.build(at=(2.45, -0.05, -0.05))
    w.scale = (1.7, 1.7, 1.7)
    w.rotation_mode = "QUATERNION"
    w.rotation_quaternion = c.rotate_engine("y", 70)
    spanner = tools.wrench("LogoWrench")
    spanner.location = c.E(-2.6, -0.05, -0.2)
    spanner.scale = (2.6, 2.6, 2.6)
    spanner.rotation_mode = "QUATERNION"
    spanner.rotation_quaternion = c.rotate_engine("z", 35) @ c.rotate_engine("x", -90)
    # The palette's colours live in vertex colours, which only the exported files read; the
    # render reads them through an attribute node.
    pal = c.palette_material()
    attr = pal.node_tree.nodes.new("ShaderNodeAttribute")
    attr.attribute_name = "Col"
    pal.node_tree.links.new(attr.outputs["Color"], pal.node_tree.nodes["Principled BSDF"].inputs["Base Color"])
    sc = bpy.context.scene
    cam = bpy.data.objects.new("Cam", bpy.data.cameras.new("Cam"))
    sc.collection.objects.link(cam)
    cam.data.type = "ORTHO"
    cam.data.ortho_scale = 6.8
    cam.location = Vector((0, -10, 0.0))
    cam.rotation_euler = (math.radians(90), 0, 0)
    sc.camera = cam
    sun = bpy.data.objects.new("Sun", bpy.data.lights.new("Sun", "SUN"))
    sc.collection.objects.link(sun)
    sun.rotation_euler = (math.radians(60), math.radians(-25), math.radians(-20))
    sun.data.energy = 4
    world = bpy.data.worlds.new("World")
    sc.world = world
    world.use_nodes = True
    world.node_tree.nodes["Background"].inputs[1].default_value = 0.8
    sc.render.engine = "CYCLES"
    sc.cycles.samples = 32
    sc.cycles.use_denoising = False
    sc.cycles.seed = 1
    sc.render.film_transparent = True
    sc.render.resolution_x, sc.render.resolution_y = 512, 256
    sc.view_settings.view_transform = "Standard"
    sc.render.image_settings.file_format = "PNG"
    sc.render.image_settings.color_mode = "RGBA"
    c.no_metadata()
    sc.render.filepath = os.path.join(c.SPRITES, "Logo.png")
    bpy.ops.render.render(write_still=True)
    c.strip_png_text(sc.render.filepath)
    print("ART Logo.png: 512x256")


def main():
    c.reset()
    icons()
    level_selection_marks()
    dialog_pictures()
    logo()


if __name__ == "__main__":
    c.run(main)
