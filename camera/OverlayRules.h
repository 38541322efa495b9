#pragma once
// The rules of the overlay pages that need no window: which marker sizes a type
// uses and how they are labelled, the type's preview picture, the limits of a text
// overlay record, and the dated samples of the date list.

#include "libs/velcor/velcor.h"

#include <QDateTime>
#include <QStringList>

#include <cstdint>
#include <vector>

// One size of the marker record a type uses: 0..3 for size1..size4, and the key of
// its label.
struct MarkerSizeField
{
    int index;
    const char* labelKey;
};

// The sizes a marker type uses, in the order of the size fields; none for type 0
// or a type outside 0..5.
std::vector<MarkerSizeField> MarkerSizeFields(int type);
// The cross, rectangle and combined types turn; no marker and the circle do not.
bool MarkerHasRotation(int type);
// The picture resource of a type's preview, 0 when it has none.
int MarkerIconId(int type);
std::int32_t& MarkerSize(MarkerGeo& geo, int index);

// The record's enumerations held to their ranges: position 1..4, font size 0..6,
// background and weight 0..2, date format 0..3.
MarkerText ClampMarkerText(MarkerText text);

// The names of the date forms (first the "none" entry) and the text of "Sample";
// gives the entries of the date list for `now`.
QStringList OverlayDateEntries(const QStringList& formatNames, const QString& sampleText, const QDateTime& now);
