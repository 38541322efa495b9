/*
 * Lets the user pick a low and a high level on a histogram plot and previews the result on the
 * image. CRangeCtrl holds the two limits and the drag state, CRangeDlg passes typed values to it,
 * and both write to one RangeRecord whose callbacks change the image. A drag runs from
 * mouseMoveEvent through Notify to the preview and then the edits; typing runs from OnEdit through
 * SetLimit to the preview. Once the dialog is initialised, code writes the edits with their
 * signals blocked, so its own text does not come back as typing. RunRangeDialog fills the record
 * beforehand and applies the final limits afterwards.
 */
#include "imageui/dialogs/RangeDlg.h"

#include "core/ErrorBoxes.h"
#include "imaging/DibLevels.h"
#include "imageui/commands/ImageCommands.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/Texts.h"
#include "view/UndoHistory.h"
#include "view/ViewUndo.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cstring>
#include <utility>

QFont LevelLabelFont()
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    font.setWeight(QFont::Thin);
    return font;
}

namespace {

// Null bins give four histograms of zeros.
std::array<LevelHistogram, 4> Histograms(const std::uint32_t (*bins)[256])
{
    std::array<LevelHistogram, 4> histograms{};
    if (bins) {
        for (int h = 0; h < 4; ++h)
            std::copy(bins[h], bins[h] + 256, histograms[h].begin());
    }
    return histograms;
}

void DrawTicks(QPainter& painter, const LevelPlot& plot, std::uint32_t largest)
{
    const QFontMetrics metrics(painter.font());
    const int textHeight = metrics.boundingRect(QStringLiteral("100")).height();
    const LevelRect& p = plot.Plot();
    const std::vector<LevelTick> ticks = plot.Ticks(largest);
    for (size_t i = 0; i < ticks.size(); ++i) {
        const LevelTick& t = ticks[i];
        painter.drawLine(t.from.x, t.from.y, t.to.x, t.to.y);
        if (t.label.empty())
            continue;
        const QString label = QString::fromStdString(t.label);
        // The first five ticks are taken to be those of the vertical axis and the rest to lie
        // along the bottom. This rests on the order in which LevelPlot::Ticks returns them, so
        // change both together.
        if (i < 5) {
            // Left of the plot: right-aligned against the tick, centred on it.
            painter.drawText(QRect(0, t.from.y - textHeight / 2, t.from.x - 2, textHeight),
                             Qt::AlignRight | Qt::AlignVCenter, label);
        } else {
            // Half the width goes to each side of the tick: a label 22 pixels wide at x 100 starts
            // at 89.
            const int width = metrics.horizontalAdvance(label) + 4;
            painter.drawText(QRect(t.from.x - width / 2, p.bottom + DpiScaleX(6), width, DpiScaleX(14)),
                             Qt::AlignHCenter | Qt::AlignVCenter, label);
        }
    }
}

} // namespace

void DrawLevelMarker(QPainter& painter, const LevelPlot& plot, int level)
{
    const LevelRect& p = plot.Plot();
    const int x = plot.MarkerX(level);
    painter.setPen(QColor(0, 255, 0));
    painter.drawLine(x, p.top, x, p.bottom + DpiScaleX(16));
    painter.setPen(QColor(0, 0, 255));
    painter.drawLine(x + 3, p.top, x + 3, p.bottom + DpiScaleX(16));
}

bool PaintLevelPlot(QPainter& painter, const QWidget* control, const std::uint32_t (*bins)[256], int mode,
                    const QFont& font)
{
    // Background and frame come before the checks, so a control with nothing to plot still shows
    // an empty box.
    painter.fillRect(control->rect(), control->palette().button());
    painter.setPen(Qt::black);
    // A one-pixel outline drawn by drawRect reaches one pixel past the rectangle's width and
    // height; without the -1 the right and bottom edges would fall outside the control.
    painter.drawRect(control->rect().adjusted(0, 0, -1, -1));
    if (mode != 1 && mode != 4)
        return false;
    const auto histograms = Histograms(bins);
    // One maximum scales all the curves shown, so their heights can be compared with each other.
    const std::uint32_t largest = LargestShownBin(histograms.data(), mode);
    if (largest == 0)
        return false;
    painter.setFont(font);
    const LevelPlot plot({0, 0, control->width(), control->height()}, ScreenDpiX());
    DrawTicks(painter, plot, largest);
    const QColor one[] = {QColor(255, 0, 0)};
    const QColor four[] = {Qt::black, QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
    // The first histogram is red when shown alone but black among four, where red belongs to the
    // red channel.
    const QColor* pens = mode == 1 ? one : four;
    for (int h = 0; h < (mode == 1 ? 1 : 4); ++h) {
        QPolygon line;
        for (const LevelPoint& point : plot.Polyline(histograms[h], largest))
            line << QPoint(point.x, point.y);
        painter.setPen(pens[h]);
        painter.drawPolyline(line);
    }
    return true;
}

// --- The control -------------------------------------------------------------------------

CRangeCtrl::CRangeCtrl(RangeRecord* record, const QFont& font, QWidget* parent)
    : QWidget(parent), m_record(record), m_font(font)
{
    // Without tracking, Qt sends move events only while a button is held, and the cursor could not
    // change as the pointer passes over a marker.
    setMouseTracking(true);
}

void CRangeCtrl::SetMode(int mode)
{
    m_mode = mode;
    update();
}

void CRangeCtrl::SetEdits(QLineEdit* low, QLineEdit* high)
{
    m_lowEdit = low;
    m_highEdit = high;
}

LevelPlot CRangeCtrl::Plot() const
{
    return LevelPlot({0, 0, width(), height()}, ScreenDpiX());
}

QRect CRangeCtrl::MarkerBand(int level) const
{
    const LevelPlot plot = Plot();
    // The band must cover both lines of DrawLevelMarker: with the green line at x 100 it spans 99
    // to 104, which takes in the blue line at 103. Widen it if the marker grows.
    return QRect(plot.MarkerX(level) - 1, 0, 6, height());
}

void CRangeCtrl::RepaintMarkers(int oldLow, int oldHigh)
{
    // Only the bands of the old and the new markers change.
    update(MarkerBand(oldLow));
    // With equal limits the high marker is drawn one level up: 100 and 100 show at 100 and 101.
    // The band follows the drawn level, otherwise a stale line could stay on screen.
    update(MarkerBand(DrawnHighLevel(oldLow, oldHigh)));
    update(MarkerBand(m_low));
    update(MarkerBand(DrawnHighLevel(m_low, m_high)));
}

// Holds each limit to 0-255 but does not put them in order, and touches neither the record nor the
// edits; callers see to those themselves.
void CRangeCtrl::SetRange(int low, int high)
{
    const int oldLow = m_low, oldHigh = m_high;
    m_low = std::clamp(low, 0, 255);
    m_high = std::clamp(high, 0, 255);
    RepaintMarkers(oldLow, oldHigh);
}

void CRangeCtrl::SetLow(int low)
{
    SetLimit(low, true);
}

void CRangeCtrl::SetHigh(int high)
{
    SetLimit(high, false);
}

// Takes one typed limit. The value is not clamped here: OnEdit lets only 0 to 255 through.
void CRangeCtrl::SetLimit(int value, bool low)
{
    int& limit = low ? m_low : m_high;
    // A value already in force ends here, which spares a repaint and a preview.
    if (value == limit)
        return;
    const int oldLow = m_low, oldHigh = m_high;
    limit = value;
    // With limits 50 and 100, typing 150 as the low gives 150 and 100, swapped to 100 and 150.
    // Both edits then need new text; without a swap the edit typed into already shows its value.
    if (m_low > m_high) {
        std::swap(m_low, m_high);
        WriteEdits();
    }
    RepaintMarkers(oldLow, oldHigh);
    if (m_record) {
        m_record->low = m_low;
        m_record->high = m_high;
        if (m_record->preview)
            m_record->preview(m_record);
    }
}

void CRangeCtrl::WriteEdits()
{
    for (auto [edit, value] : {std::pair{m_lowEdit, m_low}, std::pair{m_highEdit, m_high}}) {
        if (!edit)
            continue;
        // setText emits textChanged, which would run OnEdit in the middle of this update.
        const QSignalBlocker block(edit);
        edit->setText(QString::number(value));
    }
}

void CRangeCtrl::Notify()
{
    // The record is set before the call because the preview gets nothing but the record and reads
    // the limits from it. The callback may be null.
    if (m_record) {
        m_record->low = m_low;
        m_record->high = m_high;
        if (m_record->preview)
            m_record->preview(m_record);
    }
    WriteEdits();
}

void CRangeCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!PaintLevelPlot(painter, this, m_record ? m_record->histograms : nullptr, m_mode, m_font))
        return;
    const LevelPlot plot = Plot();
    DrawLevelMarker(painter, plot, m_low);
    DrawLevelMarker(painter, plot, DrawnHighLevel(m_low, m_high));
}

void CRangeCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || (m_mode != 1 && m_mode != 4) || m_drag != DragNone)
        return;
    const LevelPlot plot = Plot();
    const LevelRect& p = plot.Plot();
    const QPoint at = event->position().toPoint();
    // A marker can be caught only within the plot's height; the band between the markers is tested
    // by x alone.
    const bool inside = at.y() >= p.top && at.y() < p.bottom;
    // The low marker is tested first, so it wins where both are within reach. That loses nothing:
    // mouseMoveEvent trades the roles when the dragged marker passes the other.
    if (inside && plot.NearLevel(at.x(), m_low)) {
        m_drag = DragLow;
    } else if (inside && plot.NearLevel(at.x(), m_high)) {
        m_drag = DragHigh;
    } else {
        if (m_low > m_high)
            std::swap(m_low, m_high);
        if (at.x() > plot.LevelX(m_low) && at.x() < plot.LevelX(m_high))
            m_drag = DragBand;
    }
    if (m_drag == DragNone)
        return;
    // The band is moved from where it stood at the press, not from the last move, so rounding and
    // clamping do not add up during a drag.
    m_dragX = at.x();
    m_dragLow = m_low;
    m_dragHigh = m_high;
    // The confinement of the pointer: x kept inside, right edge exclusive.
    m_confine = m_drag == DragBand ? plot.BandConfinement(at.x(), m_low, m_high) : std::pair{p.left, p.right + 1};
}

void CRangeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const LevelPlot plot = Plot();
    const int x = event->position().toPoint().x();
    // With no drag under way the move only picks the cursor; a marker takes precedence over the
    // band, as it does in a press.
    if (m_drag == DragNone) {
        const bool onMarker = plot.NearLevel(x, m_low) || plot.NearLevel(x, m_high);
        const bool onBand = x > plot.LevelX(m_low) && x < plot.LevelX(m_high);
        setCursor(onMarker ? Qt::SizeHorCursor : onBand ? Qt::SizeAllCursor : Qt::ArrowCursor);
        return;
    }
    // The second bound is exclusive: a plot from 40 to 296 gives the pair 40 and 297, and x is
    // held to 40 through 296.
    const int clamped = std::clamp(x, m_confine.first, m_confine.second - 1);
    const int oldLow = m_low, oldHigh = m_high;
    if (m_drag == DragBand) {
        plot.DragBand(m_dragLow, m_dragHigh, m_dragX, clamped, m_low, m_high);
    } else {
        const int level = plot.LevelAt(clamped);
        if (m_drag == DragLow) {
            m_low = level;
            // Keeps low at or below high while the pointer goes on holding the same marker. With
            // 50 and 100, dragging the low to 110 gives 100 and 110, and the drag carries on as a
            // drag of the high limit. The other branch mirrors this.
            if (m_low > m_high) {
                std::swap(m_low, m_high);
                m_drag = DragHigh;
            }
        } else {
            m_high = level;
            if (m_high < m_low) {
                std::swap(m_low, m_high);
                m_drag = DragLow;
            }
        }
    }
    // Several pointer positions can fall on one level, and a preview such as RangePreview copies
    // the whole image back each time, so unchanged limits stop here.
    if (m_low == oldLow && m_high == oldHigh)
        return;
    RepaintMarkers(oldLow, oldHigh);
    Notify();
}

void CRangeCtrl::mouseReleaseEvent(QMouseEvent*)
{
    // Nothing is left to commit: the last move that changed a limit has already set the record and
    // previewed it.
    m_drag = DragNone;
}

// --- The dialog --------------------------------------------------------------------------

namespace {

QLineEdit* MakeLevelEdit(QWidget* parent, int id, int spinId, QRect place)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(CDialog::ControlName(id));
    // Three characters are enough for 255 but also admit 999, which OnEdit turns back.
    edit->setMaxLength(3);
    edit->setGeometry(place);
    auto* spin = new CSpinButtonCtrl(parent);
    spin->setObjectName(CDialog::ControlName(spinId));
    spin->SetBuddy(edit);
    spin->SetRange32(0, 255);
    // QRect::right() is the last pixel inside, so the spin button starts one further on: an edit
    // at x 50 and 44 wide ends at 93, and the button begins at 94.
    spin->setGeometry(place.right() + 1, place.top(), 18, place.height());
    return edit;
}

QPushButton* MakeButton(QWidget* parent, int id, const QString& text, QRect place)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(CDialog::ControlName(id));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return could then
    // press this one instead of OK.
    button->setAutoDefault(false);
    button->setGeometry(place);
    return button;
}

} // namespace

CRangeDlg::CRangeDlg(RangeRecord* record, QWidget* parent) : CResizableDialog(parent), m_record(record)
{
    setWindowTitle(QStringLiteral("Range"));
    resize(560, 260);

    auto* lowLabel = new QLabel(QStringLiteral("Low:"), this);
    lowLabel->setObjectName(QStringLiteral("lowLabel"));
    lowLabel->setGeometry(8, 10, 40, 24);
    m_lowEdit = MakeLevelEdit(this, kLowEdit, kLowSpin, QRect(50, 10, 44, 24));
    auto* highLabel = new QLabel(QStringLiteral("High:"), this);
    highLabel->setObjectName(QStringLiteral("highLabel"));
    highLabel->setGeometry(8, 40, 40, 24);
    m_highEdit = MakeLevelEdit(this, kHighEdit, kHighSpin, QRect(50, 40, 44, 24));

    auto* update = MakeButton(this, kUpdate, QStringLiteral("Update"), QRect(8, 74, 104, 26));
    auto* reset = MakeButton(this, kReset, QStringLiteral("Reset"), QRect(8, 104, 104, 26));
    auto* bestFit = MakeButton(this, kBestFit, QStringLiteral("Best Fit"), QRect(8, 134, 104, 26));
    auto* invert = MakeButton(this, kInvert, QStringLiteral("Invert"), QRect(8, 164, 104, 26));
    QDialogButtonBox* buttons = MakeOkCancelButtons();
    buttons->setOrientation(Qt::Vertical);
    buttons->setParent(this);
    buttons->setGeometry(8, 196, 104, 58);

    m_control = new CRangeCtrl(record, LevelLabelFont(), this);
    m_control->setObjectName(ControlName(kControl));
    m_control->setGeometry(120, 8, 432, 244);

    // textChanged also fires for text set by code, unlike textEdited; this lets changes made
    // through the spin buttons arrive here, but code that sets the text must block the signal or
    // run before m_initialised is set.
    connect(m_lowEdit, &QLineEdit::textChanged, this, [this] { OnEdit(true); });
    connect(m_highEdit, &QLineEdit::textChanged, this, [this] { OnEdit(false); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(bestFit, &QPushButton::clicked, this, [this] { OnBestFit(); });
    connect(invert, &QPushButton::clicked, this, [this] {
        if (m_record && m_record->invert)
            m_record->invert(m_record);
    });
    connect(update, &QPushButton::clicked, this, [this] {
        if (m_record && m_record->update)
            m_record->update(m_record);
    });
}

void CRangeDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_RANGE"));
    AnchorControl(m_control, kAnchorTopLeft, kAnchorBottomRight);
    // A button is shown only if the record supplies its callback.
    GetDlgItem(kBestFit)->setVisible(m_record && m_record->bestFit);
    GetDlgItem(kInvert)->setVisible(m_record && m_record->invert);
    const int low = m_record ? m_record->low : 0;
    const int high = m_record ? m_record->high : 255;
    m_lowEdit->setText(QString::number(low));
    m_highEdit->setText(QString::number(high));
    m_control->SetEdits(m_lowEdit, m_highEdit);
    m_control->SetRange(low, high);
    m_control->SetMode(m_record && m_record->grey ? 1 : 4);
    // Set last: the setText calls above emit textChanged, and OnEdit must ignore them until the
    // control holds the record's range. Opening the dialog therefore runs no preview.
    m_initialised = true;
}

void CRangeDlg::OnEdit(bool low)
{
    if (!m_initialised)
        return;
    QLineEdit* edit = low ? m_lowEdit : m_highEdit;
    bool number = false;
    const int value = edit->text().trimmed().toInt(&number);
    // An emptied field is still being typed: nothing changes yet.
    if (!number)
        return;
    // The text goes back to the limit in force. Typing 300 as the low passes through 3 and 30,
    // each accepted and previewed, and the third digit returns the field to 30.
    if (value < 0 || value > 255) {
        const QSignalBlocker block(edit);
        edit->setText(QString::number(low ? m_control->Low() : m_control->High()));
        return;
    }
    if (low)
        m_control->SetLow(value);
    else
        m_control->SetHigh(value);
}

void CRangeDlg::OnReset()
{
    if (m_control->Low() == 0 && m_control->High() == 255)
        return;
    // SetRange neither previews nor writes the record or the edits, so all three follow by hand.
    m_control->SetRange(0, 255);
    for (QLineEdit* edit : {m_lowEdit, m_highEdit}) {
        const QSignalBlocker block(edit);
        edit->setText(QString::number(edit == m_lowEdit ? 0 : 255));
    }
    if (m_record) {
        m_record->low = 0;
        m_record->high = 255;
        if (m_record->preview)
            m_record->preview(m_record);
    }
}

void CRangeDlg::OnBestFit()
{
    if (!m_record || !m_record->bestFit)
        return;
    // Here the limits flow the other way: the callback writes them into the record and shows the
    // image itself, then the control and the edits copy them. No preview follows.
    m_record->bestFit(m_record);
    m_control->SetRange(m_record->low, m_record->high);
    for (QLineEdit* edit : {m_lowEdit, m_highEdit}) {
        const QSignalBlocker block(edit);
        edit->setText(QString::number(edit == m_lowEdit ? m_record->low : m_record->high));
    }
    m_control->update();
}

void CRangeDlg::OnOK()
{
    if (m_record) {
        // The control has the last word, since the callbacks receive the record by pointer and can
        // alter its limits.
        m_record->low = m_control->Low();
        m_record->high = m_control->High();
    }
    CResizableDialog::OnOK();
}

// --- The command helper ------------------------------------------------------------------

int RunRangeDialog(PackedDib** slot, CScopeView* view)
{
    if (!slot || !*slot)
        return 0;
    RangeRecord record;
    record.image = *slot;
    // Counted once, before any preview alters the image, so the plot keeps showing the levels of
    // the image as it was opened.
    if (!FillLevelHistograms(*slot, record.grey, record.histograms)) {
        ShowOutOfMemoryBox();
        return 0;
    }
    record.preview = &RangePreview;
    record.bestFit = &RangeAutoPreview;
    record.invert = &RangeInvertPreview;
    UndoCallbacksRecord& state = UndoCallbacks();
    return RunPreviewDialog(
        slot, view,
        [&] {
            CRangeDlg dialog(&record, QApplication::activeWindow());
            const int result = dialog.DoModal();
            // Whatever the dialog showed last, the result starts from the image as it was.
            std::memcpy(*slot, state.SavedImage, std::size_t(state.SavedImageSize));
            return result;
        },
        [&] {
            // DibApplyRange takes the limits by pointer, so it gets copies and the record stays as
            // chosen. The label is built after the call, from the copies as the call left them.
            int low = record.low, high = record.high;
            DibApplyRange(*slot, &low, &high);
            RefreshViewImage(state.PreviewView);
            const QString label = QStringLiteral("%1: %2 %3").arg(Text(u"ids_pdrange")).arg(low).arg(high);
            // A view without a history still gets the result, just no entry.
            if (UndoHistory* history = UndoHistoryOf(view))
                history->Push(label, *slot, 0, 0);
            state.Applied = 1;
        },
        false);
}
