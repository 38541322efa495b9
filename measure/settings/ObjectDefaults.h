#pragma once
// The drawing records new objects copy, one per object type. Reading and saving
// them comes with the settings store; until then each holds its factory values.

#include "measure/objects/ShapeTypes.h"

#include <cstdint>

struct PointDefaults
{
    LogPen logpen{0, QPoint(0, 0), 0xFF3E00};
    std::uint64_t labelMix = 0x2;
    int len = 8;
};

struct ObjectDefaultsRecord
{
    PointDefaults point;
};

ObjectDefaultsRecord& ObjectDefaults();
