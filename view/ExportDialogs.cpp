/*
 * Builds and runs two dialogs that choose a label zoom and weight. The base class makes the
 * controls in its constructor and gives them range and start values in OnInitDialog; from then on
 * each slider move recomputes zoom and size together. The derived classes supply only the base
 * size, the start values and the profile keys. The profile is written in OnOK alone, so a
 * cancelled dialog leaves it as it was.
 */
#include "view/ExportDialogs.h"

#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kExportMinZoom = 25;
constexpr int kExportMaxZoom = 400;
constexpr int kDefaultZoom = 100;
constexpr int kDefaultWeight = 1;

// Holds a stored zoom to the slider's range, so a profile value of 1000 becomes 400 and 0 becomes
// 25.
int ClampZoom(int zoom)
{
    return std::clamp(zoom, kExportMinZoom, kExportMaxZoom);
}

int ClampWeight(int weight)
{
    return std::clamp(weight, 0, 2);
}

QLabel* NamedLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

} // namespace

CExportFontDlgBase::CExportFontDlgBase(int base, int zoom, int weight, QString section, QString zoomKey,
                                       QString weightKey, bool fontSizes, QWidget* parent)
    : CDialog(parent),
      m_base(base),
      m_size(zoom * base / 100),
      m_weight(weight),
      m_zoom(zoom),
      m_section(std::move(section)),
      m_zoomKey(std::move(zoomKey)),
      m_weightKey(std::move(weightKey)),
      m_fontSizes(fontSizes),
      m_baseText(NamedLabel(ControlName(kBaseId), this)),
      m_slider(new QSlider(Qt::Horizontal, this)),
      m_weights(new QComboBox(this))
{
    auto* grid = new QGridLayout;
    grid->addWidget(NamedLabel(fontSizes ? QStringLiteral("defaultSizeLabel") : QStringLiteral("sizeLabel"), this), 0, 0);
    grid->addWidget(m_baseText, 0, 1);
    int row = 1;
    // The second size row exists only with fontSizes. Otherwise m_sizeText stays null, so
    // ShowSizes must test the same flag before it uses the label.
    if (fontSizes) {
        m_sizeText = NamedLabel(ControlName(kSizeId), this);
        grid->addWidget(NamedLabel(QStringLiteral("fontSizeLabel"), this), row, 0);
        grid->addWidget(m_sizeText, row++, 1);
    }
    m_slider->setObjectName(ControlName(kSliderId));
    auto* sliderRow = new QHBoxLayout;
    sliderRow->addWidget(NamedLabel(QStringLiteral("minLabel"), this));
    sliderRow->addWidget(m_slider, 1);
    sliderRow->addWidget(NamedLabel(QStringLiteral("maxLabel"), this));
    grid->addLayout(sliderRow, row++, 0, 1, 2);
    m_weights->setObjectName(ControlName(kWeightId));
    grid->addWidget(NamedLabel(QStringLiteral("weightLabel"), this), row, 0);
    grid->addWidget(m_weights, row++, 1);

    auto* defaults = new QPushButton(this);
    defaults->setObjectName(ControlName(kDefaultsId));
    connect(defaults, &QPushButton::clicked, this, &CExportFontDlgBase::OnDefaults);
    QDialogButtonBox* buttons = MakeOkCancelButtons();
    buttons->addButton(defaults, QDialogButtonBox::ResetRole);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CExportFontDlgBase::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_EXPORTOPTIONS"));
    // The range comes before the value because a QSlider pulls its value into the current range,
    // which would cut a zoom of 400 down. The signal is connected after the first setValue, and
    // UniqueConnection keeps a repeated initialization from connecting the slot twice.
    m_slider->setRange(kExportMinZoom, kExportMaxZoom);
    m_slider->setTickInterval(25);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setValue(m_zoom);
    connect(m_slider, &QSlider::valueChanged, this, &CExportFontDlgBase::OnSliderMoved, Qt::UniqueConnection);
    // Integer division drops the fraction: base 16 at zoom 110 gives 1760 / 100 = 17.
    m_size = m_base * m_zoom / 100;
    ShowSizes();
    m_weights->clear();
    // The order of the items is the weight code itself: index 0 normal, 1 bold, 2 heavy. OnOK
    // stores the index unchanged, so a reordered list would change the meaning of stored weights.
    for (const char* key : {"ids_fontweightnormal", "ids_fontweightbold", "ids_fontweightheavy"})
        m_weights->addItem(parlo_string(QString::fromLatin1(key)));
    m_weights->setCurrentIndex(m_weight);
}

void CExportFontDlgBase::ShowSizes()
{
    if (m_fontSizes) {
        m_baseText->setText(QString::number(unsigned(m_base)));
        m_sizeText->setText(QString::number(unsigned(m_size)));
    } else {
        // Without font sizes the result is itself a percentage: base 200 at zoom 50 shows "100%".
        m_baseText->setText(QStringLiteral("%1%").arg(m_size));
    }
}

void CExportFontDlgBase::OnSliderMoved()
{
    m_zoom = m_slider->value();
    m_size = m_zoom * m_base / 100;
    ShowSizes();
}

void CExportFontDlgBase::OnDefaults()
{
    m_slider->setRange(kExportMinZoom, kExportMaxZoom);
    m_slider->setValue(kDefaultZoom);
    // setValue emits valueChanged only when the value differs, so the fields are set here too and
    // do not depend on OnSliderMoved having run.
    m_zoom = kDefaultZoom;
    m_size = m_base;
    ShowSizes();
    // Only the list changes here; m_weight follows in OnOK.
    m_weights->setCurrentIndex(kDefaultWeight);
}

void CExportFontDlgBase::OnOK()
{
    // A combo box without a selection reports -1, which the clamp turns into 0.
    m_weight = ClampWeight(m_weights->currentIndex());
    CDialog::OnOK();
    m_zoom = m_slider->value();
    m_size = m_zoom * m_base / 100;
    AppProfile().WriteInt(m_section, m_zoomKey, m_zoom);
    AppProfile().WriteInt(m_section, m_weightKey, m_weight);
}

// Reads its own start values from the profile, unlike the manual count dialog, which is handed
// them. An image 2048 pixels high gives base 2048 x 16 / 1024 = 32.
CExportOptionsDlg::CExportOptionsDlg(int imageHeight, QWidget* parent)
    : CExportFontDlgBase(
          imageHeight * 16 / 1024,
          ClampZoom(AppProfile().GetInt(QStringLiteral("ExportOptions"), QStringLiteral("fontzoom"), kDefaultZoom)),
          ClampWeight(
              AppProfile().GetInt(QStringLiteral("ExportOptions"), QStringLiteral("fontweight"), kDefaultWeight)),
          QStringLiteral("ExportOptions"), QStringLiteral("fontzoom"), QStringLiteral("fontweight"), true, parent)
{
}

CManualCountExportDlg::CManualCountExportDlg(int base, int zoom, int weight, QWidget* parent)
    : CExportFontDlgBase(base, zoom, weight, QStringLiteral("ManualCountExport"), QStringLiteral("zoom"),
                         QStringLiteral("weight"), false, parent)
{
}

// Gives the values the manual count dialog is constructed with, read from the same section and
// keys that its OnOK writes. A height of 1536 gives base 150.
ManualCountExportValues ManualCountExportStart(int imageHeight)
{
    const QString section = QStringLiteral("ManualCountExport");
    return {imageHeight * 100 / 1024, ClampZoom(AppProfile().GetInt(section, QStringLiteral("zoom"), kDefaultZoom)),
            ClampWeight(AppProfile().GetInt(section, QStringLiteral("weight"), kDefaultWeight))};
}
