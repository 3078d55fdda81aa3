#!/usr/bin/env python3
"""Lists a .glb's nodes (engine-space bounds), triangles, materials, clips and textures.

Runs with plain Python (no Blender): `python3 tools/art/inspect_glb.py assets/models/*.glb`.
"""
import json
import struct
import sys


def load(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, _, _ = struct.unpack_from("<III", data, 0)
    assert magic == 0x46546C67, f"{path}: not a glb"
    n, _ = struct.unpack_from("<II", data, 12)
    return json.loads(data[20 : 20 + n])


def tri_count(doc, mesh):
    t = 0
    for prim in doc["meshes"][mesh]["primitives"]:
        if "indices" in prim:
            t += doc["accessors"][prim["indices"]]["count"] // 3
        else:
            t += doc["accessors"][prim["attributes"]["POSITION"]]["count"] // 3
    return t


def main(paths):
    grand = 0
    for path in paths:
        doc = load(path)
        nodes = doc.get("nodes", [])
        children = {c for n in nodes for c in n.get("children", [])}
        total = sum(tri_count(doc, n["mesh"]) for n in nodes if "mesh" in n)
        grand += total
        images = doc.get("images", [])
        print(f"{path}: {total} triangles, {len(nodes)} nodes, {len(doc.get('meshes', []))} meshes, "
              f"{len(doc.get('materials', []))} materials, {len(images)} images, "
              f"{len(doc.get('skins', []))} skins")
        if doc.get("animations"):
            print("  clips:", ", ".join(a.get("name", "?") for a in doc["animations"]))

        def show(i, depth):
            n = nodes[i]
            line = "  " * (depth + 1) + n.get("name", f"#{i}")
            if "mesh" in n:
                prims = doc["meshes"][n["mesh"]]["primitives"]
                lo = [1e9] * 3
                hi = [-1e9] * 3
                for p in prims:
                    a = doc["accessors"][p["attributes"]["POSITION"]]
                    lo = [min(x, y) for x, y in zip(lo, a["min"])]
                    hi = [max(x, y) for x, y in zip(hi, a["max"])]
                # Engine space: x flipped.
                size = [hi[k] - lo[k] for k in range(3)]
                ctr = [-(hi[0] + lo[0]) / 2, (hi[1] + lo[1]) / 2, (hi[2] + lo[2]) / 2]
                line += (f"  tris={tri_count(doc, n['mesh'])} prims={len(prims)}"
                         f" size=({size[0]:.2f},{size[1]:.2f},{size[2]:.2f})"
                         f" centre=({ctr[0]:.2f},{ctr[1]:.2f},{ctr[2]:.2f})")
            if "translation" in n:
                t = n["translation"]
                line += f" at=({-t[0]:.2f},{t[1]:.2f},{t[2]:.2f})"
            if "skin" in n:
                line += " skinned"
            print(line)
            for ch in n.get("children", []):
                show(ch, depth + 1)

        for i in range(len(nodes)):
            if i not in children:
                show(i, 0)
    if len(paths) > 1:
        print(f"all: {grand} triangles")


if __name__ == "__main__":
    main(sys.argv[1:])
