#!/usr/bin/env python3
"""Writes the binary token source's fuzzer seeds into fuzz/binary_seeds: small binary .x files of every kind of
token (a frame with its matrix, a mesh with normals, texture coordinates and a material list, a material
with a texture, a skin, an animation, template definitions, doubles) and the compressed form of each, one of
them in several MSZip blocks whose later blocks refer back into the earlier ones; and the bombs at a small
scale: a stream of zeros, an unknown template whose float list of zeros is skipped, and frames nested 4095
deep.

    fuzz/make_binary_seeds.py
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "binary_seeds")

NAME, STRING, INTEGER, GUID, INTEGER_LIST, FLOAT_LIST = 1, 2, 3, 5, 6, 7
OBRACE, CBRACE, OBRACKET, CBRACKET, DOT, SEMICOLON, TEMPLATE = 10, 11, 14, 15, 18, 20, 31
WORD, DWORD, FLOAT, ARRAY = 40, 41, 42, 52


class Stream:
    def __init__(self, float_size=4):
        self.float_size = float_size
        self.data = b""

    def token(self, *numbers):
        for number in numbers:
            self.data += struct.pack("<H", number)
        return self

    def name(self, text):
        self.data += struct.pack("<HI", NAME, len(text)) + text.encode()
        return self

    def string(self, text):
        self.data += struct.pack("<HI", STRING, len(text)) + text.encode() + struct.pack("<H", SEMICOLON)
        return self

    def integers(self, *values):
        self.data += struct.pack("<HI", INTEGER_LIST, len(values)) + struct.pack("<%dI" % len(values), *values)
        return self

    def floats(self, *values):
        code = "d" if self.float_size == 8 else "f"
        self.data += struct.pack("<HI", FLOAT_LIST, len(values)) + struct.pack("<%d%s" % (len(values), code), *values)
        return self

    def open(self, keyword, name=None):
        self.name(keyword)
        if name is not None:
            self.name(name)
        return self.token(OBRACE)

    def close(self):
        return self.token(CBRACE)


def header(fmt, float_size):
    return b"xof 0303" + fmt + (b"0064" if float_size == 8 else b"0032")


def compressed(stream, block_size=32768):
    tokens = stream.data
    out = header(b"bzip", stream.float_size) + struct.pack("<I", len(tokens) + 16)
    for start in range(0, len(tokens), block_size):
        block = tokens[start:start + block_size]
        dictionary = tokens[max(0, start - 32768):start]
        z = zlib.compressobj(9, zlib.DEFLATED, -15, zdict=dictionary) if dictionary else zlib.compressobj(9, zlib.DEFLATED, -15)
        deflated = z.compress(block) + z.flush()
        out += struct.pack("<HH", len(block), len(deflated) + 2) + b"CK" + deflated
    return out


def identity():
    return (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)


def frame(s):
    s.open("Frame", "Root").open("FrameTransformMatrix").floats(*identity()).close()
    s.open("Frame", "Child").open("FrameTransformMatrix").floats(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1)
    return s.close().close().close()


def mesh(s, vertices=4):
    coords = []
    for i in range(vertices):
        coords += [i % 2, (i // 2) % 2, i * 0.25]
    faces = [vertices - 2]
    for i in range(vertices - 2):
        faces += [3, 0, i + 1, i + 2]
    s.open("Frame", "Body").open("Mesh", "Quad").integers(vertices).floats(*coords).integers(*faces)
    s.open("MeshNormals").integers(1).floats(0, 0, 1).integers(*([vertices - 2] + [3, 0, 0, 0] * (vertices - 2))).close()
    s.open("MeshTextureCoords").integers(vertices).floats(*([0.5, 0.25] * vertices)).close()
    s.open("MeshMaterialList").integers(2, vertices - 2, *([0, 1] * vertices)[: vertices - 2])
    s.open("Material", "Red").floats(1, 0, 0, 1, 5, 1, 1, 1, 0, 0, 0).open("TextureFilename").string("tex.bmp").close().close()
    s.token(OBRACE).name("Red").token(CBRACE)
    s.close()
    s.open("SkinWeights").string("Body").integers(2, 0, 1).floats(0.5, 1, *identity()).close()
    return s.close().close()


def animation(s):
    s.open("AnimationSet", "Walk").open("Animation").token(OBRACE).name("Body").token(CBRACE)
    s.open("AnimationKey").integers(4, 2, 0, 16).floats(*identity()).integers(10, 16).floats(*identity()).close()
    s.open("AnimationKey").integers(0, 1, 0, 4).floats(1, 0, 0, 0).close()
    return s.close().close()


def templates(s):
    s.token(TEMPLATE).name("Header").token(OBRACE).token(GUID).data += bytes(range(16))
    s.token(WORD).name("major").token(SEMICOLON).token(WORD).name("minor").token(SEMICOLON)
    s.token(DWORD).name("flags").token(SEMICOLON).close()
    s.token(TEMPLATE).name("Matrix4x4").token(OBRACE).token(GUID).data += bytes(range(16, 32))
    s.token(ARRAY, FLOAT).name("matrix").token(OBRACKET, INTEGER).data += struct.pack("<I", 16)
    s.token(CBRACKET, SEMICOLON, OBRACKET, DOT, DOT, DOT, CBRACKET).close()
    return s.open("Header").integers(1, 0, 1).close()


def zero_blocks(head, zeros, tail):
    """A compressed file of `head`, `zeros` zero bytes and `tail`, each block of zeros after zeros deflated
    once."""
    total = len(head) + zeros + len(tail)

    def part(start, end):
        body_start, body_end = len(head), len(head) + zeros
        pieces = []
        if start < body_start:
            pieces.append(head[start:min(end, body_start)])
        if end > body_start and start < body_end:
            pieces.append(b"\0" * (min(end, body_end) - max(start, body_start)))
        if end > body_end:
            pieces.append(tail[max(0, start - body_end):end - body_end])
        return b"".join(pieces)

    out = header(b"bzip", 4) + struct.pack("<I", total + 16)
    cache = {}
    for start in range(0, total, 32768):
        end = min(total, start + 32768)
        block, dictionary = part(start, end), part(max(0, start - 32768), start)
        key = (block, dictionary)
        if key not in cache:
            z = zlib.compressobj(9, zlib.DEFLATED, -15, zdict=dictionary) if dictionary else zlib.compressobj(9, zlib.DEFLATED, -15)
            deflated = z.compress(block) + z.flush()
            cache[key] = struct.pack("<HH", len(block), len(deflated) + 2) + b"CK" + deflated
        out += cache[key]
    return out


def bombs():
    skipped = Stream().open("Unknown").token(FLOAT_LIST).data + struct.pack("<I", 65536)
    after = Stream().close().open("Frame", "After").open("FrameTransformMatrix").floats(*identity()).close().close()
    deep = Stream()
    for i in range(4095):
        deep.open("Frame", "F%d" % i)
    deep.open("FrameTransformMatrix").floats(*identity()).close()
    for i in range(4095):
        deep.close()
    return {
        "bomb-zeros-bzip.x": zero_blocks(b"", 1 << 20, b""),
        "bomb-skip-bzip.x": zero_blocks(skipped, 4 * 65536, after.data),
        "bomb-deep-bzip.x": compressed(deep),
    }


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "frame": frame(Stream()),
        "mesh": mesh(Stream()),
        "animation": animation(Stream()),
        "templates": templates(Stream()),
        "doubles": mesh(frame(Stream(8))),
        "large-mesh": mesh(Stream(), vertices=3000),
    }
    for name, stream in seeds.items():
        if name != "large-mesh":
            with open(os.path.join(OUT, name + "-bin.x"), "wb") as f:
                f.write(header(b"bin ", stream.float_size) + stream.data)
        with open(os.path.join(OUT, name + "-bzip.x"), "wb") as f:
            f.write(compressed(stream))
    for name, data in bombs().items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
