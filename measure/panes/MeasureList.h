#pragma once
// The table of the measurement pane: a row per measured object or typed group of
// the active set's current layer, then the statistic and user rows, a column per
// shown slot of the column table. The list keeps no measured data: each cell is
// made when the view asks for it, from the row sequence of the layer, which is
// kept only until the next change reaches the list.

#include "measure/objects/MeasureChange.h"
#include "ui/ListCtrlCy.h"

#include <vector>

class MeasureListModel;
class QColor;
class QPoint;
class Shape;
struct MeasureColumnTable;
struct MeasurementContext;

class CMeasureList : public CListCtrlCy, public MeasureListReceiver
{
    Q_OBJECT
public:
    // The header's context menu, which the measurement settings provide: the list,
    // the column under the click (-1 for the header's empty part) and the screen
    // point. Without one the header has no menu.
    using HeaderMenuHandler = void (*)(CMeasureList& list, int column, const QPoint& screenPos);

    // The list shows and its header menu edits the context's settings.
    explicit CMeasureList(MeasurementContext& context, QWidget* parent = nullptr,
                          HeaderMenuHandler headerMenu = nullptr);
    ~CMeasureList() override;

    // One column per shown slot (slot 0 the only one of the row-number kind), the
    // widths from the slots; false when there is no header.
    bool CreateColumns();
    // The columns' widths back into their slots.
    void StoreColumnWidths();
    // What a list made and gone without ever being shown leaves in the column
    // table: each shown slot's width within the limits of ColumnWidthForSlot.
    static void StoreUnshownColumnWidths(MeasureColumnTable& table);
    // All rows anew, as many as the current layer has (none without a current layer).
    void RebuildRows();
    // Rows added or removed at the end until the count is right, then all redrawn.
    void SyncRowCount();
    void RedrawShapeRows(const MeasureChangeInfo* info) override;
    void RedrawAllRows() override;
    // The row of the last selected object (or of its group) becomes the current
    // row, scrolled into view; none when there is no such row.
    void TrackSelectedShape() override;

    // The width a column gets for a slot's stored width: at least 16 pixels, at
    // most 512 at 96 dpi scaled to the screen.
    static int ColumnWidthForSlot(int storedWidth);
    // The column table slot and kind of a list column.
    int SlotOfColumn(int column) const;
    int KindOfColumn(int column) const;
    int RowCount() const;
    // The tracked row, -1 for none.
    int HotRow() const { return m_hotRow; }
    // The cell text as the view shows it.
    QString CellText(int row, int column) const;

    // Text and background of the rows; an invalid colour keeps the style's.
    void SetColors(const QColor& text, const QColor& background);
    // The header in the colours of the installed visual style.
    void ApplyHeaderStyle();

    HeaderMenuHandler HeaderMenu() const { return m_headerMenu; }
    MeasurementContext& Context() const { return m_context; }
    // A right click on the header at a point of the header.
    void OnHeaderRightClick(const QPoint& pos);

    // The rows' objects: an object row its object, a group row its members.
    std::vector<::Shape*> ShapesOfRows(const std::vector<int>& rows) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // MeasureListReceiver
    void RebuildAllRows() override { RebuildRows(); }
    void AdjustRowCount() override { SyncRowCount(); }

    void OnClicked();
    void DeleteSelectedRows(bool shiftHeld);
    int WantedRowCount() const;
    void RedrawRow(int row);
    void RedrawRows(int first, int last);

    MeasurementContext& m_context;
    MeasureListModel* m_model;
    HeaderMenuHandler m_headerMenu;
    int m_hotRow = -1;
};
