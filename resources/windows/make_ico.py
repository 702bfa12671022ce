#!/usr/bin/env python3
"""Packs PNG images into one Windows .ico file, each image stored as PNG (32-bit RGBA).

    make_ico.py OUTPUT.ico IMAGE.png...

Run by the Windows build for the application icon; the images keep their order.
"""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data: bytes, name: str) -> tuple[int, int]:
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        raise SystemExit(f"make_ico: {name} is not a PNG file")
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    if depth != 8 or colour != 6:
        raise SystemExit(f"make_ico: {name} is not 8-bit RGBA")
    if not (1 <= width <= 256 and 1 <= height <= 256):
        raise SystemExit(f"make_ico: {name} is {width}x{height}, larger than an icon can be")
    return width, height


def main() -> None:
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    output, names = sys.argv[1], sys.argv[2:]
    images = []
    for name in names:
        with open(name, "rb") as file:
            data = file.read()
        images.append((png_size(data, name), data))

    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    directory = b""
    for (width, height), data in images:
        # A size of 256 is written as 0; 32 bits per pixel, one plane.
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32,
                                 len(data), offset)
        offset += len(data)
    with open(output, "wb") as file:
        file.write(header + directory + b"".join(data for _, data in images))


if __name__ == "__main__":
    main()
