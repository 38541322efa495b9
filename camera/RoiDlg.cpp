/*
 * Asks for a region as four numbers and accepts it only as a whole. OnInitDialog puts the members
 * into the edits; OnOK reads the edits into locals, checks each value, then checks offset plus
 * size against the image, and only then stores them. A refused entry leaves the dialog open and
 * the getters at their former values. The second dialog adds a check for names in use to the plain
 * name dialog.
 */
#include "camera/RoiDlg.h"

#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/Texts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

struct Field
{
    int edit;
    int upDown;
    const char* label;
    const char* labelText;
};

// The order x, y, width, height matters: OnInitDialog pairs these rows with its array of values by
// position.
const Field kFields[] = {{CRoiDlg::kXId, 1149, "xLabel", "X offset:"},
                         {CRoiDlg::kYId, 1167, "yLabel", "Y offset:"},
                         {CRoiDlg::kWidthId, 1448, "widthLabel", "Width:"},
                         {CRoiDlg::kHeightId, 1353, "heightLabel", "Height:"}};

} // namespace

CRoiDlg::CRoiDlg(unsigned maxWidth, unsigned maxHeight, unsigned x, unsigned y, unsigned width, unsigned height,
                 QWidget* parent)
    : CDialog(parent)
    , m_maxWidth(maxWidth)
    , m_maxHeight(maxHeight)
    , m_x(x)
    , m_y(y)
    , m_width(width)
    , m_height(height)
{
    setWindowTitle(QStringLiteral("ROI"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (const Field& f : kFields) {
        auto* label = new QLabel(QString::fromLatin1(f.labelText), this);
        label->setObjectName(QString::fromLatin1(f.label));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(ControlName(f.edit));
        edit->setMaxLength(4);
        auto* upDown = new CSpinButtonCtrl(this);
        upDown->setObjectName(ControlName(f.upDown));
        upDown->SetBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(upDown, row, 2);
        ++row;
    }
    grid->addWidget(MakeOkCancelButtons(), row, 0, 1, 3);
}

QLineEdit* CRoiDlg::Edit(int id) const { return Item<QLineEdit>(id); }

void CRoiDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_ROI"));
    // The arrows stop at 32 for the size; typed values may go down to 16.
    const struct
    {
        int upDown;
        int lower;
        unsigned upper;
    } ranges[] = {{1149, 0, m_maxWidth}, {1167, 0, m_maxHeight}, {1448, 32, m_maxWidth}, {1353, 32, m_maxHeight}};
    for (const auto& r : ranges)
        if (auto* upDown = findChild<CSpinButtonCtrl*>(ControlName(r.upDown)))
            upDown->SetRange32(r.lower, int(r.upper));
    const unsigned values[] = {m_x, m_y, m_width, m_height};
    for (int i = 0; i < 4; ++i)
        Edit(kFields[i].edit)->setText(QString::number(values[i]));
}

// Text that is no unsigned number, such as "" or "-2", gets the same message as an odd number; the
// range is looked at afterwards. For a width, "17" is refused as odd and "14" as out of range.
// `value` is written only on success.
bool CRoiDlg::ReadValue(int id, unsigned lower, unsigned upper, unsigned& value)
{
    QLineEdit* edit = Edit(id);
    bool number = false;
    const unsigned read = edit->text().trimmed().toUInt(&number);
    const char16_t* problem = nullptr;
    if (!number || read % 2)
        problem = u"ids_even";
    else if (read < lower || read > upper)
        problem = u"ids_outofrange";
    if (problem) {
        AfxMessageBox(Text(problem), MB_ICONINFORMATION);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    value = read;
    return true;
}

void CRoiDlg::OnOK()
{
    unsigned x = 0, y = 0, width = 0, height = 0;
    // The chain stops at the first refused field, so one message appears and the focus stays on
    // that field.
    if (!ReadValue(kXId, 0, m_maxWidth, x) || !ReadValue(kYId, 0, m_maxHeight, y) ||
        !ReadValue(kWidthId, 16, m_maxWidth, width) || !ReadValue(kHeightId, 16, m_maxHeight, height))
        return;
    auto refuse = [](const char16_t* offset, const char16_t* size, unsigned sum, unsigned limit) {
        AfxMessageBox(QStringLiteral("%1\r\n%2 + %3 = %4 > %5")
                          .arg(Text(u"ids_outofrange"), Text(offset), Text(size))
                          .arg(sum)
                          .arg(limit),
                      MB_ICONINFORMATION);
    };
    // Values that pass alone may still not fit together: with a limit of 1920, x = 1000 and width
    // = 1000 give 2000. The edits hold at most 4 characters, so the sum cannot overflow.
    if (x + width > m_maxWidth) {
        refuse(u"ids_xoff", u"ids_width", x + width, m_maxWidth);
        return;
    }
    if (y + height > m_maxHeight) {
        refuse(u"ids_yoff", u"ids_height", y + height, m_maxHeight);
        return;
    }
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    CDialog::OnOK();
}

CRoiPresetNameDlg::CRoiPresetNameDlg(const QString& oldName, QStringList namesInUse, QWidget* parent)
    : CNameDlg(oldName, kLengthLimit, true, parent), m_oldName(oldName), m_names(std::move(namesInUse))
{
}

// ReadName has to run first, as it supplies the m_name compared here. An empty old name means
// there is no name to keep, so any name in use is refused. Renaming "A" to "A" passes although the
// list contains it; renaming it to a listed "B" does not. The comparison is case-sensitive.
void CRoiPresetNameDlg::OnOK()
{
    ReadName();
    if ((m_oldName.isEmpty() || m_name != m_oldName) && m_names.contains(m_name)) {
        AfxMessageBox(Text(u"ids_errsamename"), MB_ICONINFORMATION);
        return;
    }
    CNameDlg::OnOK();
}
