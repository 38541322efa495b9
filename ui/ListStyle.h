#pragma once
// The colours the measurement panes' lists take from the user's settings and the
// visual manager.

class QAbstractScrollArea;
class QColor;
class QHeaderView;

// The text colour and the background of every row; an invalid colour leaves that
// part as it is.
void SetListColors(QAbstractScrollArea* list, const QColor& text, const QColor& background);

// The visual manager's header face and text on a list's header.
void ApplyVisualHeaderStyle(QHeaderView* header);
