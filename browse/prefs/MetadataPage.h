#pragma once
// The metadata page of the preferences: which metadata fields are written, the
// values the program cannot fill itself and, in the astronomy edition, FITS
// keywords of the user's own. It works on the run's store (g_metadataDefs) directly,
// so every change is in force at once; Apply stores the whole store in the profile.
//
// The list's rows carry only their id (built-in field, user field 1 to 254, or the
// add row 0); the page draws every cell.

#include <QSize>
#include <QWidget>

#include <functional>

class MetadataDefs;
class QLabel;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QTableWidget;
class CEditDlg;
class CFitsAddDlg;

class CMetadataPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kListId = 1136;
    static constexpr int kDescriptionId = 1141;

    explicit CMetadataPage(MetadataDefs& defs, QWidget* parent = nullptr);

    // Translation, the explanation, the columns and the rows.
    void OnInitDialog();
    // Stores the values and the user fields.
    void OnApply();

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified = true);

    QTableWidget* List() const { return m_list; }
    // The id of a row (see above); -1 for no such row.
    int RowId(int row) const;
    // The column of the switches: 2 in the astronomy edition, else 1.
    int EnabledColumn() const;

    void RefillList();
    void OnListClick(int row, int column);
    void OnListDblClk(int row, int column);
    void OnListKeyDown(int key);

    // Draws one cell of the list.
    void DrawListItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);

signals:
    void modifiedChanged(bool modified);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetColumnWidths();
    void DrawText(QPainter* painter, const QRect& cell, const QString& text, const QColor& color);

    MetadataDefs& m_defs;
    // The astronomy edition's page: FITS keywords and the user's own fields.
    const bool m_astronomy;
    QTableWidget* m_list;
    QLabel* m_description;
    QSize m_glyph; // measured on the first drawn row
    bool m_modified = false;
    bool m_initialised = false;
};
