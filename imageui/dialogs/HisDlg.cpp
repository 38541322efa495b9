/*
 * Shows the histogram of an image for one channel at a time and reads out the count and percentage
 * of the level under the pointer or of a dragged range of levels. The graph widget draws the bars
 * and turns mouse positions into levels, which it reports to the dialog. The dialog looks those
 * levels up in the tables the graph holds and writes the labels. The selected channel lives in the
 * dialog, and the graph asks for it at each paint. OnInitDialog has the tables computed and fills
 * the channel list, so it belongs before any use of the mouse.
 */
#include "imageui/dialogs/HisDlg.h"

#include "libs/parlo/parlo.h"
#include "ui/Texts.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

// Where the level under the pointer lies: int(x / W × 255), held to 0..255.
int LevelOf(int x, int innerWidth)
{
    if (innerWidth <= 0)
        return 0;
    // While a button is held, Qt keeps sending positions from outside the widget, so x may be
    // negative or beyond the width. With a width of 342, x = 171 gives 127.5 and so level 127.
    return std::clamp(int(double(x) / innerWidth * 255.0), 0, 255);
}

} // namespace

// --- The graph ------------------------------------------------------------------------------

CHisGraph::CHisGraph(CHisDlg* owner, QWidget* parent) : QWidget(parent), m_owner(owner)
{
    setMouseTracking(true);
    // Qt no longer erases the background before a paint, so paintEvent has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int CHisGraph::LevelAt(int x) const { return LevelOf(x, InnerWidth()); }

int CHisGraph::XOfLevel(int level) const
{
    // The first x whose level is `level`.
    const int w = InnerWidth();
    // A graph narrower than 255 pixels skips levels, so the search takes the first level that is
    // not below the wanted one. With a width of 100, x = 1 is already level 2 and is the answer
    // for level 1 too.
    for (int x = 0; x <= w; ++x) {
        if (LevelAt(x) >= level)
            return x;
    }
    return w;
}

void CHisGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    const QPalette& pal = palette();
    // A sunken frame: shadow on the top and left, highlight on the bottom and right.
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(pal.color(QPalette::Light));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    const int w = InnerWidth();
    const int h = InnerHeight();
    painter.fillRect(1, 1, w, h, pal.color(QPalette::Window));

    const int channel = m_owner->Channel();
    // Bars are scaled to the maximum of the channel shown, so heights can't be compared between
    // channels.
    const std::int32_t maximum = m_tables.maxima[std::size_t(channel)];
    // An image without pixels (or of a depth that adds none) has no bars.
    if (maximum > 0 && w > 0) {
        painter.setPen(Qt::black);
        for (int i = 0; i < w; ++i) {
            // Columns are spread over 256 levels: at a width of 512 each level fills two columns,
            // at 128 every second level is left out.
            const int level = std::min(255, int(double(i) / w * 256.0));
            // Held in 64 bits because the product with the height can pass the 32-bit range:
            // 50,000,000 pixels times 168 is 8.4 billion. With a height of 168 and a maximum of
            // 1000, a count of 250 gives a bar of 42 pixels.
            const std::int64_t count = m_tables.counts[std::size_t(channel)][std::size_t(level)];
            const int bar = int(count * h / maximum);
            if (bar > 0)
                painter.drawLine(1 + i, 1 + h - bar, 1 + i, h);
        }
    }
    if (m_dragging) {
        // The selected band, inverted over the inner height.
        const int band = std::max(1, w / 255);
        // The band covers at least its own width from the anchor, so a press without movement is
        // visible too.
        const int left = std::min(m_anchorX, m_lastX);
        const int right = std::max(m_anchorX + band, m_lastX);
        // Difference with white turns each colour into its complement, so the bars stay readable
        // inside the band. This works on what is already painted and must therefore come after the
        // bars.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(QRect(left, 1, right - left, h), Qt::white);
    }
}

void CHisGraph::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    if (!m_dragging) {
        // Mouse tracking delivers moves without a button; these read out a single level.
        if (event->buttons() == Qt::NoButton)
            m_owner->ShowLevel(LevelAt(x));
        return;
    }
    // The comparison is exact: a second button or a modifier key freezes the range, but the drag
    // goes on until the left button is released.
    if (event->buttons() != Qt::LeftButton || event->modifiers() != Qt::NoModifier)
        return;
    m_lastX = x;
    update();
    m_owner->DragRange(LevelOf(std::clamp(x, 0, InnerWidth()), InnerWidth()));
}

void CHisGraph::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // The pixel anchor kept here places the band, while the dialog keeps the anchor level for the
    // counts. Both must come from the same press position.
    m_anchorX = m_lastX = event->position().toPoint().x();
    update();
    m_owner->StartRange(LevelAt(m_anchorX));
}

void CHisGraph::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    m_owner->ClearReadouts();
    update();
}

void CHisGraph::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

// --- The dialog ---------------------------------------------------------------------------------

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    return label;
}

} // namespace

CHisDlg::CHisDlg(const PackedDib* image, QWidget* parent) : CResizableDialog(parent), m_image(image)
{
    setWindowTitle(QStringLiteral("Histogram"));
    // The height of a DIB is negative when its rows run top-down, hence the absolute value. The
    // width is widened first so that the product is formed in 64 bits.
    if (image)
        m_total = std::int64_t(image->biWidth) * std::abs(image->biHeight);
    resize(360, 330);
    // Without tracking, the dialog would get no moves while no button is down, and its
    // mouseMoveEvent could not clear the readouts.
    setMouseTracking(true);

    auto* group = new QGroupBox(QStringLiteral("Channel"), this);
    group->setObjectName(QStringLiteral("channelGroup"));
    group->setGeometry(8, 4, 344, 54);
    m_channelList = new QComboBox(this);
    m_channelList->setObjectName(QStringLiteral("channelList"));
    m_channelList->setGeometry(18, 24, 160, 26);

    m_graph = new CHisGraph(this, this);
    m_graph->setObjectName(QStringLiteral("graph"));
    m_graph->setGeometry(8, 66, 344, 170);

    // The reference bar: a grey ramp under the graph.
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("refBar"));
    bar->setFrameShape(QFrame::Box);
    bar->setAutoFillBackground(true);
    QPalette ramp = bar->palette();
    QLinearGradient gradient(0, 0, 1, 0);
    // In object mode the coordinates 0 to 1 span the painted area, so the ramp follows the bar's
    // width when it is resized.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(1, Qt::white);
    ramp.setBrush(QPalette::Window, gradient);
    bar->setPalette(ramp);
    bar->setGeometry(8, 240, 344, 12);
    m_refBar = bar;

    MakeLabel(this, "levelLabel", QStringLiteral("Level:"), QRect(8, 262, 70, 22));
    m_level = MakeLabel(this, "levelValue", QString(), QRect(80, 262, 100, 22));
    MakeLabel(this, "countLabel", QStringLiteral("Count:"), QRect(186, 262, 70, 22));
    m_countText = MakeLabel(this, "countValue", QString(), QRect(258, 262, 94, 22));
    MakeLabel(this, "pixelsLabel", QStringLiteral("Pixels:"), QRect(8, 290, 70, 22));
    m_pixels = MakeLabel(this, "pixelsValue", QString(), QRect(80, 290, 100, 22));
    MakeLabel(this, "percentLabel", QStringLiteral("Percentile:"), QRect(186, 290, 70, 22));
    m_percentText = MakeLabel(this, "percentValue", QString(), QRect(258, 290, 94, 22));

    connect(m_channelList, &QComboBox::currentIndexChanged, this, [this](int index) { OnChannel(index); });
}

void CHisDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_HISTOGRAM"));
    m_graph->ComputeHistogram(m_image);
    m_pixels->setText(QString::number(m_total));
    {
        // The signal is already connected, and adding the first item to an empty combo box changes
        // its current index. The blocker keeps OnChannel from running during the filling.
        const QSignalBlocker block(m_channelList);
        // The position in the list is the channel index into the tables, so this order must match
        // theirs.
        for (const char16_t* key : {u"ids_pdluminosity", u"ids_red", u"ids_green", u"ids_blue"})
            m_channelList->addItem(Text(key));
        m_channelList->setCurrentIndex(0);
    }
    AnchorControl(m_graph, kAnchorTopLeft, kAnchorBottomRight);
    AnchorControl(findChild<QGroupBox*>(QStringLiteral("channelGroup")), kAnchorTopLeft, kAnchorTopRight);
    AnchorControl(m_channelList, kAnchorTopLeft, kAnchorTopRight);
    AnchorControl(m_refBar, Anchor{0, 100}, kAnchorBottomRight);
    // The labels are found by the object names given in the constructor; a name changed there must
    // be changed here too.
    for (const char* name : {"levelLabel", "levelValue", "countLabel", "countValue", "pixelsLabel", "pixelsValue",
                             "percentLabel", "percentValue"})
        AnchorControl(findChild<QLabel*>(QLatin1String(name)), Anchor{0, 100});
}

void CHisDlg::OnChannel(int index)
{
    // A combo box reports -1 when nothing is selected, which must not become a table index.
    if (index < 0 || index > 3 || index == m_channel)
        return;
    m_channel = index;
    update();
    m_graph->update();
}

// Only stores the percentage; the callers write it to the label afterwards.
void CHisDlg::ShowPercent(std::int64_t count) { m_percent = HistogramPercent(count, m_total); }

void CHisDlg::ShowLevel(int level)
{
    m_pointerLevel = level;
    const std::int32_t count = m_graph->Tables().counts[std::size_t(m_channel)][std::size_t(level)];
    ShowPercent(count);
    m_percentText->setText(QString::asprintf("%.2f %%", m_percent));
    m_countText->setText(QString::number(count));
    m_level->setText(QString::number(level));
}

void CHisDlg::StartRange(int level)
{
    // The anchor stays fixed until the next press, while the low and high levels follow the
    // pointer.
    m_anchorLevel = m_lowLevel = m_highLevel = level;
    m_count = m_graph->Tables().counts[std::size_t(m_channel)][std::size_t(level)];
    ShowPercent(m_count);
    UpdateReadouts();
}

void CHisDlg::DragRange(int level)
{
    // The range always runs between the anchor and the pointer, whichever side the
    // pointer is on now.
    m_lowLevel = std::min(level, m_anchorLevel);
    m_highLevel = std::max(level, m_anchorLevel);
    // The count is taken afresh for the whole range, so shrinking or crossing the anchor needs no
    // correction. With the anchor at 100, moving from 80 to 120 changes the range from 80..100 to
    // 100..120.
    m_count = m_graph->Tables().RangeCount(m_channel, m_lowLevel, m_highLevel);
    ShowPercent(m_count);
    UpdateReadouts();
}

void CHisDlg::UpdateReadouts()
{
    m_level->setText(QString::asprintf("%d...%d", m_lowLevel, m_highLevel));
    m_percentText->setText(QString::asprintf("%.2f %%", m_percent));
    m_countText->setText(QString::number(std::abs(std::int64_t(m_count))));
}

void CHisDlg::ClearReadouts()
{
    m_level->clear();
    m_countText->clear();
    m_percentText->clear();
}

// Reached when the pointer is over the dialog and not the graph, whose own handler accepts its
// moves and so keeps them from clearing the readouts.
void CHisDlg::mouseMoveEvent(QMouseEvent* event)
{
    ClearReadouts();
    CResizableDialog::mouseMoveEvent(event);
}
