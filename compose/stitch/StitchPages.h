#pragma once
// The pages of the stitch wizard: the image page (open images to stitch), option
// page 1 (straightening, projection, seams, exposure, bundle adjustment) and
// option page 2 (the four strengths). The options live in the profile section
// "Stitch": read and clamped when a page is made, written when it is left.

#include "compose/ImageSelector.h"
#include "ui/WizardSheet.h"
#include "compose/jobs/MultiImageJobs.h"

class QComboBox;
class QLabel;
class QSlider;

class CStitchImagePage : public CWizardPage
{
    Q_OBJECT
public:
    static constexpr int IDD = 466;

    explicit CStitchImagePage(const OpenImageRefs& refs = {}, QWidget* parent = nullptr);

    ImageSelector* Selector() const { return m_selector; }
    const ImageListEntries& Selected() const { return m_selector->Selected(); }
    // Says that `count` open images are not listed because their depth is not
    // `bits` bits per pixel, the depth of the listed ones; nothing for 0.
    void ShowLeftOut(int count, int bits);
    QLabel* LeftOutNote() const { return m_leftOut; }

    void OnSetActive() override;
    int NextPageId() const override;

private:
    ImageSelector* m_selector;
    QLabel* m_leftOut;
};

class CStitchOption1Page : public CWizardPage
{
    Q_OBJECT
public:
    static constexpr int IDD = 468;
    static constexpr int kDefaultsId = 1092;
    static constexpr int kDirectionId = 1143;
    static constexpr int kProjectionId = 1147;
    static constexpr int kSeamFinderId = 1152;
    static constexpr int kExposureId = 1156;
    static constexpr int kBundleId = 1160;

    // `firstPage` 1: the page opens the wizard (no Back).
    explicit CStitchOption1Page(int firstPage = 1, QWidget* parent = nullptr);

    std::int32_t direction;
    std::int32_t projection;
    std::int32_t mode = 0;
    std::int32_t seamFinder;
    std::int32_t exposureCompensation;
    std::int32_t bundleAdjustment;
    const int firstPage;

    void OnSetActive() override;
    bool OnKillActive() override;
    int NextPageId() const override;
    void OnDefaults();

private:
    void Show();

    QComboBox* m_combos[5];
};

class CStitchOption2Page : public CWizardPage
{
    Q_OBJECT
public:
    static constexpr int IDD = 467;
    static constexpr int kDefaultsId = 1092;
    static constexpr int kSliderIds[4] = {1421, 1423, 1425, 1426};
    static constexpr int kValueIds[4] = {1141, 1177, 1182, 1145};

    explicit CStitchOption2Page(CStitchOption1Page* page1, QWidget* parent = nullptr);

    CStitchOption1Page* const page1;
    std::int32_t matchConfidence;
    std::int32_t confidenceThreshold;
    std::int32_t matchStrength;
    std::int32_t blendStrength;

    void OnSetActive() override;
    bool OnKillActive() override;
    void OnDefaults();

private:
    void Show();

    QSlider* m_sliders[4];
    QLabel* m_values[4];
};

// The ten options of a stitch job as the pages hold them.
StitchOptions StitchOptionsOf(const CStitchOption1Page& page1, const CStitchOption2Page& page2);
