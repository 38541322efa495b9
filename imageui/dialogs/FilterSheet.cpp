/*
 * Shows a modal sheet with three filter pages that have a live preview and one page of editable
 * kernels, and applies them step by step to the image behind the caller's slot. A page keeps its
 * settings in a value struct: edits are taken from the controls, saved and shown in the preview,
 * which filters a cut-out copy. Apply filters the image itself, pushes an undo entry and raises
 * the step count that Undo lowers again. The slot, the view and the refresh function must be set
 * before a page is activated, because activation can read the image.
 */
#include "imageui/dialogs/FilterSheet.h"

#include "imaging/DibConvert.h"
#include "imaging/DibGeometry.h"
#include "imaging/DibTone.h"
#include "imageui/commands/ProcessingSettings.h"
#include "imageui/dialogs/ChoiceDialogs.h"
#include "imageui/dialogs/KernelEditor.h"
#include "libs/parlo/parlo.h"
#include "ui/DrawDib.h"
#include "ui/SvgResource.h"
#include "ui/Texts.h"
#include "view/UndoHistory.h"
#include "view/ViewUndo.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// A spin box with two ranges: the wide one that Qt enforces, and the page's own, which limits the
// arrows and is checked by TakeField. An out-of-range number therefore survives typing, and the
// user can be told about it instead of seeing it silently changed.
class CRangeSpin : public QSpinBox
{
public:
    CRangeSpin(IntRange range, QWidget* parent) : QSpinBox(parent), m_range(range)
    {
        // Any typed number reaches the page's check; the arrows keep to the range.
        setRange(-999999999, 999999999);
        // Typing emits no valueChanged for each digit; the number counts once the edit ends.
        setKeyboardTracking(false);
    }
    IntRange Range() const { return m_range; }
    // The sum is brought into the range, so with a range of 1..10 and a typed 500 one step down
    // gives 10, not 499.
    void stepBy(int steps) override { setValue(m_range.Clamp(value() + steps)); }

protected:
    StepEnabled stepEnabled() const override
    {
        // Qt's own version would judge by the wide range and keep both arrows lit at the page's
        // limits. A value outside the range still gets the arrow that leads back into it.
        StepEnabled e = StepNone;
        if (value() < m_range.maximum)
            e |= StepUpEnabled;
        if (value() > m_range.minimum)
            e |= StepDownEnabled;
        return e;
    }

private:
    IntRange m_range;
};

namespace {

constexpr QSize kPreviewSize(160, 160);

QString FilterSheetIntMinMax(int minimum, int maximum)
{
    // The text is a printf format that takes the minimum and then the maximum. The casts fix both
    // arguments at long long, which its conversions have to match.
    return QString::asprintf(Text(u"ids_intminmax").toUtf8().constData(), static_cast<long long>(minimum),
                             static_cast<long long>(maximum));
}

QLabel* AddLabel(QWidget* parent, int id, const char* text)
{
    auto* label = new QLabel(QLatin1String(text), parent);
    // The name built from the id is what Item() searches for when a row is shown, hidden or
    // greyed.
    label->setObjectName(CDialog::ControlName(id));
    return label;
}

void Check(QButtonGroup* group, int value)
{
    // A stored value without a button is ignored and the selection stays as it was. setChecked
    // emits no click, so showing values never runs Changed().
    if (QAbstractButton* b = group->button(value))
        b->setChecked(true);
}

// checkedId() is -1 while nothing is checked; the caller's stored value then stays in force.
int Checked(QButtonGroup* group, int fallback) { return group->checkedId() >= 0 ? group->checkedId() : fallback; }

void ShowRow(std::initializer_list<QWidget*> widgets, bool shown)
{
    for (QWidget* w : widgets)
        w->setVisible(shown);
}

QWidget* Item(QWidget* page, int id) { return page->findChild<QWidget*>(CDialog::ControlName(id)); }

QString FilterSheetQuantizeLabel(int bits)
{
    QString label = Text(u"ids_pdcolorquantize");
    label.replace(QLatin1String("%d"), QString::number(bits));
    return label;
}

// The image at 24 bits, or at 8-bit grey levels, as one step of the sheet.
bool ConvertForFilters(CFilterSheet* sheet)
{
    // The slot is the caller's own pointer, so replacing what it points to gives the caller the
    // converted image as well.
    PackedDib** slot = sheet->ImageSlot();
    CColorBitsDlg dialog((*slot)->biBitCount, sheet);
    if (dialog.DoModal() != IDOK)
        return false;
    const int bits = dialog.Bits();
    if (bits != 24 && bits != 8)
        return false;
    // Grey levels are reached by way of 24 bits too. The slot is left alone until the conversions
    // have worked, so a failure keeps the sheet's image.
    DibHandle converted(RenderDibTo24Bit(*slot));
    if (!converted)
        return false;
    if (bits == 8) {
        // DibToGray takes the address of the pointer and so can replace the block. Ownership is
        // given up for the call and taken back before the result is tested, so that a failure
        // still frees the block.
        PackedDib* grey = converted.release();
        const int done = DibToGray(&grey);
        converted.reset(grey);
        if (!done)
            return false;
    }
    // The old block is freed only now, and the slot takes over ownership of the new one.
    DibFree(*slot);
    *slot = converted.release();
    // The conversion is an undo step of its own and is counted like a filter, so the sheet's Undo
    // button can take it back separately.
    if (UndoHistory* history = UndoHistoryOf(sheet->Context()))
        history->Push(FilterSheetQuantizeLabel(bits), *slot, 0, 0);
    sheet->CountStep();
    sheet->UpdateUndoButton();
    sheet->Refresh();
    return true;
}

} // namespace

int ApplyFilterSheetStep(CFilterSheet& dialog)
{
    CFilterSheet* sheet = &dialog;
    if (!sheet->Image())
        return 0;
    PackedDib* image = sheet->Image();
    // Only 8 and 24 bits go on to the filters; other depths are offered a conversion. The result
    // is 0 even when that succeeds, because the conversion has pushed its own undo entry and
    // OnApply pushes one for a result of 1. The filter itself then needs another Apply.
    if (image->biBitCount != 8 && image->biBitCount != 24) {
        if (AfxMessageBox(Text(u"ids_pdconvertbit"), MB_YESNO | MB_ICONQUESTION) == IDYES)
            ConvertForFilters(sheet);
        return 0;
    }
    const int page = sheet->ActiveIndex();
    // The kernel page hands over its values and lists directly; the other pages are identified by
    // their number alone.
    const int done = page == kKernelPage ? RunKernelFilter(image, sheet->KerPage()->Values(), sheet->KerPage()->Lists())
                                         : RunPageFilter(image, page);
    if (!done)
        return 0;
    sheet->Refresh();
    return 1;
}

// --- Pages --------------------------------------------------------------------------

CFilterPage::CFilterPage(CFilterSheet* sheet, int index, const char* templateName)
    : QWidget(nullptr), m_sheet(sheet), m_index(index), m_template(QLatin1String(templateName))
{
}

void CFilterPage::Translate()
{
    // OnSetActive comes here at each activation, but the controls are translated once.
    if (m_translated)
        return;
    m_translated = true;
    parlo_dialog(this, m_template);
}

void CFilterPage::OnSetActive()
{
    Translate();
    // Each activation starts the preview at the image's origin again. A page without a preview
    // fails the cast and skips this.
    if (auto* preview = qobject_cast<CFilterPreview*>(Preview()))
        preview->SetOffset(QPoint());
    // OnApply compares this stored number with its own page.
    WriteCurrentFilterPage(m_index);
    // UpdateControls goes first because it can change the values, as the morphology page does for
    // 24-bit images; ShowValues then displays the outcome.
    UpdateControls();
    ShowValues();
}

void CFilterPage::OnKillActive()
{
    // A refused field keeps its previous value in the struct, and the save goes ahead with that.
    TakeValues();
    SaveValues();
}

void CFilterPage::OnApply()
{
    // With -1 stored any page may apply; otherwise only the page whose number was stored last
    // does.
    const int stored = ReadCurrentFilterPage();
    if (stored != -1 && stored != m_index)
        return;
    TakeValues();
    // The step filters the image first and the push comes after it, so the undo entry is made from
    // the filtered image. A result of 0 adds neither an entry nor a step.
    if (ApplyFilterSheetStep(*m_sheet) == 1) {
        if (UndoHistory* history = UndoHistoryOf(m_sheet->Context()))
            history->Push(Text(UndoLabelKey()), m_sheet->Image(), 0, 0);
        m_sheet->CountStep();
    }
    m_sheet->UpdateUndoButton();
}

void CFilterPage::Changed(bool update)
{
    // This may stop at a refused field; the rest then goes on with the values held so far.
    TakeValues();
    if (update)
        UpdateControls();
    // Saved before the repaint, since the preview's filter is told the page number and not the
    // values.
    SaveValues();
    if (QWidget* preview = Preview())
        preview->update();
    m_sheet->ApplyButton()->setEnabled(true);
}

bool CFilterPage::TakeField(CRangeSpin* spin, int& value)
{
    // With keyboard tracking off, typed text may not have reached value() yet.
    spin->interpretText();
    const int typed = spin->value();
    if (spin->Range().Contains(typed)) {
        value = typed;
        return true;
    }
    // The caller's value stays untouched and the field is selected for correction. The pages stop
    // at the first refusal, so one pass shows at most one message.
    AfxMessageBox(FilterSheetIntMinMax(spin->Range().minimum, spin->Range().maximum), MB_OK | MB_ICONEXCLAMATION);
    spin->setFocus();
    spin->selectAll();
    return false;
}

CRangeSpin* CFilterPage::AddSpin(int id, IntRange range, int value)
{
    auto* spin = new CRangeSpin(range, this);
    spin->setObjectName(CDialog::ControlName(id));
    spin->setValue(value);
    connect(spin, &QAbstractSpinBox::editingFinished, this, [this, spin] {
        // The message box of a refused value takes the focus and would end the edit again.
        static bool checking = false;
        // The flag is a single static shared by the spin boxes, so a box that loses the focus
        // while another one's message is open is held back as well.
        if (checking)
            return;
        checking = true;
        Changed();
        checking = false;
    });
    return spin;
}

QAbstractButton* CFilterPage::AddRadio(QButtonGroup* group, int id, const QString& text, int value)
{
    auto* radio = new QRadioButton(text, this);
    radio->setObjectName(CDialog::ControlName(id));
    // The button's id within the group is the index kept in the page's values, which lets Check
    // and Checked convert between the two directly.
    group->addButton(radio, value);
    return radio;
}

// --- Preview ------------------------------------------------------------------------

CFilterPreview::CFilterPreview(CFilterPage* page, QWidget* parent) : QWidget(parent), m_page(page)
{
    setFixedSize(kPreviewSize);
    // The picture is 32 pixels square, so 16, 16 puts the hot spot at its centre. If it cannot be
    // rendered, Qt's open hand takes its place.
    const QImage picture = RenderSvgFile(QStringLiteral(":/cursors/194.svg"), 32, 32);
    setCursor(picture.isNull() ? QCursor(Qt::OpenHandCursor) : QCursor(QPixmap::fromImage(picture), 16, 16));
}

QImage CFilterPreview::Render() const
{
    // The background shows where the image is smaller than the widget, and on its own when there
    // is no image or the copy fails.
    QImage picture(size(), QImage::Format_RGB32);
    picture.fill(palette().color(QPalette::Window));
    const PackedDib* image = m_page->Sheet()->Image();
    if (!image)
        return picture;
    // The cut-out keeps the image's own scale and is no bigger than the widget: an image of 100 x
    // 400 gives 100 x 160. abs() is needed because a top-down DIB has a negative height.
    const int w = std::min(width(), int(image->biWidth));
    const int h = std::min(height(), int(std::abs(image->biHeight)));
    DibHandle copy(DibCopyRect(image, m_offset.x(), m_offset.y(), w, h));
    if (!copy)
        return picture;
    // Working on the copy leaves the sheet's image alone. Pixels at the cut's border lack their
    // outer neighbours, so they can differ from what Apply produces.
    RunPageFilter(copy.get(), m_page->Index()); // a failing filter shows the copy as it is
    QPainter painter(&picture);
    DrawDib(copy.get(), painter, QRect(0, 0, w, h), QRect(0, 0, w, h));
    return picture;
}

void CFilterPreview::paintEvent(QPaintEvent*)
{
    // The filter runs again at every paint, so update() is all it takes to show changed values or
    // a changed image.
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

void CFilterPreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The picture does not follow the drag; it moves once, on release, by the distance from this
    // point.
    m_pressed = event->globalPosition().toPoint();
    m_dragging = true;
}

void CFilterPreview::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    const PackedDib* image = m_page->Sheet()->Image();
    if (!image)
        return;
    const int imageW = image->biWidth;
    const int imageH = std::abs(image->biHeight);
    const QPoint moved = event->globalPosition().toPoint() - m_pressed;
    // An axis on which the whole image fits the widget does not scroll.
    const int dx = width() < imageW ? moved.x() : 0;
    const int dy = height() < imageH ? moved.y() : 0;
    if (dx == 0 && dy == 0)
        return;
    // The offset stays between 0 and the image size less the widget size. For a width of 400 in a
    // widget of 160 the limit is 240, so an offset of 200 dragged 100 to the left becomes 300 and
    // is cut to 240.
    auto place = [](int offset, int limit) { return offset <= 0 ? 0 : std::min(offset, limit); };
    m_offset.setX(place(m_offset.x() - dx, std::max(0, imageW - width())));
    m_offset.setY(place(m_offset.y() - dy, std::max(0, imageH - height())));
    update();
}

// --- Enhancement ---------------------------------------------------------------------

CEnhancePage::CEnhancePage(CFilterSheet* sheet)
    : CPreviewPage(sheet, kEnhancePage, "IDD_ENHANCE"), m_v(LoadEnhancePage())
{
    m_filters = new QButtonGroup(this);
    // The position in this list is the filterType that UpdateControls and DynamicClicked test by
    // number, so the order is fixed: 3 is High Gauss, 4 Equalization and 8 Rank.
    static const char* const names[] = {"Low Pass", "High Pass", "Gauss", "High Gauss", "Equalization",
                                        "Sharpness", "Flatten", "Median", "Rank"};
    auto* filterBox = new QGroupBox(QStringLiteral("Filter"), this);
    filterBox->setObjectName(QStringLiteral("filterGroup"));
    auto* filterGrid = new QGridLayout(filterBox);
    // Three rows, filled column by column: button 5 lands in row 2, column 1.
    for (int i = 0; i < 9; ++i)
        filterGrid->addWidget(AddRadio(m_filters, kFilter0 + i, QLatin1String(names[i]), i), i % 3, i / 3);
    connect(m_filters, &QButtonGroup::idClicked, this, [this](int) { Changed(); });

    m_option = new QGroupBox(QStringLiteral("Option"), this);
    m_option->setObjectName(CDialog::ControlName(kOption));
    // The grid stays empty here; UpdateControls fetches it back through layout() and fills it for
    // the chosen filter.
    new QGridLayout(m_option);
    m_option->setMinimumHeight(110);

    m_passes = AddSpin(kPasses, kPassesRange, m_v.passes);
    m_strength = AddSpin(kStrength, kStrengthRange, m_v.strength);
    m_windows = AddSpin(kWindows, kWindowRange, m_v.windowSize);
    m_rank = AddSpin(kRank, kPercentRange, m_v.medianRank);
    auto* fields = new QGridLayout;
    const std::pair<int, CRangeSpin*> rows[] = {
        {kPassesLabel, m_passes}, {kStrengthLabel, m_strength}, {kWindowsLabel, m_windows}, {kRankLabel, m_rank}};
    const char* const labels[] = {"Passes", "Strength", "Windows", "Rank"};
    for (int i = 0; i < 4; ++i) {
        fields->addWidget(AddLabel(this, rows[i].first, labels[i]), i, 0);
        fields->addWidget(rows[i].second, i, 1);
    }
    m_preview = new CFilterPreview(this, this);
    m_preview->setObjectName(CDialog::ControlName(kPreview));

    auto* left = new QVBoxLayout;
    left->addWidget(filterBox);
    left->addWidget(m_option);
    left->addLayout(fields);
    left->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(m_preview, 0, Qt::AlignTop);
}

bool CEnhancePage::TakeValues()
{
    // A refused number returns before the filter type is read, so the previous type stays in
    // force.
    if (!TakeField(m_passes, m_v.passes) || !TakeField(m_strength, m_v.strength))
        return false;
    m_v.filterType = Checked(m_filters, m_v.filterType);
    return TakeField(m_windows, m_v.windowSize) && TakeField(m_rank, m_v.medianRank);
}

void CEnhancePage::ShowValues()
{
    Check(m_filters, m_v.filterType);
    m_passes->setValue(m_v.passes);
    m_strength->setValue(m_v.strength);
    m_windows->setValue(m_v.windowSize);
    m_rank->setValue(m_v.medianRank);
}

void CEnhancePage::UpdateControls()
{
    // The options differ from filter to filter, so the old buttons are deleted and a new set is
    // built. Deleting a button also takes it out of the grid and its group.
    for (QAbstractButton* b : m_dynamic)
        delete b;
    m_dynamic.clear();
    auto* grid = static_cast<QGridLayout*>(m_option->layout());
    auto* group = new QButtonGroup(m_option);
    auto add = [&](QAbstractButton* b, int row, int column) {
        // Numbered in order of creation, the same order DynamicClicked relies on to tell the
        // buttons apart.
        b->setObjectName(CDialog::ControlName(kDynamic0 + int(m_dynamic.size())));
        b->setFont(font());
        grid->addWidget(b, row, column);
        // A child created after its parent is on screen stays hidden until it is shown.
        b->show();
        m_dynamic.push_back(b);
        connect(b, &QAbstractButton::clicked, this, [this] { DynamicClicked(); });
    };
    const int filter = m_v.filterType;
    QWidget* windowsLabel = Item(this, kWindowsLabel);
    QWidget* rankLabel = Item(this, kRankLabel);
    // Equalization has a set of its own: three curves and best fit as one choice, 0 to 3, and the
    // local check box as entry 4. The box is outside the group, so it combines with any of the
    // four.
    if (filter == 4) {
        ShowRow({m_passes, m_strength, Item(this, kPassesLabel), Item(this, kStrengthLabel)}, false);
        const char16_t* keys[] = {u"ids_linear", u"ids_exp", u"ids_log"};
        for (int i = 0; i < 3; ++i) {
            auto* radio = new QRadioButton(Text(keys[i]), m_option);
            group->addButton(radio, i);
            add(radio, i, 0);
        }
        auto* bestFit = new QRadioButton(Text(u"ids_pdbestfit"), m_option);
        group->addButton(bestFit, 3);
        add(bestFit, 0, 1);
        auto* local = new QCheckBox(Text(u"ids_pdequalize"), m_option);
        add(local, 1, 1);
        Check(group, m_v.localEqualizeSelection);
        local->setChecked(m_v.localEqualizeOrNot == 1);
        ShowRow({m_windows, windowsLabel}, true);
        ShowRow({m_rank, rankLabel}, false);
        // The window size is tied to the local check box: its row stays visible but is greyed
        // while the box is off.
        for (QWidget* w : {static_cast<QWidget*>(m_windows), windowsLabel})
            w->setEnabled(m_v.localEqualizeOrNot == 1);
        return;
    }
    ShowRow({m_windows, windowsLabel}, false);
    ShowRow({m_passes, Item(this, kPassesLabel)}, true);
    if (filter == 7 || filter == 8)
        ShowRow({m_strength, Item(this, kStrengthLabel)}, false);
    else if (filter != 6)
        ShowRow({m_strength, Item(this, kStrengthLabel)}, true);
    ShowRow({m_rank, rankLabel}, filter == 8);
    static const char* const sizes[] = {"3 x 3", "5 x 5", "7 x 7", "9 x 9"};
    // High Gauss starts one size up. There structType 0 means 5 x 5 and 2 means 9 x 9, while for
    // the other filters the same numbers mean 3 x 3 and 7 x 7.
    const int first = filter == 3 ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QLatin1String(sizes[first + i]), m_option);
        group->addButton(radio, i);
        add(radio, i, 0);
    }
    Check(group, m_v.structType);
}

void CEnhancePage::DynamicClicked()
{
    if (m_v.filterType == 4) {
        // Entries 0 to 3 are the exclusive radio buttons; the loop stops short of the check box,
        // which is read separately below.
        for (int i = 0; i < 4 && i < int(m_dynamic.size()); ++i)
            if (m_dynamic[std::size_t(i)]->isChecked()) {
                m_v.localEqualizeSelection = i;
                break;
            }
        const bool local = m_dynamic.size() == 5 && m_dynamic[4]->isChecked();
        m_v.localEqualizeOrNot = local ? 1 : 0;
        // Done by hand, since Changed(false) leaves out UpdateControls, which would otherwise set
        // it.
        m_windows->setEnabled(local);
        Item(this, kWindowsLabel)->setEnabled(local);
    } else {
        for (int i = 0; i < int(m_dynamic.size()); ++i)
            if (m_dynamic[std::size_t(i)]->isChecked()) {
                m_v.structType = i;
                break;
            }
    }
    // UpdateControls would delete the very button whose click is being handled, hence false.
    Changed(false);
}

// --- Edge ----------------------------------------------------------------------------

CEdgePage::CEdgePage(CFilterSheet* sheet) : CPreviewPage(sheet, kEdgePage, "IDD_EDGE"), m_v(LoadEdgePage())
{
    m_filters = new QButtonGroup(this);
    m_sizes = new QButtonGroup(this);
    // The position is the filterType, which UpdateControls compares by number; a name inserted in
    // the middle would shift the later ones to the wrong controls.
    static const char* const names[] = {"Sobel", "Roberts", "Sculpt", "Laplace", "Variance", "Horizontal",
                                        "Vertical"};
    auto* filterBox = new QGroupBox(QStringLiteral("Filter"), this);
    filterBox->setObjectName(QStringLiteral("filterGroup"));
    auto* filterGrid = new QGridLayout(filterBox);
    for (int i = 0; i < 7; ++i)
        filterGrid->addWidget(AddRadio(m_filters, kFilter0 + i, QLatin1String(names[i]), i), i % 4, i / 4);
    m_sizeBox = new QGroupBox(QStringLiteral("Size"), this);
    m_sizeBox->setObjectName(CDialog::ControlName(kSizeGroup));
    auto* sizeRow = new QHBoxLayout(m_sizeBox);
    static const char* const sizes[] = {"3 x 3", "5 x 5", "7 x 7"};
    for (int i = 0; i < 3; ++i)
        sizeRow->addWidget(AddRadio(m_sizes, kSize0 + i, QLatin1String(sizes[i]), i));
    connect(m_filters, &QButtonGroup::idClicked, this, [this](int) { Changed(); });
    // The size decides nothing about which controls are visible, so UpdateControls is left out.
    connect(m_sizes, &QButtonGroup::idClicked, this, [this](int) { Changed(false); });

    m_passes = AddSpin(kPasses, kPassesRange, m_v.passes);
    m_strength = AddSpin(kStrength, kStrengthRange, m_v.strength);
    auto* fields = new QGridLayout;
    fields->addWidget(AddLabel(this, kPassesLabel, "Passes"), 0, 0);
    fields->addWidget(m_passes, 0, 1);
    fields->addWidget(AddLabel(this, kStrengthLabel, "Strength"), 1, 0);
    fields->addWidget(m_strength, 1, 1);
    m_preview = new CFilterPreview(this, this);
    m_preview->setObjectName(CDialog::ControlName(kPreview));

    auto* left = new QVBoxLayout;
    left->addWidget(filterBox);
    left->addWidget(m_sizeBox);
    left->addLayout(fields);
    left->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(m_preview, 0, Qt::AlignTop);
}

bool CEdgePage::TakeValues()
{
    if (!TakeField(m_passes, m_v.passes) || !TakeField(m_strength, m_v.strength))
        return false;
    m_v.filterType = Checked(m_filters, m_v.filterType);
    m_v.structType = Checked(m_sizes, m_v.structType);
    return true;
}

void CEdgePage::ShowValues()
{
    Check(m_filters, m_v.filterType);
    Check(m_sizes, m_v.structType);
    m_passes->setValue(m_v.passes);
    m_strength->setValue(m_v.strength);
}

void CEdgePage::UpdateControls()
{
    const int f = m_v.filterType;
    // Sobel and Roberts (0 and 1) show neither group, Sculpt (2) the numbers alone, Variance (4)
    // the sizes alone, and Laplace, Horizontal and Vertical (3, 5 and 6) show both.
    const bool sizes = f >= 3;
    const bool numbers = f >= 2 && f != 4;
    m_sizeBox->setVisible(sizes);
    ShowRow({m_passes, m_strength, Item(this, kPassesLabel), Item(this, kStrengthLabel)}, numbers);
}

// --- Morphology ----------------------------------------------------------------------

CMorPage::CMorPage(CFilterSheet* sheet) : CPreviewPage(sheet, kMorphPage, "IDD_MORPAGE"), m_v(LoadMorphPage())
{
    m_filters = new QButtonGroup(this);
    m_setOne = new QButtonGroup(this);
    m_setTwo = new QButtonGroup(this);
    // UpdateControls sorts these filters by ranges of their position, so related ones have to stay
    // next to each other.
    static const char* const names[] = {"Erode",    "Dilate",   "Open",     "Close",    "Top hat",
                                        "Well",     "Gradient", "Distance", "Thinning", "Watershed"};
    auto* filterBox = new QGroupBox(QStringLiteral("Filter"), this);
    filterBox->setObjectName(QStringLiteral("filterGroup"));
    auto* filterGrid = new QGridLayout(filterBox);
    for (int i = 0; i < 10; ++i)
        filterGrid->addWidget(AddRadio(m_filters, kFilter0 + i, QLatin1String(names[i]), i), i % 5, i / 5);
    static const char* const one[] = {"2 x 2 Square", "3 x 1 Row",    "1 x 3 Colomn",  "3 x 3 Cross",
                                      "5 x 5 Circle", "7 x 7 Circle", "11 x 11 Circle"};
    m_setOneBox = new QGroupBox(QStringLiteral("Structure"), this);
    m_setOneBox->setObjectName(CDialog::ControlName(kSetOneBox));
    auto* oneGrid = new QGridLayout(m_setOneBox);
    for (int i = 0; i < 7; ++i)
        oneGrid->addWidget(AddRadio(m_setOne, kSetOne0 + i, QLatin1String(one[i]), i), i % 4, i / 4);
    static const char* const two[] = {"3 x 3", "5 x 5", "7 x 7"};
    m_setTwoBox = new QGroupBox(QStringLiteral("Size"), this);
    m_setTwoBox->setObjectName(CDialog::ControlName(kSetTwoBox));
    auto* twoRow = new QHBoxLayout(m_setTwoBox);
    for (int i = 0; i < 3; ++i)
        twoRow->addWidget(AddRadio(m_setTwo, kSetTwo0 + i, QLatin1String(two[i]), i));
    for (QButtonGroup* g : {m_filters, m_setOne, m_setTwo})
        connect(g, &QButtonGroup::idClicked, this, [this](int) { Changed(); });

    m_threshold = AddSpin(kThreshold, kPercentRange, m_v.threshold);
    m_passes = AddSpin(kPasses, kPassesRange, m_v.passes);
    m_strength = AddSpin(kStrength, kStrengthRange, m_v.strength);
    auto* fields = new QGridLayout;
    fields->addWidget(AddLabel(this, kThresholdLabel, "Threshold"), 0, 0);
    fields->addWidget(m_threshold, 0, 1);
    fields->addWidget(AddLabel(this, kPassesLabel, "Passes"), 1, 0);
    fields->addWidget(m_passes, 1, 1);
    fields->addWidget(AddLabel(this, kStrengthLabel, "Strength"), 2, 0);
    fields->addWidget(m_strength, 2, 1);
    m_preview = new CFilterPreview(this, this);
    m_preview->setObjectName(CDialog::ControlName(kPreview));

    auto* left = new QVBoxLayout;
    left->addWidget(filterBox);
    left->addWidget(m_setOneBox);
    left->addWidget(m_setTwoBox);
    left->addLayout(fields);
    left->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(m_preview, 0, Qt::AlignTop);
}

CMorPage::~CMorPage() = default;

// Null for a kind outside 0 to 9.
QAbstractButton* CMorPage::FilterButton(int kind) const { return m_filters->button(kind); }

bool CMorPage::TakeValues()
{
    // The type is read first and so is taken even when a number after it is refused.
    m_v.filterType = Checked(m_filters, m_v.filterType);
    if (!TakeField(m_threshold, m_v.threshold))
        return false;
    m_v.structTypeOne = Checked(m_setOne, m_v.structTypeOne);
    if (!TakeField(m_passes, m_v.passes))
        return false;
    m_v.structTypeTwo = Checked(m_setTwo, m_v.structTypeTwo);
    return TakeField(m_strength, m_v.strength);
}

void CMorPage::ShowValues()
{
    Check(m_filters, m_v.filterType);
    Check(m_setOne, m_v.structTypeOne);
    Check(m_setTwo, m_v.structTypeTwo);
    m_threshold->setValue(m_v.threshold);
    m_passes->setValue(m_v.passes);
    m_strength->setValue(m_v.strength);
}

void CMorPage::UpdateControls()
{
    const PackedDib* image = Sheet()->Image();
    const bool rgb = image && image->biBitCount == 24;
    // Gradient, Distance, Thinning and Watershed are not offered for 24-bit images. A stored type
    // among them falls back to Erode; otherwise a disabled button would stay selected and its
    // filter would be the one applied.
    for (int kind = 6; kind <= 9; ++kind)
        m_filters->button(kind)->setEnabled(!rgb);
    if (rgb && m_v.filterType >= 6 && m_v.filterType <= 9) {
        m_v.filterType = 0;
        Check(m_filters, 0);
    }
    const int f = m_v.filterType;
    // Traced by type: Open (2) shows the structures and passes, Well (5) the sizes, passes and
    // strength, Gradient (6) the sizes and passes, and Thinning (8) the threshold alone.
    m_setOneBox->setVisible(f <= 3);
    m_setTwoBox->setVisible(f >= 4 && f <= 6);
    ShowRow({m_passes, Item(this, kPassesLabel)}, f <= 6);
    ShowRow({m_threshold, Item(this, kThresholdLabel)}, f >= 7);
    ShowRow({m_strength, Item(this, kStrengthLabel)}, f == 4 || f == 5);
}

// --- Kernel --------------------------------------------------------------------------

CKerPage::CKerPage(CFilterSheet* sheet) : CFilterPage(sheet, kKernelPage, "IDD_KERPAGE"), m_v(LoadKernelPage())
{
    m_listBox = new QListWidget(this);
    m_listBox->setObjectName(CDialog::ControlName(kList));
    auto* edit = new QPushButton(QStringLiteral("Edit..."), this);
    edit->setObjectName(CDialog::ControlName(kEdit));
    auto* add = new QPushButton(QStringLiteral("New..."), this);
    add->setObjectName(CDialog::ControlName(kNew));
    auto* remove = new QPushButton(QStringLiteral("Delete"), this);
    remove->setObjectName(CDialog::ControlName(kDelete));
    connect(edit, &QPushButton::clicked, this, &CKerPage::OnEdit);
    connect(add, &QPushButton::clicked, this, &CKerPage::OnNew);
    connect(remove, &QPushButton::clicked, this, &CKerPage::OnDelete);
    connect(m_listBox, &QListWidget::itemDoubleClicked, this, &CKerPage::OnEdit);
    // The row goes to the selection of whichever list is on show. It is -1 when the box has no
    // current row, which is why FillListBox blocks the signal while it refills.
    connect(m_listBox, &QListWidget::currentRowChanged, this, [this](int row) { CurrentSelection() = row; });

    m_types = new QButtonGroup(this);
    m_operations = new QButtonGroup(this);
    auto* typeBox = new QGroupBox(QStringLiteral("Filter"), this);
    typeBox->setObjectName(QStringLiteral("typeGroup"));
    auto* typeRow = new QVBoxLayout(typeBox);
    typeRow->addWidget(AddRadio(m_types, kConvolution, QStringLiteral("Convolution"), 0));
    typeRow->addWidget(AddRadio(m_types, kMorphological, QStringLiteral("Morphological"), 1));
    connect(m_types, &QButtonGroup::idClicked, this, &CKerPage::FilterTypeClicked);
    m_operationBox = new QGroupBox(QStringLiteral("Operation"), this);
    m_operationBox->setObjectName(CDialog::ControlName(kOperationBox));
    auto* operationRow = new QVBoxLayout(m_operationBox);
    static const char* const operations[] = {"Erode", "Dilate", "Open", "Close"};
    for (int i = 0; i < 4; ++i)
        operationRow->addWidget(AddRadio(m_operations, kOperation0 + i, QLatin1String(operations[i]), i));
    connect(m_operations, &QButtonGroup::idClicked, this, [this](int) { Changed(false); });

    m_passes = AddSpin(kPasses, kPassesRange, m_v.passes);
    m_strength = AddSpin(kStrength, kStrengthRange, m_v.strength);
    auto* fields = new QGridLayout;
    fields->addWidget(AddLabel(this, kPassesLabel, "Passes"), 0, 0);
    fields->addWidget(m_passes, 0, 1);
    fields->addWidget(AddLabel(this, kStrengthLabel, "Strength"), 1, 0);
    fields->addWidget(m_strength, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(edit);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    auto* left = new QVBoxLayout;
    left->addWidget(m_listBox);
    left->addLayout(buttons);
    auto* right = new QVBoxLayout;
    right->addWidget(typeBox);
    right->addWidget(m_operationBox);
    right->addLayout(fields);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);

    // Comes last because filling needs the list box, and showing a load or save message needs
    // nothing that follows.
    LoadKernelFiles();
    FillListBox();
}

// Both accessors switch on the same filterType, so list and selection belong together. After a
// change of filterType the box has to be refilled, or its rows would be applied to the other list.
KernelList& CKerPage::CurrentList() { return m_v.filterType == 1 ? m_lists.morphological : m_lists.convolution; }
int& CKerPage::CurrentSelection() { return m_v.filterType == 1 ? m_v.morphologicalStruct : m_v.convoluteStruct; }

void CKerPage::LoadKernelFiles()
{
    // One folder serves both lists; it is taken from the path of the morphological file.
    const QString folder = QFileInfo(GetKernelFilePath(kMorphKernelFile)).absolutePath();
    // The built-ins are written once; never over files that could be read.
    if (LoadKernelLists(m_lists, folder, g_zentilKey.IsOpen(), FirstOpenIsZero())) {
        SaveKernelFiles();
        ClearFirstOpen();
    }
}

void CKerPage::SaveKernelFiles()
{
    QString error;
    // The two files are written independently, so a failure with the first does not keep the
    // second from being written.
    if (!WriteKernelFile(GetKernelFilePath(kMorphKernelFile), m_lists.morphological, &error))
        AfxMessageBox(error, MB_OK | MB_ICONEXCLAMATION);
    if (!WriteKernelFile(GetKernelFilePath(kConvKernelFile), m_lists.convolution, &error))
        AfxMessageBox(error, MB_OK | MB_ICONEXCLAMATION);
}

void CKerPage::FillListBox()
{
    // clear() makes the current row -1; unblocked, that would overwrite the stored selection
    // before it is restored below.
    const QSignalBlocker block(m_listBox);
    m_listBox->clear();
    for (const KernelHandle& k : CurrentList())
        m_listBox->addItem(KernelName(k.get()));
    int& selection = CurrentSelection();
    if (selection == -1)
        selection = 0;
    // A stored index past the end selects no row and is kept as it is; OnEdit and OnDelete check
    // the range again before using it.
    if (selection >= 0 && selection < m_listBox->count())
        m_listBox->setCurrentRow(selection);
}

bool CKerPage::TakeValues()
{
    m_v.kerFilterType = Checked(m_operations, m_v.kerFilterType);
    if (!TakeField(m_passes, m_v.passes))
        return false;
    m_v.filterType = Checked(m_types, m_v.filterType);
    return TakeField(m_strength, m_v.strength);
}

void CKerPage::ShowValues()
{
    Check(m_types, m_v.filterType);
    Check(m_operations, m_v.kerFilterType);
    m_passes->setValue(m_v.passes);
    m_strength->setValue(m_v.strength);
}

void CKerPage::UpdateControls()
{
    // The operations belong to morphological kernels and the strength to convolutions; the passes
    // serve both.
    const bool morphological = m_v.filterType == 1;
    m_operationBox->setVisible(morphological);
    ShowRow({m_strength, Item(this, kStrengthLabel)}, !morphological);
}

void CKerPage::FilterTypeClicked(int type)
{
    // TakeValues can return at refused passes before it reaches the type, so the type is set
    // explicitly afterwards. UpdateControls and FillListBox both depend on it.
    TakeValues();
    m_v.filterType = type;
    WriteProcessingDword(QStringLiteral("Kernel_Page"), QStringLiteral("FilterType"), DWORD(type));
    UpdateControls();
    FillListBox();
}

void CKerPage::OnEdit()
{
    const int selection = CurrentSelection();
    if (selection < 0 || selection >= int(CurrentList().size())) {
        AfxMessageBox(Text(u"ids_pdmuststructure"), MB_OK);
        return;
    }
    // The editor gets a plain pointer to the kernel; the list goes on owning it.
    CKerStructDlg editor(this, CurrentList()[std::size_t(selection)].get(), this);
    editor.DoModal();
}

void CKerPage::OnNew()
{
    // The null pointer stands for a kernel that does not exist yet, in contrast to OnEdit.
    CKerStructDlg editor(this, nullptr, this);
    editor.DoModal();
}

void CKerPage::OnDelete()
{
    if (m_listBox->count() == 0) {
        AfxMessageBox(Text(u"ids_pdnostructure"), MB_OK);
        return;
    }
    const int selection = CurrentSelection();
    if (m_v.convoluteStruct == -1 || m_v.morphologicalStruct == -1 || selection < 0 ||
        selection >= int(CurrentList().size())) {
        AfxMessageBox(Text(u"ids_pdselectstructure"), MB_OK);
        return;
    }
    if (AfxMessageBox(Text(u"ids_pddeletesure"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    CurrentList().erase(CurrentList().begin() + selection);
    // The old index may now lie past the end, so the first kernel becomes the selection. With the
    // list empty, FillListBox finds no row to select.
    CurrentSelection() = 0;
    FillListBox();
    // The deletion reaches the files at once; closing the sheet with Cancel does not bring the
    // kernel back.
    SaveKernelFiles();
}

// --- Sheet ---------------------------------------------------------------------------

CFilterSheet::CFilterSheet(const QString& caption, QWidget* parent) : CDialog(parent)
{
    setWindowTitle(caption);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(ControlName(kTabs));
    // The tab order is the page numbering: Refresh treats tabs 0 to 2 as preview pages, and the
    // active index is compared with kKernelPage. The pages are created without a parent widget and
    // get one from addTab.
    m_enhance = new CEnhancePage(this);
    m_edge = new CEdgePage(this);
    m_mor = new CMorPage(this);
    m_ker = new CKerPage(this);
    m_tabs->addTab(m_enhance, Text(u"ids_filterenhance"));
    m_tabs->addTab(m_edge, Text(u"ids_filteredge"));
    m_tabs->addTab(m_mor, Text(u"ids_filtermorp"));
    m_tabs->addTab(m_ker, Text(u"ids_filterkern"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(ControlName(IDOK));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(ControlName(IDCANCEL));
    m_apply = buttons->addButton(Text(u"ids_apply"), QDialogButtonBox::ApplyRole);
    m_apply->setObjectName(ControlName(kApply));
    connect(buttons, &QDialogButtonBox::accepted, this, &CFilterSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFilterSheet::reject);
    connect(m_apply, &QPushButton::clicked, this, &CFilterSheet::OnApplyNow);
    m_undo = new QPushButton(Text(u"ids_pdundo"), this);
    m_undo->setObjectName(ControlName(kUndo));
    // Keeps Enter in one of the fields from pressing Undo as the dialog's default button.
    m_undo->setAutoDefault(false);
    connect(m_undo, &QPushButton::clicked, this, &CFilterSheet::OnUndo);

    auto* row = new QHBoxLayout;
    row->addWidget(m_undo); // its left edge on the tab control's
    row->addStretch();
    row->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(row);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Connected after the tabs are added, since the first addTab already emits currentChanged and
    // would activate a page before the image slot is set.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // The page being left takes and saves its values before the next one becomes active.
        if (m_current >= 0 && m_current != index)
            Page(m_current)->OnKillActive();
        m_current = index;
        if (isVisible() || m_current >= 0)
            Page(index)->OnSetActive();
    });
}

CFilterSheet::~CFilterSheet()
{
    // Saves the page still on show, after Cancel as well as OK; a page left earlier was saved at
    // that moment. This is the last chance, because the base class destructor deletes the child
    // widgets.
    for (int i = 0; i < 4; ++i)
        if (i == m_current)
            Page(i)->OnKillActive();
}

void CFilterSheet::Refresh() const
{
    if (m_refresh)
        m_refresh(m_context);
    // The loop stops before the kernel page, which is no CPreviewPage, so the cast would be wrong
    // for it.
    for (int i = 0; i < 3; ++i)
        static_cast<CPreviewPage*>(Page(i))->PreviewWidget()->update();
}

CFilterPage* CFilterSheet::Page(int index) const { return static_cast<CFilterPage*>(m_tabs->widget(index)); }
int CFilterSheet::ActiveIndex() const { return m_tabs->currentIndex(); }

void CFilterSheet::SetActivePage(int index)
{
    // An index outside the tabs falls back to the first page.
    if (index < 0 || index >= m_tabs->count())
        index = 0;
    // The tab control already stands on tab 0 and emits nothing when asked for it again, so its
    // first activation is done by hand. For another tab setCurrentIndex emits currentChanged and
    // the connected lambda activates the page.
    if (m_tabs->currentIndex() == index && m_current != index) {
        m_current = index;
        Page(index)->OnSetActive();
    }
    m_tabs->setCurrentIndex(index);
}

void CFilterSheet::OnInitDialog()
{
    // A page chosen before the dialog opened is kept; below 0 none has been activated yet.
    if (m_current < 0)
        SetActivePage(0);
    m_apply->setEnabled(true);
    UpdateUndoButton();
}

int CFilterSheet::DoModal()
{
    const int result = CDialog::DoModal();
    return result;
}

void CFilterSheet::OnApplyNow()
{
    // Only the page on show applies, whatever "CurrentPage" holds.
    Page(ActiveIndex())->OnApply();
}

void CFilterSheet::OnOK()
{
    // OK is one more Apply followed by closing, so Apply and then OK makes two steps.
    OnApplyNow();
    CDialog::OnOK();
}

void CFilterSheet::OnUndo()
{
    unsigned& steps = m_steps;
    // Undo stops at the state the sheet was opened with; earlier entries in the history are not
    // removed from here.
    if (steps == 0)
        return;
    if (UndoHistory* history = UndoHistoryOf(m_context))
        history->RemoveLast();
    --steps;
    UpdateUndoButton();
    Refresh();
}

void CFilterSheet::UpdateUndoButton() { m_undo->setEnabled(m_steps != 0); }

int RunFilterSheet(PackedDib** slot, void (*refresh)(CScopeView*), CScopeView* view, const QString& caption, int page)
{
    CFilterSheet sheet(caption, QApplication::activeWindow());
    sheet.SetImageSlot(slot);
    sheet.SetRefresh(refresh, view);
    // For the morphology page this call already reads the bit depth, to decide which filters are
    // enabled.
    sheet.SetActivePage(page);
    const int result = sheet.DoModal();
    // The count is of steps still standing, conversions included: three applied and one undone
    // give 2. It is stored whichever button closed the sheet.
    UndoCallbacks().SheetApplied = std::int32_t(sheet.Steps());
    return result;
}
