/*
 * Lets the user tick colour channels and, in a separate widget, paints a ramp of levels in one
 * channel's colour. The dialog copies its boxes to m_channels only on OK, so Channels() does not
 * follow the clicks. The ramp is computed from the widget's width on each paint and keeps only the
 * channel number.
 */
#include "imageui/dialogs/ChannelDlg.h"

#include "libs/parlo/parlo.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

CChannelDlg::CChannelDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QStringLiteral("Channel"));
    auto* layout = new QVBoxLayout(this);
    const int ids[4] = {kRed, kGreen, kBlue, kBrightness};
    const char* texts[4] = {"Red", "Green", "Blue", "Brightness"};
    for (int i = 0; i < 4; ++i) {
        m_boxes[i] = new QCheckBox(QString::fromLatin1(texts[i]), this);
        m_boxes[i]->setObjectName(ControlName(ids[i]));
        layout->addWidget(m_boxes[i]);
        // OK is enabled only while at least one box is ticked. m_ok is still null here; the lambda
        // reads it at the click, after the constructor has set it.
        connect(m_boxes[i], &QCheckBox::clicked, this, [this] {
            bool any = false;
            for (QCheckBox* box : m_boxes)
                any = any || box->isChecked();
            m_ok->setEnabled(any);
        });
    }
    layout->addWidget(MakeOkCancelButtons(&m_ok));
}

void CChannelDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_CHANNEL"));
    for (QCheckBox* box : m_boxes)
        box->setChecked(true);
}

void CChannelDlg::OnOK()
{
    for (int i = 0; i < 4; ++i)
        m_channels[i] = m_boxes[i]->isChecked();
    CDialog::OnOK();
}

CRefGraph::CRefGraph(QWidget* parent) : QWidget(parent)
{
    // Qt does not erase the background first, so paintEvent has to cover the widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CRefGraph::SetChannel(int channel)
{
    m_channel = channel;
    update();
}

// The level step depends on the width, so the whole ramp is painted again.
void CRefGraph::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

void CRefGraph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    // Sunken: shadow on the top and left, highlight on the bottom and right.
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const QRect inner = r.adjusted(1, 1, -1, -1);
    const int w = inner.width(), h = inner.height();
    // Also keeps the division below from a zero width.
    if (w <= 0 || h <= 0)
        return;
    // Levels per pixel column: a width of 128 gives 2, so the last column, 127, has level 254; a
    // width of 512 gives 0.5, so two columns share each level.
    const float s = float(256.0 / double(float(w)));
    for (int k = 0; k < w; ++k) {
        const int level = int(std::uint8_t(int(float(k) * s)));
        QColor colour(level, level, level);
        if (m_channel == 1)
            colour = QColor(level, 0, 0);
        else if (m_channel == 2)
            colour = QColor(0, level, 0);
        else if (m_channel == 3)
            colour = QColor(0, 0, level);
        p.fillRect(QRect(inner.left() + k, inner.top(), 1, h), colour);
    }
}
