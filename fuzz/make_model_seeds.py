#!/usr/bin/env python3
"""Writes the model loader's fuzz seeds into fuzz/corpus/model_loader: one good triangle, and one
small .glb for each way a file has been seen to attack the loader. The model tests load every
seed and expect the reason each one's name stands for. Run again after changing a case."""
import json
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "model_loader")

FLOAT, USHORT, UINT = 5126, 5123, 5125


def triangle():
    """A glTF document (as a dict) and its binary buffer: one triangle on node "Tri"."""
    buf = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0) + struct.pack("<3H", 0, 1, 2) + b"\0\0"
    doc = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": "Tri", "mesh": 0}],
        "meshes": [{"name": "TriMesh", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
        "buffers": [{"byteLength": len(buf)}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                        {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
        "accessors": [{"bufferView": 0, "componentType": FLOAT, "count": 3, "type": "VEC3"},
                      {"bufferView": 1, "componentType": USHORT, "count": 3, "type": "SCALAR"}],
    }
    return doc, buf


def glb(doc, buf):
    text = json.dumps(doc, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    buf += b"\0" * (-len(buf) % 4)
    doc_chunk = struct.pack("<I4s", len(text), b"JSON") + text
    bin_chunk = struct.pack("<I4s", len(buf), b"BIN\0") + buf
    return struct.pack("<4sII", b"glTF", 2, 12 + len(doc_chunk) + len(bin_chunk)) + doc_chunk + bin_chunk


def png_header(w, h):
    """The start of a PNG declaring w x h: enough for its size to be read, nothing to decode."""
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + ihdr + struct.pack(">I", zlib.crc32(b"IHDR" + ihdr))


def with_clip(doc, buf, times):
    """A translation clip "Wave" on the triangle's node with the given key times."""
    at = len(buf)
    buf += struct.pack("<%df" % len(times), *times) + struct.pack("<%df" % (3 * len(times)), *([0.0] * 3 * len(times)))
    doc["bufferViews"] += [{"buffer": 0, "byteOffset": at, "byteLength": 4 * len(times)},
                           {"buffer": 0, "byteOffset": at + 4 * len(times), "byteLength": 12 * len(times)}]
    doc["accessors"] += [{"bufferView": 2, "componentType": FLOAT, "count": len(times), "type": "SCALAR"},
                         {"bufferView": 3, "componentType": FLOAT, "count": len(times), "type": "VEC3"}]
    doc["animations"] = [{"name": "Wave", "samplers": [{"input": 2, "output": 3}],
                          "channels": [{"sampler": 0, "target": {"node": 0, "path": "translation"}}]}]
    doc["buffers"][0]["byteLength"] = len(buf)
    return buf


def cases():
    out = {}
    doc, buf = triangle()
    out["good_triangle"] = glb(doc, buf)

    # count * 4 components wraps to 0 in 64 bits: the range check passed and the reads wrote past.
    doc, buf = triangle()
    doc["accessors"].append({"bufferView": 0, "componentType": FLOAT, "count": 1 << 62, "type": "VEC4"})
    doc["meshes"][0]["primitives"][0]["attributes"]["TANGENT"] = 2
    out["count_wraps"] = glb(doc, buf)

    # A declared count the buffer cannot hold: refused before gigabytes are allocated for it.
    doc, buf = triangle()
    doc["accessors"][0]["count"] = 10000000
    out["count_past_buffer"] = glb(doc, buf)

    # No buffer view (all zeros): nothing in the file bounds the count.
    doc, buf = triangle()
    doc["accessors"][0] = {"componentType": FLOAT, "count": 1000000000, "type": "VEC3"}
    out["zeros_unbounded"] = glb(doc, buf)

    # Many primitives on one accessor: each is in bounds, all together they are not.
    doc, buf = triangle()
    doc["accessors"].append({"componentType": FLOAT, "count": 600000, "type": "VEC3"})
    doc["meshes"][0]["primitives"] = [{"attributes": {"POSITION": 2}}] * 2
    out["vertices_reused"] = glb(doc, buf)

    # Offsets near 2^64 wrap the sum of view and accessor offsets.
    doc, buf = triangle()
    doc["accessors"][0]["byteOffset"] = (1 << 64) - 8
    out["offset_wraps"] = glb(doc, buf)

    doc, buf = triangle()
    doc["bufferViews"][0]["byteOffset"] = 1 << 40
    out["view_past_buffer"] = glb(doc, buf)

    # Signed indices: -1 as an index wrapped round to 4 billion.
    doc, buf = triangle()
    doc["accessors"][1]["componentType"] = 5122
    out["indices_signed"] = glb(doc, buf)

    doc, buf = triangle()
    doc["meshes"][0]["primitives"][0]["attributes"]["COLOR_0"] = 99
    out["color_missing"] = glb(doc, buf)

    # An image whose view reaches past its buffer was copied out of bounds.
    doc, buf = triangle()
    png = png_header(2, 2)
    doc["bufferViews"].append({"buffer": 0, "byteOffset": len(buf), "byteLength": 1 << 30})
    buf += png
    doc["buffers"][0]["byteLength"] = len(buf)
    doc["images"] = [{"name": "Rust", "bufferView": 2, "mimeType": "image/png"}]
    doc["textures"] = [{"source": 0}]
    out["image_past_buffer"] = glb(doc, buf)

    # A few dozen bytes that declare a gigabyte of pixels.
    doc, buf = triangle()
    png = png_header(8192, 8192)
    doc["bufferViews"].append({"buffer": 0, "byteOffset": len(buf), "byteLength": len(png)})
    buf += png
    doc["buffers"][0]["byteLength"] = len(buf)
    doc["images"] = [{"name": "Huge", "bufferView": 2, "mimeType": "image/png"}]
    doc["textures"] = [{"source": 0}]
    out["texture_too_large"] = glb(doc, buf)

    doc, buf = triangle()
    buf = with_clip(doc, buf, [0.0, float("nan"), 1.0])
    out["clip_nan_time"] = glb(doc, buf)

    doc, buf = triangle()
    buf = with_clip(doc, buf, [0.0, 1.0, 0.5])
    out["clip_times_backwards"] = glb(doc, buf)
    return out


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, data in cases().items():
        with open(os.path.join(OUT, name + ".glb"), "wb") as f:
            f.write(data)
        print("%s.glb: %d bytes" % (name, len(data)))
