#pragma once
// What the calibration and magnification dialogs read from and show in their
// fields: typed numbers, magnification names, resolutions and the label drawn
// beside the calibration line. No widgets here.

#include <QChar>
#include <QString>

// Reads a plain decimal number (sign, digits, one decimal separator, exponent):
// blanks around it are dropped and nothing else may follow. The separator is
// the user's or a point. Hexadecimal forms, "inf" and "nan" are no numbers.
bool ParsePlainNumber(const QString& text, QChar separator, double& value);

// The name a magnification is stored under: the text trimmed, a bare number
// followed by "X" ("40" and "40x" both give "40X"); any other text stays as
// typed ("40 x", "Objective").
QString NormaliseMagnificationName(const QString& text, QChar separator);

// The longest name a magnification entry holds.
inline constexpr int kMaxMagnificationName = 31;

// A value with a fixed number of decimals (0 to 6) and the user's separator.
QString FormatFixedDecimals(double value, int decimals, QChar separator);

// A resolution the tables accept: strictly between the smallest normal float and
// the largest float.
bool IsStorableResolution(double resolution);

enum class CalibrationOutcome
{
    Resolution, // a resolution was found
    NoNumber,   // the length is empty or no number: nothing is shown
    TooSmall,   // "ids_calibratedlgtoosmall"
    TooBig,     // "ids_calibratedlgtoobig"
};

// The resolution (pixels per metre) of a line of `pixels` image pixels that is
// `lengthText` long in a unit of which `unitFactor` make one metre.
CalibrationOutcome ComputeCalibration(double pixels, const QString& lengthText, double unitFactor, QChar separator,
                                      double& resolution);

// The text of the outcome's message ("" for a resolution or no number).
QString CalibrationOutcomeKey(CalibrationOutcome outcome);

// The label drawn beside the calibration line: "%.3f %s, %.3f %s" with the pixel
// length, the pixels' name, the typed length (0 when it is no number) and the
// unit's abbreviation; always three decimals.
QString CalibrationLineLabel(double pixels, const QString& pixelsText, const QString& lengthText,
                             const QString& unitAbbreviation, QChar separator);
