/*
 * Overwrites the fields of an existing defaults record with fixed test values. Two small helpers
 * fill the pens and brushes from one shared counter, so neighbouring records get different colours
 * and a mix-up between them shows after a round trip. The counter starts at 0 in each call, so the
 * values repeat from call to call, but adding or moving a helper call changes those after it.
 */
#pragma once
// A set of object defaults with every stored field off its factory value and
// within its rules, for the tests of saving and reading them back.

#include "measure/objects/ObjectDefaults.h"
#include "measure/objects/Text.h"

// Every record off its factory values.
inline void ChangeEveryRecord(ObjectDefaultsRecord& d)
{
    int n = 0;
    // Braced initialisers are evaluated left to right, so the first two fields use n before the
    // increment and the colour uses it after. The first call gives 1, width 1 and 0x010101, the
    // second 2, width 2 and 0x020202.
    const auto pen = [&n](LogPen& p) { p = LogPen{std::uint32_t(1 + n % 4), QPoint(1 + n % 8, 0), COLORREF(0x10101 * ++n)}; };
    // Takes the next number from the same counter as the pens: for the annulus the pen gets 5 and
    // the colour 0x050505, the brush gets 6 and 0x0C0C0C.
    const auto brush = [&n](int& on, LogBrush& b) {
        on = 1;
        b.color = COLORREF(0x20202 * ++n);
    };
    d.point.logpen.color = 0x123456;
    d.point.labelMix = 0x800;
    d.point.len = 12;
    for (AngleDefaults* a : {&d.angle, &d.angle4p}) {
        pen(a->logpen);
        a->labelMix = 0x800;
        a->marker = 1;
    }
    d.angle4p.arrow = 1;
    for (FilledShapeDefaults* f : {&d.arc, &d.circleHollowness}) {
        pen(f->logpen);
        f->labelMix = 0x800;
    }
    for (FilledShapeDefaults* f : {&d.annulus, &d.twoCircle, &d.rectangle, &d.ellipse}) {
        pen(f->logpen);
        brush(f->bBrush, f->logbrush);
        f->labelMix = 0x800;
    }
    for (Line2Defaults* l : {&d.profileDegree, &d.flatnessRatio, &d.parallel3}) {
        pen(l->logpen);
        l->labelMix = 0x800;
    }
    for (Line2Defaults* l : {&d.parallel, &d.parallel4, &d.parallelAny, &d.vertical, &d.verticalAny}) {
        pen(l->logpen);
        pen(l->logpenx);
        l->bPenX = 0;
        l->labelMix = 0x800;
    }
    d.parallelAny.cumulative = 1;
    pen(d.polyHollowness.logpen);
    d.polyHollowness.labelMix = 0x800;
    pen(d.circle.logpen);
    brush(d.circle.bBrush, d.circle.logbrush);
    d.circle.labelMix = 0x40;
    d.circle.bDiameter = 0;
    d.circle.bCenter = 1;
    d.circle.labelpos = 1;
    pen(d.line.logpen);
    // Replaces the whole record, so the pen made one line above is passed back in; without it that
    // pen would be lost.
    d.line = {d.line.logpen, 0x800, 3, 5, 1, 1, 1};
    pen(d.line3p.logpen);
    d.line3p.labelMix = 0x800;
    d.line3p.arrow = 2;
    d.arrow.logpen = {0, QPoint(4, 0), 0x445566};
    d.arrow.arrow = 1;
    pen(d.poly.logpen);
    brush(d.poly.bBrush, d.poly.logbrush);
    d.poly.labelMix = 0x80000;
    d.poly.bConnectionPoint = 1;
    pen(d.poly2.logpen);
    d.poly2.labelMix = 0x8;
    pen(d.curve1.logpen);
    d.curve1.labelMix = 0x800;
    d.curve1.bConnectionPoint = 0;
    pen(d.curve2.logpen);
    d.curve2.labelMix = 0x8000;
    d.curve2.labelpos = 1;
    d.curve2.bConnectionPoint = 0;
    pen(d.lineMulti.logpen);
    d.lineMulti.labelMix = 0x4000;
    d.lineMulti.labelpos = 1;
    d.scalebar = {{0, QPoint(150, 0), 0x0A0B0C}, 200, 0x111111, 0x222222, 2, 0, 1, 2};
    pen(d.text.logpen);
    brush(d.text.bBrush, d.text.logbrush);
    d.text.bPen = 1;
    d.text.logfont = MakeLogFont(QStringLiteral("Serif Test"), -30, 700, true);
    d.text.color = 0x333333;
    d.text.format = 2;
}

