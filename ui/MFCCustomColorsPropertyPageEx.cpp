/*
 * Lets the user choose one colour by mouse or by typed number, and keeps both pickers and all six
 * boxes showing it. Each input, whether a pick on the field or bar or an edit in a box, builds a
 * new colour and passes it to Show, which stores it in m_color and refreshes the controls; Changed
 * then hands it to the callback. SetColor goes through Show alone, so a colour set by the program
 * is not reported. m_updating is true while Show itself writes to the boxes, so that their signals
 * are not taken for user input.
 */
#include "ui/MFCCustomColorsPropertyPageEx.h"

#include "platform/Dpi.h"
#include "ui/StaticTextTranslation.h"
#include "ui/VisualManager.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Hue across, saturation down (full at the top), at half luminance.
class HueSaturationField : public QWidget
{
public:
    // Called for each press and each drag position, even when the values come out the same as
    // before.
    std::function<void(double hue, double saturation)> onPick;
    double hue = 0, saturation = 0;

    explicit HueSaturationField(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(DpiScaleX(180), DpiScaleY(150));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The gradient depends on the size alone, so it is built on the first paint and then
        // reused; only the cross moves.
        if (m_image.size() != size()) {
            m_image = QImage(size(), QImage::Format_RGB32);
            for (int y = 0; y < height(); ++y)
                for (int x = 0; x < width(); ++x)
                    m_image.setPixelColor(x, y, QColor::fromHslF(float(x) / std::max(1, width() - 1),
                                                                 1.0f - float(y) / std::max(1, height() - 1), 0.5f));
        }
        QPainter painter(this);
        painter.drawImage(0, 0, m_image);
        // The inverse of Pick. In a field 180 by 150 pixels, hue 0.5 gives 89.5, cut to column 89,
        // and saturation 1 gives row 0.
        const QPoint at(int(hue * (width() - 1)), int((1 - saturation) * (height() - 1)));
        painter.setPen(Qt::black);
        // The four arms start two pixels from the centre, which leaves the picked spot itself
        // visible.
        painter.drawLine(at.x() - 6, at.y(), at.x() - 2, at.y());
        painter.drawLine(at.x() + 2, at.y(), at.x() + 6, at.y());
        painter.drawLine(at.x(), at.y() - 6, at.x(), at.y() - 2);
        painter.drawLine(at.x(), at.y() + 2, at.x(), at.y() + 6);
    }
    void mousePressEvent(QMouseEvent* e) override { Pick(e->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton)
            Pick(e->position().toPoint());
    }

private:
    void Pick(const QPoint& p)
    {
        // A drag keeps reporting positions after the pointer leaves the widget, so both values are
        // clamped to 0..1. Dividing by the size less one lets the last column reach exactly 1.
        hue = std::clamp(double(p.x()) / std::max(1, width() - 1), 0.0, 1.0);
        saturation = std::clamp(1.0 - double(p.y()) / std::max(1, height() - 1), 0.0, 1.0);
        update();
        if (onPick)
            onPick(hue, saturation);
    }
    QImage m_image;
};

// Luminance of the current hue and saturation, white at the top.
class LuminanceBar : public QWidget
{
public:
    std::function<void(double luminance)> onPick;
    QColor color;

    explicit LuminanceBar(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(DpiScaleX(16), DpiScaleY(150));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Qt reports hue -1 for a grey. Any hue in range serves then, because the saturation is 0.
        const float h = std::max(0.0f, color.hslHueF());
        const float s = color.hslSaturationF();
        for (int y = 0; y < height(); ++y)
            painter.fillRect(0, y, width() - 5, 1,
                             QColor::fromHslF(h, s, 1.0f - float(y) / std::max(1, height() - 1)));
        // The strip leaves the last five columns free and the marker uses the last four. In a bar
        // 150 pixels high, lightness 0.25 gives 0.75 * 149 = 111.75, so row 111.
        const int at = int((1.0 - color.lightnessF()) * (height() - 1));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawLine(width() - 4, at, width() - 1, at);
    }
    void mousePressEvent(QMouseEvent* e) override { Pick(e->position().y()); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton)
            Pick(e->position().y());
    }

private:
    void Pick(double y)
    {
        // The bar does not move its own marker: that happens when the owner's callback sets color
        // and repaints.
        if (onPick)
            onPick(std::clamp(1.0 - y / std::max(1, height() - 1), 0.0, 1.0));
    }
};

QSpinBox* ValueBox(QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(0, 255);
    return box;
}

int To255(double unit)
{
    // Rounds to the nearest step: 0.5 gives 127.5 and so 128.
    return int(std::lround(std::clamp(unit, 0.0, 1.0) * 255));
}

} // namespace

CMFCCustomColorsPropertyPageEx::CMFCCustomColorsPropertyPageEx(QWidget* parent) : QWidget(parent)
{
    auto* field = new HueSaturationField(this);
    auto* bar = new LuminanceBar(this);
    // Kept as plain QWidget pointers, because the two picker classes are known only in this source
    // file; Show casts them back.
    m_plane = field;
    m_bar = bar;
    m_hue = ValueBox(this);
    m_saturation = ValueBox(this);
    m_luminance = ValueBox(this);
    m_red = ValueBox(this);
    m_green = ValueBox(this);
    m_blue = ValueBox(this);

    auto* pickers = new QHBoxLayout;
    pickers->addWidget(field);
    pickers->addWidget(bar);
    pickers->addStretch();

    auto* values = new QGridLayout;
    const std::pair<const char*, QSpinBox*> hsl[] = {{"H&ue:", m_hue}, {"&Saturation:", m_saturation},
                                                     {"&Luminence:", m_luminance}};
    const std::pair<const char*, QSpinBox*> rgb[] = {{"&Red:", m_red}, {"&Green:", m_green}, {"&Blue:", m_blue}};
    for (int row = 0; row < 3; ++row) {
        QLabel* left = StaticLabel(hsl[row].first, this);
        // The buddy makes the label's mnemonic, here Alt+U, move the focus to its box.
        left->setBuddy(hsl[row].second);
        values->addWidget(left, row, 0);
        values->addWidget(hsl[row].second, row, 1);
        QLabel* right = StaticLabel(rgb[row].first, this);
        right->setBuddy(rgb[row].second);
        values->addWidget(right, row, 2);
        values->addWidget(rgb[row].second, row, 3);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StaticLabel("Colors:", this));
    layout->addLayout(pickers);
    layout->addLayout(values);
    layout->addStretch();

    // The field supplies only hue and saturation, so the luminance is carried over from the
    // current colour.
    field->onPick = [this](double h, double s) {
        Show(QColor::fromHslF(float(h), float(s), m_color.lightnessF()));
        Changed();
    };
    // The reverse case: hue and saturation are carried over, with the -1 of a grey raised to 0.
    bar->onPick = [this](double l) {
        Show(QColor::fromHslF(std::max(0.0f, m_color.hslHueF()), m_color.hslSaturationF(), float(l)));
        Changed();
    };
    for (QSpinBox* box : {m_hue, m_saturation, m_luminance})
        connect(box, &QSpinBox::valueChanged, this, [this] { FromHsl(); });
    for (QSpinBox* box : {m_red, m_green, m_blue})
        connect(box, &QSpinBox::valueChanged, this, [this] { FromRgb(); });
    // Must come after the boxes and pickers exist, since it writes to them. It gives m_color its
    // first valid value without calling Changed.
    Show(QColor(Qt::black));
}

void CMFCCustomColorsPropertyPageEx::OnInitDialog()
{
    // The keys repeat the label texts of the constructor letter for letter, "Luminence" included,
    // so keep the two lists in step.
    TranslateStaticTexts(this, {{"H&ue:", u"ids_colorhue"},
                                {"&Saturation:", u"ids_colorsaturation"},
                                {"&Luminence:", u"ids_colorluminence"},
                                {"&Red:", u"ids_colorred"},
                                {"&Green:", u"ids_colorgreen"},
                                {"&Blue:", u"ids_colorblue"},
                                {"Colors:", u"ids_colorcolorscolon"}});
}

void CMFCCustomColorsPropertyPageEx::SetColor(COLORREF color)
{
    Show(ToQColor(color));
}

COLORREF CMFCCustomColorsPropertyPageEx::GetColor() const
{
    return ToColorRef(m_color);
}

void CMFCCustomColorsPropertyPageEx::FromHsl()
{
    // setValue emits valueChanged at once. Without this test the handler would read boxes that
    // Show has only partly filled and replace the colour being shown.
    if (m_updating)
        return;
    Show(QColor::fromHslF(m_hue->value() / 255.0f, m_saturation->value() / 255.0f, m_luminance->value() / 255.0f));
    Changed();
}

void CMFCCustomColorsPropertyPageEx::FromRgb()
{
    if (m_updating)
        return;
    Show(QColor(m_red->value(), m_green->value(), m_blue->value()));
    Changed();
}

void CMFCCustomColorsPropertyPageEx::Show(const QColor& color)
{
    m_color = color.toRgb();
    m_updating = true;
    // Pure red (255, 0, 0) becomes hue 0, saturation 255 and luminance 128 in the boxes.
    const QColor hsl = m_color.toHsl();
    // Greys have no hue: keep the one the user set.
    if (hsl.hslHueF() >= 0)
        m_hue->setValue(To255(hsl.hslHueF()));
    m_saturation->setValue(To255(hsl.hslSaturationF()));
    m_luminance->setValue(To255(hsl.lightnessF()));
    m_red->setValue(m_color.red());
    m_green->setValue(m_color.green());
    m_blue->setValue(m_color.blue());
    m_updating = false;
    auto* field = static_cast<HueSaturationField*>(m_plane);
    if (hsl.hslHueF() >= 0)
        field->hue = hsl.hslHueF();
    field->saturation = hsl.hslSaturationF();
    field->update();
    auto* bar = static_cast<LuminanceBar*>(m_bar);
    // The bar needs the whole colour: hue and saturation tint the strip, and lightness places the
    // marker.
    bar->color = hsl;
    bar->update();
}

void CMFCCustomColorsPropertyPageEx::Changed()
{
    // Runs after Show, so the boxes and GetColor already agree with the value passed on. The
    // callback may be unset.
    if (m_onChanged)
        m_onChanged(GetColor());
}
