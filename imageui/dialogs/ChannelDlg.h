#pragma once
// The channel picker (red, green, blue, brightness) and the level ramp a graph shows
// along its axis in its channel's colour.

#include "ui/Dialog.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QPushButton;

class CChannelDlg : public CDialog
{
public:
    enum
    {
        IDD = 1379,
        kRed = 1059,
        kGreen = 1066,
        kBlue = 1172,
        kBrightness = 1064,
    };

    explicit CChannelDlg(QWidget* parent = nullptr);

    // Red, green, blue, brightness as they were on OK.
    std::array<bool, 4> Channels() const { return m_channels; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::array<QCheckBox*, 4> m_boxes{};
    std::array<bool, 4> m_channels{true, true, true, true};
    QPushButton* m_ok = nullptr;
};

// A ramp of the 256 levels across the inner width, inside a sunken frame: red, green or
// blue levels for channels 1, 2, 3, grey otherwise.
class CRefGraph : public QWidget
{
public:
    explicit CRefGraph(QWidget* parent = nullptr);
    void SetChannel(int channel);
    int Channel() const { return m_channel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_channel = 0;
};
