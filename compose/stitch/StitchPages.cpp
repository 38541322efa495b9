/*
 * Builds the stitch wizard's pages: one to choose the open images, one with five combo boxes and
 * one with four sliders. Each options page reads its saved values from the profile when
 * constructed, keeps them in its fields, and copies the controls back to fields and profile in
 * OnKillActive. StitchOptionsOf then gathers the fields of both pages for the job. The tables,
 * control arrays and local value arrays are matched by index alone, so a new or moved option has
 * to change in all of them together.
 */
#include "compose/stitch/StitchPages.h"

#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Stitch");

// The range includes both ends. For a choice the value is the combo box index, so high must be one
// less than the number of its texts.
struct Option
{
    const char* key;
    int defaultValue;
    int low;
    int high;
};

// Page 1's five choices and page 2's four strengths, in their controls' order.
constexpr Option kChoices[5] = {{"Direction", 0, 0, 2},
                                {"Wraptype", 1, 0, 6},
                                {"SeamFinder", 2, 0, 3},
                                {"ExposureCompensation", 2, 0, 2},
                                {"BundleAdjust", 0, 0, 1}};
// The first two strengths start at 1, the others at 0.
constexpr Option kStrengths[4] = {
    {"matchconf", 65, 1, 100}, {"confthresh", 100, 1, 100}, {"matchstrength", 25, 0, 100}, {"blendstrength", 5, 0, 100}};

// A text's position is the value that is saved and handed to the job: Wraptype 1 shows
// ids_stitchcylindrical. Reordering a list would therefore change what saved settings mean. The
// range 0 to 6 of Wraptype needs exactly these seven texts.
const std::vector<const char*> kChoiceTexts[5] = {
    {"ids_horz", "ids_vert", "ids_none"},
    {"ids_stitchplane", "ids_stitchcylindrical", "ids_stitchspherical", "ids_stitchfisheye",
     "ids_stitchstereographic", "ids_stitchmercator", "ids_stitchtransversemercator"},
    {"ids_none", "ids_stitchseamfindervoronoi", "ids_stitchseamfindergraphcutcolor",
     "ids_stitchseamfindergraphcutcolorgrad"},
    {"ids_none", "ids_stitchecgain", "ids_stitchecbg"},
    {"ids_stitchbaray", "ids_stitchbareproj"}};
constexpr int kChoiceIds[5] = {CStitchOption1Page::kDirectionId, CStitchOption1Page::kProjectionId,
                               CStitchOption1Page::kSeamFinderId, CStitchOption1Page::kExposureId,
                               CStitchOption1Page::kBundleId};
const char* const kChoiceLabels[5] = {"Panorama Straighten", "Projection Type", "Seam Finder",
                                      "Exposure Compensation", "Bundle Adjust"};
const char* const kStrengthLabels[4] = {"Match Confidence", "Panorama Confidence", "Match Strength",
                                        "Blend Strength"};

// Pulls a stored value outside the range to its nearer end, so a Wraptype of 9 becomes 6 and still
// selects an entry.
int Read(const Option& o)
{
    return std::clamp(AppProfile().GetInt(kSection, QString::fromLatin1(o.key), o.defaultValue), o.low, o.high);
}

// Stores the value unchecked; both callers pass one that is already within the option's range.
void Write(const Option& o, int value)
{
    AppProfile().WriteInt(kSection, QString::fromLatin1(o.key), value);
}

// Both options pages use this, so two buttons share one object name and a search by name has to
// start from the page.
QPushButton* DefaultsButton(QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("Defaults"), parent);
    button->setObjectName(QString::number(CStitchOption1Page::kDefaultsId));
    // Keeps Enter from pressing this button when it has the focus in a dialog, which would discard
    // the user's choices.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// ---------------------------------------------------------------------------

CStitchImagePage::CStitchImagePage(const OpenImageRefs& refs, QWidget* parent) : CWizardPage(parent)
{
    setTitle(parlo_string(QStringLiteral("ids_stitch")));
    // Images of any size may be stitched together.
    m_selector = new ImageSelector({1441, 1440, 1437, 1445, 1438, 1439}, false, [this](bool enough) {
        // Finish is not offered here, so the user reaches the first options page before the wizard
        // can be completed.
        SetWizardButtons(enough ? PSWIZB_NEXT : 0);
    }, this);
    m_selector->AddAvailable(MakeImageListEntries(refs));
    m_leftOut = new QLabel(this);
    m_leftOut->setObjectName(QStringLiteral("leftOut"));
    m_leftOut->setWordWrap(true);
    m_leftOut->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_selector);
    layout->addWidget(m_leftOut);
    parlo_dialog(this, QStringLiteral("IDD_STITCHIMAGE"));
}

void CStitchImagePage::ShowLeftOut(int count, int bits)
{
    // QString::arg fills the lowest-numbered marker first, so in the translated text the count
    // must have the lower number and the bits the higher.
    m_leftOut->setText(parlo_string(QStringLiteral("ids_stitchdepth")).arg(count).arg(bits));
    // A count of 0 hides the note again, so the call also clears an earlier one.
    m_leftOut->setVisible(count > 0);
}

void CStitchImagePage::OnSetActive()
{
    // The options page sets other wizard buttons, so the selector has to refresh them when the
    // user comes back.
    m_selector->UpdateButtons();
}

int CStitchImagePage::NextPageId() const
{
    return CStitchOption1Page::IDD;
}

// ---------------------------------------------------------------------------

CStitchOption1Page::CStitchOption1Page(int firstPage, QWidget* parent)
    : CWizardPage(parent), direction(Read(kChoices[0])), projection(Read(kChoices[1])),
      seamFinder(Read(kChoices[2])), exposureCompensation(Read(kChoices[3])), bundleAdjustment(Read(kChoices[4])),
      firstPage(firstPage)
{
    setTitle(parlo_string(QStringLiteral("ids_stitch")));
    auto* form = new QFormLayout;
    for (int i = 0; i < 5; ++i) {
        m_combos[i] = new QComboBox(this);
        m_combos[i]->setObjectName(QString::number(kChoiceIds[i]));
        for (const char* key : kChoiceTexts[i])
            m_combos[i]->addItem(parlo_string(QString::fromLatin1(key)));
        form->addRow(QString::fromLatin1(kChoiceLabels[i]), m_combos[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    QPushButton* defaults = DefaultsButton(this);
    layout->addWidget(defaults, 0, Qt::AlignRight);
    connect(defaults, &QPushButton::clicked, this, &CStitchOption1Page::OnDefaults);
    // Has to follow the filling of the combo boxes, because an index set on an empty one does not
    // stick.
    Show();
    parlo_dialog(this, QStringLiteral("IDD_STITCHOPTION1"));
}

void CStitchOption1Page::Show()
{
    const int values[5] = {direction, projection, seamFinder, exposureCompensation, bundleAdjustment};
    for (int i = 0; i < 5; ++i)
        m_combos[i]->setCurrentIndex(values[i]);
}

void CStitchOption1Page::OnSetActive()
{
    // Finish is possible already here because the second options page loads its saved strengths
    // when constructed, not when shown. Back appears only when firstPage is 0.
    SetWizardButtons(PSWIZB_NEXT | PSWIZB_FINISH | (firstPage == 0 ? PSWIZB_BACK : 0));
}

bool CStitchOption1Page::OnKillActive()
{
    // Pointers in the order of kChoices, so that one loop can update the separate fields.
    std::int32_t* values[5] = {&direction, &projection, &seamFinder, &exposureCompensation, &bundleAdjustment};
    for (int i = 0; i < 5; ++i) {
        *values[i] = std::clamp(m_combos[i]->currentIndex(), kChoices[i].low, kChoices[i].high);
        // A combo box without a selection reports -1, which the clamp has turned into 0, the
        // lowest value and not the default.
        Write(kChoices[i], *values[i]);
    }
    return true;
}

int CStitchOption1Page::NextPageId() const
{
    return CStitchOption2Page::IDD;
}

// Changes the fields and the combo boxes only; the profile keeps the old values until
// OnKillActive.
void CStitchOption1Page::OnDefaults()
{
    direction = kChoices[0].defaultValue;
    projection = kChoices[1].defaultValue;
    seamFinder = kChoices[2].defaultValue;
    exposureCompensation = kChoices[3].defaultValue;
    bundleAdjustment = kChoices[4].defaultValue;
    Show();
}

// ---------------------------------------------------------------------------

CStitchOption2Page::CStitchOption2Page(CStitchOption1Page* page1, QWidget* parent)
    : CWizardPage(parent), page1(page1), matchConfidence(Read(kStrengths[0])),
      confidenceThreshold(Read(kStrengths[1])), matchStrength(Read(kStrengths[2])), blendStrength(Read(kStrengths[3]))
{
    setTitle(parlo_string(QStringLiteral("ids_stitch")));
    auto* grid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        m_sliders[i] = new QSlider(Qt::Horizontal, this);
        m_sliders[i]->setObjectName(QString::number(kSliderIds[i]));
        // Must come before Show: a new slider spans 0 to 99 and would cut the default confthresh
        // of 100 to 99.
        m_sliders[i]->setRange(kStrengths[i].low, kStrengths[i].high);
        m_values[i] = new QLabel(this);
        m_values[i]->setObjectName(QString::number(kValueIds[i]));
        m_values[i]->setMinimumWidth(30);
        grid->addWidget(new QLabel(QString::fromLatin1(kStrengthLabels[i]), this), i, 0);
        grid->addWidget(m_sliders[i], i, 1);
        grid->addWidget(m_values[i], i, 2);
        QLabel* value = m_values[i];
        // The label is also the connection's context object, so the connection ends with it and
        // the captured pointer is not used afterwards.
        connect(m_sliders[i], &QSlider::valueChanged, value, [value](int v) { value->setNum(v); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    QPushButton* defaults = DefaultsButton(this);
    layout->addWidget(defaults, 0, Qt::AlignRight);
    connect(defaults, &QPushButton::clicked, this, &CStitchOption2Page::OnDefaults);
    Show();
    parlo_dialog(this, QStringLiteral("IDD_STITCHOPTION2"));
}

void CStitchOption2Page::Show()
{
    const int values[4] = {matchConfidence, confidenceThreshold, matchStrength, blendStrength};
    for (int i = 0; i < 4; ++i) {
        m_sliders[i]->setValue(values[i]);
        // Set directly because the slider signals changes only: a saved matchstrength of 0 equals
        // the slider's starting value, and the label would stay blank.
        m_values[i]->setNum(m_sliders[i]->value());
    }
}

void CStitchOption2Page::OnSetActive()
{
    SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
}

// Needs no clamp, since a slider keeps its value within the range set in the constructor.
bool CStitchOption2Page::OnKillActive()
{
    std::int32_t* values[4] = {&matchConfidence, &confidenceThreshold, &matchStrength, &blendStrength};
    for (int i = 0; i < 4; ++i) {
        *values[i] = m_sliders[i]->value();
        Write(kStrengths[i], *values[i]);
    }
    return true;
}

// As on the first page, nothing is saved until OnKillActive.
void CStitchOption2Page::OnDefaults()
{
    matchConfidence = kStrengths[0].defaultValue;
    confidenceThreshold = kStrengths[1].defaultValue;
    matchStrength = kStrengths[2].defaultValue;
    blendStrength = kStrengths[3].defaultValue;
    Show();
}

// Reads the fields, not the controls, so an edit counts only after its page's OnKillActive has
// run, while OnDefaults takes effect at once. Assigning by name matters because StitchOptions
// mixes the two pages' values in an order of its own.
StitchOptions StitchOptionsOf(const CStitchOption1Page& page1, const CStitchOption2Page& page2)
{
    StitchOptions o;
    o.direction = page1.direction;
    o.matchConfidence = page2.matchConfidence;
    o.confidenceThreshold = page2.confidenceThreshold;
    o.matchStrength = page2.matchStrength;
    o.blendStrength = page2.blendStrength;
    o.projection = page1.projection;
    o.mode = page1.mode;
    o.seamFinder = page1.seamFinder;
    o.exposureCompensation = page1.exposureCompensation;
    o.bundleAdjustment = page1.bundleAdjustment;
    return o;
}
