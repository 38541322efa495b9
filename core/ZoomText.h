#pragma once
// The texts of the main toolbar's zoom box: what a zoom shows as, and what a typed
// or chosen text asks for.

#include <QChar>
#include <QString>

#include <array>

struct ZoomBoxRequest
{
    enum class Kind { None, Fit, Percent };
    Kind kind = Kind::None;
    int fitMode = 0;      // -1 width, -2 height, -3 whole image
    double percent = 0.0; // for Kind::Percent; may be 0 or below, which zooms nothing
};

// Reads a zoom box text. Leading blanks and tabs are skipped; a text equal to one
// of the three fit texts asks for its fit mode (-1, -2, -3); otherwise a number
// (written with `decimalSeparator`) followed by nothing, or by blanks and tabs, one
// "%" and blanks and tabs. Anything else asks for nothing.
ZoomBoxRequest ParseZoomBoxText(const QString& text, const std::array<QString, 3>& fitTexts, QChar decimalSeparator);

// The percentage of numerator/denominator: whole when it divides evenly, else with
// one decimal ("66.7%"). The denominator must not be 0.
QString ZoomBoxText(unsigned numerator, unsigned denominator, QChar decimalSeparator);
