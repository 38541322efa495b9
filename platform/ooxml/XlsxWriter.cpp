/*
 * Builds a one-sheet workbook with libxlsxwriter under a temporary name and moves it to the target
 * path only when Close succeeds. The write methods check the cell name against the sheet's limits,
 * pass the content to the library and record in m_longest the longest text per column. FitColumn
 * derives a width from that record, so it belongs after the column's cells are written. Without a
 * successful Close, the destructor removes the temporary file and the target stays as it was.
 */
#include "platform/ooxml/XlsxWriter.h"

#include "platform/ooxml/ColumnName.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;
constexpr double kMaxWidth = 255.0;
// The longest text a spreadsheet cell holds.
constexpr qsizetype kMaxTextBytes = 32767;
} // namespace

XlsxWriter::XlsxWriter(const QString& path) : m_path(path)
{
    const QFileInfo info(path);
    // Placed in the target's own directory, so that the rename in Close stays within one file
    // system.
    QTemporaryFile reserve(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!reserve.open()) {
        m_error = reserve.errorString();
        return;
    }
    // Otherwise the file would be deleted when this constructor returns; from here on m_temporary
    // marks it for removal by the destructor.
    reserve.setAutoRemove(false);
    m_temporary = reserve.fileName();
    reserve.close();
    m_book = workbook_new(QFile::encodeName(m_temporary).constData());
    if (m_book)
        m_sheet = workbook_add_worksheet(m_book, nullptr);
    // Also reached when the book itself could not be created. Close reports this text when there
    // is no book.
    if (!m_sheet)
        m_error = QStringLiteral("The workbook cannot be created.");
}

XlsxWriter::~XlsxWriter()
{
    if (m_book) {
        // Never closed: nothing may reach the target.
        workbook_close(m_book);
    }
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
}

bool XlsxWriter::WriteText(const QString& cellName, const QString& text)
{
    int column = 0;
    int row = 0;
    // The column counts from 0 and the row from 1, hence the different comparisons; the library
    // counts both from 0, so "B3" is written as row 2, column 1.
    if (!m_sheet || !ParseCellName(cellName, column, row) || column >= kMaxColumns || row > kMaxRows)
        return false;
    const QByteArray bytes = text.toUtf8();
    // The limit is applied to UTF-8 bytes, not characters: 20000 two-byte letters make 40000 bytes
    // and are refused.
    if (bytes.size() > kMaxTextBytes)
        return false;
    if (worksheet_write_string(m_sheet, lxw_row_t(row - 1), lxw_col_t(column), bytes.constData(), nullptr)
        != LXW_NO_ERROR)
        return false;
    // A column's first entry starts at 0. Refused texts have returned before this and do not widen
    // the column.
    int& longest = m_longest[column];
    longest = std::max(longest, int(text.size()));
    return true;
}

bool XlsxWriter::WriteNumber(const QString& cellName, double value)
{
    int column = 0;
    int row = 0;
    if (!m_sheet || !ParseCellName(cellName, column, row) || column >= kMaxColumns || row > kMaxRows)
        return false;
    if (worksheet_write_number(m_sheet, lxw_row_t(row - 1), lxw_col_t(column), value, nullptr) != LXW_NO_ERROR)
        return false;
    int& longest = m_longest[column];
    // QString::number keeps six significant digits, so 1234567 counts as the 11 characters of
    // "1.23457e+06".
    longest = std::max(longest, int(QString::number(value).size()));
    return true;
}

bool XlsxWriter::WriteValue(const QString& cellName, const QString& text, const NumberSeparators& separators)
{
    // Empty text counts as success and leaves the cell unwritten, whatever its name.
    if (text.isEmpty())
        return true;
    const std::optional<CellNumber> number = ReadCellNumber(text, separators);
    if (!number)
        return WriteText(cellName, text);
    int column = 0;
    int row = 0;
    if (!m_sheet || !ParseCellName(cellName, column, row) || column >= kMaxColumns || row > kMaxRows)
        return false;
    // One format object per number format text, shared by the cells that use it. The workbook owns
    // it, so it is not freed here.
    lxw_format*& format = m_formats[number->format];
    if (!format) {
        format = workbook_add_format(m_book);
        if (!format)
            return false;
        format_set_num_format(format, number->format.toUtf8().constData());
    }
    if (worksheet_write_number(m_sheet, lxw_row_t(row - 1), lxw_col_t(column), number->value, format) != LXW_NO_ERROR)
        return false;
    int& longest = m_longest[column];
    // Measures the text as given, not the parsed value.
    longest = std::max(longest, int(text.size()));
    return true;
}

bool XlsxWriter::InsertPng(const QString& cellName, const QByteArray& png, double scale)
{
    int column = 0;
    int row = 0;
    // Written as a negated comparison so that a NaN scale is refused along with zero and negative
    // ones.
    if (!m_sheet || png.isEmpty() || !(scale > 0) || !ParseCellName(cellName, column, row) || column >= kMaxColumns
        || row > kMaxRows)
        return false;
    m_pictures.push_back(png);
    const QByteArray& kept = m_pictures.back();
    lxw_image_options options{};
    options.x_scale = scale;
    options.y_scale = scale;
    // Moves with the cells but keeps its size, as a pasted picture does.
    options.object_position = LXW_OBJECT_MOVE_DONT_SIZE;
    char description[] = "";
    options.description = description;
    if (worksheet_insert_image_buffer_opt(m_sheet, lxw_row_t(row - 1), lxw_col_t(column),
                                          reinterpret_cast<const unsigned char*>(kept.constData()),
                                          std::size_t(kept.size()), &options)
        != LXW_NO_ERROR) {
        // Keeps m_pictures to the images the sheet really took.
        m_pictures.pop_back();
        return false;
    }
    return true;
}

bool XlsxWriter::SetColumnWidth(int column, double width)
{
    // Widths are clamped rather than refused: 300 becomes 255 and -5 becomes 0. A column out of
    // range gives false.
    return m_sheet && column >= 0 && column < kMaxColumns
        && worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), std::clamp(width, 0.0, kMaxWidth),
                                nullptr)
        == LXW_NO_ERROR;
}

double XlsxWriter::FittedWidth(int characters)
{
    // Autofit gives the text's characters of the default font and a little more
    // than one character of margin; an empty column keeps the default width.
    if (characters <= 0)
        return LXW_DEF_COL_WIDTH;
    // 10 characters give 12.5; from 231 characters on the cap of 255 applies.
    return std::min(kMaxWidth, characters * 1.1 + 1.5);
}

bool XlsxWriter::FitColumn(int column)
{
    const auto found = m_longest.find(column);
    // A column without recorded text counts as 0 characters and so gets the default width.
    return SetColumnWidth(column, FittedWidth(found == m_longest.end() ? 0 : found->second));
}

bool XlsxWriter::Close(QString* error)
{
    if (!m_book) {
        if (error)
            *error = m_error;
        return false;
    }
    const lxw_error result = workbook_close(m_book);
    // workbook_close frees the book even when it fails, so both pointers are dropped before the
    // result is looked at. This keeps the destructor from closing it twice and makes later cell
    // writes return false.
    m_book = nullptr;
    m_sheet = nullptr;
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(result));
        return false;
    }
    // The file is complete at this point. If the rename fails, m_temporary stays set and the
    // destructor deletes the file.
    if (std::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_path).constData()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The temporary name no longer exists after the rename, so the destructor has nothing left to
    // remove.
    m_temporary.clear();
    return true;
}
