# The four hand tools. Each node's origin is the middle of its grip, where the hand closes, and
# the tool points forward (engine +z); the pistol grips run down (engine -y) from there.
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common as c  # noqa: E402


def wrench(name):
    # 0.12 x 0.05 x 0.45: a combination spanner, open jaw ahead, ring at the back.
    p = c.Part(name)
    steel = c.pal("chrome", 0.3, 1.0)
    grip = c.P["red"]
    p.box((0, 0, 0.06), (0.045, 0.02, 0.3), steel)
    p.box((0, 0, 0), (0.05, 0.03, 0.14), grip)
    p.box((-0.04, 0, 0.25), (0.025, 0.02, 0.07), steel)
    p.box((0.04, 0, 0.25), (0.025, 0.02, 0.07), steel)
    p.box((0, 0, 0.21), (0.11, 0.02, 0.03), steel)
    p.cylinder((0, 0, -0.13), 0.045, 0.02, "y", steel, 10)
    return p.build()


def screwdriver(name):
    # 0.06 x 0.05 x 0.3: a fat yellow handle and a thin shaft.
    p = c.Part(name)
    handle = c.P["yellow"]
    p.cylinder((0, 0, 0), 0.025, 0.13, "z", handle, 8)
    p.cylinder((0, 0, 0), 0.028, 0.03, "z", c.P["black"], 8)
    p.cylinder((0, 0, 0.15), 0.006, 0.17, "z", c.pal("chrome", 0.3, 1.0), 6)
    p.box((0, 0, 0.235), (0.014, 0.004, 0.01), c.pal("chrome", 0.3, 1.0))
    return p.build()


def paint_gun(name):
    # 0.2 x 0.25 x 0.35: body with nozzle ahead, cup on top, grip below.
    p = c.Part(name)
    body = c.P["blue"]
    cup = c.material("PaintGunCup", (0.85, 0.85, 0.85, 1), 0.3, 0.6)
    p.box((0, 0.09, 0.04), (0.07, 0.07, 0.2), body)
    p.cylinder((0, 0.09, 0.18), 0.018, 0.08, "z", c.pal("chrome", 0.3, 1.0), 8)
    p.cylinder((0, 0.09, 0.225), 0.03, 0.02, "z", c.P["black"], 8)
    p.box((0, 0, 0), (0.045, 0.13, 0.05), c.P["black"])
    p.box((0, 0.04, 0.07), (0.015, 0.06, 0.015), c.pal("chrome", 0.3, 1.0))
    p.cylinder((0, 0.16, 0.06), 0.05, 0.08, "y", cup, 10, radius2=0.04)
    p.cylinder((0, 0.205, 0.06), 0.02, 0.015, "y", c.P["black"], 8)
    return p.build()


def weld_gun(name):
    # 0.2 x 0.25 x 0.4: MIG torch: grip, bent neck, copper nozzle, cable off the back.
    p = c.Part(name)
    grip = c.P["orange"]
    copper = c.material("Copper", c.srgb(190, 110, 60), 0.35, 1.0)
    p.cylinder((0, 0, 0), 0.028, 0.16, "z", grip, 8)
    p.cylinder((0, 0.01, 0.12), 0.018, 0.1, "z", c.P["darksteel"], 8)
    p.cylinder((0, -0.005, 0.19), 0.022, 0.06, "z", copper, 8, radius2=0.016)
    p.box((0, -0.035, 0.04), (0.015, 0.03, 0.04), c.P["black"])
    p.cylinder((0, -0.02, -0.12), 0.014, 0.1, "z", c.P["rubber"], 6)
    p.cylinder((0, -0.08, -0.15), 0.014, 0.12, "y", c.P["rubber"], 6)
    return p.build()


def main():
    c.reset()
    wrench("Wrench")
    paint_gun("PaintGun")
    weld_gun("WeldGun")
    screwdriver("Screwdriver")
    c.export("tools.glb")


if __name__ == "__main__":
    c.run(main)
