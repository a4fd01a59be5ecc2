#!/usr/bin/env python3
"""Draws the 16-colour toolbar pictures of the standard menu (run from this folder)."""
import struct

# The 16 standard colours, by letter.
PALETTE = {
    'k': (0, 0, 0), 'm': (128, 0, 0), 'g': (0, 128, 0), 'o': (128, 128, 0),
    'n': (0, 0, 128), 'p': (128, 0, 128), 't': (0, 128, 128), 'd': (128, 128, 128),
    's': (192, 192, 192), 'r': (255, 0, 0), 'G': (0, 255, 0), 'y': (255, 255, 0),
    'b': (0, 0, 255), 'M': (255, 0, 255), 'c': (0, 255, 255), 'w': (255, 255, 255),
}
ORDER = list(PALETTE)


def write_bmp(name, rows):
    h, w = len(rows), len(rows[0])
    assert all(len(r) == w for r in rows), name
    stride = ((w + 1) // 2 + 3) // 4 * 4
    pixels = b''
    for row in reversed(rows):
        line = bytearray(stride)
        for x, ch in enumerate(row):
            i = ORDER.index(ch)
            line[x // 2] |= i << (4 if x % 2 == 0 else 0)
        pixels += bytes(line)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE.values())
    offset = 14 + 40 + len(palette)
    header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
    with open(name, 'wb') as f:
        f.write(header + info + palette + pixels)


def save():
    # A diskette: navy body, white label with two lines at the top, grey shutter below.
    return [
        'ssssssssssssssss',
        'skkkkkkkkkkkkkks',
        'sknwwwwwwwwwwnks',
        'sknwwwwwwwwwwnks',
        'sknwddddddddwnks',
        'sknwwwwwwwwwwnks',
        'sknwddddddddwnks',
        'sknwwwwwwwwwwnks',
        'sknnnnnnnnnnnnks',
        'sknnnnnnnnnnnnks',
        'sknnssssssssnnks',
        'sknnsskkssssnnks',
        'sknnsskkssssnnks',
        'sknnsskkssssnnks',
        'sskkkkkkkkkkkkks',
        'ssssssssssssssss',
    ]


def table(mark, colour):
    # Four rows of a table, the third highlighted, with a mark at the bottom right: a plus to
    # insert a row, a cross to delete one.
    rows = [list(r) for r in [
        'kkkkkkkkkkkkkss',
        'kwwwwkwwwwwwkss',
        'kkkkkkkkkkkkkss',
        'kwwwwkwwwwwwkss',
        'kkkkkkkkkkkkkss',
        'kyyyykyyyyyykss',
        'kyyyykyyyyyykss',
        'kkkkkkkkkkkkkss',
        'kwwwwkwwwwwwkss',
        'kkkkkkkkkkkkkss',
    ]]
    rows = [r + ['s'] for r in rows] + [['s'] * 16 for _ in range(6)]
    for i in range(6):
        if mark == 'plus':
            for d in (0, 1):
                rows[9 + i][12 + d] = colour
                rows[11 + d][10 + i] = colour
        else:
            for d in (0, 1):
                rows[10 + i][9 + i + d] = colour
                rows[15 - i][9 + i + d] = colour
    return [''.join(r) for r in rows]


write_bmp('Save.bmp', save())
write_bmp('Invoeg.bmp', table('plus', 'g'))
write_bmp('Del_rij.bmp', table('cross', 'r'))
