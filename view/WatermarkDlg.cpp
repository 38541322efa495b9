/*
 * Lets the user pick a watermark file and a transparency, checks both and hands them to the
 * capture library. The constructor makes the controls, OnInitDialog fills them, and OnOK reads
 * them back. A drawing is passed on by its path, a bitmap is read and converted here, and an empty
 * name gives neither. A rejected transparency or an unusable bitmap returns early, which keeps the
 * dialog open and the profile unwritten.
 */
#include "view/WatermarkDlg.h"

#include "core/Magnifications.h"
#include "imaging/WatermarkBitmap.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/ThemedControls.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Water");
// The value name is spelt so in every profile written so far.
const QString kTransparencyEntry = QStringLiteral("Transparnet");
constexpr int kDefaultTransparency = 50;
// The two-character limit of the edit field and the range of the spin button match this bound, so
// a larger maximum needs all three changed.
constexpr int kMaximumTransparency = 99;
// Bitmaps larger than this are not read into memory at all.
constexpr qint64 kMaximumFileSize = qint64(1) << 31;

QString Text(const char* key) { return parlo_string(QString::fromLatin1(key)); }

// Goes by the ending alone, in either case: "PLAN.DXF" is a drawing, while any other non-empty
// name is read as a bitmap.
bool IsDrawingName(const QString& name)
{
    return name.endsWith(QLatin1String(".dxf"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".dwg"), Qt::CaseInsensitive);
}

} // namespace

// The transparency is clamped, not refused: 120 opens as 99 and -5 as 0.
CWatermarkDlg::CWatermarkDlg(HVELCOR capture, QSize pictureSize, int transparency, QWidget* parent)
    : CDialog(parent), m_capture(capture), m_pictureSize(pictureSize), m_value(std::clamp(transparency, 0, kMaximumTransparency))
{
    setWindowTitle(QStringLiteral("Video Watermark"));
    m_file = new CMFCEditBrowseCtrlEx(this);
    m_file->setObjectName(ControlName(kFileId));
    m_transparency = new QLineEdit(this);
    m_transparency->setObjectName(ControlName(kTransparencyId));
    m_spin = new CSpinButtonCtrl(this);
    m_spin->setObjectName(ControlName(kSpinId));
    m_spin->SetBuddy(m_transparency);

    auto* fileLabel = new QLabel(QStringLiteral("File:"), this);
    fileLabel->setObjectName(QStringLiteral("label_file"));
    auto* transparencyLabel = new QLabel(QStringLiteral("Transparency (%):"), this);
    transparencyLabel->setObjectName(QStringLiteral("label_transparency"));
    auto* transparencyRow = new QHBoxLayout;
    transparencyRow->addWidget(m_transparency);
    transparencyRow->addWidget(m_spin);
    transparencyRow->addStretch();
    auto* form = new QFormLayout;
    form->addRow(fileLabel, m_file);
    form->addRow(transparencyLabel, transparencyRow);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancelButtons());
    setMinimumWidth(420);
}

int CWatermarkDlg::StoredTransparency()
{
    // The mask already yields 0 to 255, so only the upper bound is left to apply: a stored 306
    // (0x132) gives 50, and -1 gives 255 and then 99.
    return std::min(AppProfile().GetInt(kSection, kTransparencyEntry, kDefaultTransparency) & 0xFF,
                    kMaximumTransparency);
}

void CWatermarkDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_WATERMARK"));
    m_transparency->setMaxLength(2);
    m_transparency->setText(QString::number(m_value));
    m_spin->SetRange32(0, kMaximumTransparency);
    m_file->SetSaveMode(false);
    m_file->SetDefaultExtension(QStringLiteral(".bmp"));
    m_file->SetFilter(QStringLiteral("%1 (*.bmp *.dxf *.dwg);;Bitmap Files (*.bmp);;Drawing Exchange Format "
                                     "(*.dxf);;AutoCAD Files (*.dwg);;%2 (*)")
                          .arg(Text("ids_allsupported"), Text("ids_allfiles")));
}

void CWatermarkDlg::ShowOpenError(const QString& name)
{
    m_file->Edit()->setFocus();
    AfxMessageBox(QStringLiteral("%1: %2").arg(Text("ids_erropenfile"), name), MB_OK | MB_ICONINFORMATION);
}

void CWatermarkDlg::OnOK()
{
    // Blanks around the name are dropped first, so a field holding only spaces counts as empty.
    const QString name = m_file->Edit()->text().trimmed();
    bool ok = false;
    // An empty field or a minus sign makes the conversion fail, so both end in the same range
    // message as a number that is too large.
    const uint value = m_transparency->text().toUInt(&ok);
    if (!ok || value > uint(kMaximumTransparency)) {
        m_transparency->setFocus();
        AfxMessageBox(Text("ids_outofrange"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Set before the file is read because the bitmap conversion below takes the transparency from
    // it.
    m_value = int(value);

    // At most one of these two gets filled. Both stay empty for an empty name.
    DibHandle picture;
    QString drawing;
    if (IsDrawingName(name)) {
        drawing = name;
    } else if (!name.isEmpty()) {
        QFile file(name);
        QByteArray bytes;
        // A file that cannot be opened or is too large leaves the bytes empty, so the reader is
        // called with length zero and its result decides what is reported.
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaximumFileSize)
            bytes = file.readAll();
        const WatermarkBitmapError error =
            ReadWatermarkBitmap(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                std::size_t(bytes.size()), m_value, picture);
        // The bit count has a message of its own; the other errors share the open error, which
        // also puts the focus back on the file name.
        if (error == WatermarkBitmapError::BitCount) {
            AfxMessageBox(Text("ids_watermarkdlg24bit"), MB_OK | MB_ICONINFORMATION);
            return;
        }
        if (error != WatermarkBitmapError::None) {
            ShowOpenError(name);
            return;
        }
    }

    if (m_capture) {
        double pixelSize = 0.0;
        GetCurrentMagnificationResolution(pixelSize);
        // A named copy, because the pointer taken from it must stay valid throughout the call
        // below.
        const std::u16string path = drawing.toStdU16String();
        const VELCOR_HRESULT result = velcor_set_water(m_capture, drawing.isEmpty() ? nullptr : path.c_str(), picture.get(),
                                                m_pictureSize.width(), m_pictureSize.height(), pixelSize);
        // The library's refusal is reported, but the choice of transparency stands.
        if (result == E_INVALIDARG)
            ShowOpenError(name);
    }
    picture.reset();
    // Also reached without a capture and after the library refused the file.
    AppProfile().WriteInt(kSection, kTransparencyEntry, m_value);
    CDialog::OnOK();
}
