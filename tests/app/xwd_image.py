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
        # Pixels of 32 bits, or packed in 24 (Xtigervnc gives either, the latter
        # seen just after a change of the screen's size).
        if bits_per_pixel not in (24, 32) or depth < 24:
            raise ValueError(f"unsupported dump: depth {depth}, {bits_per_pixel} bits per pixel")
        self._pixel_bytes = bits_per_pixel // 8
        self._shifts = [_shift(m) for m in header[14:17]]  # red, green, blue masks
        self._start = header_size + 12 * header[19]  # after the colour map
        self._order = "little" if byte_order == 0 else "big"
        self._data = data

    def _rgb(self, value):
        r, g, b = self._shifts
        return ((value >> r) & 255, (value >> g) & 255, (value >> b) & 255)

    def __eq__(self, other):
        return isinstance(other, Image) and self._data == other._data

    def pixel(self, x, y):
        offset = self._start + y * self._bytes_per_line + self._pixel_bytes * x
        return self._rgb(int.from_bytes(self._data[offset:offset + self._pixel_bytes], self._order))

    def row(self, y):
        start = self._start + y * self._bytes_per_line
        n = self._pixel_bytes
        if n == 4:
            values = struct.unpack_from(f"{'<' if self._order == 'little' else '>'}{self.width}I",
                                        self._data, start)
        else:
            values = [int.from_bytes(self._data[start + n * x:start + n * x + n], self._order)
                      for x in range(self.width)]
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
