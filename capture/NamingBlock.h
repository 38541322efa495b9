#pragma once
// The naming block that the capture pages share (the trigger output page and the
// timed-capture wizard): the name-format and subfolder boxes and the sample name
// under them. The sample itself is BuildOutputSamplePath.

class QComboBox;

// The name format in which running numbers are given instead of a time stamp.
inline constexpr int kNumberedNameFormat = 6;

// The six time-stamp styles, then "ids_nameformatnnnn"; `current` is selected
// (clamped to the list).
void FillNameFormatCombo(QComboBox* combo, int current);

// The subfolder schemes: none and the two date layouts, or, in the astronomy
// edition, the eight combinations of target and date. `current` is selected
// (clamped to the list).
void FillSubfolderCombo(QComboBox* combo, bool astronomy, int current);
