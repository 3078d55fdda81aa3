# Rigged low-poly people: the two mechanics, the client and a bystander, with six clips each.
#
# Origin at the body's middle, 0.85 m above the feet, like the scenes' character objects; the
# face looks along engine +z. Every body piece is bound to one bone (rigid skinning keeps the
# faceted look and stays within one joint per vertex).
import math
import os
import sys

import bpy
from mathutils import Matrix, Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common as c  # noqa: E402

P = c.P

# Bones: name, parent, head, tail (engine coordinates).
BONES = [
    ("Hips", None, (0, 0.02, 0), (0, 0.16, 0)),
    ("Spine", "Hips", (0, 0.16, 0), (0, 0.38, 0)),
    ("Chest", "Spine", (0, 0.38, 0), (0, 0.6, 0)),
    ("Neck", "Chest", (0, 0.6, 0), (0, 0.68, 0)),
    ("Head", "Neck", (0, 0.68, 0), (0, 0.92, 0)),
]
for side, sx in (("L", -1), ("R", 1)):
    BONES += [
        ("UpperArm." + side, "Chest", (0.22 * sx, 0.56, 0), (0.25 * sx, 0.29, 0)),
        ("LowerArm." + side, "UpperArm." + side, (0.25 * sx, 0.29, 0), (0.26 * sx, 0.04, 0.01)),
        ("Hand." + side, "LowerArm." + side, (0.26 * sx, 0.04, 0.01), (0.26 * sx, -0.07, 0.02)),
        ("UpperLeg." + side, "Hips", (0.1 * sx, 0.04, 0), (0.1 * sx, -0.4, 0.01)),
        ("LowerLeg." + side, "UpperLeg." + side, (0.1 * sx, -0.4, 0.01), (0.1 * sx, -0.79, 0)),
        ("Foot." + side, "LowerLeg." + side, (0.1 * sx, -0.79, 0), (0.1 * sx, -0.83, 0.15)),
    ]
BONE_INDEX = {b[0]: i for i, b in enumerate(BONES)}

LOOKS = {
    # Orange overalls, dark cap, light skin, brown hair: the first mechanic.
    "mechanic1": dict(top=P["orange"], bottom=P["orange"], sleeve=P["navy"], skin=P["skin_light"],
                      hair=P["hair_brown"], shoes=P["black"], cap=P["navy"], stripe=P["yellow"],
                      belt=P["darksteel"], bib=True),
    # Blue overalls, no cap, darker skin, black hair and a beard: the second mechanic.
    "mechanic2": dict(top=P["blue"], bottom=P["blue"], sleeve=P["white"], skin=P["skin_dark"],
                      hair=P["hair_black"], shoes=P["darkwood"], cap=None, stripe=P["white"],
                      belt=P["black"], bib=True, beard=True),
    # The client: white shirt, red tie, jeans, grey hair and glasses.
    "client": dict(top=P["white"], bottom=c.srgb(50, 70, 110), sleeve=P["white"], skin=P["skin_mid"],
                   hair=c.srgb(150, 150, 150), shoes=P["darkwood"], cap=None, stripe=None,
                   belt=P["black"], tie=P["red"], glasses=True),
    # A bystander in a green jacket and grey trousers.
    "bystander": dict(top=P["green"], bottom=c.srgb(90, 90, 96), sleeve=P["green"], skin=P["skin_light"],
                      hair=P["hair_blond"], shoes=P["black"], cap=None, stripe=None, belt=P["black"]),
}


def body_mesh(name, look):
    p = c.Part(name)

    def bone(b):
        p.group = BONE_INDEX[b]

    skin, top, bottom = look["skin"], look["top"], look["bottom"]
    # Torso.
    bone("Hips")
    p.box((0, 0.08, 0), (0.34, 0.18, 0.21), bottom)
    p.box((0, 0.165, 0), (0.35, 0.04, 0.22), look["belt"])
    bone("Spine")
    p.box((0, 0.28, 0), (0.33, 0.2, 0.2), top, taper=(1.08, 1.05))
    bone("Chest")
    p.box((0, 0.49, 0), (0.38, 0.23, 0.23), top, taper=(1.0, 0.9))
    p.box((0, 0.6, 0), (0.3, 0.03, 0.18), top)
    if look.get("bib"):
        p.box((0, 0.46, 0.112), (0.2, 0.14, 0.012), look["top"])
        p.box((0.06, 0.5, 0.12), (0.06, 0.06, 0.01), look["stripe"])
        p.box((-0.07, 0.58, 0.1), (0.06, 0.05, 0.02), look["sleeve"])
        p.box((0.07, 0.58, 0.1), (0.06, 0.05, 0.02), look["sleeve"])
    if look.get("stripe") is not None:
        p.box((0, 0.36, 0.0), (0.345, 0.025, 0.215), look["stripe"])
    if look.get("tie") is not None:
        p.box((0, 0.48, 0.118), (0.05, 0.2, 0.01), look["tie"], taper=(0.6, 1.0))
        p.box((0, 0.575, 0.115), (0.14, 0.03, 0.01), P["white"])
    bone("Neck")
    p.cylinder((0, 0.645, 0), 0.055, 0.09, "y", skin, 8)
    # Head: a faceted block with face details.
    bone("Head")
    p.box((0, 0.79, 0.01), (0.21, 0.24, 0.23), skin, taper=(0.92, 0.9))
    p.box((0, 0.76, 0.13), (0.035, 0.05, 0.04), skin)  # nose
    for sx in (-1, 1):
        p.box((0.05 * sx, 0.81, 0.125), (0.035, 0.03, 0.01), P["white"])
        p.box((0.05 * sx, 0.81, 0.131), (0.018, 0.022, 0.006), P["black"])
        p.box((0.05 * sx, 0.845, 0.126), (0.05, 0.012, 0.01), look["hair"])  # brows
        p.box((0.112 * sx, 0.79, 0.0), (0.02, 0.06, 0.05), skin)  # ears
    p.box((0, 0.72, 0.122), (0.07, 0.012, 0.01), c.srgb(150, 70, 60))  # mouth
    p.box((0, 0.905, -0.005), (0.215, 0.04, 0.235), look["hair"])
    p.box((0, 0.83, -0.1), (0.215, 0.16, 0.04), look["hair"])
    if look.get("beard"):
        p.box((0, 0.705, 0.095), (0.2, 0.06, 0.06), look["hair"], taper=(0.8, 0.8))
    if look.get("glasses"):
        for sx in (-1, 1):
            p.box((0.05 * sx, 0.81, 0.14), (0.06, 0.045, 0.008), P["black"])
        p.box((0, 0.815, 0.14), (0.04, 0.01, 0.008), P["black"])
    if look.get("cap") is not None:
        p.box((0, 0.925, 0.0), (0.23, 0.06, 0.245), look["cap"], taper=(0.9, 0.9))
        p.box((0, 0.905, 0.16), (0.2, 0.015, 0.1), look["cap"])
        p.box((0, 0.93, 0.124), (0.06, 0.03, 0.004), look.get("stripe") or P["white"])
    # Arms and legs.
    for side, sx in (("L", -1), ("R", 1)):
        bone("UpperArm." + side)
        p.box((0.235 * sx, 0.43, 0), (0.1, 0.27, 0.11), look["sleeve"] if look.get("bib") else top)
        bone("LowerArm." + side)
        p.box((0.255 * sx, 0.17, 0.005), (0.085, 0.25, 0.09), skin if look.get("bib") else look["sleeve"])
        if not look.get("bib"):
            p.box((0.255 * sx, 0.06, 0.008), (0.075, 0.03, 0.08), skin)
        bone("Hand." + side)
        p.box((0.26 * sx, -0.01, 0.015), (0.07, 0.1, 0.085), skin, taper=(0.9, 0.8))
        bone("UpperLeg." + side)
        p.box((0.1 * sx, -0.18, 0.0), (0.145, 0.44, 0.155), bottom, taper=(1.1, 1.05))
        bone("LowerLeg." + side)
        p.box((0.1 * sx, -0.6, 0.005), (0.125, 0.4, 0.135), bottom, taper=(1.05, 1.05))
        bone("Foot." + side)
        p.box((0.1 * sx, -0.805, 0.045), (0.12, 0.09, 0.26), look["shoes"], taper=(1.0, 0.9))
    p.group = None
    return p.build()


def armature(name):
    arm = bpy.data.armatures.new(name + "Rig")
    obj = bpy.data.objects.new(name, arm)
    bpy.context.scene.collection.objects.link(obj)
    bpy.context.view_layer.objects.active = obj
    bpy.ops.object.mode_set(mode="EDIT")
    for bname, parent, head, tail in BONES:
        eb = arm.edit_bones.new(bname)
        eb.head = c.E(*head)
        eb.tail = c.E(*tail)
        eb.roll = 0.0
        if parent:
            eb.parent = arm.edit_bones[parent]
            eb.use_connect = False
    bpy.ops.object.mode_set(mode="OBJECT")
    return obj


# [SECTION] Poses. Angles in degrees, in the rest frame of each bone:
#   swing: about the body's left-right axis, positive moves a downward bone's end forward
#          (and tips an upward bone forward);
#   raise: about the front-back axis, positive moves an arm out to its side;
#   turn:  about the vertical axis, positive turns to the right.
def _global_rot(kind, deg, side):
    if kind == "swing":
        return Matrix.Rotation(math.radians(deg), 3, "X")
    if kind == "raise":
        return Matrix.Rotation(math.radians(-deg if side == "L" else deg), 3, "Y")
    return Matrix.Rotation(math.radians(-deg), 3, "Z")


def pose_quat(rig, bname, rots):
    bone = rig.data.bones[bname]
    m = bone.matrix_local.to_3x3()
    r = Matrix.Identity(3)
    side = bname[-1] if "." in bname else "C"
    for kind, deg in rots:
        g = _global_rot(kind, deg, side)
        # A downward bone swings forward under the opposite sense of an upward one. Downward in
        # the armature (bone.vector is in the parent's frame, which is not the same for an upper
        # arm under the chest as for a forearm under the upper arm).
        if kind == "swing" and (bone.tail_local - bone.head_local).z < 0:
            g = _global_rot(kind, -deg, side)
        r = g @ r
    return (m.inverted() @ r @ m).to_quaternion()


CARRY = {"UpperArm.R": [("raise", 6), ("swing", 20)], "LowerArm.R": [("swing", 60)]}
# Standing still, the tool hand rests lower: the forearm only a little forward of hanging.
CARRY_AT_REST = {"UpperArm.R": [("raise", 6), ("swing", 8)], "LowerArm.R": [("swing", 30)]}


def key_clip(rig, name, length, poses, hips_y=None, carry=False, hold=None):
    """poses: {time: {bone: [(kind, deg)...]}}; hips_y: {time: metres up}. Loops if first == last.
    `carry`: the right forearm stays up and forward, holding a tool; `hold`: arm rotations that
    replace the pose's (both hands round a carried part)."""
    if carry:
        poses = {t: {**pose, **CARRY} for t, pose in poses.items()}
    if hold:
        poses = {t: {**pose, **hold} for t, pose in poses.items()}
    action = bpy.data.actions.new(name)
    rig.animation_data.action = action
    for pb in rig.pose.bones:
        pb.rotation_mode = "QUATERNION"
    for t in sorted(poses):
        frame = round(t * c.FPS)
        for pb in rig.pose.bones:
            rots = poses[t].get(pb.name, [])
            pb.rotation_quaternion = pose_quat(rig, pb.name, rots)
            pb.keyframe_insert("rotation_quaternion", frame=frame)
            if pb.name == "Hips":
                up = (hips_y or {}).get(t, 0.0)
                m = rig.data.bones["Hips"].matrix_local.to_3x3()
                pb.location = m.inverted() @ Vector((0, 0, up))
                pb.keyframe_insert("location", frame=frame)
    track = rig.animation_data.nla_tracks.new()
    track.name = name
    track.strips.new(name, 0, action)
    rig.animation_data.action = None


def limbs(arm_l=0.0, arm_r=0.0, fore_l=10.0, fore_r=10.0, leg_l=0.0, leg_r=0.0, knee_l=0.0, knee_r=0.0,
          raise_l=4.0, raise_r=4.0):
    return {
        "UpperArm.L": [("raise", raise_l), ("swing", arm_l)],
        "UpperArm.R": [("raise", raise_r), ("swing", arm_r)],
        "LowerArm.L": [("swing", fore_l)],
        "LowerArm.R": [("swing", fore_r)],
        "UpperLeg.L": [("swing", leg_l)],
        "UpperLeg.R": [("swing", leg_r)],
        "LowerLeg.L": [("swing", -knee_l)],
        "LowerLeg.R": [("swing", -knee_r)],
    }


def merge(*ds):
    out = {}
    for d in ds:
        for k, v in d.items():
            out.setdefault(k, []).extend(v)
    return out


def clips(rig, carry=False):
    rig.animation_data_create()
    # Idle: breathing and a slow look around.
    key_clip(rig, "Idle", 2.0, {
        0.0: merge(limbs(), {"Chest": [("swing", 0)], "Head": [("turn", 0)]}),
        1.0: merge(limbs(arm_l=3, arm_r=-3, fore_l=14, fore_r=14), {"Chest": [("swing", -3)], "Head": [("turn", 10)]}),
        2.0: merge(limbs(), {"Chest": [("swing", 0)], "Head": [("turn", 0)]}),
    }, hold=CARRY_AT_REST if carry else None)

    def stride(name, period, leg, knee, arm, fore, lean, bob):
        half = period / 2
        a = merge(limbs(arm_l=-arm, arm_r=arm, fore_l=fore, fore_r=fore, leg_l=leg, leg_r=-leg, knee_l=knee * 0.3,
                        knee_r=knee), {"Spine": [("swing", lean)]})
        m = merge(limbs(arm_l=0, arm_r=0, fore_l=fore, fore_r=fore, knee_l=knee * 0.5, knee_r=knee * 0.5),
                  {"Spine": [("swing", lean)]})
        b = merge(limbs(arm_l=arm, arm_r=-arm, fore_l=fore, fore_r=fore, leg_l=-leg, leg_r=leg, knee_l=knee,
                        knee_r=knee * 0.3), {"Spine": [("swing", lean)]})
        key_clip(rig, name, period, {0.0: a, period / 4: m, half: b, 3 * period / 4: m, period: a},
                 {0.0: 0.0, period / 4: bob, half: 0.0, 3 * period / 4: bob, period: 0.0}, carry=carry)

    stride("Walk", 1.0, 24, 30, 20, 15, 3, 0.025)
    stride("Run", 0.6, 40, 70, 40, 70, 12, 0.06)
    # Kneeling at the job: the left knee on the floor, the right foot planted ahead, the back
    # nearly upright over the hips (a squat that sits back on the heels reads as leaning back).
    kneel = {"UpperLeg.L": [("swing", 5)], "LowerLeg.L": [("swing", -95)], "Foot.L": [("swing", -30)],
             "UpperLeg.R": [("swing", 85)], "LowerLeg.R": [("swing", -85)], "Foot.R": [("swing", 0)]}
    kneel_y = -0.36
    # Work: kneeling at the car, both hands turning at something in front.
    key_clip(rig, "Work", 1.2, {
        0.0: merge(kneel, {"Spine": [("swing", 12)], "Chest": [("swing", 6)], "Head": [("swing", -8)],
                           "UpperArm.L": [("swing", 55)], "UpperArm.R": [("swing", 65)],
                           "LowerArm.L": [("swing", 35)], "LowerArm.R": [("swing", 25)]}),
        0.6: merge(kneel, {"Spine": [("swing", 12)], "Chest": [("swing", 6)], "Head": [("swing", -8)],
                           "UpperArm.L": [("swing", 65)], "UpperArm.R": [("swing", 55)],
                           "LowerArm.L": [("swing", 25)], "LowerArm.R": [("swing", 40)]}),
        1.2: merge(kneel, {"Spine": [("swing", 12)], "Chest": [("swing", 6)], "Head": [("swing", -8)],
                           "UpperArm.L": [("swing", 55)], "UpperArm.R": [("swing", 65)],
                           "LowerArm.L": [("swing", 35)], "LowerArm.R": [("swing", 25)]}),
    }, {0.0: kneel_y, 0.6: kneel_y - 0.01, 1.2: kneel_y})
    # The mechanics' own work: welding, spraying and carrying parts.
    if carry:
        # Weld: standing beside the raised car, the torch arm reaching up under it, the free hand
        # steadying the wrist, the eyes on the seam.
        def weld_pose(reach):
            return merge(limbs(), {"Spine": [("swing", 2)], "Head": [("swing", -14)],
                                   "UpperArm.R": [("swing", 95 + reach), ("raise", -4)], "LowerArm.R": [("swing", 10)],
                                   "UpperArm.L": [("swing", 70), ("raise", -10)], "LowerArm.L": [("swing", 45)]})

        key_clip(rig, "Weld", 1.2, {0.0: weld_pose(0), 0.6: weld_pose(4), 1.2: weld_pose(0)})
        # Spray: standing square to the panel, the gun arm out at chest height, sweeping across it.
        def spray_pose(sweep):
            return merge(limbs(arm_l=40, fore_l=70, raise_l=-8),
                         {"Spine": [("swing", 3)], "Chest": [("turn", sweep)], "Head": [("turn", sweep * 0.6)],
                          "UpperArm.R": [("swing", 75), ("raise", 4)], "LowerArm.R": [("swing", 10)]})

        key_clip(rig, "Spray", 1.6, {0.0: spray_pose(-12), 0.8: spray_pose(12), 1.6: spray_pose(-12)})
        # One pass along a side, as long as a side of the car takes to paint.
        key_clip(rig, "PaintOneTime", 3.5, {0.0: spray_pose(-25), 1.75: spray_pose(0), 3.5: spray_pose(25)})

        # Hold: a part carried in front in both hands, the back straight.
        hold_arms = {"UpperArm.L": [("raise", -6), ("swing", 22)], "UpperArm.R": [("raise", -6), ("swing", 22)],
                     "LowerArm.L": [("swing", 48)], "LowerArm.R": [("swing", 48)]}
        key_clip(rig, "Hold", 2.0, {
            0.0: merge(limbs(), {"Chest": [("swing", 0)]}),
            1.0: merge(limbs(), {"Chest": [("swing", -2)]}),
            2.0: merge(limbs(), {"Chest": [("swing", 0)]}),
        }, hold=hold_arms)
        hw = dict(leg=22, knee=28, lean=2, bob=0.02, period=1.0)
        half = hw["period"] / 2
        a = merge(limbs(leg_l=hw["leg"], leg_r=-hw["leg"], knee_l=hw["knee"] * 0.3, knee_r=hw["knee"]),
                  {"Spine": [("swing", hw["lean"])]})
        m = merge(limbs(knee_l=hw["knee"] * 0.5, knee_r=hw["knee"] * 0.5), {"Spine": [("swing", hw["lean"])]})
        b = merge(limbs(leg_l=-hw["leg"], leg_r=hw["leg"], knee_l=hw["knee"], knee_r=hw["knee"] * 0.3),
                  {"Spine": [("swing", hw["lean"])]})
        key_clip(rig, "HoldWalk", hw["period"], {0.0: a, half / 2: m, half: b, 3 * half / 2: m, hw["period"]: a},
                 {0.0: 0.0, half / 2: hw["bob"], half: 0.0, 3 * half / 2: hw["bob"], hw["period"]: 0.0}, hold=hold_arms)
    # Talk: one hand explains, the head nods.
    key_clip(rig, "Talk", 1.6, {
        0.0: merge(limbs(arm_r=25, fore_r=70, raise_r=10), {"Head": [("swing", 0)], "Chest": [("turn", 0)]}),
        0.4: merge(limbs(arm_r=35, fore_r=85, raise_r=20), {"Head": [("swing", 6)], "Chest": [("turn", 5)]}),
        0.8: merge(limbs(arm_r=20, fore_r=60, raise_r=8, arm_l=10, fore_l=40), {"Head": [("swing", -3)],
                                                                               "Chest": [("turn", -4)]}),
        1.2: merge(limbs(arm_r=30, fore_r=80, raise_r=15), {"Head": [("swing", 5)], "Chest": [("turn", 3)]}),
        1.6: merge(limbs(arm_r=25, fore_r=70, raise_r=10), {"Head": [("swing", 0)], "Chest": [("turn", 0)]}),
    })
    # Celebrate: arms up, a little jump.
    key_clip(rig, "Celebrate", 1.0, {
        0.0: merge(limbs(raise_l=150, raise_r=150, fore_l=10, fore_r=10, knee_l=20, knee_r=20, leg_l=10, leg_r=10)),
        0.3: merge(limbs(raise_l=170, raise_r=170, fore_l=0, fore_r=0)),
        0.5: merge(limbs(raise_l=160, raise_r=160, fore_l=20, fore_r=20)),
        1.0: merge(limbs(raise_l=150, raise_r=150, fore_l=10, fore_r=10, knee_l=20, knee_r=20, leg_l=10, leg_r=10)),
    }, {0.0: -0.04, 0.3: 0.12, 0.5: 0.1, 1.0: -0.04})


def person(name, look):
    c.reset()
    rig = armature(name)
    body = body_mesh(name + "Body", look)
    for bname, _, _, _ in BONES:
        body.vertex_groups.new(name=bname)
    body.parent = rig
    mod = body.modifiers.new("Rig", "ARMATURE")
    mod.object = rig
    # The mechanics hold their tools in the right hand (the hand slot sits in front of it).
    clips(rig, carry=look.get("bib", False))
    bpy.context.scene.frame_end = 60
    c.export(name + ".glb", animations=True, skins=True)


def main():
    for name, look in LOOKS.items():
        person(name, look)


if __name__ == "__main__":
    c.run(main)
