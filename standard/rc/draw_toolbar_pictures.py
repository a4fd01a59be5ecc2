#!/usr/bin/env python3
"""Draws the 16-colour toolbar pictures of the standard menu (run from this folder)."""
# The palette and the writer are the dialog pictures' own.
from draw_dialog_pictures import write_bmp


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


if __name__ == '__main__':
    write_bmp('Save.bmp', save())
    write_bmp('Invoeg.bmp', table('plus', 'g'))
    write_bmp('Del_rij.bmp', table('cross', 'r'))
