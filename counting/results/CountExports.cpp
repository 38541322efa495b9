/*
 * Exports the results of a count as CSV text or as a workbook with the counted picture below the
 * data. Both forms take their rows from CountExportRows, which drops the summary rows and the
 * index column of a per-object list. The CSV bytes are made before a path is asked for, then saved
 * as a whole. A workbook is written to a new temporary file and handed to the desktop to open.
 * Message boxes and the path choice run with the view's interaction switched off.
 */
#include "counting/results/CountExports.h"

#include "core/ErrorBoxes.h"
#include "core/ProgramTempFolder.h"
#include "counting/results/CountResultModel.h"
#include "counting/results/MFCListCtrlCountResult.h"
#include "imaging/DibConvert.h"
#include "imaging/PackedDib.h"
#include "measure/objects/MeasureRows.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/WholeFile.h"
#include "platform/ooxml/ColumnName.h"
#include "platform/ooxml/OpenWithDesktop.h"
#include "platform/ooxml/XlsxWriter.h"
#include "ui/FileFilter.h"
#include "ui/Texts.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

namespace {

// Override cursors form a stack, so the destructor brings back whatever cursor was in force
// before, on each way out of the scope.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Clears the view's interaction for the life of a dialog or box over it.
class NoInteraction
{
public:
    explicit NoInteraction(CScopeView* view) : m_view(view)
    {
        if (m_view)
            m_view->Dialogs().interactive = false;
    }
    ~NoInteraction()
    {
        if (m_view)
            m_view->Dialogs().interactive = true;
    }
    NoInteraction(const NoInteraction&) = delete;
    NoInteraction& operator=(const NoInteraction&) = delete;

private:
    // A plain pointer that is not owned: the view has to outlive this object, as the destructor
    // writes to it.
    CScopeView* m_view;
};

QString WorkbookMimeTypeName()
{
    return QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
}

QString ChooseCsvPath(CScopeView* view, const CountCsvPathChooser& choose)
{
    NoInteraction quiet(view);
    // A supplied chooser replaces the dialog, and its path is used exactly as returned, without an
    // added suffix.
    if (choose)
        return choose();
    const QStringList filters = QtNameFilters(MakeFileFilter(QStringLiteral("CSV Files|*.csv")));
    // The dialog asks before it replaces an existing file.
    QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), QString(),
                                                filters.join(QStringLiteral(";;")));
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    return path;
}

} // namespace

// In a per-object list a negative tag marks a summary row. Other lists keep their rows and cells
// unchanged, whatever the tag.
std::vector<QStringList> CountExportRows(const CountResultModel& model, double f)
{
    std::vector<QStringList> rows;
    for (const CountResultRow& row : model.Rows(f)) {
        if (model.PerObject() && row.tag < 0)
            continue; // the average and total rows
        QStringList cells = row.cells;
        if (model.PerObject() && !cells.isEmpty())
            cells.removeFirst(); // the index
        rows.push_back(cells);
    }
    return rows;
}

// Cuts the same leading column as CountExportRows. The two must change together, or the headers
// would stand over the wrong values.
QStringList CountExportHeaders(const CountResultModel& model)
{
    QStringList headers = model.Headers();
    if (model.PerObject() && !headers.isEmpty())
        headers.removeFirst();
    return headers;
}

// The CSV has no header line. Lines are joined by CR LF with none after the last, so an empty list
// gives empty text, preceded by the byte order mark in UTF-8.
QByteArray CountCsvBytes(const CountResultModel& model, double f, bool utf8)
{
    const bool dropShare = model.PerObject() && !(model.TotalArea() > 0);
    QStringList lines;
    for (QStringList cells : CountExportRows(model, f)) {
        // Without a positive total area the second to last cell is removed: of five cells, the one
        // at index 3 goes and the last moves up. This happens before the quoting and joining, so
        // no empty field remains.
        if (dropShare && cells.size() >= 2)
            cells.removeAt(cells.size() - 2);
        for (QString& cell : cells)
            cell = CsvCell(cell);
        lines << cells.join(QLatin1Char(','));
    }
    const QString text = lines.join(QStringLiteral("\r\n"));
    if (utf8)
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    return text.toLocal8Bit();
}

QByteArray CountPicturePng(const PackedDib* image)
{
    // A negative height is valid and means rows stored from the top down, so zero alone is
    // refused; the sign is dropped for the picture below.
    if (!image || image->biWidth <= 0 || image->biHeight == 0)
        return {};
    // Every picture is the 24-bit form: the rows of a high-depth image are wider
    // than its bit count says.
    DibHandle converted;
    const PackedDib* source = image;
    if (IsHighDepthRgb(image)) {
        // The converted image belongs to this handle, and source merely points into it, so the
        // handle has to live until the pixels are copied. A failed conversion leaves source null,
        // which the next test catches.
        converted.reset(HighDepthTo24Bit(image));
        source = converted.get();
    }
    if (!source || source->biBitCount != 24)
        return {};
    const int width = source->biWidth;
    const int height = source->biHeight < 0 ? -source->biHeight : source->biHeight;
    QImage picture(width, height, QImage::Format_RGB888);
    if (picture.isNull())
        return {};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = DibRow(source, y);
        uchar* out = picture.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // The bitmap stores blue, green, red while RGB888 wants red first, so the outer two
            // bytes of each pixel change places.
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return {};
    return png;
}

bool WriteTextWorkbook(const QString& path, const std::vector<QStringList>& rows, QString* error)
{
    XlsxWriter writer(path);
    const NumberSeparators separators = NumberSeparators::User();
    int columns = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            // An empty cell is left out of the sheet, but the column number still counts it, so
            // later values keep their columns.
            if (rows[r][c].isEmpty())
                continue;
            // The header row and the first column (the names) are text.
            if (r == 0 || c == 0)
                writer.WriteText(CellName(c, int(r) + 1), rows[r][c]);
            else
                writer.WriteValue(CellName(c, int(r) + 1), rows[r][c], separators);
        }
        // Rows may differ in length; the widest one decides how many columns are fitted.
        columns = std::max(columns, int(rows[r].size()));
    }
    for (int c = 0; c < columns; ++c)
        writer.FitColumn(c);
    return writer.Close(error);
}

bool WriteCountWorkbook(const QString& path, const CountResultModel& model, double f, const PackedDib* image,
                        QString* error)
{
    XlsxWriter writer(path);
    const QStringList headers = CountExportHeaders(model);
    for (int c = 0; c < headers.size(); ++c)
        writer.WriteText(CellName(c, 1), headers[c]);
    const std::vector<QStringList> rows = CountExportRows(model, f);
    const NumberSeparators separators = NumberSeparators::User();
    // Row 1 holds the headers. The row number rises even for a row whose cells are all empty,
    // which keeps the picture's position below right.
    int sheetRow = 2;
    for (const QStringList& cells : rows) {
        for (int c = 0; c < cells.size(); ++c) {
            if (cells[c].isEmpty())
                continue;
            // The category is a name; the values are numbers where they read as ones.
            if (c == 0)
                writer.WriteText(CellName(c, sheetRow), cells[c]);
            else
                writer.WriteValue(CellName(c, sheetRow), cells[c], separators);
        }
        ++sheetRow;
    }
    for (int c = 0; c < headers.size(); ++c)
        writer.FitColumn(c);
    if (image) {
        // Below the data with one row between; two thirds of the image's pixel
        // count in points, which is 8/9 of its pixels at 96 dpi.
        const QByteArray png = CountPicturePng(image);
        // Five data rows fill sheet rows 2 to 6, row 7 stays empty and the picture starts at row
        // 8, which is 5 + 3. A picture that cannot be made is left out, and the workbook is still
        // written.
        if (!png.isEmpty())
            writer.InsertPng(CellName(0, int(rows.size()) + 3), png, 8.0 / 9.0);
    }
    return writer.Close(error);
}

// Returns an empty string when the file could not be created or written. Once it is written, a
// path comes back even if the desktop did not open it.
QString OpenNewWorkbook(const std::function<bool(const QString& path, QString* error)>& write, CScopeView* view)
{
    WaitCursor wait;
    QString path;
    {
        // Creating the file reserves a unique name. Automatic removal is turned off, and the inner
        // scope closes the file before write opens the same path, so the name outlives this
        // object.
        QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("count-XXXXXX.xlsx")));
        if (file.open()) {
            file.setAutoRemove(false);
            path = file.fileName();
        }
    }
    if (path.isEmpty()) {
        const int code = errno != 0 ? errno : EACCES;
        NoInteraction quiet(view);
        ShowErrorCodeBox(std::uint32_t(code));
        return {};
    }
    QString error;
    if (!write(path, &error)) {
        // The reserved file already exists, so a failed write must remove it or an unusable
        // workbook would stay in the temporary folder.
        QFile::remove(path);
        NoInteraction quiet(view);
        AfxMessageBox(error.isEmpty() ? Text(u"ids_errgeneric") : error, MB_ICONINFORMATION);
        return {};
    }
    switch (OpenWithDesktop(path, WorkbookMimeTypeName())) {
    case DesktopOpenResult::Opened:
        return path;
    case DesktopOpenResult::NoHandler: {
        // The workbook is the user's all the same: it stays where they can open
        // it later, and the box says where.
        const QString kept = KeepExportInDocuments(path);
        NoInteraction quiet(view);
        AfxMessageBox(Text(u"ids_noexcel") + QLatin1Char('\n') + Text(u"ids_exportkept").arg(kept),
                      MB_ICONEXCLAMATION);
        return kept;
    }
    case DesktopOpenResult::Failed: {
        constexpr std::uint32_t kGenericFailure = 0x80004005u;
        NoInteraction quiet(view);
        ShowErrorCodeBox(kGenericFailure);
        return path;
    }
    }
    return path;
}

void ExportCountCsv(CMFCListCtrlCountResult& list, const CountCsvRoad& road)
{
    CScopeView* view = list.AttachedView();
    if (!view || list.GetRowCount() <= 0)
        return;
    // The rows as shown now, before the dialog gives the list a chance to change.
    const bool utf8 = AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("CSVUTF8"), 0) != 0;
    const QByteArray bytes = CountCsvBytes(list.Model(), list.PixelSize(), utf8);
    const QString path = ChooseCsvPath(view, road.choosePath);
    if (path.isEmpty())
        return;
    // Written beside the target and renamed into place: a failure leaves no
    // partial file and an existing file as it was.
    const WholeFileResult saved = SaveWholeFileWith(path, [&bytes, &road](QIODevice& device) {
        // Zero means success here. A fault code from the road ends the save before any byte is
        // written and is passed on as it is; a failed write gives -1.
        if (const int fault = road.writeFault ? road.writeFault() : 0)
            return fault;
        return WriteAll(device, bytes) ? 0 : -1;
    });
    if (!saved) {
        errno = saved.CodeOrDefault();
        ShowLastErrorBox();
    }
}

QString ExportCountExcel(CMFCListCtrlCountResult& list)
{
    CScopeView* view = list.AttachedView();
    if (!view || list.GetRowCount() <= 0)
        return {};
    const CountResultModel& model = list.Model();
    const double f = list.PixelSize();
    const PackedDib* image = view->Document()->Image();
    // The lambda holds references to locals, which is sound because OpenNewWorkbook calls it
    // before returning. A null image gives a workbook without a picture.
    return OpenNewWorkbook(
        [&](const QString& path, QString* error) { return WriteCountWorkbook(path, model, f, image, error); },
        view);
}
