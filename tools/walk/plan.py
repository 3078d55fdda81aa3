#!/usr/bin/env python3
"""Writes a level's walking walkthrough: the level's walkthrough in assets/walkthroughs with every
`enter` replaced by `move` lines that walk the mechanic onto the zone from wherever the previous
task left it, and every `leave` dropped (walking to the next zone leaves the last one).

`move X Z S` is relative to the view, so each leg is found closed-loop: the script so far is played
by the headless runner to learn where the mechanic stands and which way the camera looks, a path
around the level's solid boxes (read from the scene file) gives the next waypoint, and the leg is
written and played again until the mechanic stands on the zone's disc. The output is a plain
scenario script; `make test` plays it, nothing here runs at test time.

    tools/walk/plan.py LEVEL CHARACTER [--runner build/torvane] [--out tests/scenarios/...]
    tools/walk/plan.py --all     every level with both mechanics, a few at a time (after a change
                                 to movement, the camera or the scene, write them all again)
"""
import argparse
import heapq
import json
import math
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scene as scene_mod  # noqa: E402

ROOT = scene_mod.ROOT
HALF = 0.3       # the mechanic's box, half its width, metres
MARGIN = 0.12    # kept clear of solids besides, metres
CELL = 0.1       # path grid, metres
FLOOR = (-16.0, -11.0, 16.0, 11.0)
ARRIVED = 0.2    # metres from the zone's centre that count as standing on it
ON_DISC = 0.45   # metres from the centre still well on the disc, where a solid bars the way
LEG = 2.5        # longest leg, metres: the view may turn while walking
WALK = 2.2       # metres per second at full joystick (the scene's walk speed)


class Runner:
    def __init__(self, binary):
        self.binary = binary
        self.tmp = tempfile.mkdtemp(prefix="walkplan-")
        self.runs = 0

    def play(self, lines):
        """Plays the script; returns (passed, output, dump fields or None)."""
        self.runs += 1
        script = os.path.join(self.tmp, "probe.txt")
        events = os.path.join(self.tmp, "events.jsonl")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        if os.path.exists(events):
            os.remove(events)
        p = subprocess.run([self.binary, "--headless", "--data-dir", os.path.join(self.tmp, "data"), "--fresh",
                            "--script", script, "--events", events], capture_output=True, text=True,
                           cwd=ROOT, timeout=600)
        dump = None
        if os.path.exists(events):
            with open(events) as f:
                for line in f:
                    try:
                        e = json.loads(line)
                    except ValueError:
                        continue
                    if e.get("kind") == "dump":
                        dump = e.get("fields", {}).get("fields", {})
        return p.returncode == 0, p.stdout + p.stderr, dump

    def position(self, lines, target):
        self.last = lines
        ok, out, _ = self.play(lines + ["expect-position %s 0 -1000 0 0" % target])
        m = re.search(r"is at \(([-\d.e+]+), ([-\d.e+]+), ([-\d.e+]+)\)", out)
        if not m:
            raise SystemExit("cannot find %s after the script so far:\n%s" % (target, out[-2000:]))
        return float(m.group(1)), float(m.group(2)), float(m.group(3))

    def view_yaw(self, lines):
        _, out, dump = self.play(lines + ["dump", "expect-position Player 0 -1000 0 0"])
        if not dump:
            raise SystemExit("no dump event:\n" + out[-2000:])
        # The yaw the next press walks along: the view on screen, which may have swung off the rig.
        for k, v in dump.items():
            if k.startswith("ThirdPersonController ") and "viewYaw" in v:
                return float(v["viewYaw"])
        raise SystemExit("no ThirdPersonController in the dump")


# [SECTION] Solids and paths ---------------------------------------------------------------------

def active_in_level(o, level, character):
    """Whether the object stands in the level once its set-up has run (the client scenes count)."""
    path = o.path()
    switched_on = {"LevelObjects/Level%d" % (level + 1)}
    if level >= 3:
        switched_on.add("Workshop/Obj")
    if level in (2, 9):
        switched_on.add("Workshop/CarLift_Level3")
    if level in (3, 7):
        switched_on.add("Workshop/CarLift_Level4")
    switched_on |= {"Workshop/Gates/GateColliders", "Workshop/Gates/EnteranceGateCollider"}
    group = [0, 2, 1, 0, 2, 1, 0, 2, 1, 0][level]
    switched_on.add("Bystanders/Group%d/Mechanic%d" % (group, 2 - character))
    if level <= 2:
        switched_on.add("AfterSceneObjects/AfterScene_Level%d" % (level + 1))
    cur = o
    while cur:
        if not cur.active and cur.path() not in switched_on:
            return False
        cur = cur.parent
    return True


def solids(scn, level, character):
    out = []
    for o in scn.objects():
        c = o.component("BoxCollider")
        if not c or c.get("isTrigger") or c.get("enabled") is False:
            continue
        body = False
        cur = o
        while cur:
            if cur.component("Rigidbody"):
                body = True
            cur = cur.parent
        if body or not active_in_level(o, level, character):
            continue
        lo, hi = o.box()
        if hi[1] <= 0.02 or lo[1] >= 1.8:  # under the floor, or overhead
            continue
        out.append((lo[0], lo[2], hi[0], hi[2]))
    return out


class Grid:
    def __init__(self, boxes):
        x0, z0, x1, z1 = FLOOR
        self.nx = int((x1 - x0) / CELL) + 1
        self.nz = int((z1 - z0) / CELL) + 1
        self.free = bytearray([1]) * (self.nx * self.nz)
        grow = HALF + MARGIN
        for (bx0, bz0, bx1, bz1) in boxes:
            i0, i1 = self.cell_x(bx0 - grow), self.cell_x(bx1 + grow)
            k0, k1 = self.cell_z(bz0 - grow), self.cell_z(bz1 + grow)
            for k in range(max(k0, 0), min(k1, self.nz - 1) + 1):
                for i in range(max(i0, 0), min(i1, self.nx - 1) + 1):
                    self.free[k * self.nx + i] = 0
        # The walls.
        for k in range(self.nz):
            for i in range(self.nx):
                x, z = self.at(i, k)
                if x < x0 + grow + 0.15 or x > x1 - grow - 0.15 or z < z0 + grow + 0.15 or z > z1 - grow - 0.15:
                    self.free[k * self.nx + i] = 0

    def cell_x(self, x):
        return int(round((x - FLOOR[0]) / CELL))

    def cell_z(self, z):
        return int(round((z - FLOOR[1]) / CELL))

    def at(self, i, k):
        return FLOOR[0] + i * CELL, FLOOR[1] + k * CELL

    def ok(self, i, k):
        return 0 <= i < self.nx and 0 <= k < self.nz and self.free[k * self.nx + i]

    def nearest_free(self, i, k):
        best = None
        for r in range(0, 40):
            for di in range(-r, r + 1):
                for dk in range(-r, r + 1):
                    if max(abs(di), abs(dk)) != r or not self.ok(i + di, k + dk):
                        continue
                    d = di * di + dk * dk
                    if best is None or d < best[0]:
                        best = (d, i + di, k + dk)
            if best:
                return best[1], best[2]
        return i, k

    def path(self, start, goal):
        """Cells from start to goal (8-connected A*), both moved to free cells first."""
        s = self.nearest_free(self.cell_x(start[0]), self.cell_z(start[1]))
        g = self.nearest_free(self.cell_x(goal[0]), self.cell_z(goal[1]))
        openq = [(0.0, s)]
        came = {s: None}
        cost = {s: 0.0}
        while openq:
            _, cur = heapq.heappop(openq)
            if cur == g:
                break
            for di in (-1, 0, 1):
                for dk in (-1, 0, 1):
                    if not di and not dk:
                        continue
                    n = (cur[0] + di, cur[1] + dk)
                    if not self.ok(*n):
                        continue
                    if di and dk and not (self.ok(cur[0] + di, cur[1]) and self.ok(cur[0], cur[1] + dk)):
                        continue
                    c = cost[cur] + math.hypot(di, dk)
                    if c < cost.get(n, 1e18):
                        cost[n] = c
                        came[n] = cur
                        heapq.heappush(openq, (c + math.hypot(g[0] - n[0], g[1] - n[1]), n))
        if g not in came:
            return None
        cells = []
        cur = g
        while cur is not None:
            cells.append(cur)
            cur = came[cur]
        return cells[::-1]

    def clear_line(self, a, b):
        n = int(max(abs(b[0] - a[0]), abs(b[1] - a[1]))) * 2 + 1
        for t in range(n + 1):
            i = a[0] + (b[0] - a[0]) * t / n
            k = a[1] + (b[1] - a[1]) * t / n
            if not self.ok(int(round(i)), int(round(k))):
                return False
        return True

    def next_waypoint(self, start, goal):
        cells = self.path(start, goal)
        if not cells:
            return goal
        s = cells[0]
        far = cells[-1]
        for c in cells[1:]:
            if not self.clear_line(s, c):
                break
            far = c
        if far == cells[-1]:
            return goal
        return self.at(*far)


# [SECTION] Writing the walk ---------------------------------------------------------------------

def joystick(world_dx, world_dz, yaw_deg):
    """Joystick axes (x right, z forward) that walk along the world direction with the view at yaw."""
    y = math.radians(yaw_deg)
    # Quat::euler(0, yaw, 0) * (x, 0, z) = (x cos + z sin, 0, -x sin + z cos); invert it.
    x = world_dx * math.cos(y) - world_dz * math.sin(y)
    z = world_dx * math.sin(y) + world_dz * math.cos(y)
    n = math.hypot(x, z) or 1
    return x / n, z / n


def walk_to(runner, lines, target, grid, log, on_touch=False):
    """on_touch: the zone acts the moment it is touched (it ends the job), so the walk stops there
    and creeps up to it, keeping the script's waits after the touch true."""
    goal = runner.position(lines, target)
    goal = (goal[0], goal[2])
    stalls = 0
    reach = HALF + 0.6 - 0.05  # centre distance, along each axis, at which the boxes meet
    for _ in range(60):
        p = runner.position(lines, "Player")
        here = (p[0], p[2])
        d = math.hypot(goal[0] - here[0], goal[1] - here[1])
        if d <= ARRIVED or (on_touch and abs(goal[0] - here[0]) < reach and abs(goal[1] - here[1]) < reach):
            return lines
        wp = grid.next_waypoint(here, goal) if d > 0.6 else goal
        dx, dz = wp[0] - here[0], wp[1] - here[1]
        dist = math.hypot(dx, dz)
        if dist < 0.05:
            dx, dz, dist = goal[0] - here[0], goal[1] - here[1], d
        step = min(dist, LEG if not (on_touch and d < 2.0) else 0.3)
        yaw = runner.view_yaw(lines)
        jx, jz = joystick(dx, dz, yaw)
        seconds = max(round(step / WALK, 2), 0.05)
        trial = lines + ["move %.3f %.3f %.2f" % (jx, jz, seconds)]
        q = runner.position(trial, "Player")
        moved = math.hypot(q[0] - p[0], q[2] - p[2])
        if moved < 0.02 and d <= ON_DISC:
            return lines  # a solid stands at the centre; the mechanic is on the disc all the same
        if moved < 0.02:
            # The controls are off (a task animation): wait for them instead of pushing.
            stalls += 1
            if stalls > 20:
                raise SystemExit("the mechanic does not move towards %s from %s" % (target, here))
            lines = lines + ["wait 0.5"]
            continue
        stalls = 0
        lines = trial
    raise SystemExit("could not reach %s" % target)


def acts_on_touch(scn, target):
    o = scn.find(target)
    return bool(o) and o.name == "BrakeWeldDone"


def enter_first_path(scn, name, under):
    base = scn.find(under)
    for o in base.walk():
        if o.name == name and o.component("BoxCollider"):
            return o.path()
    raise SystemExit("no %s under %s" % (name, under))


def plan(level, character, runner, log):
    scn = scene_mod.load()
    grid = Grid(solids(scn, level, character))
    src = os.path.join(ROOT, "assets", "walkthroughs", "level%d.txt" % level)
    lines = [
        "# Level %d walked by mechanic %d: every zone is reached with the joystick from where the last" % (level, character),
        "# task left the mechanic, and the tasks are done with the buttons the zones offer.",
        "# Written by tools/walk/plan.py from assets/walkthroughs/level%d.txt; played and checked by make test." % level,
        "set-int SelectedLevel %d" % level,
        "set-int CurrentCharacter %d" % character,
        "load MainGamePlay",
        "frames 2",
    ]
    with open(src) as f:
        body = f.read().split("\n")
    for raw in body:
        w = raw.split()
        if w and w[0] == "enter":
            log("  walking to %s" % w[1])
            lines = walk_to(runner, lines, w[1], grid, log, acts_on_touch(scn, w[1]))
        elif w and w[0] == "enter-first":
            target = enter_first_path(scn, w[1], w[3] if len(w) >= 4 and w[2] == "under" else "")
            log("  walking to %s" % target)
            lines = walk_to(runner, lines, target, grid, log)
        elif w and w[0] == "leave":
            continue
        else:
            lines.append(raw)
    return lines


def plan_all(runner, jobs):
    cases = [(level, character) for level in range(10) for character in (0, 1)]
    running = []
    failed = []
    while cases or running:
        while cases and len(running) < jobs:
            level, character = cases.pop(0)
            cmd = [sys.executable, os.path.abspath(__file__), str(level), str(character), "--runner", runner]
            running.append(((level, character), subprocess.Popen(cmd)))
        (case, proc) = running.pop(0)
        if proc.wait() != 0:
            failed.append(case)
    if failed:
        raise SystemExit("failed: " + ", ".join("level %d mechanic %d" % c for c in failed))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("level", type=int, nargs="?")
    ap.add_argument("character", type=int, nargs="?")
    ap.add_argument("--all", action="store_true")
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--runner", default=os.path.join(ROOT, "build", "torvane"))
    ap.add_argument("--out")
    a = ap.parse_args()
    if a.all:
        plan_all(a.runner, a.jobs)
        return
    if a.level is None or a.character is None:
        ap.error("give LEVEL and CHARACTER, or --all")
    runner = Runner(a.runner)
    out = a.out or os.path.join(ROOT, "tests", "scenarios", "walking_level%d_mechanic%d.txt" % (a.level, a.character))
    try:
        lines = plan(a.level, a.character, runner, lambda m: print(m, file=sys.stderr))
    except SystemExit:
        with open(out + ".partial", "w") as f:
            f.write("\n".join(getattr(runner, "last", [])) + "\n")
        raise
    text = "\n".join(lines).rstrip("\n") + "\n"
    with open(out, "w") as f:
        f.write(text)
    ok, output, _ = runner.play(lines)
    print("%s: %s after %d runs" % (os.path.relpath(out, ROOT), "passes" if ok else "FAILS", runner.runs), file=sys.stderr)
    if not ok:
        print(output[-3000:], file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
