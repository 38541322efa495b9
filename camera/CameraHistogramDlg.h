#pragma once
// The camera's own histogram and level range: the graph shows the histogram the
// camera computes while the group is expanded, and the low and high levels per
// channel are typed, spun or dragged in the graph and written to the camera.
// Camera-SDK cameras and the sam bridge have one; other cameras leave the group
// empty and disabled.

#include "camera/BalanceGroupDlg.h"
#include "camera/CameraHistogramBuffer.h"
#include "camera/SampleFormatRules.h"
#include "histogram/HistogramGraph.h"

#include <memory>

class QComboBox;

class CCameraHistogramDlg : public CBalanceGroupDlg, public IHistogramGraph
{
public:
    explicit CCameraHistogramDlg(const CameraState& state);
    ~CCameraHistogramDlg() override;

    int TemplateId() const override { return 127; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAHISTOGRAM"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void OnCameraDetach() override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    void ReloadValues(int resetMode) override;
    void OnGroupVisibilityChanged() override;
    LRESULT OnMessage(Message& m) override;

    // The graph's markers.
    void GetRange(std::uint16_t lows[4], std::uint16_t highs[4]) override;
    void SetRange(const std::uint16_t lows[4], const std::uint16_t highs[4]) override;

    // The camera's levels by its level interface; false when they cannot be read
    // (the sam bridge always can).
    bool GetCameraLevels(sf::Levels& levels) const;
    void SetCameraLevels(const sf::Levels& levels, bool reset) const;
    // Keeps the levels and shows those of the selected channel.
    void ShowLevels(const sf::Levels& levels);
    // The typed low (or high) level, on Return or a step of its up-down.
    void ApplyLevelEdit(bool low);
    void EnableLevelControls(bool on);
    void FillChannelList();

    void OnChannelChanged();
    void OnScaleChanged();
    // A mode chosen from the list; choosing "once" again repeats it.
    void OnModeChosen(int index);

    CHistogramGraph* Graph() const { return m_graph; }
    const sf::Levels& Levels() const { return m_levels; }

private:
    bool Supported() const;
    bool ExtendedLevels() const;
    bool SamBridge() const;
    bool ReadGrey() const;
    QComboBox* Combo(int id) const;
    // Writes the number only when the edit shows something else, so the caret of
    // a user typing stays where it is.
    void SetDlgItemUInt(int id, unsigned value);
    void SetModeEntries(bool continuous);
    void SelectMode(const char16_t* key);
    void ReadChrome();

    CHistogramGraph* m_graph = nullptr;
    sf::Levels m_levels;
    std::shared_ptr<CameraHistogramBuffer> m_buffer;
    int m_mode = -1; // the mode entry last chosen or shown
};
