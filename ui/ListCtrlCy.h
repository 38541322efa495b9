#pragma once
// A report list whose rows the user copies as text with Ctrl+C: the selected
// rows, or every row when none is selected, as TAB-separated cells and CR LF
// between rows (no header line). Base of the measurement list and of the lists
// that offer their rows for pasting elsewhere.
//
// The list shows any model; its columns are the header's sections.

#include <QList>
#include <QStringList>
#include <QTreeView>

class CListCtrlCy : public QTreeView
{
    Q_OBJECT
public:
    explicit CListCtrlCy(QWidget* parent = nullptr);

    // Puts the rows on the clipboard as Unicode text. False when the list has no
    // columns or the rows give no text.
    bool CopyToClipboard();
    // The cell texts of the rows that CopyToClipboard copies.
    QList<QStringList> RowsToCopy() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
