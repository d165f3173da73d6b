#!/usr/bin/env python3
"""Draws the images the HTML bill shows and writes them as GIF files:
logo.gif (64 x 95), wirbo.gif (91 x 95) and rechnung.gif, the banner
(468 x 60) until the server information brings a newer one.

usage: draw.py OUTPUT_FOLDER
"""
import math
import os
import sys

# 5 x 7 capitals for the lettering
FONT = {
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'K': ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'N': ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'V': ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    'X': ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    ' ': ["00000"] * 7,
}

PALETTE = [
    (255, 255, 255),  # 0 white
    (0, 51, 102),     # 1 dark blue
    (0, 102, 170),    # 2 blue
    (102, 153, 204),  # 3 light blue
    (255, 153, 0),    # 4 orange
    (255, 204, 102),  # 5 light orange
    (198, 195, 198),  # 6 grey (the bill's header cells)
    (0, 0, 0),        # 7 black
]


class Canvas:
    def __init__(self, width, height, colour=0):
        self.width, self.height = width, height
        self.pixels = [colour] * (width * height)

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, colour)

    def text(self, x, y, words, colour, scale=1):
        for ch in words:
            glyph = FONT[ch]
            for row, bits in enumerate(glyph):
                for col, bit in enumerate(bits):
                    if bit == '1':
                        self.rect(x + col * scale, y + row * scale,
                                  x + (col + 1) * scale, y + (row + 1) * scale, colour)
            x += 6 * scale

    @staticmethod
    def text_width(words, scale=1):
        return (6 * len(words) - 1) * scale


def lzw(pixels, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code, size):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    size, next_code = min_code_size + 1, end + 1
    emit(clear, size)
    run = ()
    for p in pixels:
        longer = run + (p,)
        if longer in table:
            run = longer
            continue
        emit(table[run], size)
        if next_code < 4096:
            table[longer] = next_code
            if next_code == (1 << size) and size < 12:
                size += 1
            next_code += 1
        else:
            emit(clear, size)
            table = {(i,): i for i in range(clear)}
            size, next_code = min_code_size + 1, end + 1
        run = (p,)
    if run:
        emit(table[run], size)
    emit(end, size)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def write_gif(path, canvas):
    colours = PALETTE + [(0, 0, 0)] * (8 - len(PALETTE))
    head = b'GIF89a' + canvas.width.to_bytes(2, 'little') + canvas.height.to_bytes(2, 'little')
    head += bytes([0xF2, 0, 0])  # global colour table of 8 entries
    head += b''.join(bytes(c) for c in colours)
    image = b',' + bytes(4) + canvas.width.to_bytes(2, 'little') + \
        canvas.height.to_bytes(2, 'little') + b'\x00'
    data = lzw(canvas.pixels, 3)
    blocks = b''.join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                      for i in range(0, len(data), 255))
    with open(path + '.part', 'wb') as f:
        f.write(head + image + bytes([3]) + blocks + b'\x00;')
    os.replace(path + '.part', path)


def logo():
    c = Canvas(64, 95, 1)
    c.rect(2, 2, 62, 93, 2)
    # a large D: a bar and a half ring
    cx, cy, outer, inner = 22, 40, 24, 14
    for y in range(c.height):
        for x in range(c.width):
            d = math.hypot(x - cx, y - cy)
            if x >= cx and inner <= d <= outer:
                c.set(x, y, 0)
    c.rect(12, cy - outer, 22, cy + outer + 1, 0)
    c.rect(12, cy - outer, cx + 1, cy - inner, 0)
    c.rect(12, cy + inner + 1, cx + 1, cy + outer + 1, 0)
    c.rect(2, 72, 62, 74, 4)
    c.text((64 - Canvas.text_width("DALVANO")) // 2, 80, "DALVANO", 0)
    return c


def wirbo():
    c = Canvas(91, 95, 0)
    cx, cy = 45, 47
    for y in range(c.height):
        for x in range(c.width):
            dx, dy = x - cx, y - cy
            r = math.hypot(dx, dy)
            if r > 44:
                continue
            # a swirl: bands whose angle turns with the distance
            a = (math.atan2(dy, dx) + r / 9.0) % (2 * math.pi)
            c.set(x, y, 4 if a < math.pi / 2 else 5 if a < math.pi else 3 if a < 1.5 * math.pi else 2)
    return c


def banner():
    c = Canvas(468, 60, 3)
    for x in range(468):  # a gradient from dark to light in four steps
        band = 1 if x < 117 else 2 if x < 234 else 3 if x < 351 else 0
        c.rect(x, 0, x + 1, 6, band)
        c.rect(x, 54, x + 1, 60, band)
    c.rect(0, 6, 468, 54, 2)
    words = "KORVEX DALVANO"
    c.text((468 - Canvas.text_width(words, 4)) // 2, 16, words, 0, 4)
    c.rect(60, 48, 408, 50, 4)
    return c


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, draw in (("logo.gif", logo), ("wirbo.gif", wirbo), ("rechnung.gif", banner)):
        write_gif(os.path.join(folder, name), draw())


if __name__ == '__main__':
    main()
