/*
 * Lets the user choose a new image size and resampling method, then resamples the image.
 * RunImageSizeDialog opens the dialog with the current size, checks what comes back, resizes the
 * image in the slot and adds an undo entry. Meanwhile the edit handlers track the pending size
 * and, with proportions kept, derive one side from the other; OnOK reads both edits again before
 * accepting them.
 */
#include "imageui/dialogs/ScaleDlg.h"

#include "imaging/DibGeometry.h"
#include "imageui/commands/ProcessingSettings.h"
#include "libs/ostimar/ostimar.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "ui/Texts.h"
#include "view/UndoHistory.h"
#include "view/ViewUndo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

namespace {

// The edits take five digits, so 65535 to 99999 can be typed but are refused on OK.
constexpr int kLargestSide = 65534;

// The edit's unsigned decimal number; 0 when the text is none.
unsigned EditNumber(const QLineEdit* edit, bool* isNumber)
{
    bool ok = false;
    const unsigned value = edit->text().trimmed().toUInt(&ok);
    if (isNumber)
        *isNumber = ok;
    return ok ? value : 0u;
}

} // namespace

// The ratio is height over width, 0.75 for 800 x 600, and stays that of the original size, so
// truncated edits do not alter it. A width of 0 gives 1.0 instead of a division by zero.
CScaleDlg::CScaleDlg(int width, int height, int method, QWidget* parent)
    : CDialog(parent),
      m_ratio(width > 0 ? double(height) / double(width) : 1.0),
      m_newWidth(width),
      m_newHeight(height),
      m_width(width),
      m_height(height),
      m_method(method)
{
    setWindowTitle(QStringLiteral("Image Size"));
    auto* widthLabel = new QLabel(QStringLiteral("Width:"), this);
    widthLabel->setObjectName(QStringLiteral("widthLabel"));
    m_widthEdit = new QLineEdit(this);
    m_widthEdit->setObjectName(ControlName(kWidth));
    widthLabel->setBuddy(m_widthEdit);
    auto* heightLabel = new QLabel(QStringLiteral("Height:"), this);
    heightLabel->setObjectName(QStringLiteral("heightLabel"));
    m_heightEdit = new QLineEdit(this);
    m_heightEdit->setObjectName(ControlName(kHeight));
    heightLabel->setBuddy(m_heightEdit);
    m_proportions = new QCheckBox(QStringLiteral("Constrain Proportions"), this);
    m_proportions->setObjectName(ControlName(kProportions));
    auto* methodLabel = new QLabel(QStringLiteral("Method:"), this);
    methodLabel->setObjectName(QStringLiteral("methodLabel"));
    m_methodList = new QComboBox(this);
    m_methodList->setObjectName(ControlName(kMethod));
    methodLabel->setBuddy(m_methodList);
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    reset->setObjectName(ControlName(kReset));
    // Otherwise Reset would become the default button on taking the focus, and Enter would press
    // it.
    reset->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(widthLabel, 0, 0);
    grid->addWidget(m_widthEdit, 0, 1);
    grid->addWidget(heightLabel, 1, 0);
    grid->addWidget(m_heightEdit, 1, 1);
    grid->addWidget(m_proportions, 2, 0, 1, 2);
    grid->addWidget(methodLabel, 3, 0);
    grid->addWidget(m_methodList, 3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    QDialogButtonBox* buttons = MakeOkCancelButtons(&m_ok);
    buttons->addButton(reset, QDialogButtonBox::ResetRole);
    layout->addWidget(buttons);

    // Typing reaches the handlers through textEdited; text set by the dialog itself
    // calls them explicitly where the change must be followed.
    connect(m_widthEdit, &QLineEdit::textEdited, this, [this] { OnWidthChanged(); });
    connect(m_heightEdit, &QLineEdit::textEdited, this, [this] { OnHeightChanged(); });
    connect(m_proportions, &QCheckBox::clicked, this, [this] { OnProportions(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(m_methodList, &QComboBox::currentIndexChanged, this, [this](int index) { m_method = index; });
}

void CScaleDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_SCALE"));
    m_methodList->addItem(Text(u"ids_bilinear"));
    m_methodList->addItem(Text(u"ids_bicubic"));
    m_methodList->setCurrentIndex(m_method);
    m_widthEdit->setText(QString::number(unsigned(m_newWidth)));
    m_heightEdit->setText(QString::number(unsigned(m_newHeight)));
    m_widthEdit->setMaxLength(5);
    m_heightEdit->setMaxLength(5);
    m_proportions->setChecked(m_keepProportions != 0);
    // Until this is set the width, height and proportions handlers return at once, so it follows
    // the first values.
    m_initialised = 1;
    m_ok->setEnabled(false);
}

void CScaleDlg::EnableOkWhenChanged()
{
    m_ok->setEnabled(m_newWidth != m_width || m_newHeight != m_height);
}

// With proportions kept, the height becomes width times ratio, truncated: at 800 x 600 a width of
// 401 gives 300.75, so 300. Text that is no number makes the pending width 0 and leaves the height
// alone. m_updating blocks re-entry while the other edit is set.
void CScaleDlg::OnWidthChanged()
{
    if (!m_initialised || m_updating)
        return;
    m_updating = 1;
    bool number = false;
    m_newWidth = std::int32_t(EditNumber(m_widthEdit, &number));
    if (number && m_keepProportions) {
        m_newHeight = std::int32_t(std::trunc(double(m_newWidth) * m_ratio));
        m_heightEdit->setText(QString::number(unsigned(m_newHeight)));
    }
    EnableOkWhenChanged();
    m_updating = 0;
}

// Mirrors OnWidthChanged by dividing: at ratio 0.75 a height of 301 gives 401.33, so a width of
// 401.
void CScaleDlg::OnHeightChanged()
{
    if (!m_initialised || m_updating)
        return;
    m_updating = 1;
    bool number = false;
    m_newHeight = std::int32_t(EditNumber(m_heightEdit, &number));
    if (number && m_keepProportions) {
        m_newWidth = std::int32_t(std::trunc(double(m_newHeight) / m_ratio));
        m_widthEdit->setText(QString::number(unsigned(m_newWidth)));
    }
    EnableOkWhenChanged();
    m_updating = 0;
}

// Flips the flag instead of reading the box; the two agree because OnInitDialog sets the box from
// the flag. Switching it on with a width of 401 at ratio 0.75 gives height 300, then width 400.
void CScaleDlg::OnProportions()
{
    if (!m_initialised)
        return;
    m_keepProportions = !m_keepProportions;
    if (m_keepProportions) {
        // The height follows the width, and the width then follows that height, which
        // may differ from the typed width by the truncation.
        m_newHeight = std::int32_t(std::trunc(double(m_newWidth) * m_ratio));
        m_heightEdit->setText(QString::number(unsigned(m_newHeight)));
        OnHeightChanged();
    }
    // Placed after OnHeightChanged, which sets the button by comparing sizes. A toggle enables OK
    // even at the original size, which RunImageSizeDialog then treats as no change.
    m_ok->setEnabled(true);
}

void CScaleDlg::OnReset()
{
    m_newWidth = m_width;
    m_newHeight = m_height;
    m_widthEdit->setText(QString::number(unsigned(m_newWidth)));
    OnWidthChanged();
    m_heightEdit->setText(QString::number(unsigned(m_newHeight)));
    OnHeightChanged();
    // Both handlers may have enabled the button, so it is turned off after them. The method and
    // the proportions flag stay as chosen.
    m_ok->setEnabled(false);
}

// Writes the value only on success; an empty edit, 0 and -5 are all refused.
bool CScaleDlg::ReadSize(QLineEdit* edit, int& value)
{
    bool number = false;
    const unsigned read = EditNumber(edit, &number);
    if (!number || read < 1 || read > unsigned(kLargestSide))
        return false;
    value = int(read);
    return true;
}

// The height is checked first, so it gets the focus when both are bad, and the pending size is
// replaced only after both have passed.
void CScaleDlg::OnOK()
{
    int height = 0, width = 0;
    for (QLineEdit* edit : {m_heightEdit, m_widthEdit}) {
        if (!ReadSize(edit, edit == m_heightEdit ? height : width)) {
            edit->setFocus();
            AfxMessageBox(Text(u"ids_pdinvalidheight"), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    m_newWidth = width;
    m_newHeight = height;
    WriteProcessingDword(QStringLiteral("ImageScale"), QStringLiteral("Method"), DWORD(std::max(0, m_method)));
    CDialog::OnOK();
}

// Returns 1 only when the image was resized. biHeight is negative in a top-down bitmap, hence the
// absolute values.
int RunImageSizeDialog(PackedDib** slot, CScopeView* view)
{
    if (!slot || !*slot)
        return 0;
    const int width = (*slot)->biWidth;
    const int height = std::abs((*slot)->biHeight);
    CScaleDlg dialog(width, height, ImageScaleMethod(), QApplication::activeWindow());
    if (dialog.DoModal() != IDOK)
        return 0;
    // An index of -1, meaning no entry is current, ends here too. DibResize gets the index plus
    // one, so 1 or 2.
    const int method = dialog.Method();
    if (method != 0 && method != 1)
        return 0;
    if (dialog.NewWidth() == width && dialog.NewHeight() == height)
        return 0;
    // 24-bit images try the processing library's resize before the own resampling.
    if (!DibResize(slot, dialog.NewWidth(), dialog.NewHeight(), method + 1, &ostimar_resize))
        return 0;
    // Read from the slot after the resize, so the label carries the resulting size.
    const QString label = QStringLiteral("%1: %2 %3 %4")
                              .arg(Text(u"ids_pdimagescale"))
                              .arg((*slot)->biWidth)
                              .arg(Text(u"ids_mul"))
                              .arg(std::abs((*slot)->biHeight));
    if (UndoHistory* history = UndoHistoryOf(view))
        history->Push(label, *slot, 0, 0);
    return 1;
}
