# Shared palette, materials, mesh builders and the export step of every art script.
#
# Scripts run inside Blender (`blender -b --python tools/art/NAME.py`) and import this module
# through sys.path. Everything is authored in engine coordinates (metres, y up, z forward, x to
# the right) and converted here: engine (x, y, z) is Blender (-x, -z, y), which the exporter's
# +Y-up conversion and the renderer's x flip turn back into engine (x, y, z). The map is a
# reflection (the engine is left-handed), so meshes are built in Blender space from converted
# corners and their normals recomputed outward.
import math
import os
import sys

import bmesh
import bpy
import numpy as np
from mathutils import Matrix, Vector

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MODELS = os.path.join(ROOT, "assets", "models")
SPRITES = os.path.join(ROOT, "assets", "sprites")
FPS = 30


# [SECTION] Palette: one place for the colours every model shares (linear RGB).
def srgb(r, g, b):
    """8-bit sRGB to the linear values Blender materials take."""

    def lin(c):
        c = c / 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    return (lin(r), lin(g), lin(b), 1.0)


PALETTE = P = {
    "white": srgb(240, 240, 236),
    "primer": srgb(150, 152, 150),
    "black": srgb(24, 24, 26),
    "rubber": srgb(30, 30, 32),
    "chrome": srgb(200, 204, 210),
    "steel": srgb(120, 124, 130),
    "darksteel": srgb(62, 66, 72),
    "glass": srgb(52, 74, 92),
    "headlight": srgb(235, 240, 250),
    "taillight": srgb(190, 24, 20),
    "indicator": srgb(245, 150, 20),
    "rust": srgb(128, 60, 26),
    "yellow": srgb(242, 190, 30),
    "orange": srgb(232, 112, 28),
    "red": srgb(200, 40, 36),
    "blue": srgb(40, 90, 190),
    "navy": srgb(30, 40, 70),
    "green": srgb(60, 140, 70),
    "wood": srgb(150, 100, 60),
    "darkwood": srgb(96, 62, 38),
    "concrete": srgb(150, 152, 154),
    "wall": srgb(200, 204, 208),
    "wallstripe": srgb(48, 96, 160),
    "skin_light": srgb(236, 190, 150),
    "skin_mid": srgb(200, 140, 100),
    "skin_dark": srgb(130, 86, 60),
    "hair_brown": srgb(80, 50, 30),
    "hair_black": srgb(26, 22, 20),
    "hair_blond": srgb(210, 170, 90),
    "battery": srgb(40, 44, 50),
    "seat": srgb(46, 46, 52),
    "plastic": srgb(70, 72, 78),
}


# [SECTION] Scene set-up and coordinates
def reset():
    """Empty factory scene: nothing from a user's start-up file leaks into the output."""
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.fps = FPS
    scene.frame_start = 0
    scene.frame_end = 0
    _materials.clear()
    _images.clear()


def no_metadata():
    """Rendered PNGs carry no date or time stamps (strip_png_text drops the render timings)."""
    r = bpy.context.scene.render
    for attr in dir(r):
        if attr.startswith("use_stamp") and isinstance(getattr(r, attr), bool):
            setattr(r, attr, False)


def strip_png_text(path):
    """Drops a PNG's text chunks: Cycles writes its render times there, so the same render would
    differ from run to run in bytes though not in pixels."""
    import struct

    with open(path, "rb") as f:
        data = f.read()
    out, i = [data[:8]], 8
    while i < len(data):
        (n,) = struct.unpack(">I", data[i:i + 4])
        kind = data[i + 4:i + 8]
        if kind not in (b"tEXt", b"zTXt", b"iTXt"):
            out.append(data[i:i + 12 + n])
        i += 12 + n
    with open(path, "wb") as f:
        f.write(b"".join(out))


def E(x, y, z):
    """Engine point to Blender point."""
    return Vector((-x, -z, y))


def ES(sx, sy, sz):
    """Engine box size to Blender box size."""
    return Vector((sx, sz, sy))


# [SECTION] Materials and textures
_materials = {}
_images = {}


def image_from_array(name, rgba):
    """A packed Blender image from a (h, w, 4) float array in 0..1, rows from the top."""
    if name in _images:
        return _images[name]
    h, w = rgba.shape[0], rgba.shape[1]
    assert w <= 512 and h <= 512, "textures stay within 512x512 for phones"
    img = bpy.data.images.new(name, width=w, height=h, alpha=True)
    flipped = np.ascontiguousarray(np.clip(rgba[::-1], 0.0, 1.0), dtype=np.float32)
    img.pixels.foreach_set(flipped.ravel())
    img.file_format = "PNG"
    img.pack()
    _images[name] = img
    return img


def rng(seed):
    return np.random.default_rng(seed)


def noise(shape, seed, octaves=4, base=4):
    """Smooth value noise in 0..1 from a fixed seed (same seed, same texture)."""
    r = rng(seed)
    h, w = shape
    out = np.zeros((h, w))
    amp, total = 1.0, 0.0
    for o in range(octaves):
        n = base * (2**o)
        grid = r.random((n + 1, n + 1))
        ys = np.linspace(0, n, h, endpoint=False)
        xs = np.linspace(0, n, w, endpoint=False)
        y0, x0 = ys.astype(int), xs.astype(int)
        fy, fx = (ys - y0)[:, None], (xs - x0)[None, :]
        fy, fx = fy * fy * (3 - 2 * fy), fx * fx * (3 - 2 * fx)
        a = grid[y0][:, x0]
        b = grid[y0][:, x0 + 1]
        c = grid[y0 + 1][:, x0]
        d = grid[y0 + 1][:, x0 + 1]
        out += amp * (a * (1 - fx) * (1 - fy) + b * fx * (1 - fy) + c * (1 - fx) * fy + d * fx * fy)
        total += amp
        amp *= 0.5
    return out / total


def solid(color, size=4):
    img = np.zeros((size, size, 4))
    img[:, :] = color
    return img


def material(name, color, rough=0.6, metal=0.0, emit=None, texture=None, alpha=None):
    """One Principled material per look; the same name returns the same material."""
    if name in _materials:
        return _materials[name]
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    nodes = m.node_tree.nodes
    bsdf = nodes.get("Principled BSDF")
    bsdf.inputs["Base Color"].default_value = color
    bsdf.inputs["Roughness"].default_value = rough
    bsdf.inputs["Metallic"].default_value = metal
    if texture is not None:
        tex = nodes.new("ShaderNodeTexImage")
        tex.image = texture
        tex.interpolation = "Linear"
        m.node_tree.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
    if emit is not None:
        bsdf.inputs["Emission"].default_value = emit
        bsdf.inputs["Emission Strength"].default_value = 1.0
    if alpha is not None:
        bsdf.inputs["Alpha"].default_value = alpha
        m.blend_method = "BLEND"
    m.diffuse_color = color
    # Closed meshes with outward normals: the back faces need not be drawn.
    m.use_backface_culling = alpha is None
    _materials[name] = m
    return m


def pal(name, rough=0.6, metal=0.0):
    return material(name, PALETTE[name], rough, metal)


def palette_material():
    """White, fairly rough: the base of every vertex-coloured face."""
    return material("Palette", (1.0, 1.0, 1.0, 1.0), 0.65)


def glass():
    """Car windows: their blue-grey comes from the glow atlas, so paint overrides leave them."""
    return Glow("glass")


# Everything that glows (lenses, plates, windows, lamps, signs) shares one material whose emissive
# texture is a grid of flat colours: each face's UVs sit in its colour's cell, so all of them
# together cost one draw call per node, and paint overrides (which multiply base colours) leave
# them alone. Linear emission colours.
GLOWS = {
    "headlight": (0.4, 0.42, 0.45), "headlight_on": (1.0, 1.0, 0.95),
    "taillight": (0.22, 0.02, 0.015), "taillight_on": (1.0, 0.08, 0.05),
    "indicator": (0.35, 0.15, 0.02), "indicator_on": (1.0, 0.5, 0.05),
    "plate": (0.6, 0.6, 0.56), "glass": (0.045, 0.07, 0.095), "mirror": (0.35, 0.42, 0.5),
    "window": (0.55, 0.68, 0.8), "lamp": (1.0, 0.95, 0.8), "exit": (0.1, 0.8, 0.25),
    "vending": (0.5, 0.65, 0.85), "screen": (0.2, 0.5, 0.9),
}
GLOW_CELLS = 8  # cells per side; each cell 4 texels, so mipmaps keep the colours apart


class Glow:
    """A face colour from the glow atlas: Part methods take Glow("headlight") as a material."""

    def __init__(self, key):
        assert key in GLOWS, f"unknown glow {key}: add it to GLOWS"
        self.key = key
        i = list(GLOWS).index(key)
        self.uv = ((i % GLOW_CELLS + 0.5) / GLOW_CELLS, 1.0 - (i // GLOW_CELLS + 0.5) / GLOW_CELLS)


def glow_material():
    if "Glow" in _materials:
        return _materials["Glow"]
    n = GLOW_CELLS * 4
    img = np.zeros((n, n, 4))
    img[..., 3] = 1
    for i, col in enumerate(GLOWS.values()):
        r, q = divmod(i, GLOW_CELLS)
        img[r * 4:(r + 1) * 4, q * 4:(q + 1) * 4, :3] = col
    tex_img = image_from_array("GlowAtlas", img)
    m = bpy.data.materials.new("Glow")
    m.use_nodes = True
    nodes = m.node_tree.nodes
    bsdf = nodes.get("Principled BSDF")
    bsdf.inputs["Base Color"].default_value = (0.02, 0.02, 0.02, 1)
    bsdf.inputs["Roughness"].default_value = 0.2
    tex = nodes.new("ShaderNodeTexImage")
    tex.image = tex_img
    tex.interpolation = "Closest"
    m.node_tree.links.new(tex.outputs["Color"], bsdf.inputs["Emission"])
    bsdf.inputs["Emission Strength"].default_value = 1.0
    m.use_backface_culling = True
    _materials["Glow"] = m
    return m


def lit(name, color, strength=1.0):
    """A lamp or light lens that glows: the lit state of head and rear lights."""
    c = tuple(min(1.0, v * strength) for v in color[:3]) + (1.0,)
    return material(name, color, 0.3, 0.0, emit=c)


# [SECTION] Mesh building: a Part collects faces (each with a material) and becomes one node.
class Part:
    """Geometry of one node, built in engine coordinates around the node's own pivot."""

    def __init__(self, name):
        self.name = name
        self.bm = bmesh.new()
        self.mats = []
        self.uv = self.bm.loops.layers.uv.new("UVMap")
        # Per-vertex colours (the 3.4 exporter mis-indexes per-corner ones); shapes never share
        # vertices, so each shape keeps its own colour.
        self.col = self.bm.verts.layers.float_color.new("Col")
        self._colour = (1.0, 1.0, 1.0, 1.0)
        self._uv_fixed = None
        self.deform = self.bm.verts.layers.deform.verify()
        self.group = None  # vertex group (bone) index new vertices are bound to, for skins

    def _v(self, co):
        v = self.bm.verts.new(co)
        if self.group is not None:
            v[self.deform][self.group] = 1.0
        return v

    def _mat_index(self, mat):
        # A plain colour goes into vertex colours of the shared palette material, so a node of
        # many colours stays one primitive (one draw call).
        self._uv_fixed = None
        if isinstance(mat, tuple):
            self._colour = mat
            mat = palette_material()
        elif isinstance(mat, Glow):
            self._colour = (1.0, 1.0, 1.0, 1.0)
            self._uv_fixed = mat.uv
            mat = glow_material()
        else:
            self._colour = (1.0, 1.0, 1.0, 1.0)
        if mat not in self.mats:
            self.mats.append(mat)
        return self.mats.index(mat)

    def _face(self, verts, mi, uvs=None):
        f = self.bm.faces.new(verts)
        f.material_index = mi
        for v in verts:
            v[self.col] = self._colour
        if self._uv_fixed is not None:
            uvs = [self._uv_fixed] * len(verts)
        if uvs is not None:
            for loop, uv in zip(f.loops, uvs):
                loop[self.uv].uv = uv
        return f

    def box(self, center, size, mat, taper=(1.0, 1.0), uv_scale=1.0, bevel=0.0):
        """An axis-aligned engine box; taper shrinks the top face (x, z) for roofs and cabins."""
        cx, cy, cz = center
        sx, sy, sz = (s / 2 for s in size)
        tx, tz = taper
        corners = []
        for y, kx, kz in ((-sy, 1, 1), (sy, tx, tz)):
            for x, z in ((-sx, -sz), (sx, -sz), (sx, sz), (-sx, sz)):
                corners.append(E(cx + x * kx, cy + y, cz + z * kz))
        vs = [self._v(c) for c in corners]
        mi = self._mat_index(mat)
        quads = [(0, 1, 2, 3), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
        faces = []
        for q in quads:
            pts = [corners[i] for i in q]
            faces.append(self._face([vs[i] for i in q], mi, self._project_uv(pts, uv_scale)))
        self._fix_normals(faces, E(cx, cy, cz))
        if bevel > 0:
            bmesh.ops.bevel(self.bm, geom=list(vs) + [e for f in faces for e in f.edges], offset=bevel,
                            segments=1, affect="EDGES", clamp_overlap=True)
        return faces

    def hexa(self, corners, mat, uv_scale=1.0):
        """Any six-sided block from 8 engine corners: bottom 4 then top 4, in the same turn."""
        pts = [E(*q) for q in corners]
        vs = [self._v(q) for q in pts]
        mi = self._mat_index(mat)
        centre = sum(pts, Vector()) / 8
        quads = [(0, 1, 2, 3), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
        faces = []
        for q in quads:
            if len({vs[i] for i in q}) < 4:
                continue
            faces.append(self._face([vs[i] for i in q], mi, self._project_uv([pts[i] for i in q], uv_scale)))
        self._fix_normals(faces, centre)
        return faces

    def slab(self, x, y0, y1, zb, zt, mat, uv_scale=1.0, xc=0.0):
        """A block of half-width x whose bottom spans zb=(z0, z1) at y0 and top zt=(z0, z1) at y1;
        x may be a pair (bottom, top) half-widths. Builds noses, windscreens and sloped tails."""
        xb, xt = (x, x) if not isinstance(x, tuple) else x
        return self.hexa([(xc - xb, y0, zb[0]), (xc + xb, y0, zb[0]), (xc + xb, y0, zb[1]), (xc - xb, y0, zb[1]),
                          (xc - xt, y1, zt[0]), (xc + xt, y1, zt[0]), (xc + xt, y1, zt[1]), (xc - xt, y1, zt[1])],
                         mat, uv_scale)

    def cylinder(self, center, radius, length, axis, mat, segments=12, radius2=None, cap_mat=None,
                 uv_scale=1.0, phase=0.0, caps=True, inward=False):
        """A cylinder (or cone with radius2) along an engine axis 'x', 'y' or 'z'."""
        radius2 = radius if radius2 is None else radius2
        cx, cy, cz = center
        ring0, ring1 = [], []
        for i in range(segments):
            a = 2 * math.pi * (i + phase) / segments
            u, v = math.cos(a), math.sin(a)
            for ring, r, t in ((ring0, radius, -length / 2), (ring1, radius2, length / 2)):
                if axis == "x":
                    p = (cx + t, cy + u * r, cz + v * r)
                elif axis == "y":
                    p = (cx + u * r, cy + t, cz + v * r)
                else:
                    p = (cx + u * r, cy + v * r, cz + t)
                ring.append(self._v(E(*p)))
        mi = self._mat_index(mat)
        faces = []
        for i in range(segments):
            j = (i + 1) % segments
            uvs = [(i / segments * uv_scale, 0), (j / segments * uv_scale if j else uv_scale, 0),
                   (j / segments * uv_scale if j else uv_scale, 1), (i / segments * uv_scale, 1)]
            faces.append(self._face([ring0[i], ring0[j], ring1[j], ring1[i]], mi, uvs))
        if inward:
            for f in faces:
                f.normal_update()
                if (f.calc_center_median() - E(cx, cy, cz)).dot(f.normal) > 0:
                    f.normal_flip()
        elif not caps:
            # An open band (a tyre's tread) must face out too, or the back-face cull hides its
            # near side and shows the far inside through it as a dark flat shape.
            self._fix_normals(faces, E(cx, cy, cz))
        if not caps:
            return faces
        ci = self._mat_index(cap_mat if cap_mat is not None else mat)
        for ring in (ring0, ring1):
            uvs = [(0.5 + 0.5 * math.cos(2 * math.pi * i / segments), 0.5 + 0.5 * math.sin(2 * math.pi * i / segments))
                   for i in range(segments)]
            faces.append(self._face(list(ring), ci, uvs))
        self._fix_normals(faces[-2:], E(cx, cy, cz))
        if not inward:
            self._fix_normals(faces, E(cx, cy, cz))
        return faces

    def annulus(self, center, r_in, r_out, axis, facing, mat, segments=12):
        """A flat ring at `center` across an engine axis, facing +1 or -1 along it (sidewalls)."""
        cx, cy, cz = center
        mi = self._mat_index(mat)
        inner, outer = [], []
        for i in range(segments):
            a = 2 * math.pi * i / segments
            u, v = math.cos(a), math.sin(a)
            for ring, r in ((inner, r_in), (outer, r_out)):
                p = {"x": (cx, cy + u * r, cz + v * r), "y": (cx + u * r, cy, cz + v * r),
                     "z": (cx + u * r, cy + v * r, cz)}[axis]
                ring.append(self._v(E(*p)))
        ahead = {"x": (cx + facing, cy, cz), "y": (cx, cy + facing, cz), "z": (cx, cy, cz + facing)}[axis]
        faces = []
        for i in range(segments):
            j = (i + 1) % segments
            f = self._face([inner[i], inner[j], outer[j], outer[i]], mi,
                           [(0, i / segments), (0, (i + 1) / segments), (1, (i + 1) / segments), (1, i / segments)])
            f.normal_update()
            if (E(*ahead) - E(cx, cy, cz)).dot(f.normal) < 0:
                f.normal_flip()
            faces.append(f)
        return faces

    def tube(self, points, radius, mat, segments=8):
        """A bent pipe through engine points (exhausts, hoses, handles)."""
        for a, b in zip(points, points[1:]):
            pa, pb = Vector(a), Vector(b)
            mid = (pa + pb) / 2
            d = pb - pa
            length = d.length
            axis = max(range(3), key=lambda k: abs(d[k]))
            self.cylinder(tuple(mid), radius, length + radius, "xyz"[axis], mat, segments)
            self.sphere(tuple(pb), radius, mat, 6, 4) if b is not points[-1] else None

    def sphere(self, center, radius, mat, segments=10, rings=6, scale=(1.0, 1.0, 1.0)):
        """A UV sphere (scaled per engine axis) for heads, knobs and lamp bulbs."""
        cx, cy, cz = center
        mi = self._mat_index(mat)
        top = self._v(E(cx, cy + radius * scale[1], cz))
        bottom = self._v(E(cx, cy - radius * scale[1], cz))
        rings_v = []
        for r in range(1, rings):
            phi = math.pi * r / rings
            ring = []
            for s in range(segments):
                th = 2 * math.pi * s / segments
                x = math.sin(phi) * math.cos(th) * radius * scale[0]
                z = math.sin(phi) * math.sin(th) * radius * scale[2]
                y = math.cos(phi) * radius * scale[1]
                ring.append(self._v(E(cx + x, cy + y, cz + z)))
            rings_v.append(ring)
        faces = []
        for s in range(segments):
            t = (s + 1) % segments
            faces.append(self._face([top, rings_v[0][s], rings_v[0][t]], mi))
            faces.append(self._face([bottom, rings_v[-1][t], rings_v[-1][s]], mi))
            for r in range(len(rings_v) - 1):
                faces.append(self._face([rings_v[r][s], rings_v[r + 1][s], rings_v[r + 1][t], rings_v[r][t]], mi))
        self._fix_normals(faces, E(cx, cy, cz))
        return faces

    def quad(self, corners, mat, uvs=((0, 0), (1, 0), (1, 1), (0, 1)), double=False):
        """A flat engine quad (decals, lines, posters); its normal faces where the corners wind."""
        vs = [self._v(E(*c)) for c in corners]
        mi = self._mat_index(mat)
        f = self._face(vs, mi, uvs)
        if double:
            vs2 = [self._v(E(*c)) for c in reversed(corners)]
            self._face(vs2, mi, list(reversed(uvs)))
        return f

    def floor_quad(self, x0, z0, x1, z1, y, mat, uv=((0, 0), (1, 0), (1, 1), (0, 1))):
        """A horizontal quad facing up."""
        return self.wall_quad([(x0, y, z0), (x1, y, z0), (x1, y, z1), (x0, y, z1)], mat,
                              ((x0 + x1) / 2, y + 1.0, (z0 + z1) / 2), uv)

    def wall_quad(self, corners, mat, toward, uv=((0, 0), (1, 0), (1, 1), (0, 1))):
        """A vertical quad whose face looks toward an engine point."""
        f = self.quad(corners, mat, uv)
        f.normal_update()
        if (E(*toward) - f.calc_center_median()).dot(f.normal) < 0:
            f.normal_flip()
        return f

    @staticmethod
    def _project_uv(pts, scale):
        # Planar projection on the face's dominant plane, in metres * scale.
        n = (pts[1] - pts[0]).cross(pts[2] - pts[0])
        k = max(range(3), key=lambda i: abs(n[i]))
        a, b = [i for i in range(3) if i != k]
        return [(p[a] * scale, p[b] * scale) for p in pts]

    @staticmethod
    def _fix_normals(faces, center):
        for f in faces:
            f.normal_update()
            if (f.calc_center_median() - center).dot(f.normal) < 0:
                f.normal_flip()

    def build(self, parent=None, at=(0, 0, 0), smooth=False):
        """The node: a mesh object at engine position `at` (relative to its parent)."""
        mesh = bpy.data.meshes.new(self.name)
        self.bm.to_mesh(mesh)
        self.bm.free()
        for m in self.mats:
            mesh.materials.append(m)
        for p in mesh.polygons:
            p.use_smooth = smooth
        obj = bpy.data.objects.new(self.name, mesh)
        bpy.context.scene.collection.objects.link(obj)
        obj.location = E(*at)
        if parent is not None:
            obj.parent = parent
        return obj


def empty(name, parent=None, at=(0, 0, 0)):
    """A node without a mesh: a hinge, a group, or a slot other nodes hang under."""
    obj = bpy.data.objects.new(name, None)
    bpy.context.scene.collection.objects.link(obj)
    obj.location = E(*at)
    if parent is not None:
        obj.parent = parent
    return obj


def instance(src, name, parent=None, at=(0, 0, 0)):
    """A second node sharing a mesh: one mesh in the file, drawn twice."""
    obj = bpy.data.objects.new(name, src.data)
    bpy.context.scene.collection.objects.link(obj)
    obj.location = E(*at)
    if parent is not None:
        obj.parent = parent
    return obj


# [SECTION] Animation of rigid parts: a clip per named action, each on its own NLA track.
def rotate_engine(axis, degrees):
    """Blender rotation (quaternion) for an engine-space rotation about 'x', 'y' or 'z'.

    Engine axes map to Blender axes x->-X, y->Z, z->-Y; the reflection also flips the sense of
    rotation, so a positive engine angle (left-handed) is the Blender angle about the mapped axis.
    """
    v = {"x": Vector((-1, 0, 0)), "y": Vector((0, 0, 1)), "z": Vector((0, -1, 0))}[axis]
    return Matrix.Rotation(math.radians(-degrees), 4, v).to_quaternion()


def clip(obj, name, keys, path="rotation_quaternion"):
    """Keys [(seconds, value)] on one property of obj become a clip called `name`."""
    if obj.animation_data is None:
        obj.animation_data_create()
    obj.rotation_mode = "QUATERNION"
    action = bpy.data.actions.new(name)
    obj.animation_data.action = action
    for t, value in keys:
        setattr(obj, path, value)
        obj.keyframe_insert(data_path=path, frame=round(t * FPS))
    track = obj.animation_data.nla_tracks.new()
    track.name = name
    track.strips.new(name, int(action.frame_range[0]), action)
    obj.animation_data.action = None
    setattr(obj, path, keys[0][1])


# [SECTION] Export
def vertex_budget_report(path):
    tris = 0
    for o in bpy.context.scene.objects:
        if o.type == "MESH":
            o.data.calc_loop_triangles()
            tris += len(o.data.loop_triangles)
    print(f"ART {os.path.basename(path)}: {tris} triangles")
    return tris


def export(filename, animations=False, skins=False):
    """Write assets/models/<filename>; the same script writes the same file."""
    os.makedirs(MODELS, exist_ok=True)
    path = os.path.join(MODELS, filename)
    vertex_budget_report(path)
    bpy.ops.export_scene.gltf(
        filepath=path,
        export_format="GLB",
        export_apply=True,
        export_yup=True,
        export_animations=animations,
        export_skins=skins,
        export_nla_strips=True,
        export_anim_single_armature=True,
        export_force_sampling=True,
        export_frame_step=1,
        export_colors=True,
        export_cameras=False,
        export_lights=False,
        export_extras=False,
        export_image_format="AUTO",
    )
    return path


def run(main):
    """Entry point wrapper: a failing script makes Blender (and `make art`) exit non-zero."""
    try:
        main()
    except Exception:
        import traceback

        traceback.print_exc()
        sys.exit(1)
