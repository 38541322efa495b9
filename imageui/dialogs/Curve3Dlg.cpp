/*
 * Edits tone curves in a modal dialog and shows their effect on the image. Mouse events change the
 * control points or free-hand tables in a CurveRecord that the control, the dialog and the
 * callbacks share; ApplyCurves turns the points into output tables, and CurvePreview maps a fresh
 * copy of the saved image through them. Stored levels count from the bottom, while mouse positions
 * and fitted tables count from the top, hence the 255 - v conversions. The output tables must be
 * brought up to date before the dialog goes away, because its destructor frees the points.
 */
#include "imageui/dialogs/Curve3Dlg.h"

#include "core/ErrorBoxes.h"
#include "imaging/DibLevels.h"
#include "imaging/DibPalette.h"
#include "imageui/commands/ImageCommands.h"
#include "imageui/dialogs/MemoryDC.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "ui/Texts.h"
#include "view/UndoHistory.h"
#include "view/ViewUndo.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Margin in device pixels, not scaled by DPI. At 96 DPI the 256 levels plus this margin on both
// sides give the control's 260 pixels.
constexpr int kInset = 2;
const QColor kChannelColors[4] = {Qt::black, QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
const QColor kButtonColors[4] = {Qt::white, QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};

void SetIdentity(std::int32_t table[256])
{
    for (int i = 0; i < 256; ++i)
        table[i] = i;
}

// Resets a channel to the straight line. realloc serves both the first call, where the pointer is
// null, and a reset from a longer array. On failure the old array and its count stay valid and
// still belong to the record.
bool SetTwoPoints(CurveRecord& record, int channel)
{
    auto* points = static_cast<CurvePoint*>(std::realloc(record.points[channel], 2 * sizeof(CurvePoint)));
    if (!points)
        return false;
    points[0] = {0, 0};
    points[1] = {255, 255};
    record.points[channel] = points;
    record.counts[channel] = 2;
    return true;
}

// The pictures of the two mode buttons: dots on a curve for points, a stroke for free-hand.
QIcon ModeIcon(int mode)
{
    // The shapes below use coordinates on a 16 by 16 grid; the painter's scale stretches them to
    // the real pixel size.
    const int side = DpiScaleX(16);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 16.0, side / 16.0);
    QPainterPath path(QPointF(2, 14));
    if (mode == 0) {
        path.cubicTo(QPointF(6, 14), QPointF(10, 2), QPointF(14, 2));
        p.setPen(QPen(Qt::black, 1));
        p.drawPath(path);
        p.fillRect(QRectF(1, 13, 3, 3), Qt::black);
        p.fillRect(QRectF(7, 7, 3, 3), Qt::black);
        p.fillRect(QRectF(12, 1, 3, 3), Qt::black);
    } else {
        path.cubicTo(QPointF(4, 2), QPointF(8, 16), QPointF(14, 3));
        p.setPen(QPen(Qt::black, 1.5));
        p.drawPath(path);
    }
    return QIcon(pixmap);
}

} // namespace

// On failure some channels may already hold an array while the others are still null, so the
// caller has to free all four pointers.
bool InitCurveRecord(CurveRecord& record)
{
    for (int c = 0; c < 4; ++c) {
        SetIdentity(record.freeHand[c]);
        SetIdentity(record.curves[c]);
        if (!SetTwoPoints(record, c))
            return false;
    }
    return true;
}

// Does nothing unless there is both an image and a saved copy. The mode chooses which set of
// tables is applied, passed as one run of 4 x 256 entries with channel 0 first.
void CurvePreview(CurveRecord* record)
{
    UndoCallbacksRecord& state = UndoCallbacks();
    if (!record || !record->image || !state.SavedImage)
        return;
    // Starting from the saved copy keeps previews from adding up: a curve that lifts a level by 10
    // would otherwise lift it by 20 on the second run.
    std::memcpy(record->image, state.SavedImage, std::size_t(state.SavedImageSize));
    DibApplyCurves(record->image, record->mode == 1 ? &record->freeHand[0][0] : &record->curves[0][0]);
    RefreshViewImage(state.PreviewView);
}

// Renders first, so that the history entry receives the mapped image and not whatever the last
// preview left there.
void CurveApply(CurveRecord* record)
{
    CurvePreview(record);
    UndoCallbacksRecord& state = UndoCallbacks();
    if (!record || !record->image)
        return;
    if (UndoHistory* history = UndoHistoryOf(state.PreviewView))
        history->Push(Text(u"ids_pdcurve"), record->image, 0, 0);
    state.Applied = 1;
}

// --- The control --------------------------------------------------------------------

CCurve3Ctrl::CCurve3Ctrl(CurveRecord* record, QWidget* parent) : QWidget(parent), m_record(record)
{
    setObjectName(CDialog::ControlName(kId));
    setFixedSize(DpiScaleX(260), DpiScaleY(260));
    // paintEvent fills the whole rectangle itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CCurve3Ctrl::SetGrid(bool grid)
{
    m_grid = grid;
    update();
}

bool CCurve3Ctrl::BuildCurveTable(std::int32_t table[256]) const
{
    const int c = m_record->channel;
    return ::BuildCurveTable(m_record->points[c], m_record->counts[c], table);
}

// Free-hand tables are used as they are, so that mode has nothing to compute. In points mode the
// channels are fitted in turn up to the first failure; the failing channel and those after it keep
// their previous tables.
bool CCurve3Ctrl::ApplyCurves()
{
    if (m_record->mode == 1)
        return true;
    bool ok = true;
    for (int c = 0; c < 4 && ok; ++c) {
        std::int32_t table[256];
        std::memcpy(table, m_record->curves[c], sizeof table);
        for (int& v : table)
            v = 255 - v;
        ok = ::BuildCurveTable(m_record->points[c], m_record->counts[c], table);
        if (ok)
            for (int i = 0; i < 256; ++i)
                m_record->curves[c][i] = 255 - table[i];
    }
    return ok;
}

// A failed fit skips the callback, so the image stays as the last successful preview left it.
void CCurve3Ctrl::RunPreview()
{
    if (m_record->preview && ApplyCurves())
        m_record->preview(m_record);
}

void CCurve3Ctrl::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    CMemoryDC dc(target);
    QPainter& p = dc.painter();
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Button));
    p.setPen(Qt::black);
    // An outline drawn with a one pixel pen extends one pixel past the rectangle's width and
    // height, so it is shrunk to keep the right and bottom edges visible.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (m_grid) {
        p.setPen(QColor(0x80, 0x80, 0x80));
        for (int i = 1; i < 8; ++i) {
            p.drawLine(r.width() * i / 8, 0, r.width() * i / 8, r.height() - 1);
            p.drawLine(0, r.height() * i / 8, r.width() - 1, r.height() * i / 8);
        }
    }
    const int c = m_record->channel;
    // Takes an input level and a level counted from the top, which is why stored outputs are
    // flipped before the call.
    auto at = [](int x, int vertical) { return QPoint(kInset + DpiScaleX(x), kInset + DpiScaleY(vertical)); };
    p.setPen(kChannelColors[c]);
    QPolygon line;
    if (m_record->mode == 1) {
        for (int x = 0; x < 256; ++x)
            line << at(x, 255 - m_record->freeHand[c][x]);
    } else {
        for (int i = 0; i < m_record->counts[c]; ++i) {
            const CurvePoint& pt = m_record->points[c][i];
            p.drawRect(QRect(at(pt.x - 2, 255 - pt.y - 3), at(pt.x + 2, 255 - pt.y + 1)).adjusted(0, 0, -1, -1));
        }
        std::int32_t table[256];
        // The table starts as the rising diagonal in top-down levels. BuildCurveTable leaves it
        // alone when the fit fails, so the diagonal is drawn then instead of uninitialised values.
        SetIdentity(table);
        for (int& v : table)
            v = 255 - v;
        BuildCurveTable(table);
        for (int x = 0; x < 256; ++x)
            line << at(x, table[x]);
    }
    p.drawPolyline(line);
}

// Undoes the DPI scaling: where 96 units take 144 pixels, position 150 gives level 100. The result
// can lie a little outside 0 to 255, so callers clamp it before storing it or using it as an
// index.
QPoint CCurve3Ctrl::Levels(QPoint position, int offset) const
{
    // Positions beyond the control grown by 4 pixels count as at its edge.
    const QRect bounds = rect().adjusted(-4, -4, 4, 4);
    position.setX(std::clamp(position.x(), bounds.left(), bounds.right()));
    position.setY(std::clamp(position.y(), bounds.top(), bounds.bottom()));
    const int dpiX = std::max(1, DpiScaleX(96)), dpiY = std::max(1, DpiScaleY(96));
    return {position.x() * 96 / dpiX - offset, position.y() * 96 / dpiY};
}

// Matches on the input level alone and reports the first point within 4 levels; `close` tells
// whether the output is within 4 as well. For a point at (100, 200), a press at (103, 150) returns
// its index with `close` false.
int CCurve3Ctrl::Find(int x, int output, bool* close) const
{
    const int c = m_record->channel;
    for (int i = 0; i < m_record->counts[c]; ++i) {
        const CurvePoint& pt = m_record->points[c][i];
        if (std::abs(pt.x - x) <= 4) {
            *close = std::abs(pt.y - output) <= 4;
            return i;
        }
    }
    *close = false;
    return -1;
}

// Keeps at least two points, so a curve always has both ends. The selection is dropped because the
// indices after the removed point shift down. Clearing the drag flag also stops the later button
// release from running the preview a second time.
void CCurve3Ctrl::DeletePoint(int index)
{
    const int c = m_record->channel;
    int& count = m_record->counts[c];
    if (count < 3 || index < 0 || index >= count)
        return;
    CurvePoint* points = m_record->points[c];
    std::memmove(points + index, points + index + 1, std::size_t(count - index - 1) * sizeof(CurvePoint));
    --count;
    m_selected = -1;
    m_dragging = false;
    update();
    RunPreview();
}

// Starts a stroke or picks the point that the following moves will drag. A press between the end
// points inserts a point; one beyond them moves the end point there, so with a first point at 40 a
// press at 20 shifts it to 20.
void CCurve3Ctrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint level = Levels(event->position().toPoint(), 1);
    const int x = level.x(), output = 255 - level.y();
    m_dragging = true;
    if (m_record->mode == 1) {
        // Only the start of the stroke is noted, with its level counted from the top; the table
        // changes on the first move.
        m_last = {std::clamp(x, 0, 255), std::clamp(level.y(), 0, 255)};
        return;
    }
    const int c = m_record->channel;
    CurvePoint*& points = m_record->points[c];
    int& count = m_record->counts[c];
    bool close = false;
    const int found = Find(x, output, &close);
    const CurvePoint moved{std::clamp(x, 0, 255), std::clamp(output, 0, 255)};
    if (found >= 0) {
        // A press in the column of a point but away from its height selects nothing and adds
        // nothing, which keeps two points from sharing nearly the same input level.
        m_selected = close ? found : -1;
    } else if (x < points[0].x) {
        points[0] = moved;
        m_selected = 0;
    } else if (x > points[count - 1].x) {
        points[count - 1] = moved;
        m_selected = count - 1;
    } else if (count < kMaxPoints) {
        // `points` and `count` refer to the record itself, so the grown array is stored there at
        // once. Until realloc has succeeded the old pointer is left in place, since it would still
        // be valid.
        auto* grown = static_cast<CurvePoint*>(std::realloc(points, std::size_t(count + 1) * sizeof(CurvePoint)));
        if (!grown) {
            ShowOutOfMemoryBox();
            return;
        }
        points = grown;
        // Finds the slot that keeps the points in ascending x. With points at 0, 100 and 255, a
        // press at 50 gives slot 1 and moves two points up.
        int at = 0;
        while (at < count && points[at].x <= x)
            ++at;
        std::memmove(points + at + 1, points + at, std::size_t(count - at) * sizeof(CurvePoint));
        points[at] = moved;
        ++count;
        m_selected = at;
    }
    update();
}

// Draws the free-hand stroke or drags the selected point. Only the control is repainted during a
// drag; the image follows on release, or at once when the drag deletes the point.
void CCurve3Ctrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_dragging)
        return;
    const QPoint level = Levels(event->position().toPoint(), 0);
    const int c = m_record->channel;
    if (m_record->mode == 1) {
        const QPoint current(std::clamp(level.x(), 0, 255), std::clamp(level.y(), 0, 255));
        std::int32_t* table = m_record->freeHand[c];
        // The entries from the last to the current input level, interpolated, so that
        // a fast stroke leaves no gaps.
        const int dx = current.x() - m_last.x();
        const int step = dx < 0 ? -1 : 1;
        for (int x = m_last.x(); dx != 0 && x != current.x(); x += step) {
            // Interpolates in top-down levels and flips on storing. From (10, 100) to (14, 108),
            // entry 12 gets v = 104 and is stored as 151. With dx zero the loop is skipped, which
            // also avoids dividing by it.
            const double v = m_last.y() + double(current.y() - m_last.y()) * (x - m_last.x()) / dx;
            table[x] = 255 - std::clamp(int(v + 0.5), 0, 255);
        }
        table[current.x()] = 255 - current.y();
        m_last = current;
        update();
        return;
    }
    if (m_selected < 0)
        return;
    CurvePoint* points = m_record->points[c];
    const int count = m_record->counts[c];
    int x = std::clamp(level.x(), 0, 255);
    // The point may not pass its neighbours, because insertion and the end point tests in
    // mousePressEvent rely on ascending x.
    if (m_selected > 0)
        x = std::max(x, points[m_selected - 1].x);
    if (m_selected < count - 1)
        x = std::min(x, points[m_selected + 1].x);
    const int y = std::clamp(255 - level.y(), 0, 255);
    for (int i = 0; i < count; ++i) {
        // With a neighbour at 100, a drag to 91 is kept and one to 92 counts as onto it.
        if (i != m_selected && std::abs(points[i].x - x) <= 8) {
            // Onto a neighbour: the point goes, when the curve can spare it.
            if (count >= 3)
                DeletePoint(m_selected);
            m_dragging = false;
            return;
        }
    }
    points[m_selected] = {x, y};
    update();
}

void CCurve3Ctrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        if (m_record->mode == 1)
            return;
        // Uses the same offset as a press, so a right click hits the same point that a left click
        // at that position would select.
        const QPoint level = Levels(event->position().toPoint(), 1);
        bool close = false;
        const int found = Find(level.x(), 255 - level.y(), &close);
        if (found >= 0 && close)
            DeletePoint(found);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Has to be read before the two members are reset. It is false after a drag that ended in a
    // deletion, where DeletePoint has already run the preview.
    const bool dragged = m_dragging && (m_selected >= 0 || m_record->mode == 1);
    m_dragging = false;
    m_selected = -1;
    if (dragged)
        RunPreview();
    update();
}

// --- The dialog ---------------------------------------------------------------------

CCurve3Dlg::CCurve3Dlg(CurveRecord* record, QWidget* parent) : CDialog(parent), m_record(record)
{
    setWindowTitle(QStringLiteral("Curve"));
    m_control = new CCurve3Ctrl(record, this);
    auto* grid = new QCheckBox(QStringLiteral("Grid"), this);
    grid->setObjectName(ControlName(kGrid));

    auto* below = new QHBoxLayout;
    below->addWidget(grid);
    below->addSpacing(DpiScaleX(12));
    const int channelIds[4] = {kChannelAll, kChannelRed, kChannelGreen, kChannelBlue};
    // Each button shows only its channel's colour: its name comes as its tooltip.
    const char* channelNames[4] = {"All Channels", "Red", "Green", "Blue"};
    for (int c = 0; c < 4; ++c) {
        auto* button = new QPushButton(this);
        button->setObjectName(ControlName(channelIds[c]));
        button->setToolTip(QString::fromLatin1(channelNames[c]));
        button->setAccessibleName(button->toolTip());
        button->setCheckable(true);
        // Without this, Qt would make the button the default one while it has the focus, and Enter
        // would press it instead of OK.
        button->setAutoDefault(false);
        button->setFixedSize(DpiScaleX(16), DpiScaleY(16));
        button->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:2px outset #a0a0a0}"
                                             "QPushButton:checked{border:2px inset #606060}")
                                  .arg(kButtonColors[c].name()));
        // `clicked` comes from the user's action and not from setChecked, so UpdateButtons can set
        // the buttons without calling back into SelectChannel.
        connect(button, &QPushButton::clicked, this, [this, c] { SelectChannel(c); });
        m_channels[c] = button;
        below->addWidget(button);
    }
    below->addStretch();
    const int modeIds[2] = {kPoints, kFreeHand};
    for (int m = 0; m < 2; ++m) {
        auto* button = new QPushButton(ModeIcon(m), QString(), this);
        button->setObjectName(ControlName(modeIds[m]));
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setFixedSize(DpiScaleX(20), DpiScaleY(20));
        connect(button, &QPushButton::clicked, this, [this, m] { SelectMode(m); });
        m_modes[m] = button;
        below->addWidget(button);
    }

    auto* column = new QVBoxLayout;
    auto addButton = [&](int id, const char* text) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setObjectName(ControlName(id));
        column->addWidget(button);
        return button;
    };
    auto* ok = addButton(kOk, "OK");
    ok->setDefault(true);
    auto* cancel = addButton(kCancel, "Cancel");
    m_apply = addButton(kApply, "Apply");
    auto* reset = addButton(kReset, "Reset");
    for (QPushButton* b : {cancel, m_apply, reset})
        b->setAutoDefault(false);
    column->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(m_control);
    left->addLayout(below);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addSpacing(DpiScaleX(6));
    layout->addLayout(column);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(grid, &QCheckBox::clicked, this, [this](bool on) {
        m_record->grid = on ? 1 : 0;
        m_control->SetGrid(on);
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // The record outlives the dialog but its points do not, so the output tables have to be
        // computed before closing.
        m_control->ApplyCurves();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &CCurve3Dlg::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] {
        m_control->ApplyCurves();
        if (m_record->apply)
            m_record->apply(m_record);
    });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
}

// The record belongs to the caller; only its point arrays are released here. The counts stay as
// they were, so the record needs InitCurveRecord before another dialog can use it.
CCurve3Dlg::~CCurve3Dlg()
{
    for (CurvePoint*& points : m_record->points) {
        std::free(points);
        points = nullptr;
    }
}

void CCurve3Dlg::OnInitDialog()
{
    m_apply->setVisible(m_record->apply != nullptr);
    m_control->SetGrid(m_record->grid != 0);
    parlo_dialog(this, QStringLiteral("IDD_CURVE"));
    Item<QCheckBox>(kGrid)->setChecked(m_record->grid != 0);
    UpdateButtons();
}

// Makes the separately checkable buttons act like radio buttons. It also checks the active button
// again after a click on it has switched it off.
void CCurve3Dlg::UpdateButtons()
{
    for (int c = 0; c < 4; ++c)
        m_channels[c]->setChecked(c == m_record->channel);
    for (int m = 0; m < 2; ++m)
        m_modes[m]->setChecked(m == m_record->mode);
}

// A grey image stays on channel 0; UpdateButtons then undoes the check mark that the click has
// set.
void CCurve3Dlg::SelectChannel(int channel)
{
    if (!m_record->grey) {
        m_record->channel = channel;
        m_control->update();
        m_control->RunPreview();
    }
    UpdateButtons();
}

// Points and free-hand tables are stored apart, so switching back and forth loses neither; the
// preview follows the mode now chosen.
void CCurve3Dlg::SelectMode(int mode)
{
    m_record->mode = mode;
    UpdateButtons();
    m_control->update();
    m_control->RunPreview();
}

// Resets all four channels, but only the data of the current mode. The control points survive a
// reset in free-hand mode, and the output tables are computed from them again once points mode
// returns.
void CCurve3Dlg::OnReset()
{
    if (m_record->mode == 0) {
        for (int c = 0; c < 4; ++c)
            if (!SetTwoPoints(*m_record, c))
                ShowOutOfMemoryBox();
    } else {
        for (int c = 0; c < 4; ++c) {
            SetIdentity(m_record->freeHand[c]);
            SetIdentity(m_record->curves[c]);
        }
    }
    m_control->update();
    m_control->RunPreview();
}

// Returns 0 without an image or without memory. The record lives for the whole call, so both
// callbacks below work on the same tables.
int RunCurveDialog(PackedDib** slot, CScopeView* view)
{
    if (!slot || !*slot)
        return 0;
    CurveRecord record;
    if (!InitCurveRecord(record)) {
        // No dialog exists yet to free the arrays. Channels that were not reached hold null, which
        // free accepts.
        for (CurvePoint* points : record.points)
            std::free(points);
        ShowOutOfMemoryBox();
        return 0;
    }
    record.grey = DibIsColor(*slot) ? 0 : 1;
    record.preview = &CurvePreview;
    record.apply = &CurveApply;
    return RunPreviewDialog(
        slot, view,
        [&] {
            record.image = *slot;
            CCurve3Dlg dialog(&record, QApplication::activeWindow());
            return dialog.DoModal();
        },
        [&] {
            // Needs only the tables and not the control points, which the dialog's destructor
            // frees.
            CurveApply(&record);
            UndoCallbacks().Applied = 1;
        });
}
