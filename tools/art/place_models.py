#!/usr/bin/env python3
"""Points scene and template objects at the models that draw them (MeshRenderer components).

Plain Python, no Blender: `python3 tools/art/place_models.py` edits assets/scenes/*.json and
assets/templates/*.json in place. The table below says which model node each object draws; the
script adds a MeshRenderer (or SkinnedMeshRenderer) after the object's MeshPrimitive, which stays
as the look when the model cannot load. It edits the text, not a re-dump, so the files keep their
hand formatting, and it skips objects that already have a renderer, so it can run again after
others edit the scenes. Paintable parts (bodies, cabins, doors, bonnets, mirrors) take their
MeshPrimitive's colour as the colour override, so each level keeps its paint states.
"""
import fnmatch
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Which body each level's car has (cutscene and after-scene cars follow their level).
LEVEL_BODY = {
    "Level1": "hatchback", "Level2": "sedan", "Level3": "pickup", "Level4": "sedan", "Level5": "hatchback",
    "Level6": "sedan", "Level7": "coupe", "Level8": "pickup", "Level9": "sedan", "Level10": "hatchback",
}
CUTSCENE_BODY = {"FirstCutscene": "hatchback", "SecondCutscene": "sedan", "ThirdCutscene": "pickup"}
AFTER_BODY = {"AfterScene_Level1": "hatchback", "AfterScene_Level2": "sedan", "AfterScene_Level3": "pickup"}

PAINT = "paint"  # take the MeshPrimitive colour as the override
PARENT_PAINT = "parent"  # take the parent's MeshPrimitive colour (cabins match their body)
HIDE = ("parts.glb", "Empty", None)  # drawn by another object's model

# (path pattern, model, node, colour rule). First match wins; "{body}" is the level's body file.
WORKSHOP = [
    ("Workshop", "workshop.glb", "Dressing", None),
    ("Workshop/Floor", "workshop.glb", "Floor", None),
    ("Workshop/*Wall*", "workshop.glb", "{name}", None),
    ("Workshop/ToolsTable", "workshop.glb", "ToolsTable", None),
    ("Workshop/ToolsTable/Wrench_Table", "tools.glb", "Wrench", None),
    ("Workshop/ToolsTable/PaintGun_Table", "tools.glb", "PaintGun", None),
    ("Workshop/ToolsTable/WeldGun_Table", "tools.glb", "WeldGun", None),
    ("Workshop/ToolsTable/Screwdriver_Table", "tools.glb", "Screwdriver", None),
    ("Workshop/CarLift_*", "workshop.glb", "CarLift", None),
    ("Workshop/CarLift_*/Post*", "workshop.glb", "{name}", None),
    ("Workshop/Obj", "workshop.glb", "TyreStack", None),
    ("Workshop/Obj/Shelf", "workshop.glb", "Shelf", None),
    ("Workshop/TyreRack", "workshop.glb", "TyreRack", None),
    ("Workshop/Gates/EntranceGate", "workshop.glb", "EntranceGate", None),
    ("Workshop/Gates/SideDoor", "workshop.glb", "SideDoor", None),
    ("Workshop/Gates/GateColliders", "workshop.glb", "GateBarrier", None),
    ("Workshop/Gates/EnteranceGateCollider", "workshop.glb", "DoorBarrier", None),
]

LEVELS = [
    # Bodies and their cabins.
    ("LevelObjects/Level4/Car", "car_{body}.glb", "Chassis", None),
    ("LevelObjects/Level10/Car", "car_{body}.glb", "Chassis", None),
    ("LevelObjects/Level4/Car/Level4Car*", "car_{body}.glb", "Shell", PAINT),
    ("LevelObjects/Level10/Car/Level10Car*", "car_{body}.glb", "ShellOpenBay", PAINT),
    ("LevelObjects/Level5/Car", "car_{body}.glb", "CarOpenBay", PAINT),
    ("LevelObjects/Level9/Level9Car", "car_{body}.glb", "CarOpenBay", PAINT),
    ("LevelObjects/Level7/RustyCar3", "car_{body}.glb", "RustyCar3", PAINT),
    ("LevelObjects/Level7/RustyCar*", "car_{body}.glb", "{name}", None),
    ("LevelObjects/Level7/RustyCar3/Cabin", "car_{body}.glb", "Cabin", PARENT_PAINT),
    ("LevelObjects/Level7/RustyCar*/Cabin", "car_{body}.glb", "CabinRusty", None),
    ("LevelObjects/Level6/Car/Cabin", "car_{body}.glb", "CabinBare", PARENT_PAINT),
    ("LevelObjects/*/Cabin", "car_{body}.glb", "Cabin", PARENT_PAINT),
    ("LevelObjects/*/*/Cabin", "car_{body}.glb", "Cabin", PARENT_PAINT),
    ("LevelObjects/Level*/Car", "car_{body}.glb", "Car", PAINT),
    ("LevelObjects/Level*/Car2", "car_{body}.glb", "Car", PAINT),
    ("LevelObjects/Level2/Car_*", "car_{body}.glb", "Car", PAINT),
    # Wheels: the template draws a new wheel; old ones where the job replaces them.
    ("LevelObjects/Level3/Car/Wheel*", "parts.glb", "Tyre", None),
    ("LevelObjects/Level3/Car/Wheel*/OldRim", "parts.glb", "OldRim", None),
    ("LevelObjects/Level1/Car/Wheels/Wheel*", "parts.glb", "WheelOld", None),
    ("LevelObjects/Level10/Car/Wheel*", "parts.glb", "WheelOld", None),
    ("LevelObjects/Level7/RustyCar[012]/Wheel*", "parts.glb", "WheelOld", None),
    ("LevelObjects/*/NewTyres/NewTyre*", "parts.glb", "Wheel", None),
    ("LevelObjects/Level3/NewRims/NewRim*", "parts.glb", "RimStand", None),
    ("LevelObjects/Level3/NewRims/NewRim*/Rim", "parts.glb", "RimLoose", None),
    ("LevelObjects/Level3/RimStack", "parts.glb", "RimStack", None),
    # Parts on the cars and in the parts areas.
    ("LevelObjects/Level1/Jack", "parts.glb", "Jack", None),
    ("LevelObjects/Level3/Car/CarDoor", "parts.glb", "Door", PAINT),
    ("LevelObjects/Level6/Car/LeftDoorCar*", "parts.glb", "Door", PAINT),
    ("LevelObjects/Level6/PartsArea/LeftDoorCar2", "parts.glb", "DoorFlat", PAINT),
    ("LevelObjects/Level6/PartsArea/LeftDoorCar3", "parts.glb", "Door", PAINT),
    ("LevelObjects/Level10/Car/RightDoor", "parts.glb", "Door", PAINT),
    ("LevelObjects/*/LeftMirror*", "parts.glb", "Mirror", PAINT),
    ("LevelObjects/*/*/LeftMirror*", "parts.glb", "Mirror", PAINT),
    ("LevelObjects/Level5/Car/*Light", "parts.glb", "TailLightLit", None),
    ("LevelObjects/*/*/Bonet*", "parts.glb", "Bonnet", PAINT),
    ("LevelObjects/Level5/Car/Engine", "parts.glb", "Engine", None),
    ("LevelObjects/Level9/Level9Car/BatteryTray", "parts.glb", "BatteryTray", None),
    ("LevelObjects/Level9/*/Battery*", "parts.glb", "Battery", None),
    ("LevelObjects/Level4/Car/Level4Car*/Scratch*", "parts.glb", "Scratch", None),
    ("LevelObjects/Level4/Car/ExhaustPipe", "parts.glb", "ExhaustPipe", None),
    ("LevelObjects/Level8/Car2/WindPipe", "parts.glb", "WindPipe", None),
    ("LevelObjects/*/#*/NewExhaust", "parts.glb", "Exhaust", None),
    ("LevelObjects/*/#*/NewSeat", "parts.glb", "Seat", None),
    ("LevelObjects/*/Tasks/#*/NewDoor", "parts.glb", "DoorFlat", PAINT),
    ("LevelObjects/*/Tasks/#*/NewBonnet", "parts.glb", "BonnetPart", PAINT),
    ("LevelObjects/*/PartsArea/PartsTable", "workshop.glb", "PartsTable", None),
    ("LevelObjects/*/PartsArea/DoorStand", "workshop.glb", "DoorStand", None),
    ("LevelObjects/*/PartsArea/MirrorShelf", "workshop.glb", "MirrorShelf", None),
    ("LevelObjects/*/PartsShelf", "workshop.glb", "PartsShelf", None),
    ("LevelObjects/*/Workbench", "workshop.glb", "Workbench", None),
]

PEOPLE = [
    ("Player/Mechanic2", "mechanic2.glb", None, None),
    ("Bystanders/*/Mechanic2", "mechanic2.glb", None, None),
    ("Cutscenes/DialogueActors/Actor_Mechanic2", "mechanic2.glb", None, None),
    ("AfterSceneObjects/*/Client", "client.glb", None, None),
    ("Cutscenes/*/ClientGetsOut", "client.glb", None, None),
    # The hand slots of both mechanics.
    ("Player/*/ToolSlots/*", "tools.glb", "{name}", None),
    ("Player/*/PartSlots/Exhaust", "parts.glb", "Exhaust", None),
    ("Player/*/PartSlots/OldRim", "parts.glb", "OldRim", None),
    ("Player/*/PartSlots/NewRim", "parts.glb", "RimLoose", None),
    ("Player/*/PartSlots/Seat", "parts.glb", "Seat", None),
    ("Player/*/PartSlots/*Door", "parts.glb", "DoorCarried", PAINT),
    ("Player/*/PartSlots/Bonnet", "parts.glb", "BonnetPart", PAINT),
    ("Player/*/PartSlots/LeftMirror", "parts.glb", "Mirror", PAINT),
    ("Player/*/PartSlots/Tyre", "parts.glb", "Wheel", None),
    ("Player/*/PartSlots/Battery", "parts.glb", "Battery", None),
    ("Player/*/PartSlots/Battery/Terminals", "parts.glb", "Terminals", None),
]

CUTSCENES = [
    ("Cutscenes/*Cutscene/Car*/Cabin", "car_{body}.glb", "Cabin", PARENT_PAINT),
    ("Cutscenes/*Cutscene/Car*", "car_{body}.glb", "Car", PAINT),
    ("AfterSceneObjects/*/ParkedCar", "car_{body}.glb", "Car", PAINT),
    ("AfterSceneObjects/*/ParkedCar/Cabin", "car_{body}.glb", "Cabin", PARENT_PAINT),
]

SCENES = {
    "assets/scenes/MainGamePlay.json": WORKSHOP + LEVELS + PEOPLE + CUTSCENES,
    "assets/scenes/CharacterSelection.json": [
        ("Characters/Mechanic1", "mechanic1.glb", None, None),
        ("Characters/Mechanic2", "mechanic2.glb", None, None),
    ],
}
TEMPLATES = {
    "assets/templates/Mechanic.json": [
        ("Mechanic", "mechanic1.glb", None, None),
        ("Mechanic/Head", *HIDE),
        ("Mechanic/Cap", *HIDE),
    ],
    "assets/templates/Wheel.json": [("Wheel", "parts.glb", "Wheel", None)],
}
SKINNED = {"mechanic1.glb", "mechanic2.glb", "client.glb", "bystander.glb"}


def body_for(path):
    parts = path.split("/")
    for table, key in ((LEVEL_BODY, 1), (CUTSCENE_BODY, 1), (AFTER_BODY, 1)):
        if len(parts) > key and parts[key] in table:
            return table[parts[key]]
    return None


def glob(pattern):
    """fnmatch, except that * and ? stay within one path segment."""
    return re.compile(fnmatch.translate(pattern).replace(".*", "[^/]*").replace("(?s:.)", "[^/]"))


def rule_for(path, rules):
    for pattern, model, node, colour in rules:
        if glob(pattern).match(path):
            return model, node, colour
    return None


def walk(objs, prefix, out, parent=None):
    """Objects in document order with their path ('#i' for unnamed ones, as the scenes do)."""
    for i, o in enumerate(objs):
        name = o.get("name", "#" + str(i))
        path = f"{prefix}/{name}" if prefix else name
        out.append((path, o, parent))
        walk(o.get("children", []), path, out, o)
    return out


def primitive_colour(o):
    for comp in o.get("components", []) if o else []:
        if comp.get("type") == "MeshPrimitive" and "color" in comp:
            return comp["color"]
    return None


def renderer_json(o, parent, path, rule, instance_template):
    model, node, colour = rule
    body = body_for(path)
    if "{body}" in model:
        if body is None:
            raise SystemExit(f"place_models: no body for {path}")
        model = model.replace("{body}", body)
    name = path.split("/")[-1]
    kind = "SkinnedMeshRenderer" if model in SKINNED else "MeshRenderer"
    fields = {"type": kind, "model": model}
    if node:
        fields["node"] = node.replace("{name}", name)
    col = None
    if colour == PAINT:
        col = primitive_colour(o)
    elif colour == PARENT_PAINT:
        col = primitive_colour(parent)
    if col is not None:
        fields["color"] = [round(v, 3) for v in col[:3]] + [1]
    return kind, fields


def matching_brace(text, i):
    """Index just past the JSON object or array opening at text[i]."""
    depth, in_str, esc = 0, False, False
    for j in range(i, len(text)):
        ch = text[j]
        if in_str:
            if esc:
                esc = False
            elif ch == "\\":
                esc = True
            elif ch == '"':
                in_str = False
            continue
        if ch == '"':
            in_str = True
        elif ch in "{[":
            depth += 1
        elif ch in "}]":
            depth -= 1
            if depth == 0:
                return j + 1
    raise ValueError("unbalanced JSON")


def object_spans(text):
    """Start and end of every scene object in `text`, in document order (objects are the JSON
    objects that have a "name" or "template" key at their own level inside objects/children)."""
    spans = []

    def scan_list(i):
        # text[i] == '['
        j = i + 1
        while True:
            while text[j] in " \n\r\t,":
                j += 1
            if text[j] == "]":
                return j + 1
            end = matching_brace(text, j)
            spans.append((j, end))
            # children inside this object
            k = text.find('"children"', j, end)
            depth_ok = k != -1 and own_key(text, j, k)
            if depth_ok:
                lb = text.index("[", k)
                scan_list(lb)
            j = end

    top = text.index("[", text.index('"objects"')) if '"objects"' in text[:200] else None
    if top is not None:
        scan_list(top)
    else:
        spans.append((text.index("{"), matching_brace(text, text.index("{"))))
        k = text.find('"children"')
        if k != -1 and own_key(text, spans[0][0], k):
            scan_list(text.index("[", k))
    return spans


def own_key(text, start, key_at):
    """True when the key at `key_at` belongs to the object opening at `start` (depth 1)."""
    depth, in_str, esc = 0, False, False
    for j in range(start, key_at):
        ch = text[j]
        if in_str:
            if esc:
                esc = False
            elif ch == "\\":
                esc = True
            elif ch == '"':
                in_str = False
            continue
        if ch == '"':
            in_str = True
        elif ch in "{[":
            depth += 1
        elif ch in "}]":
            depth -= 1
    return depth == 1


def own_key_pos(text, start, end, key):
    j = start
    while True:
        k = text.find(f'"{key}"', j, end)
        if k == -1:
            return -1
        if own_key(text, start, k):
            return k
        j = k + 1


def patch(path_rel, rules, template_file=False):
    path = os.path.join(ROOT, path_rel)
    with open(path) as f:
        text = f.read()
    doc = json.loads(text)
    objs = walk(doc["objects"] if "objects" in doc else [doc], "", [])
    spans = object_spans(text)
    assert len(spans) == len(objs), f"{path_rel}: {len(spans)} spans for {len(objs)} objects"
    edits = []  # (position, text to insert)
    changed = 0
    for (opath, o, parent), (start, end) in zip(objs, spans):
        rule = rule_for(opath, rules)
        if rule is None:
            continue
        kind, fields = renderer_json(o, parent, opath, rule, None)
        comps = o.get("components", [])
        if any(cp.get("type") in ("MeshRenderer", "SkinnedMeshRenderer") for cp in comps):
            continue
        if any(cp.get("type") == "ParticleSystem" for cp in comps):
            continue  # emitters draw their particles, not a model
        if "template" in o:
            # An instance: set the template's renderer through an override.
            prev = o.get("overrides", {}).get(".", {})
            if prev.get(kind + ".model") == fields["model"] and (
                    "node" not in fields or prev.get(kind + ".node") == fields["node"]):
                continue
            extra = {kind + "." + k: v for k, v in fields.items() if k not in ("type",)}
            ok = own_key_pos(text, start, end, "overrides")
            if ok == -1:
                # Right after the instance's name: `"name": "X"` + `, "overrides": {...}`.
                nm = own_key_pos(text, start, end, "name")
                colon = text.index(":", nm)
                q0 = text.index('"', colon)
                q1 = text.index('"', q0 + 1)
                edits.append((q1 + 1, ', "overrides": ' + json.dumps({".": extra})))
            else:
                ob = text.index("{", ok)
                oe = matching_brace(text, ob)
                ov = json.loads(text[ob:oe])
                ov.setdefault(".", {}).update(extra)
                edits.append((ob, ("REPLACE", oe, json.dumps(ov))))
            changed += 1
            continue
        cp = own_key_pos(text, start, end, "components")
        if cp == -1:
            continue
        lb = text.index("[", cp)
        le = matching_brace(text, lb)
        # After the MeshPrimitive entry if there is one, else at the list's start.
        mp = text.find('"MeshPrimitive"', lb, le)
        if mp != -1:
            cb = text.rfind("{", lb, mp)
            ce = matching_brace(text, cb)
            edits.append((ce, ", " + json.dumps(fields)))
        else:
            edits.append((lb + 1, json.dumps(fields) + (", " if comps else "")))
        changed += 1
    for pos, ins in sorted(edits, key=lambda e: e[0], reverse=True):
        if isinstance(ins, tuple):
            _, oe, new = ins
            text = text[:pos] + new + text[oe:]
        else:
            text = text[:pos] + ins + text[pos:]
    json.loads(text)  # still valid
    with open(path, "w") as f:
        f.write(text)
    print(f"place_models: {path_rel}: {changed} objects")


def main():
    for rel, rules in TEMPLATES.items():
        patch(rel, rules, template_file=True)
    for rel, rules in SCENES.items():
        patch(rel, rules)


if __name__ == "__main__":
    sys.exit(main())
