/*
 * Turns a line over a view and the real length typed for it into a resolution, and stores that
 * under a magnification name. SetLine and the field signals feed UpdateResult, which shows the
 * value or why there is none and switches OK and Apply. OK appends to the magnification table and
 * writes it to disk before calibrating the view; Apply does only the last step. The overlay takes
 * its label and end style from the open dialog, so field changes also repaint the view. OnOK,
 * OnCancel and Close all end in Destroy.
 */
#include "measure/settings/CalibrateDlg.h"

#include "core/AppDataPath.h"
#include "core/Magnifications.h"
#include "core/StartupSettings.h"
#include "libs/parlo/parlo.h"
#include "measure/settings/CalibrateIds.h"
#include "measure/settings/CalibrationText.h"
#include "measure/units/LengthUnitTable.h"
#include "measure/settings/MagnificationList.h"
#include "measure/objects/MeasureSettings.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "platform/OwnedMenus.h"
#include "ui/MenuResource.h"
#include "ui/NamedControls.h"
#include "ui/SvgResource.h"
#include "ui/Texts.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ViewCalibrationLine.h"
#include "view/ViewKind.h"
#include "view/ViewOverlays.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

constexpr UINT kEndPointMenu = 462;
constexpr UINT kIllustration = 378;
constexpr UINT kIllustrationHans = 479;
const QString kSettings = QStringLiteral("Settings");

// Returns 0 for inverted squares at the line's ends and 1 for guide lines, the two cases PaintLine
// draws.
int StoredEndPointStyle()
{
    const int stored = AppProfile().GetInt(kSettings, QStringLiteral("EndPoint"), UserNationUsesEndMarks() ? 1 : 0);
    // The unsigned cast brings any stored number into range with one comparison: 7 becomes 1, and
    // -1 wraps to 4294967295 and becomes 1 as well.
    return int(std::min(std::uint32_t(stored), 1u));
}

// A translated text with its one "%s" field filled.
QString CalibrateDlgFormatWithName(const QString& key, const QString& name)
{
    QString text = Text(key);
    // Only the first "%s" is replaced, and percent signs inside the name are not read as fields. A
    // text without the field comes back unchanged.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    return at < 0 ? text : text.replace(at, 2, name);
}

// Decides both whether Apply is visible and whether ApplyToView touches the view, so the two stay
// in step.
bool IsCalibratedInView(int kind)
{
    return kind == ViewKindImage || kind == ViewKindLiveStitch || kind == ViewKindLiveEdf;
}

// --- The line over the view ---------------------------------------------------------

bool LineShown(const CScopeView& view)
{
    return const_cast<CScopeView&>(view).Dialogs().calibration != nullptr;
}

void PaintLine(QPainter& painter, CScopeView& view, const QRect& display)
{
    // The cast may give null; the style then comes from the profile and no label is drawn.
    auto* dialog = dynamic_cast<CCalibrateDlg*>(view.Dialogs().calibration);
    const QLine line = view.Calibration().ViewLine().translated(display.topLeft());
    const QColor red(255, 0, 0);
    // Thin crisp lines, as the view's other marks.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(red, 1));
    painter.drawLine(line);
    if ((dialog ? dialog->EndPointStyle() : StoredEndPointStyle()) == 0) {
        // Small inverted squares that stay visible on any picture.
        const int half = DpiScaleX(3);
        // White combined by exclusive-or flips the colours beneath it, so black turns white and
        // white turns black. With half at 3, each square reaches 3 pixels to either side of the
        // end and is 7 across. The mode must go back to SourceOver, or the label would be combined
        // the same way.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        for (const QPoint& end : {line.p1(), line.p2()})
            painter.fillRect(QRect(end - QPoint(half, half), QSize(2 * half + 1, 2 * half + 1)), Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        // Guide lines across the picture through both ends: vertical ones for a
        // line that runs more across than down.
        painter.setPen(QPen(red, 1, Qt::DotLine));
        // A line with dx 100 and dy 20 gets vertical guides at both x positions; one with dx 20
        // and dy -100 gets horizontal guides at both y positions. Equal extents count as across.
        const bool across = std::abs(line.dx()) >= std::abs(line.dy());
        for (const QPoint& end : {line.p1(), line.p2()}) {
            if (across)
                painter.drawLine(end.x(), display.top(), end.x(), display.bottom());
            else
                painter.drawLine(display.left(), end.y(), display.right(), end.y());
        }
    }
    const QString label = dialog ? dialog->FormatLineLabel() : QString();
    if (label.isEmpty())
        return;
    const QFontMetrics metrics(painter.font());
    // The label is centred on the line's midpoint. drawText takes the baseline, so the descent is
    // subtracted too, which keeps low letters clear of the midpoint by the scaled gap.
    const QPoint middle = (line.p1() + line.p2()) / 2;
    const int width = metrics.horizontalAdvance(label);
    painter.setPen(red);
    painter.drawText(QPoint(middle.x() - width / 2, middle.y() - metrics.descent() - DpiScaleY(4)), label);
}

} // namespace

// --- The dialog ---------------------------------------------------------------------

CCalibrateDlg::CCalibrateDlg(CScopeView* view)
    : CDialog(view),
      m_view(view),
      m_endPointStyle(StoredEndPointStyle()),
      m_nameBox(Named(new QComboBox(this), calibrate_ids::kName)),
      m_length(Named(new QLineEdit(this), calibrate_ids::kLength)),
      m_units(Named(new QComboBox(this), calibrate_ids::kUnits)),
      m_pixels(Named(new QLineEdit(this), calibrate_ids::kPixels)),
      m_resolution(Named(new QLineEdit(this), calibrate_ids::kResolution)),
      m_endPoint(Named(new QToolButton(this), calibrate_ids::kEndPoint)),
      m_apply(Named(new QPushButton(this), calibrate_ids::kApply)),
      m_picture(Named(new QLabel(this), calibrate_ids::kPicture)),
      m_ok(Named(new QPushButton(this), IDOK)),
      m_cancel(Named(new QPushButton(this), IDCANCEL))
{
    setWindowFlag(Qt::Dialog);
    setModal(false);
    m_nameBox->setEditable(true);
    // Return in the name box must not add the typed text to the list; storing a name is left to
    // OnOK.
    m_nameBox->setInsertPolicy(QComboBox::NoInsert);
    m_units->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_pixels->setReadOnly(true);
    m_resolution->setReadOnly(true);
    m_endPoint->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_endPoint->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_ok->setDefault(true);
    // Otherwise a focused Apply or Cancel would become the default button and take the Return key
    // from OK.
    for (QPushButton* b : {m_apply, m_cancel})
        b->setAutoDefault(false);

    auto* form = new QGridLayout;
    form->addWidget(LabelNamed(QStringLiteral("nameLabel"), this), 0, 0);
    form->addWidget(m_nameBox, 0, 1, 1, 2);
    form->addWidget(LabelNamed(QStringLiteral("lengthLabel"), this), 1, 0);
    form->addWidget(m_length, 1, 1);
    form->addWidget(m_units, 1, 2);
    form->addWidget(LabelNamed(QStringLiteral("pixelLabel"), this), 2, 0);
    form->addWidget(m_pixels, 2, 1, 1, 2);
    form->addWidget(LabelNamed(QStringLiteral("resolutionLabel"), this), 3, 0);
    form->addWidget(m_resolution, 3, 1);
    form->addWidget(LabelNamed(QStringLiteral("perMeterLabel"), this), 3, 2);
    // The illustration reaches from the form's left edge to the unit list's right
    // edge, down to the client's bottom less the buttons' distance from its top.
    m_picture->setFixedHeight(DpiScaleY(130));
    m_picture->setAlignment(Qt::AlignCenter);
    form->addWidget(m_picture, 4, 0, 1, 3);

    auto* buttons = new QVBoxLayout;
    for (QWidget* b : {static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_cancel), static_cast<QWidget*>(m_apply),
                       static_cast<QWidget*>(m_endPoint)})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &CCalibrateDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CCalibrateDlg::reject);
    connect(m_apply, &QPushButton::clicked, this, &CCalibrateDlg::OnApply);
    connect(m_endPoint, &QToolButton::clicked, this, &CCalibrateDlg::OnEndPointMenu);
    // These signals all lead to UpdateResult. The resolution field stays unconnected because
    // UpdateResult writes to it and would call itself again.
    connect(m_length, &QLineEdit::textChanged, this, &CCalibrateDlg::OnFieldChanged);
    connect(m_units, &QComboBox::currentIndexChanged, this, &CCalibrateDlg::OnFieldChanged);
    connect(m_nameBox, &QComboBox::editTextChanged, this, &CCalibrateDlg::OnFieldChanged);
    connect(m_nameBox, &QComboBox::currentIndexChanged, this, &CCalibrateDlg::OnFieldChanged);
}

CCalibrateDlg::~CCalibrateDlg()
{
    // The view's entry is cleared only while it still names this dialog, so another one registered
    // there stays.
    if (m_view && m_view->Dialogs().calibration == this)
        m_view->Dialogs().calibration = nullptr;
}

ICalibrationDialog* CCalibrateDlg::OpenForView(CScopeView* view)
{
    // A view has at most one calibration dialog; null tells the caller that none was opened. The
    // entry is only read here, not set.
    if (!view || view->Dialogs().calibration)
        return nullptr;
    auto* dialog = new CCalibrateDlg(view);
    dialog->show();
    // Centred over the window of its view.
    if (QWidget* owner = view->window()) {
        // The dialog is shown first, because frameGeometry() includes the window frame only once
        // the window has one.
        QRect frame = dialog->frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        dialog->move(frame.topLeft());
    }
    return dialog;
}

void CCalibrateDlg::Install()
{
    SetViewOverlay(ViewOverlaySlot::CalibrationLine, {LineShown, PaintLine});
}

void CCalibrateDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_CALIBRATE"));
    RenderIllustration();
    FillUnitList();

    // The unit last used, unless a unit is current.
    int unit = CurrentLengthUnit;
    if (unit < 1) {
        unit = AppProfile().GetInt(kSettings, QStringLiteral("Man2DlgCombo"), 4);
        if (unit < 1)
            unit = 4;
    }
    // Units count from 1 and list rows from 0, so unit 4 is row 3. The limit covers a stored unit
    // beyond the end of the list; an empty list gives row -1, no selection, which UpdateResult
    // treats as a failure.
    unit = std::min(unit, m_units->count());
    {
        const QSignalBlocker blocker(m_units);
        m_units->setCurrentIndex(unit - 1);
    }

    // Both buttons stay off until UpdateResult finds a positive resolution.
    m_ok->setEnabled(false);
    const int kind = m_view ? m_view->Kind() : ViewKindImage;
    m_apply->setEnabled(false);
    m_apply->setVisible(IsCalibratedInView(kind));
}

void CCalibrateDlg::RenderIllustration()
{
    // The layout is settled first because the picture is rendered at the label's actual width. The
    // lower limit of 1 keeps the requested width from being zero.
    layout()->activate();
    const QSize size(std::max(1, m_picture->width()), m_picture->height());
    const UINT resource = parlo_current()->code == QLatin1String("hans") ? kIllustrationHans : kIllustration;
    const QImage image = LoadSvgResourceBitmap(resource, size.width(), size.height());
    if (!image.isNull())
        m_picture->setPixmap(QPixmap::fromImage(image));
}

void CCalibrateDlg::FillUnitList()
{
    // The first item added to an empty list becomes current. Unblocked, that would run
    // UpdateResult and save unit 1 to the profile before OnInitDialog has read the unit last used.
    const QSignalBlocker blocker(m_units);
    m_units->clear();
    // The list ends at the first unused slot, which keeps row n equal to slot n + 1 for the
    // lookups in UpdateResult and FormatLineLabel.
    for (int i = 1; i < kLengthUnitSlots && LengthUnitTable[std::size_t(i)].used; ++i) {
        const LengthUnit& unit = LengthUnitTable[std::size_t(i)];
        m_units->addItem(QStringLiteral("%1 (%2)").arg(unit.name, unit.abbreviation));
    }
}

void CCalibrateDlg::SetLine(const QPointF& first, const QPointF& second)
{
    m_first = first;
    m_second = second;
    // Ends at (0, 0) and (300, 400) give 500, shown as 500.000. The calculation uses this
    // unrounded member, not the field's text.
    m_pixelLength = std::hypot(first.x() - second.x(), first.y() - second.y());
    m_pixels->setText(QString::asprintf("%.3f", m_pixelLength));
    if (m_view)
        m_view->viewport()->update();
    UpdateResult(nullptr, false);
}

void CCalibrateDlg::OnFieldChanged()
{
    // The label over the view is made from the length and unit fields, so it is out of date after
    // an edit until the view repaints.
    if (m_view)
        m_view->viewport()->update();
    UpdateResult(nullptr, false);
}

// Returns the resolution, or -1 on failure. With `focus` the field at fault gets the focus; calls
// made while the user types pass false, so the cursor stays where it is. `abbreviation` is written
// on success only.
double CCalibrateDlg::UpdateResult(QString* abbreviation, bool focus)
{
    auto fail = [&](QWidget* faulty, const QString& message) {
        m_resolution->setText(message);
        if (focus && faulty)
            faulty->setFocus();
        m_ok->setEnabled(false);
        m_apply->setEnabled(false);
        return -1.0;
    };

    const int selected = m_units->currentIndex();
    if (selected < 0)
        return fail(m_units, QString());
    // Saved even when the length is still missing, and counted from 1 as OnInitDialog reads it:
    // row 3 is saved as 4.
    AppProfile().WriteInt(kSettings, QStringLiteral("Man2DlgCombo"), selected + 1);
    const QString text = m_length->text();
    if (text.isEmpty())
        return fail(m_length, QString());

    const LengthUnit& unit = LengthUnitTable[std::size_t(selected + 1)];
    double resolution = -1.0;
    const CalibrationOutcome outcome =
        ComputeCalibration(m_pixelLength, text, unit.factor, MeasureOptions().decimalSeparator, resolution);
    if (outcome != CalibrationOutcome::Resolution) {
        const QString key = CalibrationOutcomeKey(outcome);
        return fail(m_length, key.isEmpty() ? QString() : Text(key));
    }

    const MeasureSettings& options = MeasureOptions();
    // The field shows the value rounded to the set decimals; the caller gets the full one.
    m_resolution->setText(FormatFixedDecimals(resolution, options.decimals, options.decimalSeparator));
    // OK stores a named entry and so needs a name as well; Apply only hands the number to the
    // view.
    m_ok->setEnabled(resolution > 0 && !GetMagnificationNameText(m_nameBox).isEmpty());
    m_apply->setEnabled(resolution > 0);
    if (abbreviation)
        *abbreviation = unit.abbreviation;
    return resolution;
}

QString CCalibrateDlg::FormatLineLabel() const
{
    const int selected = m_units->currentIndex();
    if (selected < 0)
        return QString();
    return CalibrationLineLabel(m_pixelLength, Text(u"ids_calibratedlgpixels"), m_length->text(),
                                LengthUnitTable[std::size_t(selected + 1)].abbreviation,
                                MeasureOptions().decimalSeparator);
}

void CCalibrateDlg::ShowStopBox(const QString& text)
{
    // Raised for as long as the box is open, because a message box runs its own event loop and
    // other handlers can run meanwhile.
    m_showingMessage = true;
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    m_showingMessage = false;
}

void CCalibrateDlg::OnOK()
{
    // The name, its uniqueness and the resolution are checked in this order, and the table is not
    // touched until all three have passed. A refusal leaves the dialog open for correction.
    const QString name = GetMagnificationNameText(m_nameBox);
    if (name.isEmpty() || name.size() > kMaxMagnificationName) {
        m_nameBox->setFocus();
        ShowStopBox(Text(u"ids_calibratedlgmagnification"));
        return;
    }
    MagnificationTable& table = Magnifications();
    if (FindMagnificationName(table, name) >= 0) {
        m_nameBox->setFocus();
        ShowStopBox(CalibrateDlgFormatWithName(QStringLiteral("ids_calibratedlgmagnificationexists"), name));
        return;
    }
    QString abbreviation;
    const double resolution = UpdateResult(&abbreviation, true);
    m_result = resolution;
    // Written as a negation so that NaN is refused along with zero and the -1 of a failed
    // calculation.
    if (!(resolution > 0))
        return;
    m_name = name;

    const int index = AppendMagnification(table, name, abbreviation, resolution);
    if (index < 0) {
        // A full table stores nothing; the user learns that the view alone has it.
        m_showingMessage = true;
        AfxMessageBox(Text(u"ids_magtablefull"), MB_OK | MB_ICONINFORMATION);
        m_showingMessage = false;
    } else {
        // The index is set first because the file is written with it; the main window is told
        // after that.
        CurrentMagIndex = index;
        QString path;
        if (GetAppDataFilePath(path, QStringLiteral(".magn")))
            WriteMagnificationFile(table, CurrentMagIndex, path);
        // The main window holds the view's window in its client area.
        QWidget* main = m_view ? m_view->window() : nullptr;
        // window() returns the view itself when it is a top-level window, and then there is no
        // main window to tell.
        if (main && main != m_view)
            PostMessage(main, wm::MagnificationChanged, 1, 0);
    }
    // Runs after a full table too. It must come before Destroy, which clears m_view.
    ApplyToView(resolution);
    Destroy();
}

void CCalibrateDlg::OnApply()
{
    const double resolution = UpdateResult(nullptr, true);
    if (resolution > 0)
        ApplyToView(resolution);
}

void CCalibrateDlg::ApplyToView(double resolution)
{
    // Live, playback and SER windows take a magnification through the main frame.
    if (m_view && IsCalibratedInView(m_view->Kind()))
        m_view->SetCalibration(resolution);
}

void CCalibrateDlg::OnCancel()
{
    // Cleared before Destroy, which reports to the view while the dialog's members can still be
    // read.
    m_name.clear();
    Destroy();
}

void CCalibrateDlg::OnEndPointMenu()
{
    std::unique_ptr<QMenu> menu = BuildPopupMenu(kEndPointMenu, this);
    if (!menu)
        return;
    parlo_menu(menu.get());
    LeaveMenuToOwner(menu.get());
    for (QAction* action : menu->actions()) {
        const UINT id = action->data().toUInt();
        if (id != ID_ENDPOINT_NORMAL && id != ID_ENDPOINT_HSTYLE)
            continue;
        action->setCheckable(true);
        action->setChecked(id == (m_endPointStyle == 1 ? ID_ENDPOINT_HSTYLE : ID_ENDPOINT_NORMAL));
    }
    QAction* chosen = menu->exec(m_endPoint->mapToGlobal(QPoint(0, m_endPoint->height())));
    m_endPointStyle = chosen && chosen->data().toUInt() == ID_ENDPOINT_HSTYLE ? 1 : 0;
    if (m_view)
        m_view->viewport()->update();
    // Kept for the next dialog and for PaintLine when it finds no CCalibrateDlg; both read it
    // through StoredEndPointStyle.
    AppProfile().WriteInt(kSettings, QStringLiteral("EndPoint"), m_endPointStyle);
}

void CCalibrateDlg::Close()
{
    // The view has let go of the dialog and resets its own state.
    m_view = nullptr;
    // With m_view cleared, Destroy skips OnDialogClosed, so the view is not called back while it
    // is closing the dialog.
    Destroy();
}

void CCalibrateDlg::Destroy()
{
    // A second call, such as a Close made from within OnDialogClosed, ends here, so the view is
    // told and the deletion requested only once.
    if (m_destroyed)
        return;
    m_destroyed = true;
    if (CScopeView* view = m_view) {
        m_view = nullptr;
        view->Calibration().OnDialogClosed(this);
    }
    hide();
    // Deletion waits for the event loop, since Destroy can run inside a click handler of the
    // dialog's own buttons, which are still in use when it returns.
    deleteLater();
}

QString GetMagnificationNameText(const QComboBox* box)
{
    const int selected = box->currentIndex();
    const QString text = selected >= 0 ? box->itemText(selected) : box->currentText();
    // Normalised here so that the check for an empty name in UpdateResult and the length and
    // duplicate checks in OnOK judge the same form of it.
    return NormaliseMagnificationName(text, MeasureOptions().decimalSeparator);
}
