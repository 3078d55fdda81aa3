# Renders the level-selection pictures (assets/sprites/LevelPreviewN.png) from the levels' own
# bays: it reads the gameplay scene, places every model its objects draw for that level, and
# renders with Cycles on the CPU. Run by `make art` after the models.
import json
import math
import os
import sys

import bpy
import numpy as np
from mathutils import Matrix, Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common as c  # noqa: E402
from scene_files import expand  # noqa: E402

np.bool = bool  # the 3.4 glTF importer still spells numpy's old alias

SCENE = os.path.join(c.ROOT, "assets", "scenes", "MainGamePlay.json")
SIZE = (256, 160)  # the size level selection shows them at
# ART_PREVIEW_DIR and ART_PREVIEW_SCALE render bigger pictures elsewhere, to look at the models.
OUT_DIR = os.environ.get("ART_PREVIEW_DIR", c.SPRITES)
SCALE = int(os.environ.get("ART_PREVIEW_SCALE", "1"))
RENDERERS = ("MeshRenderer", "SkinnedMeshRenderer")
# Levels 3 and 9 have their lift up (the scene switches them on in the level set-up).
LIFTS = {2: "CarLift_Level3", 3: "CarLift_Level4", 7: "CarLift_Level4", 9: "CarLift_Level3"}


def engine_matrix(obj):
    """The Blender matrix of an engine pose (position, Euler degrees applied z, x, y; scale)."""
    px, py, pz = obj.get("position", [0, 0, 0])
    rx, ry, rz = obj.get("rotation", [0, 0, 0])
    sx, sy, sz = obj.get("scale", [1, 1, 1])
    rot = (c.rotate_engine("y", ry) @ c.rotate_engine("x", rx) @ c.rotate_engine("z", rz)).to_matrix().to_4x4()
    scale = Matrix.Diagonal((sx, sz, sy, 1.0))
    return Matrix.Translation(c.E(px, py, pz)) @ rot @ scale


class Models:
    """Imports each .glb once into a hidden library and copies node trees out of it."""

    def __init__(self):
        self.files = {}

    def nodes(self, filename):
        if filename not in self.files:
            before = set(bpy.data.objects)
            bpy.ops.import_scene.gltf(filepath=os.path.join(c.MODELS, filename))
            new = [o for o in bpy.data.objects if o not in before]
            lib = {}
            for o in new:
                o.hide_render = True
                o.hide_viewport = True
                lib[o.get("gltf_name", o.name)] = o
            # Imported names may carry .001 suffixes when files share node names.
            for o in new:
                base = o.name.split(".")[0] if o.name[-4:-3] == "." and o.name[-3:].isdigit() else o.name
                lib.setdefault(base, o)
            self.files[filename] = lib
        return self.files[filename]

    def place(self, filename, node, world, colour):
        lib = self.nodes(filename)
        roots = [lib[node]] if node else [o for o in lib.values() if o.parent is None]
        for src in roots:
            if src is None:
                continue
            self.copies = {}
            self._copy(src, None, world, colour, root=True)
            # Skinned meshes follow the copied armature, not the library's.
            for o in self.copies.values():
                for mod in getattr(o, "modifiers", []):
                    if mod.type == "ARMATURE" and mod.object in self.copies:
                        mod.object = self.copies[mod.object]

    def _copy(self, src, parent, world, colour, root=False):
        o = src.copy()
        self.copies[src] = o
        if src.data is not None and colour is not None and src.type == "MESH":
            o.data = src.data.copy()
            for i, m in enumerate(o.data.materials):
                o.data.materials[i] = tinted(m, colour)
        bpy.context.scene.collection.objects.link(o)
        o.hide_render = False
        o.hide_viewport = False
        if root:
            o.parent = None
            # The node's own place is dropped; the object's pose takes its place.
            o.matrix_world = world
        else:
            o.parent = parent
            o.matrix_parent_inverse = src.matrix_parent_inverse.copy()
        for ch in src.children:
            self._copy(ch, o, world, colour)
        if src.type == "ARMATURE" and src.animation_data:
            o.animation_data_clear()
        return o


_tints = {}


def tinted(mat, colour):
    key = (mat.name, tuple(colour))
    if key in _tints:
        return _tints[key]
    m = mat.copy()
    bsdf = m.node_tree.nodes.get("Principled BSDF")
    if bsdf is not None:
        inp = bsdf.inputs["Base Color"]
        mix = m.node_tree.nodes.new("ShaderNodeMixRGB")
        mix.blend_type = "MULTIPLY"
        mix.inputs[0].default_value = 1.0
        if inp.is_linked:
            m.node_tree.links.new(inp.links[0].from_socket, mix.inputs[1])
        else:
            mix.inputs[1].default_value = inp.default_value
        mix.inputs[2].default_value = (colour[0], colour[1], colour[2], 1.0)
        m.node_tree.links.new(mix.outputs[0], inp)
    _tints[key] = m
    return m


def place_tree(models, objs, parent_world, path, visible, forced):
    for i, raw in enumerate(objs):
        obj = expand(raw)
        name = obj.get("name", f"#{i}")
        p = f"{path}/{name}" if path else name
        active = obj.get("active", True) or p in forced
        if not active or not visible(p):
            continue
        world = parent_world @ engine_matrix(obj)
        for cp in obj.get("components", []):
            if cp.get("type") in RENDERERS and cp.get("enabled", True):
                col = cp.get("color")
                models.place(cp["model"], cp.get("node", ""), world, col if col and col[3] > 0 else None)
        place_tree(models, obj.get("children", []), world, p, visible, forced)


def setup_render(cam_pos, target):
    sc = bpy.context.scene
    cam = bpy.data.objects.new("PreviewCamera", bpy.data.cameras.new("PreviewCamera"))
    sc.collection.objects.link(cam)
    cam.location = c.E(*cam_pos)
    cam.rotation_euler = (c.E(*target) - c.E(*cam_pos)).to_track_quat("-Z", "Y").to_euler()
    cam.data.lens = 24
    sc.camera = cam
    sun = bpy.data.objects.new("Sun", bpy.data.lights.new("Sun", "SUN"))
    sc.collection.objects.link(sun)
    sun.rotation_euler = (math.radians(35), math.radians(10), math.radians(200))
    sun.data.energy = 2.5
    for x in (-8.0, 0.0, 9.0):
        lamp = bpy.data.objects.new("Lamp", bpy.data.lights.new("Lamp", "POINT"))
        sc.collection.objects.link(lamp)
        lamp.location = c.E(x, 4.2, 2.0)
        lamp.data.energy = 500
    world = bpy.data.worlds.new("World")
    sc.world = world
    world.use_nodes = True
    bg = world.node_tree.nodes["Background"]
    bg.inputs[0].default_value = (0.6, 0.65, 0.72, 1)
    bg.inputs[1].default_value = 0.9
    sc.render.engine = "CYCLES"
    sc.cycles.device = "CPU"
    sc.cycles.samples = 24
    sc.cycles.use_denoising = False
    sc.cycles.seed = 1
    sc.render.resolution_x, sc.render.resolution_y = SIZE[0] * SCALE, SIZE[1] * SCALE
    sc.render.resolution_percentage = 100
    sc.view_settings.view_transform = "Standard"
    sc.render.image_settings.file_format = "PNG"
    sc.render.image_settings.color_mode = "RGBA"
    c.no_metadata()


def find(objs, path):
    head, _, rest = path.partition("/")
    for o in objs:
        if o.get("name") == head:
            return o if not rest else find(o.get("children", []), rest)
    return None


def car_position(objs, level):
    """Where the level's car stands: the GameManager's list of lifted cars names it."""
    for o in objs:
        for cp in o.get("components", []):
            if cp.get("type") == "GameManager":
                car = find(objs, cp["LevelLiftingCars"][level])
                return car.get("position") if car else None
    return None


def render_level(level, scene):
    c.reset()
    models = Models()
    group = f"Level{level + 1}"
    objs = scene["objects"]
    lifting = car_position(objs, level)
    bx = lifting[0] if lifting else 0.0
    forced = {f"LevelObjects/{group}", "Workshop/Obj"}
    if level in LIFTS:
        forced.add(f"Workshop/{LIFTS[level]}")

    def visible(p):
        top = p.split("/")[0]
        if top == "Workshop":
            return True
        if top == "LevelObjects":
            parts = p.split("/")
            return len(parts) < 2 or parts[1] == group
        return False

    place_tree(models, objs, Matrix.Identity(4), "", visible, forced)
    # The first mechanic waits by the car.
    mech = expand({"template": "Mechanic", "name": "Mechanic1"})
    world = engine_matrix({"position": [bx + 2.2, 0.85, -0.6], "rotation": [0, 200, 0]})
    for cp in mech["components"]:
        if cp.get("type") in RENDERERS:
            models.place(cp["model"], cp.get("node", ""), world, None)
    setup_render((bx + 4.6, 3.4, -4.2), (bx, 0.6, 2.0))
    out = os.path.join(OUT_DIR, f"LevelPreview{level}.png")
    bpy.context.scene.render.filepath = out
    bpy.ops.render.render(write_still=True)
    c.strip_png_text(out)
    print(f"ART {os.path.basename(out)}: rendered")


def main():
    with open(SCENE) as f:
        scene = json.load(f)
    levels = [int(a) for a in sys.argv[sys.argv.index("--") + 1:]] if "--" in sys.argv else range(10)
    for level in levels:
        render_level(level, scene)


if __name__ == "__main__":
    c.run(main)
