"""The gameplay scene read the way the engine reads it: templates expanded, overrides applied,
world poses of every object, and the box colliders with their world bounds."""
import copy
import json
import math
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def quat_euler(x, y, z):
    """Unity order: z, then x, then y (q = qy * qx * qz)."""
    def axis(deg, ax):
        h = math.radians(deg) / 2
        s = math.sin(h)
        return (ax[0] * s, ax[1] * s, ax[2] * s, math.cos(h))
    return qmul(qmul(axis(y, (0, 1, 0)), axis(x, (1, 0, 0))), axis(z, (0, 0, 1)))


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)


def qrot(q, v):
    x, y, z, w = q
    tx = 2 * (y * v[2] - z * v[1])
    ty = 2 * (z * v[0] - x * v[2])
    tz = 2 * (x * v[1] - y * v[0])
    return (v[0] + w * tx + (y * tz - z * ty), v[1] + w * ty + (z * tx - x * tz), v[2] + w * tz + (x * ty - y * tx))


class Obj:
    def __init__(self, d, parent):
        self.name = d.get("name", d.get("template", "?"))
        self.tag = d.get("tag", "Untagged")
        self.active = d.get("active", True)
        self.pos = tuple(d.get("position", (0, 0, 0)))
        self.rot = quat_euler(*d.get("rotation", (0, 0, 0)))
        self.scale = tuple(d.get("scale", (1, 1, 1)))
        self.components = d.get("components", [])
        self.parent = parent
        self.children = []

    def path(self):
        return self.name if not self.parent else self.parent.path() + "/" + self.name

    def index(self):
        return self.parent.children.index(self) if self.parent else 0

    def world(self):
        """World position, rotation and lossy scale."""
        if not self.parent:
            return self.pos, self.rot, self.scale
        pp, pr, ps = self.parent.world()
        local = (self.pos[0] * ps[0], self.pos[1] * ps[1], self.pos[2] * ps[2])
        r = qrot(pr, local)
        return (pp[0] + r[0], pp[1] + r[1], pp[2] + r[2]), qmul(pr, self.rot), (
            ps[0] * self.scale[0], ps[1] * self.scale[1], ps[2] * self.scale[2])

    def component(self, kind):
        for c in self.components:
            if c.get("type") == kind:
                return c
        return None

    def box(self):
        """World bounds of the box collider (rotation folded into a bounding box), or None."""
        c = self.component("BoxCollider")
        if c is None:
            return None
        p, r, s = self.world()
        centre = c.get("center", (0, 0, 0))
        size = c.get("size", (1, 1, 1))
        lo = [1e9] * 3
        hi = [-1e9] * 3
        for sx in (-0.5, 0.5):
            for sy in (-0.5, 0.5):
                for sz in (-0.5, 0.5):
                    v = ((centre[0] + sx * size[0]) * s[0], (centre[1] + sy * size[1]) * s[1],
                         (centre[2] + sz * size[2]) * s[2])
                    w = qrot(r, v)
                    for k in range(3):
                        lo[k] = min(lo[k], p[k] + w[k])
                        hi[k] = max(hi[k], p[k] + w[k])
        return lo, hi

    def walk(self):
        yield self
        for ch in self.children:
            yield from ch.walk()

    def find(self, rel):
        cur = self
        for part in rel.split("/"):
            if not part:
                continue
            if part.startswith("#"):
                i = int(part[1:])
                cur = cur.children[i] if i < len(cur.children) else None
            else:
                cur = next((c for c in cur.children if c.name == part), None)
            if cur is None:
                return None
        return cur


def _template(name):
    with open(os.path.join(ROOT, "assets", "templates", name + ".json")) as f:
        return json.load(f)


def _expand(d):
    """An object description with its template applied, as the scene loader does."""
    if "template" not in d:
        out = dict(d)
        out["children"] = [_expand(c) for c in d.get("children", [])]
        return out
    t = _expand(copy.deepcopy(_template(d["template"])))
    for k in ("name", "tag", "active", "position", "rotation", "scale"):
        if k in d:
            t[k] = d[k]
    t["components"] = t.get("components", []) + d.get("components", [])
    t["children"] = t.get("children", []) + [_expand(c) for c in d.get("children", [])]
    for path, ov in d.get("overrides", {}).items():
        target = t
        if path != ".":
            for part in path.split("/"):
                if part.startswith("#"):
                    target = target["children"][int(part[1:])]
                else:
                    target = next(c for c in target["children"] if c.get("name") == part)
        for k, v in ov.items():
            if "." in k:
                kind, field = k.split(".", 1)
                for c in target.get("components", []):
                    if c.get("type") == kind:
                        c[field] = v
                        break
            else:
                target[k] = v
    return t


def _build(d, parent):
    o = Obj(d, parent)
    o.children = [_build(c, o) for c in d.get("children", [])]
    return o


def load(name="MainGamePlay"):
    with open(os.path.join(ROOT, "assets", "scenes", name + ".json")) as f:
        data = json.load(f)
    roots = [_build(_expand(d), None) for d in data["objects"]]
    return Scene(roots)


class Scene:
    def __init__(self, roots):
        self.roots = roots

    def find(self, path):
        parts = path.split("/", 1)
        for r in self.roots:
            if r.name == parts[0]:
                return r.find(parts[1]) if len(parts) > 1 else r
        # A unique object name anywhere.
        hits = [o for r in self.roots for o in r.walk() if o.name == path]
        return hits[0] if len(hits) == 1 else None

    def objects(self):
        for r in self.roots:
            yield from r.walk()
