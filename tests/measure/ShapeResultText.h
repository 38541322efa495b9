// What a measurement object reports, as text, for tests that compare it with
// the values a user reads in the results: the rows, one row's value, and
// numbers with the current length, area and angle units.
#pragma once

#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/Shape.h"
#include "measure/objects/ShapeDetails.h"

#include <QString>

#include <vector>

struct ShapeResultText
{
    static QString T(const char* key) { return parlo_string(QLatin1String(key)); }
    static std::vector<ResultRow> Rows(Shape* shape)
    {
        ShapeDetails details;
        details.flags = kDetailsRows;
        shape->GetDetails(&details, false);
        return details.rows;
    }
    // The value of the nth row of that name ("<none>" when there is none).
    static QString Value(Shape* shape, const QString& name, int nth = 0)
    {
        for (const ResultRow& row : Rows(shape))
            if (row.name == name && nth-- == 0)
                return row.value;
        return QStringLiteral("<none>");
    }
    static QString Px(QString value, bool area = false)
    {
        area ? AppendAreaUnit(value, false) : AppendLengthUnit(value, false);
        return value;
    }
    static QString Deg(QString value)
    {
        AppendAngleUnit(value);
        return value;
    }
};
