#pragma once
// The wizard before a timed capture of the ordinary edition: step 1 chooses an
// image sequence or a video file, the interval and the count; step 2 names the
// images; step 3 sets the video file and its compression. It edits the live
// window's AutoCaptureSettings and writes section "Auto" of the profile as each
// step is left.

#include "capture/OutputFolders.h"
#include "capture/TimedCapture.h"
#include "ui/WizardSheet.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class CAutoStep1Page : public CWizardPage
{
    Q_OBJECT
public:
    static constexpr int TemplateId() { return 1715; }
    static constexpr int kImages = 1206, kAvi = 1029, kEveryFrame = 1197, kAtInterval = 1207;
    static constexpr int kInterval = 1027, kIntervalSpin = 1149, kCountCheck = 1030, kCount = 1034,
                         kCountSpin = 1167;

    CAutoStep1Page(AutoCaptureSettings& settings, QWidget* parent = nullptr);

    void OnSetActive() override;
    bool OnKillActive() override;
    int NextPageId() const override;
    void cleanupPage() override {}

private:
    void UpdateEnabling();

    AutoCaptureSettings& m_settings;
};

class CAutoStep2Page : public CWizardPage
{
    Q_OBJECT
public:
    static constexpr int TemplateId() { return 165; }
    static constexpr int kFolder = 1039, kSubfolder = 1501, kTitle = 1012, kNameFormat = 1143, kFormat = 1015,
                         kSequence = 1059, kFirstNumber = 1041, kFirstNumberSpin = 1167, kSample = 1068;

    CAutoStep2Page(bool raw, AutoCaptureSettings& settings, WritableFolderProbe mayWrite, QWidget* parent = nullptr);

    void OnSetActive() override;
    bool OnKillActive() override;
    void cleanupPage() override {}

    // Any change of what the sample is made of.
    void UpdateSample();

private:
    void Load();
    void UpdateEnabling();

    bool m_raw;
    bool m_loaded = false;
    AutoCaptureSettings& m_settings;
    WritableFolderProbe m_mayWrite;
};

class CAutoStep3Page : public CWizardPage
{
    Q_OBJECT
public:
    static constexpr int TemplateId() { return 1716; }
    static constexpr int kFile = 1035, kUncompressed = 1197, kMjpg = 1207, kQuality = 1039, kQualitySpin = 1149,
                         kFrameRate = 1041, kFrameRateSpin = 1167;

    CAutoStep3Page(AutoCaptureSettings& settings, WritableFolderProbe mayWrite, QWidget* parent = nullptr);

    void OnSetActive() override;
    bool OnKillActive() override;
    void cleanupPage() override {}

private:
    void UpdateEnabling();

    AutoCaptureSettings& m_settings;
    WritableFolderProbe m_mayWrite;
};

class CAutoSheet : public CWizardSheet
{
    Q_OBJECT
public:
    // Loads the settings from the profile (clamped) and builds the three steps;
    // `raw` offers only "dng (DNG)" for the images. The output folders must pass
    // `mayWrite` (empty: the file system's answer).
    CAutoSheet(bool raw, AutoCaptureSettings& settings, QWidget* parent = nullptr, WritableFolderProbe mayWrite = {});

    // Cancel leaves the settings as they were loaded.
    void reject() override;

private:
    AutoCaptureSettings& m_settings;
    AutoCaptureSettings m_loaded;
};
