/*
 * Shows the stored capture options in a preferences page and writes them back when the page is
 * applied. The constructor only builds the controls; OnInitDialog fills them from the "Settings"
 * section and the capture library's marker flag, and only then connects the change signals.
 * OnApply checks the resolution first, stores the whole set and finally posts a notice to the main
 * window. Keys and defaults are spelled out where they are used, so reading and writing must be
 * kept in step.
 */
#include "capture/CapturePage.h"

#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "ui/SpinButtonCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <climits>

namespace {

const QString kSettings = QStringLiteral("Settings");

// What WM_USER+902 carries for the capture options.
constexpr WPARAM kCaptureOptionsChanged = 3;

QString Text(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

QCheckBox* MakeCheck(const char* name, const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

// Blanks around the number are ignored, so " 300 " gives 300, and 0 is accepted. Empty text, a
// sign of minus, a fraction or letters fail the conversion, and 2147483648 fails the INT_MAX test
// that protects the narrowing to int. On failure dpi keeps the caller's value.
bool ParseCaptureDpi(const QString& text, int& dpi)
{
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok);
    if (!ok || value > qulonglong(INT_MAX))
        return false;
    dpi = int(value);
    return true;
}

CCapturePage::CCapturePage(std::function<QWidget*()> mainFrame, QWidget* parent)
    : CMFCPropertyPage(parent), m_mainFrame(std::move(mainFrame))
{
    SetCaption(Text("ids_capture"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_measurement = new QComboBox(this);
    auto* measurementLabel = new QLabel(QStringLiteral("Measurements in captures:"), this);
    measurementLabel->setObjectName(QStringLiteral("measurementLabel"));
    form->addRow(measurementLabel, m_measurement);

    auto* dpiRow = new QHBoxLayout;
    m_dpi = new QLineEdit(this);
    m_dpi->setObjectName(QStringLiteral("dpiEdit"));
    m_dpiSpin = new CSpinButtonCtrl(this);
    m_dpiSpin->SetBuddy(m_dpi);
    // The upper end matches the limit in ParseCaptureDpi; change both together.
    m_dpiSpin->SetRange32(0, INT_MAX);
    dpiRow->addWidget(m_dpi);
    dpiRow->addWidget(m_dpiSpin);
    auto* dpiLabel = new QLabel(QStringLiteral("Capture resolution (dpi):"), this);
    dpiLabel->setObjectName(QStringLiteral("dpiLabel"));
    // The row is the edit and its arrows: the form cannot tell which one the label names.
    dpiLabel->setBuddy(m_dpi);
    form->addRow(dpiLabel, dpiRow);
    layout->addLayout(form);

    m_grid = MakeCheck("gridCheck", QStringLiteral("Capture with grids"), this);
    m_marker = MakeCheck("markerCheck", QStringLiteral("Capture with Marker and Watermark"), this);
    m_focusNew = MakeCheck("focusCheck", QString(), this);
    m_mono = MakeCheck("monoCheck", QStringLiteral("Save captures of monochrome cameras as single-channel files"), this);
    m_rgb48 = MakeCheck("rgb48Check", QStringLiteral("Capture RGB48 when the bit depth exceeds 8"), this);
    // A new check box has to join this list to be laid out and the one in OnInitDialog to mark the
    // page as modified.
    for (QCheckBox* box : {m_grid, m_marker, m_focusNew, m_mono, m_rgb48})
        layout->addWidget(box);
    layout->addStretch();
}

void CCapturePage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_CAPTURE"));
    const ProfileStore& profile = AppProfile();
    // The profile stores the list position, so the order is part of the stored format: 0 merge, 1
    // yes, 2 no, with yes as the default.
    m_measurement->addItems({Text("ids_merge"), Text("ids_yes"), Text("ids_no")});
    m_measurement->setCurrentIndex(profile.GetInt(kSettings, QStringLiteral("CaptureWithMeasurement"), 1));
    m_marker->setChecked(marker_get_captureafter() != 0);
    m_grid->setChecked(profile.GetInt(kSettings, QStringLiteral("CaptureWithGrid"), 0) != 0);
    m_focusNew->setText(Text("ids_fnew"));
    m_focusNew->setChecked(profile.GetInt(kSettings, QStringLiteral("FousNew"), 1) != 0);
    m_dpi->setText(QString::number(profile.GetInt(kSettings, QStringLiteral("CaptureDPI"), 0)));
    m_mono->setChecked(profile.GetInt(kSettings, QStringLiteral("CaptureMono"), 1) != 0);
    m_rgb48->setChecked(profile.GetInt(kSettings, QStringLiteral("CaptureRGB48"), 1) != 0);

    // Connected after the controls are filled, so that loading the stored values does not mark the
    // page as modified. The lambda takes no arguments, which lets it serve signals that carry an
    // index, a text or a flag.
    const auto changed = [this] { SetModified(); };
    connect(m_measurement, &QComboBox::currentIndexChanged, this, changed);
    connect(m_dpi, &QLineEdit::textEdited, this, changed);
    for (QCheckBox* box : {m_grid, m_marker, m_focusNew, m_mono, m_rgb48})
        connect(box, &QCheckBox::toggled, this, changed);
}

bool CCapturePage::OnApply()
{
    // Before initialisation the resolution field is still empty; going on would refuse it and
    // block the sheet over a page that holds no stored values yet.
    if (!IsInitialised())
        return true;
    int dpi = 0;
    // Checked before the first write, so a refused resolution leaves the profile and the marker
    // flag as they were.
    if (!ParseCaptureDpi(m_dpi->text(), dpi)) {
        m_dpi->setFocus();
        AfxMessageBox(Text("ids_integerinvalid"), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    ProfileStore& profile = AppProfile();
    profile.WriteInt(kSettings, QStringLiteral("CaptureDPI"), dpi);
    marker_set_captureafter(m_marker->isChecked() ? 1 : 0);
    profile.WriteInt(kSettings, QStringLiteral("CaptureWithMeasurement"), m_measurement->currentIndex());
    profile.WriteInt(kSettings, QStringLiteral("CaptureWithGrid"), m_grid->isChecked() ? 1 : 0);
    profile.WriteInt(kSettings, QStringLiteral("FousNew"), m_focusNew->isChecked() ? 1 : 0);
    profile.WriteInt(kSettings, QStringLiteral("CaptureMono"), m_mono->isChecked() ? 1 : 0);
    profile.WriteInt(kSettings, QStringLiteral("CaptureRGB48"), m_rgb48->isChecked() ? 1 : 0);
    // Asked for at the time of applying, since the window may not exist; an empty function or a
    // null window just skips the notice. It is posted after all the writes, so the receiver finds
    // the new values.
    if (QWidget* main = m_mainFrame ? m_mainFrame() : nullptr)
        PostMessage(main, wm::VideoOverlaySettings, kCaptureOptionsChanged);
    return CMFCPropertyPage::OnApply();
}
