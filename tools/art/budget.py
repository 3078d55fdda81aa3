#!/usr/bin/env python3
"""Per-level budget of the gameplay scene: triangles, draw calls and texture memory of what the
models draw at a level's start. Plain Python: `python3 tools/art/budget.py`.

What counts as shown: the workshop with its active objects, the tyre stack and the level's lift
(the level set-up switches them on), the level's own group with its active objects, the player's
mechanic and one bystander. A draw call is one primitive of a drawn node (what the renderer
issues without batching); texture memory is every image of every model the scene names, as RGBA8
with mipmaps (4/3), since the renderer uploads whole files.
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inspect_glb  # noqa: E402
from scene_files import expand  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASSETS = os.path.join(ROOT, "assets")
LIFTS = {2: "CarLift_Level3", 3: "CarLift_Level4", 7: "CarLift_Level4", 9: "CarLift_Level3"}
RENDERERS = ("MeshRenderer", "SkinnedMeshRenderer")


class Glb:
    def __init__(self, path):
        self.doc = inspect_glb.load(path)
        self.nodes = self.doc.get("nodes", [])
        with open(path, "rb") as f:
            data = f.read()
        n, _ = struct.unpack_from("<II", data, 12)
        off = 20 + n
        blen, _ = struct.unpack_from("<II", data, off)
        self.bin = data[off + 8: off + 8 + blen]

    def subtree(self, name):
        if not name:
            children = {ch for n in self.nodes for ch in n.get("children", [])}
            roots = [i for i in range(len(self.nodes)) if i not in children]
        else:
            roots = [i for i, n in enumerate(self.nodes) if n.get("name") == name][:1]
        out, stack = [], list(roots)
        while stack:
            i = stack.pop()
            out.append(i)
            stack.extend(self.nodes[i].get("children", []))
        return out

    def cost(self, name):
        tris = calls = 0
        for i in self.subtree(name):
            if "mesh" in self.nodes[i]:
                m = self.nodes[i]["mesh"]
                tris += inspect_glb.tri_count(self.doc, m)
                calls += len(self.doc["meshes"][m]["primitives"])
        return tris, calls

    def texture_bytes(self):
        total = 0
        for img in self.doc.get("images", []):
            bv = self.doc["bufferViews"][img["bufferView"]]
            png = self.bin[bv.get("byteOffset", 0): bv.get("byteOffset", 0) + bv["byteLength"]]
            w, h = struct.unpack(">II", png[16:24])
            total += w * h * 4 * 4 // 3
        return total


def find(objs, path):
    head, _, rest = path.partition("/")
    for o in objs:
        if o.get("name") == head:
            return o if not rest else find(o.get("children", []), rest)
    return None


def level_cost(scene, level, models):
    group = f"Level{level + 1}"
    forced = {f"LevelObjects/{group}", "Workshop/Obj", "Player/Mechanic1", "Bystanders/Group0/Mechanic2"}
    if level in LIFTS:
        forced.add(f"Workshop/{LIFTS[level]}")
    shown_tops = {"Workshop", "LevelObjects", "Player", "Bystanders"}
    tris = calls = 0

    def walk(objs, path):
        nonlocal tris, calls
        for i, raw in enumerate(objs):
            o = expand(raw)
            name = o.get("name", f"#{i}")
            p = f"{path}/{name}" if path else name
            parts = p.split("/")
            if parts[0] not in shown_tops:
                continue
            if parts[0] == "LevelObjects" and len(parts) > 1 and parts[1] != group:
                continue
            if parts[0] == "Bystanders" and len(parts) > 1 and parts[1] != "Group0":
                continue
            if not (o.get("active", True) or p in forced):
                continue
            for cp in o.get("components", []):
                if cp.get("type") in RENDERERS:
                    t, c = models(cp["model"]).cost(cp.get("node", ""))
                    tris += t
                    calls += c
            walk(o.get("children", []), p)

    walk(scene["objects"], "")
    return tris, calls


def main():
    with open(os.path.join(ASSETS, "scenes", "MainGamePlay.json")) as f:
        scene = json.load(f)
    cache = {}

    def models(name):
        if name not in cache:
            cache[name] = Glb(os.path.join(ASSETS, "models", name))
        return cache[name]

    print("level  triangles  draw calls")
    for level in range(10):
        t, c = level_cost(scene, level, models)
        print(f"{level:5d}  {t:9d}  {c:10d}")
    tex = sum(g.texture_bytes() for g in cache.values())
    print(f"texture memory of the scene's models: {tex / (1 << 20):.2f} MB")


if __name__ == "__main__":
    main()
