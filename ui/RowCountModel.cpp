/*
 * Brackets each count change with the model's begin and end calls, as attached views require.
 */
#include "ui/RowCountModel.h"

#include <algorithm>

void RowCountModel::ResetRows(int rows)
{
    beginResetModel();
    m_rows = std::max(0, rows);
    endResetModel();
}

void RowCountModel::ResizeRows(int rows)
{
    rows = std::max(0, rows);
    if (rows > m_rows) {
        // Row ranges are inclusive: growing from 3 to 5 inserts rows 3 to 4.
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
}
