"""Reads an X window dump (xwd) of a TrueColor screen and writes PNG files,
with the standard library only."""

import struct
import zlib


def _shift(mask):
    return (mask & -mask).bit_length() - 1


class Image:
    """The pixels of a dump, decoded on demand."""

    def __init__(self, data):
        header = struct.unpack(">25I", data[:100])
        header_size, _, _, depth, self.width, self.height = header[:6]
        byte_order, bits_per_pixel, self._bytes_per_line = header[7], header[11], header[12]
        if bits_per_pixel != 32 or depth < 24:
            raise ValueError(f"unsupported dump: depth {depth}, {bits_per_pixel} bits per pixel")
        self._shifts = [_shift(m) for m in header[14:17]]  # red, green, blue masks
        self._start = header_size + 12 * header[19]  # after the colour map
        self._order = "<" if byte_order == 0 else ">"
        self._data = data

    def _rgb(self, value):
        r, g, b = self._shifts
        return ((value >> r) & 255, (value >> g) & 255, (value >> b) & 255)

    def pixel(self, x, y):
        offset = self._start + y * self._bytes_per_line + 4 * x
        return self._rgb(struct.unpack_from(self._order + "I", self._data, offset)[0])

    def row(self, y):
        values = struct.unpack_from(f"{self._order}{self.width}I", self._data,
                                    self._start + y * self._bytes_per_line)
        return [self._rgb(v) for v in values]


def read_xwd(path):
    with open(path, "rb") as f:
        return Image(f.read())


def write_png(image, path):
    raw = bytearray()
    for y in range(image.height):
        raw.append(0)  # filter: none
        for p in image.row(y):
            raw.extend(p)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))
