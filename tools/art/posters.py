# The in-house full-screen ad's poster of one of the maker's other games, "Tyre Town": stacks of
# tyres in a yard at dusk under the game's bevelled title, rendered with Cycles on the CPU into
# assets/sprites/PosterTyreTown.png at the size the ad shows it (1024 x 576 of a 1280 x 720 screen).
import math
import os
import sys

import bpy
from mathutils import Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common as c  # noqa: E402
import parts  # noqa: E402

P = c.P
SIZE = (1024, 576)
# ART_POSTER_SAMPLES lowers the samples to look at a layout quickly.
SCALE = 1.3  # tyres and their stacks, against the yard
SAMPLES = int(os.environ.get("ART_POSTER_SAMPLES", "64"))


def palette_for_render():
    """The palette's colours live in vertex colours; the render reads them through an attribute."""
    pal = c.palette_material()
    attr = pal.node_tree.nodes.new("ShaderNodeAttribute")
    attr.attribute_name = "Col"
    pal.node_tree.links.new(attr.outputs["Color"], pal.node_tree.nodes["Principled BSDF"].inputs["Base Color"])


def text(body, size, extrude, at, mat, align="CENTER"):
    curve = bpy.data.curves.new("PosterText", "FONT")
    curve.body = body
    curve.size = size
    curve.extrude = extrude
    curve.bevel_depth = min(0.03, extrude * 0.4)
    curve.bevel_resolution = 2
    curve.align_x = align
    curve.align_y = "CENTER"
    curve.space_character = 1.05
    obj = bpy.data.objects.new("PosterText", curve)
    bpy.context.scene.collection.objects.link(obj)
    obj.location = at
    obj.rotation_euler = (math.radians(90), 0, 0)
    obj.data.materials.append(mat)
    return obj


def tyre(name, at, flat, rim=True, old=False, turn=0.0, tilt=0.0):
    """One tyre, lying flat (axle up) or standing facing the camera; `at` is Blender space."""
    p = c.Part(name)
    parts.tyre(p, worn=old)
    if rim:
        parts.rim(p, old=old)
    obj = p.build()
    obj.rotation_mode = "XYZ"
    if flat:
        obj.rotation_euler = (0, math.radians(90 + tilt), math.radians(turn))
    else:
        obj.rotation_euler = (math.radians(tilt), 0, math.radians(90 + turn))
    obj.location = Vector(at) * SCALE
    obj.scale = (SCALE, SCALE, SCALE)
    return obj


def stack(x, y, count, seed, rim_top=False):
    r = c.rng(seed)
    for k in range(count):
        jitter = r.uniform(-0.05, 0.05, 2)
        top = k == count - 1
        tyre(f"Stack{seed}_{k}", (x + jitter[0], y + jitter[1], 0.14 + 0.28 * k), flat=True,
             rim=rim_top and top, turn=r.uniform(0, 60))


def ground_and_sky():
    ground = c.Part("Ground")
    ground.box((0, -0.05, 0), (40, 0.1, 40), c.material("Yard", c.srgb(70, 66, 64), 0.9))
    ground.build()
    # A backdrop glowing from warm at the horizon to deep blue above.
    h, w = 256, 4
    import numpy as np

    t = np.linspace(0, 1, h)[:, None]  # 0 at the top
    top, low = np.array(c.srgb(28, 40, 86)[:3]), np.array(c.srgb(250, 150, 70)[:3])
    rgb = top * (1 - t ** 1.6) + low * t ** 1.6
    img = np.ones((h, w, 4))
    img[..., :3] = rgb[:, None, :] if rgb.ndim == 2 else rgb
    sky = c.image_from_array("PosterSky", img)
    mat = bpy.data.materials.new("PosterSkyGlow")
    mat.use_nodes = True
    nodes, links = mat.node_tree.nodes, mat.node_tree.links
    nodes.clear()
    tex = nodes.new("ShaderNodeTexImage")
    tex.image = sky
    tex.extension = "EXTEND"
    emit = nodes.new("ShaderNodeEmission")
    emit.inputs["Strength"].default_value = 1.0
    out = nodes.new("ShaderNodeOutputMaterial")
    links.new(tex.outputs["Color"], emit.inputs["Color"])
    links.new(emit.outputs["Emission"], out.inputs["Surface"])
    bpy.ops.mesh.primitive_plane_add(size=1, location=(0, 14, 4.5))
    back = bpy.context.active_object
    back.name = "Sky"
    back.scale = (40, 9, 1)
    back.rotation_euler = (math.radians(90), 0, 0)
    back.data.materials.append(mat)


def sign():
    """The yard's sign: a navy board on two posts, lit by a warm lamp."""
    board = c.Part("SignBoard")
    board.box((0, 0, 0), (2.6, 0.8, 0.08), c.material("SignNavy", P["navy"], 0.5))
    for sx in (-1, 1):
        board.box((sx * 1.0, -0.9, 0.06), (0.1, 1.4, 0.1), c.material("SignPost", P["darksteel"], 0.4, 0.6))
    obj = board.build()
    obj.location = (3.3, 3.6, 1.65)
    obj.rotation_euler = (0, 0, math.radians(-12))
    t = text("OPEN 24/7", 0.32, 0.02, (3.3, 3.52, 1.65), c.material("SignLit", P["yellow"], 0.3,
                                                                     emit=(1.0, 0.75, 0.2, 1)))
    t.rotation_euler = (math.radians(90), 0, math.radians(-12))


def poster():
    c.reset()
    palette_for_render()
    ground_and_sky()
    sign()
    # Stacks at the back, a front tyre showing its new rim, an old one rolled aside.
    for k, (x, y, n, rim_top) in enumerate([(-2.3, 1.6, 6, False), (-1.6, 2.3, 4, True), (-3.1, 2.5, 6, False),
                                             (-2.4, 3.4, 5, False), (0.7, 2.2, 5, False), (1.3, 2.9, 5, False),
                                             (2.9, 1.9, 3, True), (-0.3, 3.3, 3, True)]):
        stack(x, y, n, 11 + k, rim_top)
    tyre("FrontNew", (0.5, -0.7, 0.35), flat=False, turn=-18)
    tyre("FrontNew2", (1.05, -0.35, 0.35), flat=False, turn=-30)
    tyre("Rolling", (-0.65, 0.1, 0.35), flat=False, turn=25, tilt=-8)
    tyre("OldOne", (-1.3, -0.9, 0.14), flat=True, old=True, turn=20)

    orange = c.material("TitleOrange", P["orange"], 0.35, 0.1)
    white = c.material("TitleWhite", (0.95, 0.95, 0.95, 1), 0.4)
    navy = c.material("TitleNavy", P["navy"], 0.5)
    title = text("TYRE TOWN", 1.05, 0.16, (0, 0.4, 3.55), orange)
    title.rotation_euler = (math.radians(84), 0, 0)
    plate = c.Part("TitlePlate")
    plate.box((0, 0, 0), (6.6, 1.5, 0.1), navy)
    po = plate.build()
    po.location = (0, 0.65, 3.55)
    po.rotation_euler = (math.radians(-6), 0, 0)
    text("Run the busiest tyre shop in town", 0.3, 0.02, (0, 0.3, 2.55), white)
    badge = c.Part("Badge")
    badge.cylinder((0, 0, 0), 0.55, 0.08, "z", c.material("BadgeGreen", P["green"], 0.4), 32)
    bo = badge.build()
    bo.location = (-3.3, 0.05, 3.95)
    bo.rotation_euler = (math.radians(-6), 0, math.radians(-4))
    free = text("FREE", 0.34, 0.04, (-3.3, -0.05, 3.95), white)
    free.rotation_euler = (math.radians(84), math.radians(14), 0)

    sc = bpy.context.scene
    cam = bpy.data.objects.new("Cam", bpy.data.cameras.new("Cam"))
    sc.collection.objects.link(cam)
    cam.data.lens = 32
    cam.location = Vector((0, -8.2, 2.3))
    cam.rotation_euler = (math.radians(87), 0, 0)
    sc.camera = cam
    sun = bpy.data.objects.new("Sun", bpy.data.lights.new("Sun", "SUN"))
    sc.collection.objects.link(sun)
    sun.rotation_euler = (math.radians(55), math.radians(-30), math.radians(-25))
    sun.data.energy = 3.5
    sun.data.color = (1.0, 0.85, 0.7)
    lamp = bpy.data.objects.new("Lamp", bpy.data.lights.new("Lamp", "AREA"))
    sc.collection.objects.link(lamp)
    lamp.location = (0, -5, 5)
    lamp.rotation_euler = (math.radians(40), 0, 0)
    lamp.data.energy = 600
    lamp.data.size = 4
    world = bpy.data.worlds.new("World")
    sc.world = world
    world.use_nodes = True
    world.node_tree.nodes["Background"].inputs[0].default_value = (0.25, 0.3, 0.45, 1)
    world.node_tree.nodes["Background"].inputs[1].default_value = 0.6
    sc.render.engine = "CYCLES"
    sc.cycles.samples = SAMPLES
    sc.cycles.use_denoising = False
    sc.cycles.seed = 1
    sc.render.resolution_x, sc.render.resolution_y = SIZE
    sc.view_settings.view_transform = "Standard"
    sc.render.image_settings.file_format = "PNG"
    sc.render.image_settings.color_mode = "RGB"
    c.no_metadata()
    sc.render.filepath = os.path.join(c.SPRITES, "PosterTyreTown.png")
    bpy.ops.render.render(write_still=True)
    c.strip_png_text(sc.render.filepath)
    print(f"ART PosterTyreTown.png: {SIZE[0]}x{SIZE[1]}")


if __name__ == "__main__":
    c.run(poster)
