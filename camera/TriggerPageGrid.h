#pragma once
// The grid the trigger group lays its pages out on: every page places its rows
// under the one before it, with the same margins, row height and columns.

struct TriggerPageGrid
{
    int width = 220;      // the group's width as made
    int margin = 4;
    int row = 24;         // one row's height
    int labelWidth = 56;  // the names left of the combos
    int right = 64;       // the values at the right edge

    int Full() const { return width - 2 * margin; }
    int Half() const { return width / 2; }
};
