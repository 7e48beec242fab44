#!/usr/bin/env python3
"""Writes the default skin's tab images (TaskBar.bmp, 11 images), the main window's animation
strip (MainAnimIcon.bmp, 8 frames), the Go button (Go.bmp, 1 image) and the search bar
(SearchBar.bmp, 4 images: search, keyword, highlight, find): 16x16 images side by
side, 24-bit BMP, magenta (0xFF00FF) for transparent. The shapes are the same recipes the program draws when a skin has
no strip of its own (src/frame/qt/TabImages.cpp). Standard library only.

Usage: tools/make-skin-images.py [output folder]   (default: resources/skin/default)
"""
import math
import os
import struct
import sys

SIZE = 16
CLEAR = None  # transparent
MAGENTA = (0xFF, 0x00, 0xFF)


def rgb(v):
    return ((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF)


class Canvas:
    """One 16x16 image; a pixel is covered when its centre lies inside the shape."""

    def __init__(self):
        self.px = [[MAGENTA] * SIZE for _ in range(SIZE)]

    def _each(self, inside, colour):
        c = MAGENTA if colour is CLEAR else rgb(colour)
        for y in range(SIZE):
            for x in range(SIZE):
                if inside(x + 0.5, y + 0.5):
                    self.px[y][x] = c

    def rect(self, x, y, w, h, colour):
        self._each(lambda px, py: x <= px < x + w and y <= py < y + h, colour)

    def disc(self, cx, cy, r, colour):
        self._each(lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r, colour)

    def pie(self, cx, cy, r, frac, colour):
        def inside(px, py):
            dx, dy = px - cx, py - cy
            if dx * dx + dy * dy > r * r:
                return False
            a = math.atan2(dx, -dy) % (2 * math.pi)  # clockwise from twelve o'clock
            return a <= frac * 2 * math.pi
        self._each(inside, colour)

    def polygon(self, pts, colour):
        def inside(px, py):
            hit = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        self._each(inside, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        def inside(px, py):
            vx, vy = x1 - x0, y1 - y0
            t = ((px - x0) * vx + (py - y0) * vy) / (vx * vx + vy * vy or 1)
            t = max(0.0, min(1.0, t))
            dx, dy = px - (x0 + t * vx), py - (y0 + t * vy)
            return dx * dx + dy * dy <= (width / 2) ** 2
        self._each(inside, colour)


def tab_image(index):
    c = Canvas()
    if index == 0:  # a page
        c.polygon([(3, 1), (10, 1), (13, 4), (13, 15), (3, 15)], 0x808080)
        c.polygon([(4, 2), (9.5, 2), (12, 4.5), (12, 14), (4, 14)], 0xFFFFFF)
        c.polygon([(9, 1.5), (9, 5), (12.5, 5)], 0xC0C0C0)
        for y, w in ((7, 6), (9, 6), (11, 4)):
            c.rect(5, y, w, 1, 0x7F8FBF)
    elif index in (1, 2, 3):  # loading: a ring filling by thirds
        c.disc(8, 8, 7, 0xC8C8C8)
        c.pie(8, 8, 7, index / 3, 0x2A7AE2)
        c.disc(8, 8, 3, 0xFFFFFF)
    elif index == 4:  # padlock
        c.disc(8, 6, 4.5, 0x707070)
        c.disc(8, 6, 2.5, CLEAR)
        c.rect(3, 7, 10, 8, 0xD9A520)
        c.rect(3, 7, 10, 1, 0xF0C850)
        c.disc(8, 10.5, 1.5, 0x503000)
        c.rect(7, 11, 2, 3, 0x503000)
    elif index == 5:  # unread: a blue dot
        c.disc(8, 8, 5, 0x1E78FF)
        c.disc(6.5, 6.5, 1.5, 0x9CC4FF)
    elif index == 6:  # protected: a shield
        c.polygon([(8, 1), (14, 3), (13, 9), (8, 15), (3, 9), (2, 3)], 0x1F4FA0)
        c.polygon([(8, 2.5), (12.5, 4), (11.6, 8.6), (8, 13), (4.4, 8.6), (3.5, 4)], 0x4C86E0)
        c.rect(7, 3, 2, 9, 0xFFFFFF)
    elif index == 7:  # saved: a floppy disk
        c.rect(2, 2, 12, 12, 0x28407A)
        c.polygon([(12, 2), (14, 2), (14, 4)], CLEAR)
        c.rect(5, 2, 6, 5, 0xC0C0C0)
        c.rect(8, 3, 2, 3, 0x28407A)
        c.rect(4, 9, 8, 5, 0xF4F4F4)
        c.rect(5, 11, 6, 1, 0xA0A0A0)
    elif index == 8:  # close: a white cross on red
        c.disc(8, 8, 7, 0xD03030)
        c.line(5, 5, 11, 11, 2, 0xFFFFFF)
        c.line(11, 5, 5, 11, 2, 0xFFFFFF)
    elif index == 9:  # read: a green tick
        c.line(3, 8.5, 6.5, 12, 2.5, 0x2E9E3E)
        c.line(6.5, 12, 13, 4, 2.5, 0x2E9E3E)
    elif index == 10:  # marked: a red flag
        c.rect(3, 1, 1, 14, 0x5A4A3A)
        c.rect(2, 14, 3, 1, 0x5A4A3A)
        c.polygon([(4, 2), (13, 2), (11, 5), (13, 8), (4, 8)], 0xE02020)
    return c


def anim_colour(age):
    """The head dot is dark blue, the trail fades to a pale blue-grey."""
    t = age / 7
    head, tail = (0x1E, 0x60, 0xC0), (0xC8, 0xD4, 0xE8)
    r, g, b = (round(h + (e - h) * t) for h, e in zip(head, tail))
    return (r << 16) | (g << 8) | b


def anim_frame(frame):
    c = Canvas()
    for j in range(8):
        a = j * math.pi / 4
        age = (frame - j) % 8
        c.disc(8 + 5 * math.sin(a), 8 - 5 * math.cos(a), 1.6 + (0.6 if age == 0 else 0),
               anim_colour(age))
    return c


def go_image():
    """The Go button: a green disc with a white arrow pointing right."""
    c = Canvas()
    c.disc(8, 8, 7, 0x2E8B3E)
    c.disc(8, 8, 6, 0x3CB450)
    c.rect(4, 7, 5, 2, 0xFFFFFF)
    c.polygon([(8, 4), (12.5, 8), (8, 12)], 0xFFFFFF)
    return c


def search_bar_images():
    """Search: a magnifier; keyword: a text line; highlight: a marker stroke; find: a magnifier
    over a page."""
    search = Canvas()
    search.disc(6.5, 6.5, 5.5, 0x2060A0)
    search.disc(6.5, 6.5, 4, CLEAR)
    search.line(10, 10, 14.5, 14.5, 2.5, 0x2060A0)
    keyword = Canvas()
    keyword.rect(1, 4, 14, 8, 0x808080)
    keyword.rect(2, 5, 12, 6, 0xFFFFFF)
    keyword.rect(3, 7, 6, 2, 0x202020)
    highlight = Canvas()
    highlight.rect(1, 10, 14, 4, 0xFFE000)
    highlight.line(4, 11, 11, 3, 3, 0xD08000)
    highlight.polygon([(2.5, 13), (3, 10), (5.5, 12)], 0x202020)
    find = Canvas()
    find.rect(1, 1, 10, 13, 0x808080)
    find.rect(2, 2, 8, 11, 0xFFFFFF)
    find.disc(9.5, 9.5, 4, 0x2060A0)
    find.disc(9.5, 9.5, 2.6, 0xFFFFFF)
    find.line(12, 12, 15, 15, 2, 0x2060A0)
    return [search, keyword, highlight, find]


def write_bmp(path, images):
    width, height = SIZE * len(images), SIZE
    row_bytes = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(height - 1, -1, -1):  # bottom-up rows
        row = bytearray()
        for img in images:
            for r, g, b in img.px[y]:
                row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        pixels += row
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path + ".tmp", "wb") as f:
        f.write(header + info + pixels)
    os.replace(path + ".tmp", path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "skin", "default")
    os.makedirs(out, exist_ok=True)
    write_bmp(os.path.join(out, "TaskBar.bmp"), [tab_image(i) for i in range(11)])
    write_bmp(os.path.join(out, "MainAnimIcon.bmp"), [anim_frame(i) for i in range(8)])
    write_bmp(os.path.join(out, "Go.bmp"), [go_image()])
    write_bmp(os.path.join(out, "SearchBar.bmp"), search_bar_images())


if __name__ == "__main__":
    main()
