/*
 * Runs the modal mosaic dialog: one page picks the images, the other sets the grid, paper, texts
 * and font. Both pages work on the sheet's shared state, which is the Available and Selected
 * lists, the page font, the settings reference and the PagesDirty flag. A change goes through
 * ApplyDirtyRule, and applying the images page then checks the grid and calls RenderPages, which
 * passes everything to RenderMosaicPages and forwards the finished pages to the receiver. The
 * settings page may not be initialised yet when the images page changes its grid, so its fields
 * hold the values and its controls are filled from them later.
 */
#include "browse/MosaicSheet.h"

#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/PostedMessage.h"
#include "ui/NamedControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The range SaveExchange accepts for typed columns and rows.
constexpr int kGridMin = 1;
constexpr int kGridMax = 100000;
// The resolution of page setup when the machine has no printer.
constexpr int kNoPrinterDpi = 600;

QString Text(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

QLabel* NamedLabel(int id, QWidget* parent)
{
    // The object name is built from the control's number, so 1441 gives "1441_label".
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("%1_label").arg(id));
    return label;
}

// The menu font of the system at a cell height of 16 pixels.
QFont DefaultPageFont()
{
    QFont font = QFontInfo(QFont()).family().isEmpty() ? QFont() : QFont(QFontInfo(QFont()).family());
    // Setting pixels rather than points lets MosaicFontHeight return 16 directly for the caption
    // strip.
    font.setPixelSize(16);
    return font;
}

} // namespace

// --- Common base -----------------------------------------------------------------

void CMosaicPage::ApplyDirtyRule()
{
    // The flag sits on the sheet, so a change on either page makes the images page draw at the
    // next apply. With no image chosen there is nothing to draw and the flag drops.
    m_sheet->PagesDirty = !m_sheet->Selected.empty();
    SetModified(m_sheet->PagesDirty);
}

// --- Images page -------------------------------------------------------------------

CPageImgList::CPageImgList(CMosaicSheet* sheet) : CMosaicPage(sheet)
{
    SetCaption(Text("ids_mosaicimage"));
    m_available = Named(new QListWidget(this), 1441);
    m_selected = Named(new QListWidget(this), 1440);
    for (QListWidget* list : {m_available, m_selected}) {
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        // Rows must stay in insertion order: OnAdd uses a row number as an index into Available,
        // and OnRemove uses one as an index into Selected. Sorting would pair names with the wrong
        // images.
        list->setSortingEnabled(false);
    }
    m_add = Named(new QPushButton(this), 1437);
    m_addAll = Named(new QPushButton(this), 1445);
    m_remove = Named(new QPushButton(this), 1438);
    m_clear = Named(new QPushButton(this), 1439);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_add, m_addAll, m_remove, m_clear})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QGridLayout(this);
    layout->addWidget(NamedLabel(1441, this), 0, 0);
    layout->addWidget(NamedLabel(1440, this), 0, 2);
    layout->addWidget(m_available, 1, 0);
    layout->addLayout(buttons, 1, 1);
    layout->addWidget(m_selected, 1, 2);

    connect(m_add, &QPushButton::clicked, this, &CPageImgList::OnAdd);
    connect(m_addAll, &QPushButton::clicked, this, &CPageImgList::OnAddAll);
    connect(m_remove, &QPushButton::clicked, this, &CPageImgList::OnRemove);
    connect(m_clear, &QPushButton::clicked, this, &CPageImgList::OnClear);
    connect(m_available, &QListWidget::itemSelectionChanged, this, &CPageImgList::UpdateButtons);
    connect(m_selected, &QListWidget::itemSelectionChanged, this, &CPageImgList::UpdateButtons);
}

void CPageImgList::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_PROPPAGE_MOSAICMEDIUM"));
    for (const MosaicImageEntry& entry : m_sheet->Available)
        m_available->addItem(entry.Name);
    // The list opens with its first entry selected.
    if (m_available->count() > 0)
        m_available->item(0)->setSelected(true);
    // Needed for an empty list too, where no item is selected and so no selection signal arrives
    // to set the buttons.
    UpdateButtons();
}

void CPageImgList::UpdateButtons()
{
    m_add->setEnabled(!m_available->selectedItems().isEmpty());
    m_addAll->setEnabled(m_available->count() > 0);
    m_remove->setEnabled(!m_selected->selectedItems().isEmpty());
    m_clear->setEnabled(m_selected->count() > 0);
}

void CPageImgList::OnAdd()
{
    if (m_available->selectedItems().isEmpty())
        return;
    // Entries are added in list order, not in the order they were clicked. They are copied and
    // stay in Available, so the same image can be chosen more than once.
    for (int i = 0; i < m_available->count() && std::size_t(i) < m_sheet->Available.size(); ++i) {
        if (!m_available->item(i)->isSelected())
            continue;
        m_sheet->Selected.push_back(m_sheet->Available[std::size_t(i)]);
        m_selected->addItem(m_sheet->Available[std::size_t(i)].Name);
    }
    // Adding chosen entries always goes back to the grid rule.
    m_sheet->PagesetPage()->ApplyGridRule();
    ApplyDirtyRule();
    m_available->clearSelection();
    UpdateButtons();
}

void CPageImgList::OnAddAll()
{
    if (m_available->count() == 0)
        return;
    for (const MosaicImageEntry& entry : m_sheet->Available) {
        m_sheet->Selected.push_back(entry);
        m_selected->addItem(entry.Name);
    }
    // A grid typed by hand survives here, unlike in OnAdd; the rule runs again only while the
    // automatic grid is on.
    if (m_sheet->PagesetPage()->AutoGrid)
        m_sheet->PagesetPage()->ApplyGridRule();
    ApplyDirtyRule();
    m_available->clearSelection();
    UpdateButtons();
}

void CPageImgList::OnRemove()
{
    if (m_selected->count() == 0 || m_selected->selectedItems().isEmpty())
        return;
    // Runs backwards because removing a row shifts the ones after it. With rows 1 and 3 selected,
    // 3 goes first and 1 still points at the right entry.
    for (int i = m_selected->count() - 1; i >= 0; --i) {
        if (!m_selected->item(i)->isSelected())
            continue;
        // takeItem gives up ownership of the item, so it has to be deleted here. The entry at the
        // same index then goes from Selected, which keeps list and vector in step.
        delete m_selected->takeItem(i);
        if (std::size_t(i) < m_sheet->Selected.size())
            m_sheet->Selected.erase(m_sheet->Selected.begin() + i);
    }
    if (m_sheet->PagesetPage()->AutoGrid)
        m_sheet->PagesetPage()->ApplyGridRule();
    ApplyDirtyRule();
    UpdateButtons();
}

void CPageImgList::OnClear()
{
    if (m_selected->count() == 0)
        return;
    m_selected->clear();
    m_sheet->Selected.clear();
    CPagePageset* pageset = m_sheet->PagesetPage();
    // Set directly instead of through the grid rule, which yields 0 rows for no images, below the
    // minimum SaveExchange accepts.
    pageset->Columns = 1;
    pageset->Rows = 1;
    if (pageset->IsInitialised())
        pageset->RefreshControls();
    m_sheet->PagesDirty = false;
    SetModified(false);
    UpdateButtons();
}

bool CPageImgList::OnApply()
{
    // A grid outside its range keeps the sheet open on the page that holds it.
    CPagePageset* pageset = m_sheet->PagesetPage();
    if (pageset->IsInitialised() && !pageset->SaveExchange())
        return false;
    // The flag keeps unchanged pages from being drawn again, for example on OK right after Apply.
    // A failed drawing returns before the flag is cleared, so the next apply tries again.
    if (m_sheet->PagesDirty && !m_sheet->Selected.empty() && !m_sheet->RenderPages())
        return false;
    m_sheet->PagesDirty = false;
    SetModified(false);
    return CMosaicPage::OnApply();
}

// --- Page settings page ------------------------------------------------------------

CPagePageset::CPagePageset(CMosaicSheet* sheet) : CMosaicPage(sheet)
{
    SetCaption(Text("ids_mosaicpar"));
    const MosaicPageSettings& settings = m_sheet->Settings();
    // What is shown is what is drawn: every value opens with the kept settings.
    PageWidth = PaperWidthPx = settings.PageWidth;
    // The paper size starts equal to the page size, so OnPrinterSize has something to return to
    // before a paper has been chosen.
    PageHeight = PaperHeightPx = settings.PageHeight;
    Title = settings.Title;
    Footer = settings.Footer;
    ColSpacing = settings.ColSpacing;
    RowSpacing = settings.RowSpacing;

    m_columns = Named(new QLineEdit(this), kColumnsId);
    m_rows = Named(new QLineEdit(this), kRowsId);
    m_auto = Named(new QCheckBox(this), 1504);
    m_quarter = Named(new QCheckBox(this), 1511);
    m_width = Named(new QLineEdit(this), 1505);
    m_height = Named(new QLineEdit(this), 1506);
    m_title = Named(new QLineEdit(this), 1513);
    m_footer = Named(new QLineEdit(this), 1514);
    m_colSpacing = Named(new QLineEdit(this), 1516);
    m_rowSpacing = Named(new QLineEdit(this), 1515);
    m_defaultSize = Named(new QRadioButton(this), 1507);
    m_printerSize = Named(new QRadioButton(this), 1508);
    m_font = Named(new QPushButton(this), 1074);
    m_change = Named(new QPushButton(this), 1509);
    m_paperLabel = Named(new QLabel(this), 1510);
    m_fontLabel = Named(new QLabel(this), 1512);
    m_title->setMaxLength(kMosaicTextMax);
    m_footer->setMaxLength(kMosaicTextMax);
    auto* sizeGroup = new QButtonGroup(this);
    sizeGroup->addButton(m_defaultSize);
    sizeGroup->addButton(m_printerSize);

    auto* layout = new QGridLayout(this);
    int row = 0;
    // row is captured by reference, so the edits added before a row++ share one line of the grid:
    // a label in the given column and its edit in the next.
    const auto addEdit = [&](int id, QLineEdit* edit, int column) {
        layout->addWidget(NamedLabel(id, this), row, column);
        layout->addWidget(edit, row, column + 1);
    };
    addEdit(kColumnsId, m_columns, 0);
    addEdit(kRowsId, m_rows, 2);
    layout->addWidget(m_auto, row++, 4);
    layout->addWidget(m_defaultSize, row, 0, 1, 2);
    layout->addWidget(m_printerSize, row, 2, 1, 2);
    layout->addWidget(m_quarter, row++, 4);
    addEdit(1505, m_width, 0);
    addEdit(1506, m_height, 2);
    layout->addWidget(m_change, row++, 4);
    layout->addWidget(m_paperLabel, row++, 0, 1, 5);
    addEdit(1513, m_title, 0);
    layout->addWidget(m_font, row++, 4);
    addEdit(1514, m_footer, 0);
    layout->addWidget(m_fontLabel, row++, 2, 1, 3);
    addEdit(1516, m_colSpacing, 0);
    addEdit(1515, m_rowSpacing, 2);
    // The empty row below the last controls takes the spare height, which keeps the controls
    // together at the top.
    layout->setRowStretch(row + 1, 1);

    // Rows and columns are checked at every change.
    for (QLineEdit* edit : {m_columns, m_rows})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            // textEdited comes from typing and not from setText, so RefreshControls can fill the
            // edits without coming back here. The result is not needed, as SaveExchange has
            // already shown its message.
            SaveExchange();
            ApplyDirtyRule();
        });
    // The other values go straight into the kept settings.
    for (QLineEdit* edit : {m_width, m_height, m_title, m_footer, m_colSpacing, m_rowSpacing})
        connect(edit, &QLineEdit::textEdited, this, [this, edit] {
            // The controls are read into the fields first; then just the edited value is copied to
            // the settings, which the caller owns and which outlast the sheet.
            SaveExchange();
            MosaicPageSettings& s = m_sheet->Settings();
            if (edit == m_width)
                s.PageWidth = PageWidth;
            else if (edit == m_height)
                s.PageHeight = PageHeight;
            else if (edit == m_title)
                s.Title = Title;
            else if (edit == m_footer)
                s.Footer = Footer;
            else if (edit == m_colSpacing)
                s.ColSpacing = ColSpacing;
            else
                s.RowSpacing = RowSpacing;
            ApplyDirtyRule();
        });
    // clicked is emitted for user clicks and not for setChecked, so the handlers and OnInitDialog
    // can set the buttons without triggering themselves.
    connect(m_auto, &QCheckBox::clicked, this, &CPagePageset::OnAutoToggled);
    connect(m_quarter, &QCheckBox::clicked, this, &CPagePageset::OnQuarterSizeToggled);
    connect(m_defaultSize, &QRadioButton::clicked, this, &CPagePageset::OnDefaultSize);
    connect(m_printerSize, &QRadioButton::clicked, this, &CPagePageset::OnPrinterSize);
    connect(m_font, &QPushButton::clicked, this, &CPagePageset::OnFont);
    connect(m_change, &QPushButton::clicked, this, &CPagePageset::OnChangePaper);
}

void CPagePageset::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_PROPPAGE_MOSAICSET"));
    // The three checks and the disabled edits below mirror the starting state of the fields:
    // automatic grid, quarter size and printer paper.
    m_auto->setChecked(true);
    m_quarter->setChecked(true);
    m_printerSize->setChecked(true);
    for (QLineEdit* edit : {m_rows, m_columns, m_width, m_height})
        edit->setEnabled(false);
    RefreshControls();
}

void CPagePageset::RefreshControls()
{
    m_columns->setText(QString::number(Columns));
    m_rows->setText(QString::number(Rows));
    m_width->setText(QString::number(PageWidth));
    m_height->setText(QString::number(PageHeight));
    m_title->setText(Title);
    m_footer->setText(Footer);
    m_colSpacing->setText(QString::number(ColSpacing));
    m_rowSpacing->setText(QString::number(RowSpacing));
}

bool CPagePageset::SaveExchange()
{
    // Before initialisation the controls hold no values yet, so the fields stand as they are and
    // count as valid.
    if (!IsInitialised())
        return true;
    const auto gridValue = [this](QLineEdit* edit, int& field) {
        bool ok = false;
        const qlonglong value = edit->text().trimmed().toLongLong(&ok);
        if (!ok || value < kGridMin || value > kGridMax) {
            // The text behind ids_intminmax serves as the printf format, so it must take two long
            // long values, the minimum and then the maximum.
            AfxMessageBox(QString::asprintf(parlo_string(QStringLiteral("ids_intminmax")).toUtf8().constData(),
                                            static_cast<long long>(kGridMin), static_cast<long long>(kGridMax)),
                          MB_ICONEXCLAMATION);
            edit->setFocus();
            return false;
        }
        field = int(value);
        return true;
    };
    // Columns are checked and stored first. If the rows then fail, the new column count stays in
    // its field, while the values further down are not read.
    if (!gridValue(m_columns, Columns) || !gridValue(m_rows, Rows))
        return false;
    // Text that is not an integer, an empty edit included, leaves the field at its last value
    // without a message.
    const auto number = [](QLineEdit* edit, int& field) {
        bool ok = false;
        const int value = edit->text().trimmed().toInt(&ok);
        if (ok)
            field = value;
    };
    number(m_height, PageHeight);
    number(m_width, PageWidth);
    Title = m_title->text().left(kMosaicTextMax);
    Footer = m_footer->text().left(kMosaicTextMax);
    number(m_colSpacing, ColSpacing);
    number(m_rowSpacing, RowSpacing);
    return true;
}

void CPagePageset::ApplyGridRule()
{
    // The fields are set even while the page has no filled controls; OnInitDialog shows them later
    // through RefreshControls.
    const MosaicGrid grid = MosaicGridRule(int(m_sheet->Selected.size()));
    Columns = grid.columns;
    Rows = grid.rows;
    if (IsInitialised())
        RefreshControls();
}

void CPagePageset::OnAutoToggled()
{
    // The field decides and the box follows it. Switching the automatic grid off keeps the last
    // computed numbers as the starting point for typing; switching it on replaces typed ones.
    AutoGrid = !AutoGrid;
    m_auto->setChecked(AutoGrid);
    m_rows->setEnabled(!AutoGrid);
    m_columns->setEnabled(!AutoGrid);
    if (AutoGrid)
        ApplyGridRule();
    ApplyDirtyRule();
}

void CPagePageset::SetPageSize(int width, int height)
{
    // Fields, kept settings and controls change together here, because drawing takes the page size
    // from the settings and not from this page's fields.
    PageWidth = width;
    PageHeight = height;
    m_sheet->Settings().PageWidth = width;
    m_sheet->Settings().PageHeight = height;
    RefreshControls();
}

void CPagePageset::OnQuarterSizeToggled()
{
    // QuarterSize still holds the old state here, so true means going back to full size: 1275 x
    // 1650 becomes 5100 x 6600. The division in the other direction drops remainders, so 4961
    // becomes 1240 and returns as 4960.
    if (QuarterSize) {
        PaperWidthPx *= 4;
        PaperHeightPx *= 4;
    } else {
        PaperWidthPx /= 4;
        PaperHeightPx /= 4;
    }
    SetPageSize(PaperWidthPx, PaperHeightPx);
    QuarterSize = !QuarterSize;
    m_quarter->setChecked(QuarterSize);
    ApplyDirtyRule();
}

void CPagePageset::OnDefaultSize()
{
    // The paper size is left untouched, so choosing the printer size again brings it back through
    // OnPrinterSize.
    SetPageSize(1024, 1280);
    m_change->setEnabled(false);
    m_quarter->setEnabled(false);
    m_width->setEnabled(true);
    m_height->setEnabled(true);
    ApplyDirtyRule();
}

void CPagePageset::OnPrinterSize()
{
    // PaperWidthPx and PaperHeightPx already include the quarter factor, so they are used as they
    // are. Width and height then follow the paper and are closed for typing.
    SetPageSize(PaperWidthPx, PaperHeightPx);
    m_width->setEnabled(false);
    m_height->setEnabled(false);
    m_change->setEnabled(true);
    m_quarter->setEnabled(true);
    ApplyDirtyRule();
}

void CPagePageset::OnFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, this);
    if (!ok)
        return;
    m_sheet->PageFont = font;
    // A font sized in pixels has no point size of its own, so QFontInfo supplies one. The rounding
    // up, say 9.75 to 10, affects the label and not the font used for drawing.
    const int points = int(std::ceil(font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF()));
    m_fontLabel->setText(QStringLiteral("%1  %2").arg(font.family()).arg(points));
    ApplyDirtyRule();
}

void CPagePageset::OnChangePaper()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    QPrinter printer(info, QPrinter::HighResolution);
    // Without a default printer there is no device resolution to rely on, so a fixed one turns the
    // paper size into pixels.
    if (info.isNull())
        printer.setResolution(kNoPrinterDpi);
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The full rectangle covers the whole sheet of paper, margins included. It is in inches, and
    // SetPaper expects thousandths, hence the factor of 1000.
    const QRectF paper = printer.pageLayout().fullRect(QPageLayout::Inch);
    SetPaper(paper.width() * 1000.0, paper.height() * 1000.0, printer.resolution(), printer.resolution());
}

void CPagePageset::SetPaper(double paperWidthMils, double paperHeightMils, int dpiX, int dpiY)
{
    const int q = QuarterSize ? 4 : 1;
    // Letter paper of 8500 x 11000 thousandths at 600 dpi gives 5100 x 6600 pixels, or 1275 x 1650
    // at quarter size. The result is stored with the factor applied, as OnQuarterSizeToggled
    // expects.
    const int width = int(paperWidthMils / 1000.0 * dpiX / q);
    const int height = int(paperHeightMils / 1000.0 * dpiY / q);
    PaperWidthPx = width;
    PaperHeightPx = height;
    SetPageSize(width, height);
    m_paperLabel->setText(QStringLiteral("%1 x %2").arg(int(paperWidthMils)).arg(int(paperHeightMils)));
    ApplyDirtyRule();
}

bool CPagePageset::OnKillActive()
{
    return SaveExchange();
}

bool CPagePageset::OnApply()
{
    // This page just validates its values; the drawing is done by the images page's OnApply.
    if (!SaveExchange())
        return false;
    return CMosaicPage::OnApply();
}

// --- The sheet ---------------------------------------------------------------------

CMosaicSheet::CMosaicSheet(std::vector<MosaicImageEntry> available, MosaicPageSettings& settings,
                           std::function<void(DibHandle)> handOver, QWidget* parent)
    : CMFCPropertySheet(parlo_string(QStringLiteral("ids_mosaicimages")), parent)
    , Available(std::move(available))
    , PageFont(DefaultPageFont())
    , m_settings(settings)
    , m_handOver(std::move(handOver))
{
    // The pages are created in the body because the CPagePageset constructor reads Settings(),
    // which needs m_settings to be bound already.
    m_imagePage = new CPageImgList(this);
    m_pagesetPage = new CPagePageset(this);
    AddPage(m_imagePage);
    AddPage(m_pagesetPage);
}

CMosaicSheet::~CMosaicSheet()
{
    // A QObject detaches from its parent when it is destroyed, so deleting the pages here does not
    // lead to a second deletion by the base class.
    delete m_imagePage;
    delete m_pagesetPage;
}

bool CMosaicSheet::RenderPages()
{
    CPagePageset* pageset = m_pagesetPage;
    // Columns and Rows are passed by reference and receive the computed grid when it is automatic,
    // so the controls are refreshed afterwards whatever the result.
    const MosaicRenderResult result = RenderMosaicPages(
            Selected, PageFont, pageset->AutoGrid, pageset->Columns, pageset->Rows, m_settings,
            [this](DibHandle page) {
                // The receiver owns the page; without one it is freed here.
                if (m_handOver)
                    m_handOver(std::move(page));
            });
    if (pageset->IsInitialised())
        pageset->RefreshControls();
    if (result == MosaicRenderResult::NoSpace) {
        AfxMessageBox(parlo_string(QStringLiteral("ids_mosaicnospace")), MB_ICONEXCLAMATION);
        return false;
    }
    // NothingToRender counts as success along with Done.
    return result != MosaicRenderResult::OutOfMemory;
}

int ShowMosaicSheet(const std::vector<MosaicImageEntry>& records, MosaicPageSettings& settings,
                    std::function<void(DibHandle)> handOver, QWidget* parent)
{
    std::vector<MosaicImageEntry> available;
    // A record without a slot ends the list, while one with an empty name is merely skipped: A, an
    // empty name, B, a null slot and C leave A and B.
    for (const MosaicImageEntry& record : records) {
        if (!record.Image)
            break;
        if (record.Name.isEmpty())
            continue;
        // The slot's address is copied, not the image, so drawing sees whatever the view holds at
        // that moment. The slots must therefore stay valid until the sheet closes.
        available.push_back({MosaicEntryName(record.Name), record.Image});
    }
    CMosaicSheet sheet(std::move(available), settings, std::move(handOver), parent);
    return sheet.DoModal();
}
