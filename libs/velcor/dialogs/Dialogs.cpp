// The library's own small dialogs: broadcast address, recording options, water
// mark position and angle, a video-class camera's controls and format, and the
// diagnosis.

#include "libs/velcor/api/Handle.h"
#include "libs/velcor/controls/DeviceControls.h"
#include "libs/velcor/core/LibrarySettings.h"
#include "libs/velcor/dialogs/Diagnosis.h"
#include "libs/velcor/dialogs/RecordingDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <linux/videodev2.h>

using namespace velcor;

namespace velcor {

namespace {

// A dialog with a form and OK / Cancel.
class FormDialog : public QDialog
{
public:
    // The form is placed ahead of the buttons while still empty, so rows that callers add after
    // construction appear above OK and Cancel.
    FormDialog(QWidget* owner, const QString& title) : QDialog(owner)
    {
        setWindowTitle(title);
        auto* outer = new QVBoxLayout(this);
        m_form = new QFormLayout;
        outer->addLayout(m_form);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        outer->addWidget(buttons);
    }
    QFormLayout* Form() const { return m_form; }

private:
    QFormLayout* m_form;
};

// The controls of a video-class camera, one slider (or box) each.
class DeviceControlsDialog final : public QDialog
{
public:
    // Changes go to the camera as soon as a box or slider moves, so there is a Close button and no
    // Cancel. Null controls give a dialog with that button alone.
    DeviceControlsDialog(QWidget* owner, std::shared_ptr<DeviceControls> controls) : QDialog(owner)
    {
        setWindowTitle(tr("Video Capture Filter"));
        auto* form = new QFormLayout(this);
        struct Known
        {
            std::uint32_t id;
            const char* label;
            // True for an on/off control, shown as a check box; the others get a slider with the
            // number beside it.
            bool box;
        };
        static const Known kControls[] = {
            {V4L2_CID_BRIGHTNESS, "Brightness", false},
            {V4L2_CID_CONTRAST, "Contrast", false},
            {V4L2_CID_HUE, "Hue", false},
            {V4L2_CID_SATURATION, "Saturation", false},
            {V4L2_CID_SHARPNESS, "Sharpness", false},
            {V4L2_CID_GAMMA, "Gamma", false},
            {V4L2_CID_AUTO_WHITE_BALANCE, "Automatic white balance", true},
            {V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White balance", false},
            {V4L2_CID_BACKLIGHT_COMPENSATION, "Backlight compensation", false},
            {V4L2_CID_GAIN, "Gain", false},
            {V4L2_CID_POWER_LINE_FREQUENCY, "Power line frequency", false},
            {V4L2_CID_EXPOSURE_AUTO, "Exposure mode", false},
            {V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure (100 us)", false},
            {V4L2_CID_EXPOSURE_AUTO_PRIORITY, "Low-light compensation", true},
            {V4L2_CID_FOCUS_AUTO, "Automatic focus", true},
            {V4L2_CID_FOCUS_ABSOLUTE, "Focus", false},
            {V4L2_CID_ZOOM_ABSOLUTE, "Zoom", false},
        };
        for (const Known& k : kControls) {
            ControlInfo info;
            std::int32_t value = 0;
            // A control the camera cannot describe or whose value cannot be read gets no row.
            if (!controls || !controls->Query(k.id, info) || !controls->Read(k.id, value))
                continue;
            const std::uint32_t id = k.id;
            if (k.box) {
                auto* box = new QCheckBox(this);
                // Set before the signal is connected, so opening the dialog does not write the
                // value back to the camera. The handler holds its own reference to the controls,
                // which keeps them alive as long as the connection.
                box->setChecked(value != 0);
                connect(box, &QCheckBox::toggled, this, [controls, id](bool on) { controls->Write(id, on ? 1 : 0); });
                form->addRow(tr(k.label), box);
            } else {
                auto* slider = new QSlider(Qt::Horizontal, this);
                // The range has to come before the value: a new slider runs from 0 to 99 and would
                // cut a white balance of 4600 down to 99. The connection comes after both, so
                // neither step writes to the camera.
                slider->setRange(info.minimum, info.maximum);
                slider->setSingleStep(info.step);
                slider->setValue(value);
                auto* number = new QLabel(QString::number(value), this);
                connect(slider, &QSlider::valueChanged, this, [controls, id, number](int v) {
                    controls->Write(id, v);
                    number->setNum(v);
                });
                auto* row = new QHBoxLayout;
                row->addWidget(slider, 1);
                row->addWidget(number);
                form->addRow(tr(k.label), row);
            }
        }
        auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
        // The Close button has the reject role, so its click arrives as rejected.
        connect(close, &QDialogButtonBox::rejected, this, &QDialog::accept);
        form->addRow(close);
    }
};

} // namespace

// Returns the chosen path, or an empty string when the user cancels. The caller's settings are not
// changed; what is remembered is the folder, under RecordLastDir.
QString AskRecordingPath(const RecordSettings& settings)
{
    const QString filter = QStringLiteral("SER (*.ser);;AVI (*.avi);;MP4 (*.mp4)");
    // The text must equal one of the entries in the filter list for the file dialog to preselect
    // it. Container 0 is SER, 1 is AVI, and other values fall to MP4.
    QString selected = settings.container == 0 ? QStringLiteral("SER (*.ser)")
                     : settings.container == 1 ? QStringLiteral("AVI (*.avi)")
                                               : QStringLiteral("MP4 (*.mp4)");
    // The dialog starts in the folder the user chose last time, else in the
    // record folder.
    LibrarySettings& stored = LibrarySettings::Instance();
    const QString last = stored.Text(QStringLiteral("RecordLastDir"));
    QString proposal = settings.NextPath();
    // The remembered folder may have been deleted or unmounted since, and then the proposal from
    // the record folder stands. Otherwise the path is proposed anew from a copy of the settings
    // that points to the remembered folder.
    if (!last.isEmpty() && QFileInfo(last).isDir()) {
        RecordSettings there = settings;
        there.folder = last;
        proposal = there.NextPath();
    }
    const QString chosen = QFileDialog::getSaveFileName(nullptr, QObject::tr("Record Video"), proposal, filter,
                                                        &selected);
    // A cancelled dialog leaves the remembered folder as it was.
    if (!chosen.isEmpty())
        stored.SetText(QStringLiteral("RecordLastDir"), QFileInfo(chosen).absolutePath());
    return chosen;
}

// An empty result means cancelled, and askAgain is then left untouched. A name cleared to blanks
// falls back to the proposal, so pressing OK on an empty field is not mistaken for a cancel.
QString AskRecordingName(const QString& proposal, bool& askAgain)
{
    FormDialog dialog(nullptr, QObject::tr("Record Video"));
    auto* name = new QLineEdit(proposal, &dialog);
    auto* dontAsk = new QCheckBox(QObject::tr("Don't ask again"), &dialog);
    dialog.Form()->addRow(QObject::tr("File name:"), name);
    dialog.Form()->addRow(dontAsk);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    askAgain = !dontAsk->isChecked();
    const QString text = name->text().trimmed();
    return text.isEmpty() ? proposal : text;
}

} // namespace velcor

extern "C" {

// Returns 1 when an address was written to url, and 0 with the buffer untouched when the user
// cancels, leaves the field blank or url is null. The buffer must have room for VELCOR_URL_CHARS
// characters.
std::int32_t velcor_open_broadcat(QWidget* owner, char16_t* url)
{
    if (!url)
        return 0;
    FormDialog dialog(owner, QObject::tr("Open Broadcast"));
    // Offers the address accepted last time, with a bare http prefix as the fallback.
    auto* address = new QLineEdit(LibrarySettings::Instance().Text(QStringLiteral("LastBroadcastUrl"),
                                                                    QStringLiteral("http://")),
                                  &dialog);
    address->setMinimumWidth(360);
    dialog.Form()->addRow(QObject::tr("Address (http, rtsp):"), address);
    if (dialog.exec() != QDialog::Accepted || address->text().trimmed().isEmpty())
        return 0;
    const QString text = address->text().trimmed();
    // Stored once the dialog is accepted, so a cancelled edit does not replace the remembered
    // address.
    LibrarySettings::Instance().SetText(QStringLiteral("LastBroadcastUrl"), text);
    CopyWide(text, url, VELCOR_URL_CHARS);
    return 1;
}

// Loads the settings, edits two of them and saves the whole set, so the fields not shown here keep
// their loaded values. Cancel returns S_FALSE and saves nothing.
VELCOR_HRESULT velcor_record_options(QWidget* owner)
{
    RecordSettings settings = RecordSettings::Load();
    FormDialog dialog(owner, QObject::tr("Recording Options"));
    auto* bitRate = new QSpinBox(&dialog);
    bitRate->setRange(0, 200000);
    bitRate->setSuffix(QObject::tr(" kbit/s"));
    // A spin box shows this text in place of its minimum, so a bit rate of 0 reads as Automatic.
    bitRate->setSpecialValueText(QObject::tr("Automatic"));
    bitRate->setValue(settings.bitRateKbps);
    auto* quality = new QSpinBox(&dialog);
    quality->setRange(1, 100);
    quality->setValue(settings.quality);
    dialog.Form()->addRow(QObject::tr("MP4 bit rate:"), bitRate);
    dialog.Form()->addRow(QObject::tr("AVI quality:"), quality);
    if (dialog.exec() != QDialog::Accepted)
        return S_FALSE;
    settings.bitRateKbps = bitRate->value();
    settings.quality = quality->value();
    settings.Save();
    return S_OK;
}

// Edits how recordings are named and which container they use. As in the other option dialogs,
// S_FALSE means cancelled and nothing is saved.
VELCOR_HRESULT velcor_record_file_options(QWidget* owner)
{
    RecordSettings settings = RecordSettings::Load();
    FormDialog dialog(owner, QObject::tr("File Name Options"));
    auto* prefix = new QLineEdit(settings.prefix, &dialog);
    // The two radio buttons share the dialog as parent, which is what makes them exclude each
    // other; no button group is needed.
    auto* byDate = new QRadioButton(QObject::tr("Date and time"), &dialog);
    auto* byNumber = new QRadioButton(QObject::tr("Running number"), &dialog);
    (settings.numbered ? byNumber : byDate)->setChecked(true);
    auto* container = new QComboBox(&dialog);
    // The position in this list is stored as the container number, so the order must stay SER 0,
    // AVI 1, MP4 2, the same numbers AskRecordingPath tests.
    container->addItems({QStringLiteral("SER"), QStringLiteral("AVI"), QStringLiteral("MP4")});
    container->setCurrentIndex(settings.container);
    dialog.Form()->addRow(QObject::tr("Prefix:"), prefix);
    dialog.Form()->addRow(QObject::tr("Followed by:"), byDate);
    dialog.Form()->addRow(QString(), byNumber);
    dialog.Form()->addRow(QObject::tr("File type:"), container);
    if (dialog.exec() != QDialog::Accepted)
        return S_FALSE;
    QString text = prefix->text().trimmed();
    // These characters cannot stand in file names on common file systems, and a slash would turn
    // the prefix into a folder. They are dropped rather than replaced: cam:1/a becomes cam1a.
    static const QString kInvalid = QStringLiteral("<>:\"/\\|?*");
    for (QChar c : kInvalid)
        text.remove(c);
    settings.prefix = text;
    settings.numbered = byNumber->isChecked();
    settings.container = container->currentIndex();
    settings.Save();
    return S_OK;
}

// A blank folder is treated like Cancel, so the stored folder is not overwritten with an empty
// one.
VELCOR_HRESULT velcor_record_dir_options(QWidget* owner)
{
    RecordSettings settings = RecordSettings::Load();
    FormDialog dialog(owner, QObject::tr("Record Folder"));
    auto* folder = new QLineEdit(settings.folder, &dialog);
    folder->setMinimumWidth(320);
    auto* browse = new QPushButton(QObject::tr("Browse..."), &dialog);
    // The handler refers to the local dialog by reference, which holds because exec keeps this
    // function running while the button can be clicked. Cancelling the folder chooser yields an
    // empty string and leaves the typed text in place.
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&dialog, folder] {
        const QString chosen = QFileDialog::getExistingDirectory(&dialog, QString(), folder->text());
        if (!chosen.isEmpty())
            folder->setText(chosen);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(folder, 1);
    row->addWidget(browse);
    dialog.Form()->addRow(QObject::tr("Folder:"), row);
    if (dialog.exec() != QDialog::Accepted || folder->text().trimmed().isEmpty())
        return S_FALSE;
    settings.folder = folder->text().trimmed();
    settings.Save();
    return S_OK;
}

// The dialog shows an absolute position while the overlay takes offsets, so the difference to the
// starting position is what gets applied. Without a session or a watermark the answer is
// VELCOR_E_WRONG_STATE and no dialog opens.
VELCOR_HRESULT velcor_water_movedlg(HVELCOR h, QWidget* owner)
{
    LiveSession* s = SessionOf(h);
    if (!s || !s->Overlays().HasWater())
        return VELCOR_E_WRONG_STATE;
    // Moving by nothing is how the current position is read.
    const QPoint now = s->Overlays().MoveWater(0, 0);
    FormDialog dialog(owner, QObject::tr("Move Watermark"));
    auto* x = new QSpinBox(&dialog);
    auto* y = new QSpinBox(&dialog);
    // The range is widened before the values are set, as a new spin box ends at 99 and would cut
    // an X of 640 down to that.
    for (QSpinBox* box : {x, y})
        box->setRange(-100000, 100000);
    x->setValue(now.x());
    y->setValue(now.y());
    dialog.Form()->addRow(QObject::tr("X:"), x);
    dialog.Form()->addRow(QObject::tr("Y:"), y);
    if (dialog.exec() != QDialog::Accepted)
        return S_FALSE;
    // From X 100 to an entered 130 this moves by 30; an unchanged field moves by 0.
    s->Overlays().MoveWater(x->value() - now.x(), y->value() - now.y());
    return S_OK;
}

// Works like the move dialog, with the angle held in thousandths of a degree and shown in degrees.
VELCOR_HRESULT velcor_water_rotatedlg(HVELCOR h, QWidget* owner)
{
    LiveSession* s = SessionOf(h);
    if (!s || !s->Overlays().HasWater())
        return VELCOR_E_WRONG_STATE;
    // A turn by 0 reads the present angle.
    const int now = s->Overlays().RotateWater(0);
    FormDialog dialog(owner, QObject::tr("Rotate Watermark"));
    auto* angle = new QDoubleSpinBox(&dialog);
    angle->setRange(0, 359.999);
    angle->setDecimals(3);
    angle->setSuffix(QStringLiteral("\u00B0"));
    // Set after the decimals, because the box rounds a value to the decimals it has: 12346 shows
    // as 12.346, but would become 12.35 at the default of two.
    angle->setValue(now / 1000.0);
    dialog.Form()->addRow(QObject::tr("Angle:"), angle);
    if (dialog.exec() != QDialog::Accepted)
        return S_FALSE;
    // Rounded because the product can land just below a whole number, where a plain cast would
    // lose a thousandth. From 45000, an entered 90.5 gives 90500 and a turn by 45500.
    s->Overlays().RotateWater(int(std::lround(angle->value() * 1000)) - now);
    return S_OK;
}

// Opens the camera controls for 0 and the format choice for 1. The source is tested first, so an
// unknown number gives E_INVALIDARG just where the source has driver dialogs, and E_NOTIMPL
// elsewhere.
VELCOR_HRESULT velcor_dialog(HVELCOR h, std::int32_t which)
{
    LiveSession* s = SessionOf(h);
    if (!s || !s->Source() || !s->Source()->HasDriverDialogs())
        return E_NOTIMPL;
    QWidget* owner = nullptr;
    if (which == 0) {
        // The result of the dialog is not needed, since each change has already been written to
        // the camera.
        DeviceControlsDialog dialog(owner, s->Source()->Controls());
        dialog.exec();
        return S_OK;
    }
    if (which != 1)
        return E_INVALIDARG;
    // The format cannot be changed during a recording; the controls above stay available.
    if (s->IsRecording())
        return VELCOR_E_WRONG_STATE;
    FormDialog dialog(owner, QObject::tr("Video Format"));
    auto* formats = new QComboBox(&dialog);
    // The box is filled in the order of this list, and its index is handed to SelectFormat, so
    // sorting or filtering the entries would select the wrong format.
    const auto list = s->Source()->Capabilities();
    for (const SourceFormat& f : list)
        formats->addItem(QStringLiteral("%1  %2 x %3").arg(FourccText(f.fourcc)).arg(f.width).arg(f.height));
    int w = 0, hh = 0;
    s->VideoSize(w, hh);
    const std::uint32_t fourcc = s->Source()->FourCC();
    // Preselects the format in use by size and code together, as one size may be offered in
    // several codes. Without a match the box stays on its first entry.
    for (int i = 0; i < int(list.size()); ++i)
        if (list[std::size_t(i)].width == w && list[std::size_t(i)].height == hh && list[std::size_t(i)].fourcc == fourcc)
            formats->setCurrentIndex(i);
    dialog.Form()->addRow(QObject::tr("Format:"), formats);
    // The index is -1 when the source lists no formats, and OK then counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || formats->currentIndex() < 0)
        return S_FALSE;
    return s->Source()->SelectFormat(formats->currentIndex(), false);
}

// Works without an open source too: DiagnosisText accepts a null session and then describes the
// library alone.
VELCOR_HRESULT velcor_diagnose(HVELCOR h, QWidget* owner)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(QObject::tr("Diagnose"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QPlainTextEdit(DiagnosisText(SessionOf(h)), &dialog);
    // Read-only text can still be selected and copied, for instance into a report.
    text->setReadOnly(true);
    text->setMinimumSize(480, 280);
    layout->addWidget(text);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // A camera of the camera SDK can be given a name of its own: the live frame
    // asks for it (the camera-name request).
    LiveSession* session = SessionOf(h);
    if (session && session->Identity().kind == VELCOR_KIND_CAMERA_SDK) {
        // A button with the action role does not close the dialog by itself, so the handler sends
        // the request and then accepts.
        QPushButton* rename = close->addButton(QObject::tr("Rename Camera..."), QDialogButtonBox::ActionRole);
        QObject::connect(rename, &QPushButton::clicked, &dialog, [session, &dialog] {
            session->Notifier().CameraNameRequest();
            dialog.accept();
        });
    }
    QObject::connect(close, &QDialogButtonBox::rejected, &dialog, &QDialog::accept);
    layout->addWidget(close);
    dialog.exec();
    return S_OK;
}

} // extern "C"
