#pragma once
// The content of the histogram pane (pane 505). It keeps what it was last handed:
// either the level counts of the active image, or the camera whose frames feed it
// (only camera-SDK sources do), and draws the counts plainly, one curve a channel.

#include <QWidget>

#include <cstdint>
#include <vector>

namespace camsdk {
class ICameraDevice;
}

class CHistogramPane : public QWidget
{
public:
    explicit CHistogramPane(QWidget* parent = nullptr);
    ~CHistogramPane() override;

    // The camera that feeds the pane and its source kind; null detaches.
    void SetSource(camsdk::ICameraDevice* camera, int sourceKind);
    camsdk::ICameraDevice* Source() const { return m_source; }
    int SourceKind() const { return m_sourceKind; }

    // Bits per channel, the monochrome flag (1: one channel) and the counters:
    // 2^bits a channel, in the order red, green, blue. (0, 1, none) clears.
    void SetData(int bitsPerChannel, int monochrome, std::vector<std::uint32_t> bins);
    int BitsPerChannel() const { return m_bits; }
    int Monochrome() const { return m_monochrome; }
    const std::vector<std::uint32_t>& Bins() const { return m_bins; }

    // Shown to the user: the pane is open and not folded to its caption.
    bool IsShown() const { return isVisible(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    camsdk::ICameraDevice* m_source = nullptr;
    int m_sourceKind = 0;
    int m_bits = 0;
    int m_monochrome = 1;
    std::vector<std::uint32_t> m_bins;
};

// The pane the main frame made; null while there is none. The pane registers itself
// and leaves when destroyed.
CHistogramPane* HistogramPane();

// Hands data to the pane (nothing without one).
void SetHistogramPaneData(int bitsPerChannel, int monochrome, std::vector<std::uint32_t> bins);
