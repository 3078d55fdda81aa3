"""Scene and template files as the art scripts read them (plain Python: Blender's and the system's)."""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TEMPLATES = os.path.join(ROOT, "assets", "templates")


def expand(obj, cache={}):
    """An object with its template folded in: components, children and overrides on '.'."""
    if "template" not in obj:
        return obj
    name = obj["template"]
    if name not in cache:
        with open(os.path.join(TEMPLATES, name + ".json")) as f:
            cache[name] = json.load(f)
    t = cache[name]
    out = dict(t)
    out.update({k: v for k, v in obj.items() if k not in ("template", "overrides")})
    out["children"] = t.get("children", []) + obj.get("children", [])
    comps = [dict(cp) for cp in t.get("components", [])] + obj.get("components", [])
    for key, value in obj.get("overrides", {}).get(".", {}).items():
        kind, _, field = key.partition(".")
        for cp in comps:
            if cp.get("type") == kind:
                cp[field] = value
    out["components"] = comps
    return out
