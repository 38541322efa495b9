#pragma once
// A table model over rows kept elsewhere: it knows only how many there are, and
// tells its views when the list starts anew or rows come or go at its end. The
// texts are the subclass's, read from the rows' owner.

#include <QAbstractTableModel>

class RowCountModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }

    // Starts anew with `rows` rows (none for a negative count).
    void ResetRows(int rows);
    // Adds rows at the end or removes the last ones, to `rows` rows.
    void ResizeRows(int rows);

private:
    int m_rows = 0;
};
