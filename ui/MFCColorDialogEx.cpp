/*
 * Runs the full colour dialog around one value, m_color. The standard grid, the custom page and
 * the screen picker all pass their colour to SetNewColor, which repaints the "New" swatch and
 * keeps the custom page in step, while the "Current" swatch stays at the initial colour. The
 * widgets are built with English texts, and OnInitDialog replaces those that have a translation.
 * Picking is a short mode that holds the mouse and the keyboard until a click or Escape ends it.
 */
#include "ui/MFCColorDialogEx.h"

#include "platform/Dpi.h"
#include "ui/ColorCellGrid.h"
#include "ui/MFCCustomColorsPropertyPageEx.h"
#include "ui/StaticTextTranslation.h"
#include "ui/Texts.h"
#include "ui/VisualManager.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Twelve hues in six shades from dark to light, then twelve greys.
QList<COLORREF> StandardPalette()
{
    // Gives 6 x 12 colours plus 12 greys, 84 in all, so the grid of 12 columns shows one shade per
    // row and the greys in the seventh.
    QList<COLORREF> colors;
    const float lightness[] = {0.2f, 0.3f, 0.4f, 0.5f, 0.65f, 0.8f};
    for (float l : lightness)
        for (int hue = 0; hue < 12; ++hue)
            colors.append(ToColorRef(QColor::fromHslF(hue / 12.0f, 1.0f, l)));
    // Multiplying before dividing lets the integer steps reach both ends: grey 0 gives 0, grey 1
    // gives 23 and grey 11 gives 255.
    for (int grey = 0; grey < 12; ++grey)
        colors.append(RGB(grey * 255 / 11, grey * 255 / 11, grey * 255 / 11));
    return colors;
}

QLabel* Swatch(QWidget* parent)
{
    auto* swatch = new QLabel(parent);
    swatch->setFixedSize(DpiScaleX(60), DpiScaleY(30));
    swatch->setFrameShape(QFrame::Box);
    // Without this the label would not paint the Window colour that PaintSwatch sets.
    swatch->setAutoFillBackground(true);
    return swatch;
}

void PaintSwatch(QLabel* swatch, COLORREF color)
{
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, ToQColor(color));
    swatch->setPalette(p);
}

// Sets a text when its key has one; English texts of the dialog stay otherwise.
void SetTranslated(QPushButton* button, const char16_t* key)
{
    const QString text = Text(key);
    if (text.isEmpty())
        return;
    button->setText(text);
}

} // namespace

CMFCColorDialogEx::CMFCColorDialogEx(COLORREF initial, QWidget* parent)
    : CDialog(parent), m_color(initial), m_initial(initial)
{
    setWindowTitle(QStringLiteral("Colors"));

    m_pages = new QTabWidget(this);
    // Both pages are made without a parent; addTab hands them to the tab widget, which then owns
    // them.
    m_standardPage = new QWidget;
    m_standardColors = new ColorCellGrid(StandardPalette(), 12, m_standardPage);
    auto* standardLayout = new QVBoxLayout(m_standardPage);
    standardLayout->addWidget(StaticLabel("Colors:", m_standardPage));
    standardLayout->addWidget(m_standardColors, 0, Qt::AlignHCenter);
    standardLayout->addStretch();
    m_custom = new CMFCCustomColorsPropertyPageEx;
    m_pages->addTab(m_standardPage, QStringLiteral("Standard"));
    m_pages->addTab(m_custom, QStringLiteral("Custom"));

    m_newSwatch = Swatch(this);
    m_currentSwatch = Swatch(this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(ControlName(IDOK));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(ControlName(IDCANCEL));
    m_pick = new QPushButton(QStringLiteral("Select"), this);
    m_pick->setObjectName(QStringLiteral("pick"));

    auto* side = new QGridLayout;
    side->addWidget(StaticLabel("New", this), 0, 0, Qt::AlignCenter);
    side->addWidget(m_newSwatch, 1, 0, Qt::AlignCenter);
    side->addWidget(m_currentSwatch, 2, 0, Qt::AlignCenter);
    side->addWidget(StaticLabel("Current", this), 3, 0, Qt::AlignCenter);
    side->setRowStretch(4, 1);
    side->addWidget(m_ok, 5, 0);
    side->addWidget(m_cancel, 6, 0);
    side->addWidget(m_pick, 7, 0);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(side);

    PaintSwatch(m_currentSwatch, m_initial);
    // Runs before the callbacks are set, so the custom page takes the initial colour without
    // reporting back here.
    SetNewColor(m_initial);
    m_standardColors->SetOnApply([this](int index) { SetNewColor(m_standardColors->Colors().at(index)); });
    m_custom->SetOnColorChanged([this](COLORREF color) { SetNewColor(color); });
    connect(m_ok, &QPushButton::clicked, this, &CMFCColorDialogEx::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CMFCColorDialogEx::reject);
    connect(m_pick, &QPushButton::clicked, this, &CMFCColorDialogEx::StartPicking);
}

void CMFCColorDialogEx::SetNewColor(COLORREF color)
{
    m_color = color;
    PaintSwatch(m_newSwatch, color);
    // A colour the custom page already holds is not set again, which keeps a change reported by
    // that page from going round in a circle.
    if (m_custom->GetColor() != color)
        m_custom->SetColor(color);
}

void CMFCColorDialogEx::OnInitDialog()
{
    m_custom->OnInitDialog();
    TranslateTexts();
}

void CMFCColorDialogEx::TranslateTexts()
{
    // In English the dialog keeps its own texts.
    if (LanguageIsEnglish())
        return;
    if (const QString caption = Text(u"ids_color"); !caption.isEmpty())
        setWindowTitle(caption);
    SetTranslated(m_ok, u"ids_ok");
    SetTranslated(m_cancel, u"ids_cancel");
    SetTranslated(m_pick, u"ids_colorselect");
    if (const QString text = Text(u"ids_colorstandard"); !text.isEmpty())
        m_pages->setTabText(0, text);
    if (const QString text = Text(u"ids_custom"); !text.isEmpty())
        m_pages->setTabText(1, text);
    // Unlike the buttons and tabs, these labels have no member of their own and are found by their
    // English text.
    TranslateStaticTexts(this, {{"New", u"ids_new"}, {"Current", u"ids_current"}});
    // The standard page's label is always the one text.
    const QString colors = Text(u"ids_colorcolorscolon");
    // Looks only at direct children of the page that carry the static control's number as object
    // name, so labels deeper inside are left alone.
    if (!colors.isEmpty())
        for (QLabel* label : m_standardPage->findChildren<QLabel*>(QString::number(kStaticControlId),
                                                                   Qt::FindDirectChildrenOnly))
            label->setText(colors);
}

void CMFCColorDialogEx::StartPicking()
{
    // The next click anywhere on the screen takes the colour under the mouse.
    m_picking = true;
    // The grab brings clicks outside the dialog and on its own child widgets to mousePressEvent.
    grabMouse(Qt::CrossCursor);
    // Escape must reach keyPressEvent whichever child has the focus.
    grabKeyboard();
}

void CMFCColorDialogEx::StopPicking()
{
    m_picking = false;
    releaseMouse();
    releaseKeyboard();
}

void CMFCColorDialogEx::mousePressEvent(QMouseEvent* event)
{
    if (!m_picking) {
        CDialog::mousePressEvent(event);
        return;
    }
    // Ends the mode before the colour is read, so both grabs are released even when no screen or
    // pixel is found.
    StopPicking();
    const QPoint at = event->globalPosition().toPoint();
    if (QScreen* screen = QGuiApplication::screenAt(at)) {
        // grabWindow counts from the screen's own corner: on a second screen starting at (1920,
        // 0), a click at (2000, 50) becomes (80, 50).
        const QPoint local = at - screen->geometry().topLeft();
        const QImage pixel = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
        // A failed grab leaves the colour as it was.
        if (!pixel.isNull())
            SetNewColor(ToColorRef(pixel.pixelColor(0, 0)));
    }
}

void CMFCColorDialogEx::keyPressEvent(QKeyEvent* event)
{
    if (m_picking && event->key() == Qt::Key_Escape) {
        StopPicking(); // Escape ends picking, not the dialog
        return;
    }
    CDialog::keyPressEvent(event);
}
