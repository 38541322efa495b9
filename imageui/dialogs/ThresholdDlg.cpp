/*
 * Lets the user pick a threshold from 0 to 255 and shows the result on the view while choosing.
 * The level lives in the control, the edit and the shared ThresholdRecord: dragging or typing
 * changes the control, which writes the record and then calls its preview callback. That callback
 * rebuilds the slot's image from the saved one, so successive previews do not build on each other.
 * RunThresholdDialog fills the record, wires the callbacks and hands the dialog and the step that
 * keeps the result to RunPreviewDialog.
 */
#include "imageui/dialogs/ThresholdDlg.h"

#include "core/ErrorBoxes.h"
#include "imaging/DibLevels.h"
#include "imageui/commands/ImageCommands.h"
#include "imageui/dialogs/RangeDlg.h"
#include "imageui/dialogs/RangeRecord.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/Texts.h"
#include "view/UndoHistory.h"
#include "view/ViewUndo.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cstring>

// Starts from the saved image because the slot may already hold a black-and-white preview whose
// grey levels are gone. Each successful call replaces the block in the slot, so a pointer read
// from the slot earlier must not be used afterwards.
void ThresholdPreview(ThresholdRecord* record)
{
    const UndoCallbacksRecord& state = UndoCallbacks();
    if (!record || !record->slot || !state.SavedImage)
        return;
    // The new block first: when it cannot be had, the image in the slot stays.
    PackedDib* fresh = DibAllocate(std::size_t(state.SavedImageSize));
    if (!fresh) {
        ShowOutOfMemoryBox();
        return;
    }
    std::memcpy(fresh, state.SavedImage, std::size_t(state.SavedImageSize));
    DibFree(*record->slot);
    *record->slot = fresh;
    DibThreshold(record->slot, record->level);
    RefreshViewImage(state.PreviewView);
}

void ThresholdAutoPreview(ThresholdRecord* record)
{
    const UndoCallbacksRecord& state = UndoCallbacks();
    if (!record || !state.SavedImage)
        return;
    // Measured on the saved image, not on the slot's preview. The level must be in the record
    // before ThresholdPreview reads it; the control is not told, so callers follow up with
    // SetLevel.
    record->level = DibAutoThreshold(state.SavedImage);
    ThresholdPreview(record);
}

// --- The control -------------------------------------------------------------------------

CThresholdCtrl::CThresholdCtrl(ThresholdRecord* record, const QFont& font, QWidget* parent)
    : QWidget(parent), m_record(record), m_font(font)
{
    // Without tracking, move events arrive only while a button is down, and the cursor could not
    // change near the marker.
    setMouseTracking(true);
}

void CThresholdCtrl::SetMode(int mode)
{
    m_mode = mode;
    update();
}

LevelPlot CThresholdCtrl::Plot() const
{
    return LevelPlot({0, 0, width(), height()}, ScreenDpiX());
}

// Six columns from one pixel left of the marker, over the full height. What the marker draws must
// fit in here, or moving it leaves traces, since only the old and new bands are repainted.
QRect CThresholdCtrl::MarkerBand(int level) const
{
    return QRect(Plot().MarkerX(level) - 1, 0, 6, height());
}

void CThresholdCtrl::WriteEdit()
{
    if (!m_edit)
        return;
    // Keeps text written by the control from coming back through OnEdit as if it had been typed.
    const QSignalBlocker block(m_edit);
    m_edit->setText(QString::number(m_level));
}

// Leaves the record alone and starts no preview, which suits a level that autoLevel has already
// stored and previewed.
void CThresholdCtrl::SetLevel(int level)
{
    m_level = std::clamp(level, 0, 255);
    WriteEdit();
    update();
}

// Does not clamp; OnEdit checks the range first. The edit is not rewritten either, as setText
// would move the caret and turn a typed "007" into "7".
void CThresholdCtrl::TypeLevel(int level)
{
    if (level == m_level)
        return;
    update(MarkerBand(m_level));
    m_level = level;
    update(MarkerBand(m_level));
    if (m_record) {
        m_record->level = m_level;
        if (m_record->preview)
            m_record->preview(m_record);
    }
}

void CThresholdCtrl::Notify()
{
    if (m_record) {
        m_record->level = m_level;
        if (m_record->preview)
            m_record->preview(m_record);
    }
    WriteEdit();
}

void CThresholdCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (PaintLevelPlot(painter, this, m_record ? m_record->histograms : nullptr, m_mode, m_font))
        DrawLevelMarker(painter, Plot(), m_level);
}

void CThresholdCtrl::mousePressEvent(QMouseEvent* event)
{
    // Dragging works only in modes 1 and 4, the two OnInitDialog sets; the initial mode 0 ignores
    // presses.
    if (event->button() != Qt::LeftButton || (m_mode != 1 && m_mode != 4))
        return;
    m_dragging = Plot().NearLevel(event->position().toPoint().x(), m_level);
}

void CThresholdCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const LevelPlot plot = Plot();
    const int x = event->position().toPoint().x();
    if (!m_dragging) {
        setCursor(plot.NearLevel(x, m_level) ? Qt::SizeHorCursor : Qt::ArrowCursor);
        return;
    }
    // The pointer is kept inside the plot.
    const int level = plot.LevelAt(std::clamp(x, plot.Plot().left, plot.Plot().right - 1));
    // Several pixels can map to one level, and this spares a new preview for each of them.
    if (level == m_level)
        return;
    update(MarkerBand(m_level));
    m_level = level;
    update(MarkerBand(m_level));
    Notify();
}

void CThresholdCtrl::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}

// --- The dialog --------------------------------------------------------------------------

CThresholdDlg::CThresholdDlg(ThresholdRecord* record, const QFont& font, QWidget* parent)
    : CDialog(parent), m_record(record)
{
    setWindowTitle(QStringLiteral("Binary"));
    setMinimumSize(550, 160);
    // Qt holds back the resize event of a hidden widget until it is shown, so Layout does not run
    // through resizeEvent before m_control exists.
    resize(560, 240);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(ControlName(kLevelEdit));
    m_edit->setMaxLength(3);
    m_edit->setGeometry(8, 10, 44, 24);
    // No room for a word beside it: the level the curve's marker shows.
    m_edit->setAccessibleName(QStringLiteral("Threshold level"));
    auto* spin = new CSpinButtonCtrl(this);
    spin->setObjectName(ControlName(kLevelSpin));
    spin->SetBuddy(m_edit);
    spin->SetRange32(0, 255);
    spin->setGeometry(53, 10, 18, 24);

    auto* bestFit = new QPushButton(QStringLiteral("Best Fit"), this);
    bestFit->setObjectName(ControlName(kBestFit));
    bestFit->setAutoDefault(false);
    bestFit->setGeometry(8, 44, 104, 26);
    QDialogButtonBox* buttons = MakeOkCancelButtons();
    buttons->setOrientation(Qt::Vertical);
    buttons->setParent(this);
    buttons->setGeometry(8, 78, 104, 58);

    m_control = new CThresholdCtrl(record, font, this);
    m_control->setObjectName(ControlName(kControl));
    m_control->SetEdit(m_edit);
    Layout();

    connect(m_edit, &QLineEdit::textChanged, this, [this] { OnEdit(); });
    connect(bestFit, &QPushButton::clicked, this, [this] {
        if (!m_record || !m_record->autoLevel)
            return;
        // The callback stores the level and previews it; SetLevel then brings marker and edit in
        // line without a second preview.
        m_record->autoLevel(m_record);
        m_control->SetLevel(m_record->level);
    });
}

void CThresholdDlg::Layout()
{
    // The control reaches to 4 pixels from the right and bottom edges.
    m_control->setGeometry(120, 8, std::max(0, width() - 124), std::max(0, height() - 12));
}

void CThresholdDlg::resizeEvent(QResizeEvent* event)
{
    CDialog::resizeEvent(event);
    Layout();
}

void CThresholdDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_THRESHOLD"));
    GetDlgItem(kBestFit)->setVisible(m_record && m_record->autoLevel);
    m_control->SetLevel(m_record ? m_record->level : 255);
    m_control->SetMode(m_record && m_record->color ? 4 : 1);
    if (m_record && m_record->autoLevel) {
        // Open at the automatic level with its preview applied.
        m_record->autoLevel(m_record);
        m_control->SetLevel(m_record->level);
    }
    // Set last, so that text changes made while the dialog is being filled do not count as typing.
    m_initialised = true;
}

void CThresholdDlg::OnEdit()
{
    if (!m_initialised)
        return;
    bool number = false;
    const int value = m_edit->text().trimmed().toInt(&number);
    // An edit that is empty or half typed keeps the last valid level.
    if (!number)
        return;
    // Three characters still allow 999 or -1. Typing 300 previews 3 and then 30, and the last
    // digit puts the text back to 30.
    if (value < 0 || value > 255) {
        const QSignalBlocker block(m_edit);
        m_edit->setText(QString::number(m_control->Level()));
        return;
    }
    m_control->TypeLevel(value);
}

void CThresholdDlg::OnOK()
{
    // RunThresholdDialog reads the level from the record for its undo label, so the control's
    // value is stored before the dialog closes.
    if (m_record)
        m_record->level = m_control->Level();
    CDialog::OnOK();
}

// --- The command helper ------------------------------------------------------------------

int RunThresholdDialog(PackedDib** slot, CScopeView* view)
{
    if (!slot || !*slot)
        return 0;
    ThresholdRecord record;
    record.slot = slot;
    std::int32_t grey = 1;
    // The histograms are taken from the slot before the dialog's first preview can replace its
    // image; on failure no dialog opens and the slot is unchanged.
    if (!FillLevelHistograms(*slot, grey, record.histograms)) {
        ShowOutOfMemoryBox();
        return 0;
    }
    // A grey of 0 makes color 1, which has OnInitDialog choose mode 4 instead of 1.
    record.color = grey ? 0 : 1;
    record.preview = &ThresholdPreview;
    record.autoLevel = &ThresholdAutoPreview;
    // Both functions capture the local record by reference, so they must have run before this call
    // returns.
    return RunPreviewDialog(
        slot, view,
        [&] {
            CThresholdDlg dialog(&record, LevelLabelFont(), QApplication::activeWindow());
            return dialog.DoModal();
        },
        [&] {
            // The kept image is the last preview.
            const QString label = QStringLiteral("%1: %2").arg(Text(u"ids_pdbinary")).arg(record.level);
            // Without a history for the view nothing is pushed, but the result still counts as
            // applied.
            if (UndoHistory* history = UndoHistoryOf(view))
                history->Push(label, *slot, 0, 0);
            UndoCallbacks().Applied = 1;
        });
}
