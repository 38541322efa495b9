/*
 * Lets the user edit a kernel as a grid of text cells and stores the result in the kernel page's
 * list. OnInitDialog loads the kernel into the edits and cells; from then on the size, anchor and
 * fill controls go through BuildCellGrid, which replaces the cells, and SetAnchorCell, which marks
 * one of them. BuildCellGrid drops the mark, so SetAnchorCell has to follow it. On OK, StoreKernel
 * reads the cells back, replaces or adds the list entry, and the page then writes its files.
 */
#include "imageui/dialogs/KernelEditor.h"

#include "imageui/dialogs/FilterSheet.h"
#include "imageui/dialogs/KernelFiles.h"
#include "libs/parlo/parlo.h"
#include "ui/Texts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>

namespace {

// An up-down whose arrows report themselves; typed text is checked by the dialog.
class EditorSpin : public QSpinBox
{
public:
    EditorSpin(int minimum, int maximum, std::function<void()> onStep, QWidget* parent)
        : QSpinBox(parent), m_min(minimum), m_max(maximum), m_onStep(std::move(onStep))
    {
        // The range is far wider than the limits so that a typed value out of bounds stays as
        // typed and the dialog can complain about it. The limits apply to the arrows alone.
        setRange(-999999, 999999);
        setKeyboardTracking(false);
    }
    // Changes the limits for later steps; the present value is left as it is, even if it now lies
    // outside.
    void SetLimits(int minimum, int maximum)
    {
        m_min = minimum;
        m_max = maximum;
    }
    void SetOnStep(std::function<void()> onStep) { m_onStep = std::move(onStep); }
    void stepBy(int steps) override
    {
        // A typed value beyond the limits is pulled back by the next step: with limits 1 to 9, a
        // 12 stepped up becomes 13 and is clamped to 9.
        setValue(std::clamp(value() + steps, m_min, m_max));
        // Called after the value is set, so the callback reads the new one. It runs even when
        // clamping left the value unchanged.
        if (m_onStep)
            m_onStep();
    }

protected:
    // Both arrows stay enabled at the limits; stepBy does the limiting.
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    int m_min, m_max;
    std::function<void()> m_onStep;
};

// Text that is not a whole number counts as 0: " 7 " gives 7, "7x" and an empty cell give 0.
int NumberOf(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString IntMinMax(int minimum, int maximum)
{
    // The translated text is itself the format, so each translation must hold two long long
    // conversions, the minimum first.
    return QString::asprintf(Text(u"ids_intminmax").toUtf8().constData(), static_cast<long long>(minimum),
                             static_cast<long long>(maximum));
}

} // namespace

CFillDialog::CFillDialog(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QStringLiteral("Fill Value"));
    m_spin = new EditorSpin(0, 100, {}, this);
    m_spin->setObjectName(ControlName(kValue));
    m_spin->setValue(m_value);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_spin);
    layout->addWidget(MakeOkCancelButtons());
}

void CFillDialog::OnInitDialog() { parlo_dialog(this, QStringLiteral("IDD_FILLDIALOG")); }

void CFillDialog::OnOK()
{
    // With keyboard tracking off, typed text may not have reached value() yet; this takes it in
    // before the check.
    m_spin->interpretText();
    if (m_spin->value() < 0 || m_spin->value() > 100) {
        AfxMessageBox(IntMinMax(0, 100), MB_OK | MB_ICONEXCLAMATION);
        m_spin->setFocus();
        return;
    }
    // Stored after the range check, so Value() never returns a rejected entry.
    m_value = m_spin->value();
    CDialog::OnOK();
}

// `page` must not be null: its filter type is read here and fixes, for the life of the dialog,
// whether cells are treated as morphological.
CKerStructDlg::CKerStructDlg(CKerPage* page, const KERNAL* kernel, QWidget* parent)
    : CDialog(parent), m_page(page), m_kernel(kernel), m_morphological(page->Values().filterType == 1)
{
    setWindowTitle(QStringLiteral("Edit Kernel"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(ControlName(kName));
    m_name->setMaxLength(48);
    auto spin = [this](int id, int minimum, int maximum) {
        auto* s = new EditorSpin(minimum, maximum, {}, this);
        s->setObjectName(ControlName(id));
        return s;
    };
    m_width = spin(kWidth, 1, 9);
    m_height = spin(kHeight, 1, 9);
    m_anchorX = spin(kAnchorX, 0, 2);
    m_anchorY = spin(kAnchorY, 0, 2);
    m_bias = spin(kBias, -255, 255);
    // Arrow steps are reported through OnSpin; text typed into the size edits arrives through
    // editingFinished and OnSizeEdited instead. Values set by code trigger neither.
    for (QSpinBox* s : {m_width, m_height, m_anchorX, m_anchorY, m_bias})
        static_cast<EditorSpin*>(s)->SetOnStep([this, s] { OnSpin(s); });
    auto* fill = new QPushButton(QStringLiteral("Fill"), this);
    fill->setObjectName(ControlName(kFill));
    connect(fill, &QPushButton::clicked, this, &CKerStructDlg::OnFill);
    for (QSpinBox* s : {m_width, m_height})
        connect(s, &QAbstractSpinBox::editingFinished, this, &CKerStructDlg::OnSizeEdited);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 0);
    top->addWidget(m_name, 0, 1, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("Kernel Size"), this), 1, 0);
    top->addWidget(m_width, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("X"), this), 1, 2);
    top->addWidget(m_height, 1, 3);
    top->addWidget(fill, 1, 4);
    auto* boost = new QLabel(QStringLiteral("Boost"), this);
    boost->setObjectName(ControlName(kBoostLabel));
    top->addWidget(boost, 2, 0);
    top->addWidget(m_bias, 2, 1);
    boost->hide();
    // Hidden but still in use: it carries the kernel's bias from OnInitDialog to StoreKernel, so
    // editing a kernel keeps its bias.
    m_bias->hide();
    m_grid = new QWidget(this);
    m_grid->setMinimumSize(9 * 34, 9 * 26);
    new QGridLayout(m_grid);
    auto* offsets = new QHBoxLayout;
    offsets->addWidget(new QLabel(QStringLiteral("X Offset"), this));
    offsets->addWidget(m_anchorX);
    offsets->addWidget(new QLabel(QStringLiteral("Y Offset"), this));
    offsets->addWidget(m_anchorY);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid);
    layout->addLayout(offsets);
    layout->addWidget(MakeOkCancelButtons());
}

void CKerStructDlg::OnInitDialog()
{
    const KERNAL* k = m_kernel;
    m_name->setText(k ? KernelName(k) : QString());
    m_width->setValue(k ? k->width : 3);
    m_height->setValue(k ? k->height : 3);
    m_anchorX->setValue(k ? k->anchorX : 1);
    m_anchorY->setValue(k ? k->anchorY : 1);
    m_bias->setValue(k ? k->bias : 0);
    parlo_dialog(this, QStringLiteral("IDD_KERSTRUCT"));
    // The grid must exist before the anchor can be marked and the values filled in. It starts with
    // zeros, so the loop below writes just the cells that differ.
    BuildCellGrid(m_width->value(), m_height->value(), 0);
    SetAnchorCell(m_width->value(), m_anchorX->value(), m_anchorY->value());
    if (k) {
        const std::vector<int> grid = KernelGridValues(k, m_morphological);
        for (std::size_t i = 0; i < grid.size() && i < m_cells.size(); ++i)
            if (grid[i] != 0)
                m_cells[i]->setText(QString::number(grid[i]));
    }
    // Last, so that loading does not count as an edit; setText has likewise left the cells' own
    // modified flags clear.
    m_modified = false;
}

// Replaces all cells by width x height new ones holding `fill`; what was typed before is lost. A
// size below 1 changes nothing.
void CKerStructDlg::BuildCellGrid(int width, int height, int fill)
{
    if (width < 1 || height < 1)
        return;
    static_cast<EditorSpin*>(m_anchorX)->SetLimits(0, width - 1);
    static_cast<EditorSpin*>(m_anchorY)->SetLimits(0, height - 1);
    for (QLineEdit* cell : m_cells)
        delete cell;
    m_cells.clear();
    auto* grid = static_cast<QGridLayout*>(m_grid->layout());
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            auto* cell = new QLineEdit(QString::number(fill), m_grid);
            // The number of cells so far is the index of the new one, row by row: in a grid 3
            // wide, row 1, column 2 is index 5 and gets control id 1905.
            cell->setObjectName(ControlName(kCell0 + int(m_cells.size())));
            cell->setFixedWidth(30);
            cell->setAlignment(Qt::AlignCenter);
            grid->addWidget(cell, row, column);
            // A child created after its parent is on screen stays hidden until it is shown.
            cell->show();
            m_cells.push_back(cell);
        }
    m_gridWidth = width;
    m_gridHeight = height;
    // The old index may lie outside the new grid, and paintEvent uses any index that is not
    // negative.
    m_anchor = -1;
}

void CKerStructDlg::SetAnchorCell(int width, int x, int y)
{
    // Cells are stored row by row: width 3 with anchor 1, 1 gives index 4, the middle of a 3 x 3
    // grid.
    const int index = x + width * y;
    m_anchor = index >= 0 && index < int(m_cells.size()) ? index : -1;
    update();
}

void CKerStructDlg::paintEvent(QPaintEvent* event)
{
    CDialog::paintEvent(event);
    if (m_anchor < 0)
        return;
    QLineEdit* cell = m_cells[std::size_t(m_anchor)];
    // The cell lies inside m_grid, so its position is mapped to the dialog's coordinates. The
    // frame is drawn slightly larger than the cell, because the cell is painted over the dialog
    // and would cover it.
    const QRect r(cell->mapTo(this, QPoint()), cell->size());
    QPainter painter(this);
    painter.drawRect(r.adjusted(-3, -2, 3, 2));
}

void CKerStructDlg::OnSizeEdited()
{
    const int w = NumberOf(m_width->text());
    if (w >= 10) {
        AfxMessageBox(Text(u"ids_pdexceed"), MB_OK);
        return;
    }
    const int h = NumberOf(m_height->text());
    if (h >= 10) {
        AfxMessageBox(Text(u"ids_pdexceed"), MB_OK);
        return;
    }
    if (w < 1 || h < 1 || (w == m_gridWidth && h == m_gridHeight))
        return; // no grid without cells; an unchanged size keeps the cells
    // The anchor moves to the middle of the new grid, the lower index for even sizes: width 5
    // gives 2, width 4 gives 1.
    BuildCellGrid(w, h, 0);
    m_anchorX->setValue((w - 1) / 2);
    m_anchorY->setValue((h - 1) / 2);
    SetAnchorCell(w, (w - 1) / 2, (h - 1) / 2);
}

void CKerStructDlg::OnSpin(QSpinBox* spin)
{
    m_modified = true;
    const int w = m_width->value();
    const int h = m_height->value();
    int x = m_anchorX->value();
    int y = m_anchorY->value();
    if (spin == m_width || spin == m_height) {
        BuildCellGrid(w, h, 0);
        // An anchor still inside the new size is centred again, one that fell outside goes to 0:
        // at a new width of 4, x = 2 becomes 1 and x = 4 becomes 0.
        x = x < w ? (w - 1) / 2 : 0;
        y = y < h ? (h - 1) / 2 : 0;
        m_anchorX->setValue(x);
        m_anchorY->setValue(y);
    }
    // Measured against the grid on show, so an anchor value past its edge marks the last column or
    // row.
    SetAnchorCell(m_gridWidth, std::min(x, m_gridWidth - 1), std::min(y, m_gridHeight - 1));
}

void CKerStructDlg::OnFill()
{
    CFillDialog fill(this);
    if (fill.DoModal() != IDOK)
        return;
    const int w = NumberOf(m_width->text());
    const int h = NumberOf(m_height->text());
    // The edits may hold typed sizes that no grid was built for; outside 1 to 9 the fill is
    // dropped and the cells stay.
    if (w < 1 || h < 1 || w > 9 || h > 9)
        return;
    BuildCellGrid(w, h, fill.Value());
    SetAnchorCell(w, std::min(m_anchorX->value(), w - 1), std::min(m_anchorY->value(), h - 1));
    m_modified = true;
}

// Answers false when the dialog should stay open: a message was shown, overwriting was declined or
// no kernel could be made. A name not yet in the list adds an entry, so renaming a kernel leaves
// the old one in place.
bool CKerStructDlg::StoreKernel()
{
    const QString name = m_name->text();
    if (name.isEmpty()) {
        AfxMessageBox(Text(u"ids_pdmustname"), MB_OK);
        return false;
    }
    if (NumberOf(m_width->text()) * NumberOf(m_height->text()) == 0) {
        AfxMessageBox(Text(u"ids_pdkernelsize"), MB_OK);
        return false;
    }
    bool modified = m_modified || m_name->isModified();
    std::vector<int> values;
    int nonZero = 0;
    for (QLineEdit* cell : m_cells) {
        modified = modified || cell->isModified();
        // Collected row by row, the order KernelFromGrid expects.
        values.push_back(NumberOf(cell->text()));
        nonZero += values.back() != 0;
    }
    if (nonZero == 0) {
        AfxMessageBox(Text(u"ids_pdinputvalue"), MB_OK);
        return false;
    }
    KernelList& list = m_page->CurrentList();
    const int found = FindKernelName(list, name);
    if (found >= 0) {
        // An unchanged kernel under its own name needs no question and no replacement.
        if (!modified)
            return true;
        if (AfxMessageBox(Text(u"ids_pdoverwrite"), MB_YESNO | MB_ICONINFORMATION) != IDYES)
            return false;
        // The list owns its kernels, so the erase destroys this one; the pointer is dropped first
        // in case it is the kernel being edited.
        if (m_kernel == list[std::size_t(found)].get())
            m_kernel = nullptr;
        list.erase(list.begin() + found);
    }
    // The kernel is the grid on show, whatever the size edits hold now.
    const int anchorX = std::clamp(m_anchorX->value(), 0, m_gridWidth - 1);
    const int anchorY = std::clamp(m_anchorY->value(), 0, m_gridHeight - 1);
    KernelHandle kernel = KernelFromGrid(m_gridWidth, m_gridHeight, anchorX, anchorY,
                                         std::clamp(m_bias->value(), -255, 255), name, values, m_morphological);
    if (!kernel)
        return false;
    // Inserting in name order returns the new index, which becomes the page's selection before the
    // list box is filled again.
    m_page->CurrentSelection() = InsertKernelSorted(list, std::move(kernel));
    m_page->FillListBox();
    return true;
}

void CKerStructDlg::OnOK()
{
    if (!StoreKernel())
        return;
    m_page->SaveKernelFiles();
    CDialog::OnOK();
}
