#pragma once
// Checks of what a window shows, for tests that open the program's windows:
//  - no two visible sibling controls overlap (a group box around its controls,
//    or a frame drawn around them, is no overlap);
//  - every visible label, button and tab shows its whole text, unless it elides
//    by design and shows the whole text as its tooltip (the main window's pane
//    tabs always show theirs whole);
//  - every enabled text stands out from what it is drawn on (contrast 4.5 : 1);
//  - every visible button has an icon or a text;
//  - every visible toolbar button has a tooltip;
//  - every visible slider, spin box and edit has a label: a label whose buddy it
//    is, a label or check box right before it on its row or right above it, a
//    titled group box around it alone, or an accessible name; a value box right
//    beside a slider is named by the slider's label, the edit a control of parts
//    hands its focus to by the control's label.
// Each problem is one line naming the widget by its path of class and object
// names from the checked window, then what is wrong.

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

// A problem let through, with the reason. Both patterns are regular expressions
// matched anywhere in the problem's line: `where` against the widget's path,
// `what` against the rest.
struct WidgetCheckAllowance
{
    const char* where;
    const char* what;
    const char* reason;
};

QStringList CheckWidgetTree(const QWidget* root, const std::vector<WidgetCheckAllowance>& allowed = {});

// A widget's path from `root`: "Class#object/Class#object".
QString WidgetPath(const QWidget* root, const QWidget* widget);
