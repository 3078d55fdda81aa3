# The particles' sprites: paint spray, welding sparks, battery smoke and confetti, white so the
# emitter's colour tints them. Written as PNGs beside the models, where emitters look for them.
import math
import os
import sys

import bpy
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common as c  # noqa: E402

N = 64


def grid():
    y, x = np.mgrid[0:N, 0:N].astype(float)
    return (x + 0.5) / N * 2 - 1, 1 - (y + 0.5) / N * 2  # -1..1, y up


def save(name, alpha, rgb=1.0):
    img = np.ones((N, N, 4))
    img[..., :3] = np.clip(rgb, 0, 1)[..., None] if isinstance(rgb, np.ndarray) else rgb
    img[..., 3] = np.clip(alpha, 0, 1)
    b = bpy.data.images.new(name, width=N, height=N, alpha=True)
    b.pixels.foreach_set(np.ascontiguousarray(img[::-1], dtype=np.float32).ravel())
    b.filepath_raw = os.path.join(c.MODELS, name + ".png")
    b.file_format = "PNG"
    b.save()
    print(f"ART {name}.png: {N}x{N}")


def spray():
    # A fine mist: a soft disc broken into droplets.
    x, y = grid()
    r = np.hypot(x, y)
    body = np.clip(1 - r, 0, 1) ** 1.5
    grain = c.noise((N, N), 11, octaves=2, base=16)
    save("ParticleSpray", body * (0.55 + 0.45 * grain))


def spark():
    # A hot point with a cross of streaks: white core, edges that fade fast.
    x, y = grid()
    r = np.hypot(x, y)
    core = np.exp(-(r / 0.12) ** 2)
    streaks = np.exp(-(np.abs(x) / 0.05) ** 2) * np.clip(1 - np.abs(y), 0, 1) ** 3
    streaks += np.exp(-(np.abs(y) / 0.05) ** 2) * np.clip(1 - np.abs(x), 0, 1) ** 3
    glow = np.exp(-(r / 0.45) ** 2) * 0.35
    save("ParticleSpark", core + streaks * 0.8 + glow)


def smoke():
    # A billowing puff: lumpy edge, denser middle, light grey so a dark tint reads as soot.
    x, y = grid()
    lumps = c.noise((N, N), 23, octaves=4, base=4)
    r = np.hypot(x, y) + (lumps - 0.5) * 0.45
    a = np.clip(1 - r, 0, 1) ** 1.2 * (0.6 + 0.4 * c.noise((N, N), 29, octaves=3, base=8))
    save("ParticleSmoke", a, 0.75 + 0.25 * lumps)


def confetti():
    # A paper strip with a crisp edge and a fold line, so it flickers as it turns.
    x, y = grid()
    d = np.maximum(np.abs(x) - 0.8, np.abs(y) - 0.42)
    a = np.clip(0.5 - d * N / 2.5, 0, 1)
    shade = np.where(x > 0.05, 0.82, 1.0)
    save("ParticleConfetti", a, shade * np.ones((N, N)))


def main():
    c.reset()
    spray()
    spark()
    smoke()
    confetti()


if __name__ == "__main__":
    c.run(main)
