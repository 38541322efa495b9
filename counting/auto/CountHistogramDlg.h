#pragma once
// The histogram method page of the automatic counting dialog: a category is every
// pixel whose three channels (red, green, blue or hue, saturation, value) lie
// between a low and a high level. The levels are dragged in the image's histogram
// or typed, and every change is previewed in the image.

#include "counting/auto/CountColorCubeDlg.h"
#include "histogram/HistogramGraph.h"
#include "platform/PostedMessage.h"

#include <vector>

class CMFCEditWithReturn;
class QCheckBox;

class CCountHistogramDlg : public MessageReceiver<CCountMethodPage>, public IHistogramGraph
{
    Q_OBJECT
public:
    // The high level's arrows, the channel list and the level under the mouse.
    static constexpr int kHighSpinId = 1220, kChannelsId = 1106, kProbeId = 1449;

    // A new category (index -1): lows 0, highs the top level until the image's
    // histogram suggests levels.
    CCountHistogramDlg(CCountAutoDlg* owner, bool rgb);
    // An existing category with its range as the markers.
    CCountHistogramDlg(CCountAutoDlg* owner, bool rgb, int index, const QString& name, std::uint32_t color,
                       const CountExtra& extra, const CountColorRange& range);

    bool IsRgb() const { return m_rgb; }
    int MaxLevel() const { return m_maxLevel; }
    const CountMarkers& Markers() const { return m_markers; }

    // IHistogramGraph: entries 0 to 2 are the markers, entry 3 stays as given.
    void GetRange(std::uint16_t lows[4], std::uint16_t highs[4]) override;
    void SetRange(const std::uint16_t lows[4], const std::uint16_t highs[4]) override;

    CountMethodParam GetParams() const override;
    void SavePreset() override;
    // Name, colour, levels and limits of the preset; the page shows and previews
    // them.
    void ApplyPreset(std::size_t index) override;
    // The presets of the page's mode.
    const std::vector<CountHistogramSave>& Presets() const { return m_presets; }
    // Shows the current channel's levels and previews the category.
    void Refresh();
    // Takes the value of the low or the high edit.
    void ApplyEdit(bool low);
    void ShowPixelColor(int c0, int c1, int c2);
    // The current channel (0..2) from the channel list.
    void OnChannelChanged(int index);

    CHistogramGraph* Graph() const { return m_graph; }
    CMFCEditWithReturn* LowEdit() const { return m_lowEdit; }
    CMFCEditWithReturn* HighEdit() const { return m_highEdit; }
    // The histogram planes the graph shows: four of Levels floats, the first empty.
    const std::vector<float>& Planes() const { return m_planes; }

    LRESULT OnMessage(Message& m) override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void NotifyOwner() override;
    void OnOptionsAccepted() override;
    std::vector<PresetMenuEntry> PresetEntries() const override;
    void ManagePresetList() override;

private:
    void Build();
    void Preview();
    QString ChannelKey() const;

    bool m_rgb;
    int m_maxLevel;
    CountMarkers m_markers;
    CMFCEditWithReturn* m_lowEdit;
    CMFCEditWithReturn* m_highEdit;
    CSpinButtonCtrl* m_lowSpin;
    CSpinButtonCtrl* m_highSpin;
    CHistogramGraph* m_graph;
    QComboBox* m_channels;
    QCheckBox* m_showAll;
    QLabel* m_probe;
    std::vector<float> m_planes;
    std::vector<CountHistogramSave> m_presets;
};
