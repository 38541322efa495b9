#pragma once
// The cells of a workbook's sheets as text: shared strings, inline strings,
// formula strings and numbers as the file stores them.

#include <QMap>
#include <QString>
#include <QStringList>

class XlsxReader
{
public:
    // Reads the workbook; false with a reason when it is not a readable .xlsx.
    bool Open(const QString& path, QString* error = nullptr);

    QStringList SheetNames() const { return m_names; }
    // The non-empty cells of the sheet (0-based), keyed by cell name ("B3").
    QMap<QString, QString> Cells(int sheet = 0) const;
    // One cell's text, empty when the cell or the sheet does not exist.
    QString Cell(const QString& name, int sheet = 0) const;

private:
    QStringList m_names;
    QList<QMap<QString, QString>> m_sheets;
};
