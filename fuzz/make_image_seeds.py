#!/usr/bin/env python3
"""Writes the image fuzzer's seeds into fuzz/image_seeds: one tiny picture for each variant of each format the
image decoder reads (colour types, bit depths, compressions, row orders, interlacing, mip levels).

Tiny pictures decode in microseconds, so the fuzzer spends its time on the headers and chunk structures where
decoders go wrong rather than on decoding large pixel arrays. Everything here is written from the formats'
layouts with the standard library, except the JPEG seeds, which come from cjpeg (Debian's
libjpeg-turbo-progs) when it is installed; without it they are left as they are.

    fuzz/make_image_seeds.py
"""

import os
import shutil
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "image_seeds")

W, H = 5, 3  # odd sides, so that partial bytes, padding and partial blocks all occur


def pixel(x, y):
    """An RGBA test pattern: every channel varies, and alpha is neither all 0 nor all 255."""
    return (x * 50 % 256, y * 90 % 256, (x + y) * 30 % 256, 255 if (x + y) % 3 else 128)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


# ---- PNG ----

def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png_samples(colour, depth, x, y):
    r, g, b, a = pixel(x, y)
    top = (1 << depth) - 1
    grey = (r * top) // 255
    if colour == 0:
        return [grey]
    if colour == 2:
        return [(c * top) // 255 for c in (r, g, b)]
    if colour == 3:
        return [(x + y * W) % (1 << depth)]
    if colour == 4:
        return [grey, (a * top) // 255]
    return [(c * top) // 255 for c in (r, g, b, a)]


def png_row(colour, depth, y, xs):
    bits = []
    for x in xs:
        for s in png_samples(colour, depth, x, y):
            bits.append(s)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in bits)
    if depth == 8:
        return bytes(bits)
    out, acc, n = bytearray(), 0, 0
    for s in bits:
        acc = (acc << depth) | s
        n += depth
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


def png_filter(kind, row, prior, bpp):
    out = bytearray([kind])
    for i, v in enumerate(row):
        left = row[i - bpp] if i >= bpp else 0
        up = prior[i] if prior else 0
        upleft = prior[i - bpp] if prior and i >= bpp else 0
        if kind == 0:
            out.append(v)
        elif kind == 1:
            out.append((v - left) & 255)
        elif kind == 2:
            out.append((v - up) & 255)
        elif kind == 3:
            out.append((v - (left + up) // 2) & 255)
        else:
            p = left + up - upleft
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
            pred = left if pa <= pb and pa <= pc else (up if pb <= pc else upleft)
            out.append((v - pred) & 255)
    return bytes(out)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png(colour, depth, width=W, height=H, interlaced=False, transparency=False):
    samples = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bpp = max(1, samples * depth // 8)
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    raw = bytearray()
    row_number = 0
    for x0, y0, dx, dy in passes:
        xs = list(range(x0, width, dx))
        prior = None
        for y in range(y0, height, dy):
            if not xs:
                continue
            row = png_row(colour, depth, y, xs)
            raw += png_filter(row_number % 5, row, prior, bpp)  # every filter type in turn
            prior = row
            row_number += 1
    body = b"\x89PNG\r\n\x1a\n"
    body += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 1 if interlaced else 0))
    if colour == 3:
        entries = 1 << depth
        body += png_chunk(b"PLTE", bytes(v for i in range(entries) for v in pixel(i, i)[:3]))
        if transparency:
            body += png_chunk(b"tRNS", bytes(range(0, 256, 256 // entries))[:entries])
    elif transparency and colour in (0, 2):
        body += png_chunk(b"tRNS", struct.pack(">HHH", 1, 1, 1)[: 2 if colour == 0 else 6])
    body += png_chunk(b"gAMA", struct.pack(">I", 45455))
    data = zlib.compress(bytes(raw), 9)
    half = len(data) // 2
    body += png_chunk(b"IDAT", data[:half]) + png_chunk(b"IDAT", data[half:])  # the data split over two chunks
    body += png_chunk(b"IEND", b"")
    return body


def png_seeds():
    for colour, depths in ((0, (1, 2, 4, 8, 16)), (2, (8, 16)), (3, (1, 2, 4, 8)), (4, (8, 16)), (6, (8, 16))):
        for depth in depths:
            write(f"c{colour}-{depth}.png", png(colour, depth))
    write("c2-8-interlaced.png", png(2, 8, 9, 9, interlaced=True))
    write("c3-2-interlaced.png", png(3, 2, 9, 9, interlaced=True, transparency=True))
    write("c6-16-interlaced.png", png(6, 16, 3, 5, interlaced=True))
    write("c0-8-trns.png", png(0, 8, transparency=True))
    write("c2-8-trns.png", png(2, 8, transparency=True))
    write("c3-8-trns.png", png(3, 8, transparency=True))


# ---- BMP ----

def bmp(bits, top_down=False, info_size=40, bitfields=None, palette_size=None):
    width, height = W, H
    row_bytes = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(height):
        row = bytearray()
        acc, n = 0, 0
        for x in range(width):
            r, g, b, a = pixel(x, y)
            if bits <= 8:
                acc = (acc << bits) | ((x + y) % (1 << bits))
                n += bits
                if n == 8:
                    row.append(acc)
                    acc, n = 0, 0
            elif bits == 16:
                value = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3 if bitfields else (r >> 3) << 10 | (g >> 3) << 5 | b >> 3
                row += struct.pack("<H", value)
            elif bits == 24:
                row += bytes((b, g, r))
            else:
                row += bytes((b, g, r, a))
        if n:
            row.append(acc << (8 - n))
        rows.append(bytes(row.ljust(row_bytes, b"\0")))
    if not top_down:
        rows.reverse()
    pixels = b"".join(rows)
    colours = palette_size if palette_size is not None else (1 << bits if bits <= 8 else 0)
    palette = b"".join(bytes((c * 37 % 256, c * 91 % 256, c * 53 % 256, 0)) for c in range(colours))
    compression = 3 if bitfields else 0
    info = struct.pack("<IiiHHIIiiII", info_size, width, -height if top_down else height, 1, bits, compression,
                       len(pixels), 2835, 2835, palette_size or 0, 0)
    masks = b""
    if bitfields:
        masks = struct.pack("<IIII", *bitfields)
        if info_size == 40:
            masks = masks[:12]
    if info_size > 40:
        info += masks + b"\0" * (info_size - 40 - len(masks))
        masks = b""
    offset = 14 + len(info) + len(masks) + len(palette)
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return header + info + masks + palette + pixels


def bmp_seeds():
    for bits in (1, 4, 8, 16, 24, 32):
        write(f"bits{bits}.bmp", bmp(bits))
    write("bits24-top-down.bmp", bmp(24, top_down=True))
    write("bits8-short-palette.bmp", bmp(8, palette_size=16))
    write("bits16-565.bmp", bmp(16, bitfields=(0xF800, 0x07E0, 0x001F, 0)))
    write("bits32-bitfields-v4.bmp", bmp(32, info_size=108, bitfields=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)))
    write("bits32-v5.bmp", bmp(32, info_size=124, bitfields=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)))


# ---- TGA ----

def tga_rle(pixels_bytes, size):
    """Packets alternating between runs and raw stretches, so both kinds occur."""
    out = bytearray()
    units = [pixels_bytes[i:i + size] for i in range(0, len(pixels_bytes), size)]
    i = 0
    run = True
    while i < len(units):
        count = min(3, len(units) - i)
        if run:
            out.append(0x80 | (count - 1))
            out += units[i]
        else:
            out.append(count - 1)
            out += b"".join(units[i:i + count])
        i += count
        run = not run
    return bytes(out)


def tga(kind, bits, top_left=False):
    mapped = kind in (1, 9)
    grey = kind in (3, 11)
    pixel_bytes = bytearray()
    for y in range(H):
        for x in range(W):
            r, g, b, a = pixel(x, y)
            if mapped:
                pixel_bytes.append((x + y) % 8)
            elif grey:
                pixel_bytes.append(r)
            elif bits == 16:
                pixel_bytes += struct.pack("<H", (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
            elif bits == 24:
                pixel_bytes += bytes((b, g, r))
            else:
                pixel_bytes += bytes((b, g, r, a))
    size = 1 if mapped or grey else bits // 8
    data = tga_rle(bytes(pixel_bytes), size) if kind >= 9 else bytes(pixel_bytes)
    colour_map = b"".join(bytes((c * 30, c * 20, c * 10)) for c in range(8)) if mapped else b""
    descriptor = (0x20 if top_left else 0) | (8 if bits == 32 or (bits == 16 and not mapped) else 0)
    header = struct.pack("<BBBHHBHHHHBB", 2, 1 if mapped else 0, kind, 0, 8 if mapped else 0, 24 if mapped else 0,
                         0, 0, W, H, 8 if mapped or grey else bits, descriptor)
    return header + b"ID" + colour_map + data


def tga_seeds():
    write("mapped.tga", tga(1, 8))
    write("mapped-rle.tga", tga(9, 8))
    for bits in (16, 24, 32):
        write(f"true{bits}.tga", tga(2, bits))
        write(f"true{bits}-rle.tga", tga(10, bits))
    write("true32-top-left.tga", tga(2, 32, top_left=True))
    write("grey.tga", tga(3, 8))
    write("grey-rle.tga", tga(11, 8))


# ---- PNM ----

def pnm_seeds():
    grey = bytes(pixel(x, y)[0] for y in range(H) for x in range(W))
    rgb = bytes(c for y in range(H) for x in range(W) for c in pixel(x, y)[:3])
    rgb16 = b"".join(struct.pack(">H", c * 257) for y in range(H) for x in range(W) for c in pixel(x, y)[:3])
    write("grey.pgm", b"P5\n# a comment\n%d %d\n255\n" % (W, H) + grey)
    write("rgb.ppm", b"P6 %d %d 255\n" % (W, H) + rgb)
    write("rgb16.ppm", b"P6\n%d\n%d\n65535\n" % (W, H) + rgb16)
    write("rgb-maxval-100.ppm", b"P6 %d %d 100\n" % (W, H) + bytes(c * 100 // 255 for c in rgb))


# ---- Radiance HDR ----

def rgbe(r, g, b):
    import math
    top = max(r, g, b)
    if top < 1e-32:
        return bytes(4)
    mantissa, exponent = math.frexp(top)
    scale = mantissa * 256.0 / top
    return bytes((int(r * scale), int(g * scale), int(b * scale), exponent + 128))


def hdr(width, height, rle):
    head = b"#?RADIANCE\n# made for fuzzing\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=1.0\n\n-Y %d +X %d\n" % (height, width)
    body = bytearray()
    for y in range(height):
        scanline = [rgbe(x / width, y / height, 0.5) if x % 4 else rgbe(2.0, 2.0, 2.0) for x in range(width)]
        if not rle:
            body += b"".join(scanline)
            continue
        body += bytes((2, 2, width >> 8, width & 255))
        for channel in range(4):
            values = [p[channel] for p in scanline]
            i = 0
            while i < width:  # a run of four, then raw stretches
                if i == 0 and width >= 4:
                    body += bytes((128 + 4, values[0]))
                    i += 4
                else:
                    count = min(16, width - i)
                    body += bytes((count,)) + bytes(values[i:i + count])
                    i += count
    return head + bytes(body)


def hdr_seeds():
    write("flat.hdr", hdr(W, H, rle=False))
    write("rle.hdr", hdr(12, 2, rle=True))


# ---- PSD ----

def psd(depth, channels, compression):
    header = b"8BPS" + struct.pack(">H6xHIIHH", 1, channels, H, W, depth, 3)
    header += struct.pack(">I", 0) + struct.pack(">I", 0) + struct.pack(">I", 0)  # colour mode, resources, layers
    planes = []
    for c in range(channels):
        plane = [pixel(x, y)[c] for y in range(H) for x in range(W)]
        planes.append(plane)
    if compression == 0:
        if depth == 16:
            data = b"".join(struct.pack(">H", v * 257) for plane in planes for v in plane)
        else:
            data = b"".join(bytes(plane) for plane in planes)
        return header + struct.pack(">H", 0) + data
    counts, rows = [], []
    for plane in planes:
        for y in range(H):
            row = plane[y * W:(y + 1) * W]
            packed = bytes((256 - 1, row[0])) + bytes((W - 3,)) + bytes(row[2:])  # a run of two, then raw
            counts.append(len(packed))
            rows.append(packed)
    return header + struct.pack(">H", 1) + b"".join(struct.pack(">H", n) for n in counts) + b"".join(rows)


def psd_seeds():
    write("rgb.psd", psd(8, 3, 0))
    write("rgba-rle.psd", psd(8, 4, 1))
    write("rgba16.psd", psd(16, 4, 0))


# ---- GIF ----

def gif_lzw(indices, min_code_size):
    """LZW data of literal codes only. The decoder still adds a table entry for each code after the first, so
    the code width grows as it does in any GIF, and a clear code every 40 codes starts the table over."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, acc, n = bytearray(), 0, 0
    width, next_code, previous = min_code_size + 1, clear + 2, None

    def put(code):
        nonlocal acc, n
        acc |= code << n
        n += width
        while n >= 8:
            out.append(acc & 255)
            acc >>= 8
            n -= 8

    for i, index in enumerate(indices):
        if i % 40 == 0:
            put(clear)
            width, next_code, previous = min_code_size + 1, clear + 2, None
        put(index)
        if previous is not None:
            next_code += 1
        if next_code == 1 << width and width < 12:
            width += 1
        previous = index
    put(end)
    if n:
        out.append(acc & 255)
    blocks = b"".join(bytes((len(out[i:i + 255]),)) + bytes(out[i:i + 255]) for i in range(0, len(out), 255))
    return bytes((min_code_size,)) + blocks + b"\0"


def gif(frames, interlaced=False, local_table=False):
    table = b"".join(bytes(pixel(i, i)[:3]) for i in range(8))
    out = b"GIF89a" + struct.pack("<HHBBB", W, H, 0x80 | 2, 0, 0) + table
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop forever
    for frame in range(frames):
        out += b"\x21\xF9\x04" + bytes((0x09 if frame else 0x01, 10, 0, 3, 0))  # delay, transparent index 3
        rows = list(range(H))
        if interlaced:
            rows = rows[0::8] + rows[4::8] + rows[2::4] + rows[1::2]
        indices = [(x + y + frame) % 8 for y in rows for x in range(W)]
        flags = (0x40 if interlaced else 0) | (0x80 | 2 if local_table else 0)
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, W, H, flags) + (table if local_table else b"")
        out += gif_lzw(indices, 3)
    out += b"\x21\xFE\x07comment\x00"  # a comment extension
    return out + b"\x3B"


def gif_seeds():
    write("one.gif", gif(1))
    write("two-frames.gif", gif(2, local_table=True))
    write("interlaced.gif", gif(1, interlaced=True))


# ---- DDS ----

def dds_header(width, height, mips, pixel_format, pitch_or_size):
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | (0x20000 if mips > 1 else 0)
    caps = 0x1000 | (0x400008 if mips > 1 else 0)
    return b"DDS " + struct.pack("<7I", 124, flags, height, width, pitch_or_size, 0, mips) + b"\0" * 44 + \
        pixel_format + struct.pack("<4I", caps, 0, 0, 0) + b"\0" * 4


def dds_block(fmt, bx, by):
    colour = struct.pack("<HHI", 0xF800 if (bx + by) % 2 else 0x001F, 0x07E0, 0xE4E4E4E4 ^ (bx * 0x1111))
    if fmt == "DXT1":
        return colour
    if fmt == "DXT3":
        return struct.pack("<Q", 0x0123456789ABCDEF) + colour
    return bytes((200, 20)) + bytes((0x88, 0x46, 0x24, 0x91, 0x68, 0x13)) + colour


def dds_compressed(fmt, width, height, mips):
    data = b""
    w, h = width, height
    for _ in range(mips):
        data += b"".join(dds_block(fmt, bx, by) for by in range((h + 3) // 4) for bx in range((w + 3) // 4))
        w, h = max(1, w // 2), max(1, h // 2)
    pixel_format = struct.pack("<II4s5I", 32, 0x4, fmt.encode(), 0, 0, 0, 0, 0)
    return dds_header(width, height, mips, pixel_format, len(data)) + data


def dds_uncompressed(flags, bits, masks, width=W, height=H):
    pixel_bytes = bits // 8
    data = bytearray()
    for y in range(height):
        for x in range(width):
            value = (x * 0x01234567 + y * 0x89ABCDEF) & ((1 << bits) - 1)
            data += value.to_bytes(pixel_bytes, "little")
    pixel_format = struct.pack("<II4s5I", 32, flags, b"\0\0\0\0", bits, *masks)
    return dds_header(width, height, 1, pixel_format, width * pixel_bytes) + bytes(data)


def dds_wide(code, channel_bytes, channels, width=W, height=H):
    """Pixels of 16-bit or float channels, the format's number in the FourCC field."""
    data = bytearray()
    for y in range(height):
        for x in range(width):
            for c in range(channels):
                value = (x * 0x3C01 + y * 0x1357 + c * 0x0F0F) & 0xFFFF
                if channel_bytes == 4:
                    data += struct.pack("<f", (value - 0x4000) / 0x6000)
                else:
                    data += struct.pack("<H", value)
    pixel_format = struct.pack("<III5I", 32, 0x4, code, 0, 0, 0, 0, 0)
    return dds_header(width, height, 1, pixel_format, width * channels * channel_bytes) + bytes(data)


def dds_seeds():
    write("dxt1.dds", dds_compressed("DXT1", 6, 5, 1))
    write("dxt3.dds", dds_compressed("DXT3", W, H, 1))
    write("dxt5-mips.dds", dds_compressed("DXT5", 8, 4, 3))
    rgb, alpha, luminance, alpha_only = 0x40, 0x1, 0x20000, 0x2
    write("a8r8g8b8.dds", dds_uncompressed(rgb | alpha, 32, (0xFF0000, 0xFF00, 0xFF, 0xFF000000)))
    write("x8r8g8b8.dds", dds_uncompressed(rgb, 32, (0xFF0000, 0xFF00, 0xFF, 0)))
    write("r8g8b8.dds", dds_uncompressed(rgb, 24, (0xFF0000, 0xFF00, 0xFF, 0)))
    write("r5g6b5.dds", dds_uncompressed(rgb, 16, (0xF800, 0x07E0, 0x001F, 0)))
    write("a1r5g5b5.dds", dds_uncompressed(rgb | alpha, 16, (0x7C00, 0x03E0, 0x001F, 0x8000)))
    write("a4r4g4b4.dds", dds_uncompressed(rgb | alpha, 16, (0x0F00, 0x00F0, 0x000F, 0xF000)))
    write("l8.dds", dds_uncompressed(luminance, 8, (0xFF, 0, 0, 0)))
    write("a8l8.dds", dds_uncompressed(luminance | alpha, 16, (0xFF, 0, 0, 0xFF00)))
    write("a8.dds", dds_uncompressed(alpha_only, 8, (0, 0, 0, 0xFF)))
    write("a16b16g16r16.dds", dds_wide(36, 2, 4))
    write("r16f.dds", dds_wide(111, 2, 1))
    write("g16r16f.dds", dds_wide(112, 2, 2))
    write("a16b16g16r16f.dds", dds_wide(113, 2, 4))
    write("r32f.dds", dds_wide(114, 4, 1))
    write("g32r32f.dds", dds_wide(115, 4, 2))
    write("a32b32g32r32f.dds", dds_wide(116, 4, 4))


# ---- JPEG ----

def jpeg_seeds():
    cjpeg = shutil.which("cjpeg")
    if cjpeg is None:
        print("cjpeg is not installed (Debian's libjpeg-turbo-progs): the JPEG seeds are left as they are")
        return
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "source.ppm")
        width, height = 19, 13  # partial blocks and partial minimum coded units
        with open(source, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (width, height))
            f.write(bytes(c for y in range(height) for x in range(width) for c in pixel(x * 3, y * 2)[:3]))
        variants = {
            "baseline-444.jpg": ["-sample", "1x1"],
            "baseline-420.jpg": ["-sample", "2x2"],
            "baseline-422.jpg": ["-sample", "2x1"],
            "grey.jpg": ["-grayscale"],
            "progressive.jpg": ["-progressive"],
            "progressive-grey.jpg": ["-progressive", "-grayscale"],
            "restarts.jpg": ["-restart", "1B"],
            "optimized.jpg": ["-optimize", "-quality", "30"],
        }
        for name, options in variants.items():
            subprocess.run([cjpeg, *options, "-outfile", os.path.join(OUT, name), source], check=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    for seeds in (png_seeds, bmp_seeds, tga_seeds, pnm_seeds, hdr_seeds, psd_seeds, gif_seeds, dds_seeds,
                  jpeg_seeds):
        seeds()
    print(f"{len(os.listdir(OUT))} seeds in {OUT}")


if __name__ == "__main__":
    main()
