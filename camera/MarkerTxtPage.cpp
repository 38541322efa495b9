/*
 * Edits a copy of the capture library's text overlay settings. The constructor takes the copy and
 * builds empty widgets; OnInitDialog fills them from it and only then connects their signals;
 * OnApply reads the widgets back, limits the values and hands them to the library. List positions
 * double as stored values, so the order of the list texts must match the numbers in MarkerText.
 * The scale widgets exist only outside the astronomy edition, and OnInitDialog and OnApply test
 * m_showScale for null to tell the two forms apart.
 */
#include "camera/MarkerTxtPage.h"

#include "camera/OverlayRules.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "ui/ColorButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// What WM_USER+902 carries for the text overlay.
constexpr WPARAM kTextChanged = 2;

QString MarkerTxtPageText(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

// The texts keep the order of the keys, and that order becomes the combo index that is stored.
QStringList Texts(std::initializer_list<const char*> keys)
{
    QStringList texts;
    for (const char* key : keys)
        texts << MarkerTxtPageText(key);
    return texts;
}

// Seven entries give the indexes 0 to 6, the same range ClampMarkerText allows for fontSize. The
// scale size list uses them too.
QStringList FontSizeTexts()
{
    return Texts({"ids_smallest", "ids_smaller", "ids_small", "ids_medium", "ids_large", "ids_larger", "ids_largest"});
}

// Returns the widget with its own type, so it can be made, named and assigned in one expression.
template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The button shows its automatic state for a stored colour equal to its automatic one.
void LoadColor(CColorButton* button, COLORREF stored)
{
    button->SetColor(stored == button->GetAutomaticColor() ? kAutomaticColor : stored);
}

} // namespace

CMarkerTxtPage::CMarkerTxtPage(bool astronomy, std::function<QWidget*()> mainFrame, QWidget* parent)
    : CMFCPropertyPage(parent), m_astronomy(astronomy), m_mainFrame(std::move(mainFrame))
{
    SetCaption(MarkerTxtPageText(astronomy ? "ids_video" : "ids_markertxt"));
    // Copies the whole structure, so edits stay on the page until OnApply passes them on.
    m_text = *marker_get_txt();

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_position = Named(new QComboBox(this), "positionList");
    m_fontSize = Named(new QComboBox(this), "fontSizeList");
    m_weight = Named(new QComboBox(this), "weightList");
    m_background = Named(new QComboBox(this), "backgroundList");
    form->addRow(Named(new QLabel(QStringLiteral("Position:"), this), "positionLabel"), m_position);
    form->addRow(Named(new QLabel(QStringLiteral("Font size:"), this), "fontSizeLabel"), m_fontSize);
    form->addRow(Named(new QLabel(QStringLiteral("Font weight:"), this), "weightLabel"), m_weight);
    form->addRow(Named(new QLabel(QStringLiteral("Background:"), this), "backgroundLabel"), m_background);
    layout->addLayout(form);

    auto* dateGroup = Named(new QGroupBox(QStringLiteral("Date and time"), this), "dateGroup");
    auto* dateRow = new QGridLayout(dateGroup);
    m_date = Named(new QComboBox(dateGroup), "dateList");
    m_dateColor = Named(new CColorButton(kDateColor, dateGroup), "dateColorButton");
    dateRow->addWidget(m_date, 0, 0);
    dateRow->addWidget(m_dateColor, 0, 1);
    dateRow->setColumnStretch(0, 1);
    layout->addWidget(dateGroup);

    auto* scaleGroup = Named(new QGroupBox(QStringLiteral("Scale"), this), "scaleGroup");
    auto* scaleGrid = new QGridLayout(scaleGroup);
    // In the astronomy edition these three pointers keep their null defaults, so code that uses
    // them has to check first. The magnification box below is made in both forms.
    if (!astronomy) {
        m_showScale = Named(new QCheckBox(QStringLiteral("Show"), scaleGroup), "scaleCheck");
        m_scaleSize = Named(new QComboBox(scaleGroup), "scaleSizeList");
        m_scaleColor = Named(new CColorButton(kScaleColor, scaleGroup), "scaleColorButton");
        scaleGrid->addWidget(m_showScale, 0, 0);
        scaleGrid->addWidget(m_scaleSize, 0, 1);
        scaleGrid->addWidget(m_scaleColor, 0, 2);
    }
    m_magnification = Named(new QCheckBox(QStringLiteral("Show magnification"), scaleGroup), "magnificationCheck");
    scaleGrid->addWidget(m_magnification, 1, 0, 1, 3);
    scaleGrid->setColumnStretch(1, 1);
    layout->addWidget(scaleGroup);

    auto* clarityGroup = Named(new QGroupBox(QStringLiteral("Clarity factor"), this), "clarityGroup");
    auto* clarityRow = new QGridLayout(clarityGroup);
    m_clarity = Named(new QCheckBox(QStringLiteral("Show"), clarityGroup), "clarityCheck");
    m_clarityColor = Named(new CColorButton(kClarityColor, clarityGroup), "clarityColorButton");
    clarityRow->addWidget(m_clarity, 0, 0);
    clarityRow->addWidget(m_clarityColor, 0, 1);
    clarityRow->setColumnStretch(0, 1);
    layout->addWidget(clarityGroup);
    layout->addStretch();
}

// Fills each list before selecting in it, because setCurrentIndex on an empty combo box selects
// nothing.
void CMarkerTxtPage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_MARKERTXT"));
    m_position->addItems(Texts({"ids_lefttop", "ids_righttop", "ids_leftbottom", "ids_rightbottom"}));
    m_fontSize->addItems(FontSizeTexts());
    m_background->addItems(Texts({"ids_overlaybgtrans", "ids_black", "ids_white"}));
    m_weight->addItems(Texts({"ids_fontweightnormal", "ids_fontweightbold", "ids_fontweightheavy"}));
    // Entry 0 is the name for no date and carries no sample; entries 1 to 3 show the current time
    // in their format.
    m_date->addItems(OverlayDateEntries(
        Texts({"ids_overlaydatenone", "ids_overlaydateshort", "ids_overlaydatelong", "ids_overlaydate1"}),
        MarkerTxtPageText("ids_sample"), QDateTime::currentDateTime()));

    if (m_showScale) {
        m_scaleSize->addItems(FontSizeTexts());
        m_scaleSize->setCurrentIndex(m_text.scaleSize);
        m_showScale->setChecked(m_text.showScale != 0);
        LoadColor(m_scaleColor, m_text.scaleColour);
        // Sets the first enabled state by hand, since the toggled signal is not connected yet.
        EnableScale();
    }
    m_clarity->setChecked(m_text.showClarity != 0);
    m_magnification->setChecked(m_text.showMagnification != 0);
    // Positions are stored from 1 and the list counts from 0: a stored 4 selects index 3,
    // "ids_rightbottom". OnApply adds the 1 back.
    m_position->setCurrentIndex(m_text.position - 1);
    m_fontSize->setCurrentIndex(m_text.fontSize);
    m_background->setCurrentIndex(m_text.background);
    m_weight->setCurrentIndex(m_text.fontWeight);
    m_date->setCurrentIndex(m_text.dateFormat);
    LoadColor(m_dateColor, m_text.dateColour);
    LoadColor(m_clarityColor, m_text.clarityColour);
    // Format 0 means no date, so its colour can only be chosen for formats 1 to 3.
    m_dateColor->setEnabled(m_text.dateFormat != 0);
    m_clarityColor->setEnabled(m_text.showClarity != 0);

    // Connected after the filling above, because addItems, setCurrentIndex and setChecked emit the
    // same signals and would mark an untouched page as modified.
    const auto changed = [this] { SetModified(); };
    if (m_showScale) {
        connect(m_showScale, &QCheckBox::toggled, this, [this] {
            EnableScale();
            SetModified();
        });
        connect(m_scaleSize, &QComboBox::currentIndexChanged, this, changed);
        connect(m_scaleColor, &QPushButton::clicked, this, changed);
    }
    connect(m_clarity, &QCheckBox::toggled, this, [this](bool on) {
        m_clarityColor->setEnabled(on);
        SetModified();
    });
    connect(m_date, &QComboBox::currentIndexChanged, this, [this](int format) {
        m_dateColor->setEnabled(format != 0);
        SetModified();
    });
    for (QComboBox* list : {m_position, m_fontSize, m_background, m_weight})
        connect(list, &QComboBox::currentIndexChanged, this, changed);
    connect(m_magnification, &QCheckBox::toggled, this, changed);
    for (CColorButton* button : {m_dateColor, m_clarityColor})
        connect(button, &QPushButton::clicked, this, changed);
}

// Magnification, scale colour and scale size follow the scale box. Call it only when m_showScale
// exists; in the reduced form the magnification box therefore stays independent of any scale.
void CMarkerTxtPage::EnableScale()
{
    const bool on = m_showScale->isChecked();
    m_magnification->setEnabled(on);
    m_scaleColor->setEnabled(on);
    m_scaleSize->setEnabled(on);
}

bool CMarkerTxtPage::OnApply()
{
    // Before OnInitDialog the lists are empty and their index is -1, so reading them would replace
    // good settings; the page reports success and leaves the library alone.
    if (!IsInitialised())
        return true;
    // Starts from the loaded settings so that fields without a widget survive, such as scaleSize
    // and scaleColour in the astronomy edition.
    MarkerText text = m_text;
    text.position = m_position->currentIndex() + 1;
    text.fontSize = m_fontSize->currentIndex();
    text.background = m_background->currentIndex();
    text.fontWeight = m_weight->currentIndex();
    text.dateFormat = m_date->currentIndex();
    text.dateColour = m_dateColor->EffectiveColor();
    text.clarityColour = m_clarityColor->EffectiveColor();
    if (m_showScale) {
        text.scaleColour = m_scaleColor->EffectiveColor();
        text.showScale = m_showScale->isChecked() ? 1 : 0;
        text.scaleSize = m_scaleSize->currentIndex();
    } else {
        // The astronomy edition's overlay never shows the scale.
        text.showScale = 0;
    }
    text.showClarity = m_clarity->isChecked() ? 1 : 0;
    text.showMagnification = m_magnification->isChecked() ? 1 : 0;
    // The limited values go both into m_text and to the library, so Overlay() matches what was
    // handed over. A list without a selection, index -1, would give position 0 here and be raised
    // to 1.
    m_text = ClampMarkerText(text);
    marker_set_txt(&m_text);
    // An empty std::function throws when called, so it is tested before the window is asked for;
    // with no window the notice is skipped. It is posted after marker_set_txt so that the new
    // settings are already in place.
    if (QWidget* main = m_mainFrame ? m_mainFrame() : nullptr)
        PostMessage(main, wm::VideoOverlaySettings, kTextChanged);
    return CMFCPropertyPage::OnApply();
}
