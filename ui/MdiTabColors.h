#pragma once
// The colours of the MDI tabs: each tab takes the next colour of a list in turn
// (four greys in the dark style, light tints otherwise), and in the dark style the
// tab bar's scroll and close buttons are drawn white.

#include <QColor>

#include <vector>

class QTabBar;

// The list the tabs take their colours from.
std::vector<QColor> MdiTabAutoColorList(bool dark);
// Makes the tab bar paint its tabs in the list's colours (again after a style change).
void SetMdiTabAutoColors(QTabBar* tabs, bool dark);
// White scroll and close buttons in the dark style, the style's own otherwise.
void SetMdiTabButtonImages(QTabBar* tabs, bool dark);
// The colour the tab at `index` is painted with; invalid when the bar has none.
QColor MdiTabColor(const QTabBar* tabs, int index);
