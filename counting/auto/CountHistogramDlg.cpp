/*
 * Lets the user mark one counting category by a low and a high level in three channels and
 * previews it in the image. The markers in m_markers are the shared state: the graph reads and
 * changes them through GetRange and SetRange, the edits and their arrows pass through ApplyEdit
 * into SetRange, and GetParams turns them into the parameters of the preview. The constructor
 * builds the controls; OnInitDialog then loads the presets and computes the histogram, so the
 * graph has no bins before it. OnOK takes the name and ends the page, which reports back through
 * NotifyOwner.
 */
#include "counting/auto/CountHistogramDlg.h"

#include "counting/auto/CountAutoDlg.h"
#include "counting/presets/PresetMenus.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "ui/MFCEditWithReturn.h"
#include "ui/NamedControls.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/Texts.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCounting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kCountHistogramDlgTemplate = QStringLiteral("IDD_COUNT_HISTORGRAM");
const QString kCountHistogramDlgSection = QStringLiteral("CountHistogramDlg");

// Without a view or an image the depth counts as 24 bits, so the level range and the graph can
// still be set up.
int ImageBits(const CScopeView* view)
{
    return view && view->Document()->Image() ? view->Document()->Image()->biBitCount : 24;
}

void CountHistogramDlgShowUInt(QLineEdit* edit, unsigned value)
{
    // QLineEdit::setText moves the cursor to the end and drops the selection and undo history, so
    // a text that already shows the value is left alone.
    const QString text = QString::number(value);
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

// The index -1 is what OnInitDialog later tests to let the histogram's suggestions replace the
// markers. The colour is the object colour that the options dialog last stored on OK, or 255. The
// markers are set in the body because they need m_maxLevel, which the other constructor works out.
CCountHistogramDlg::CCountHistogramDlg(CCountAutoDlg* owner, bool rgb)
    : CCountHistogramDlg(owner, rgb, -1, QString(),
                         std::uint32_t(AppProfile().GetInt(QStringLiteral("CountOption"), QStringLiteral("ocolor"), 255)),
                         NewCountCategory(AppProfile()).extra, CountColorRange())
{
    // A new category spans every level until the histogram suggests its highs.
    m_markers = NewCategoryMarkers(m_maxLevel, nullptr);
}

CCountHistogramDlg::CCountHistogramDlg(CCountAutoDlg* owner, bool rgb, int index, const QString& name,
                                       std::uint32_t color, const CountExtra& extra, const CountColorRange& range)
    : MessageReceiver<CCountMethodPage>(owner, index, name, color, extra),
      m_rgb(rgb),
      m_maxLevel(CountMaxLevel(ImageBits(owner->View()))),
      m_markers(MarkersFromRange(range)),
      m_lowEdit(Named(new CMFCEditWithReturn(wm::EditReturn, this), 1226)),
      m_highEdit(Named(new CMFCEditWithReturn(wm::EditReturnHigh, this), 1214)),
      m_lowSpin(Named(new CSpinButtonCtrl(this), 1229)),
      m_highSpin(Named(new CSpinButtonCtrl(this), kHighSpinId)),
      m_graph(Named(new CHistogramGraph(ImageBits(owner->View()) / 3, this, this), 1060)),
      m_channels(Named(new QComboBox(this), kChannelsId)),
      m_showAll(Named(new QCheckBox(this), 1066)),
      m_probe(Named(new QLabel(this), kProbeId))
{
    // Channel 2 is just a start value; OnInitDialog puts the remembered channel in its place.
    m_graph->Channel = 2;
    m_graph->ShowCurves = 1;
    m_graph->ShowAll = AppProfile().GetInt(kCountHistogramDlgSection, QStringLiteral("ShowAll"), 1) ? 1 : 0;
    Build();
}

void CCountHistogramDlg::Build()
{
    m_graph->setMinimumSize(300, 140);
    auto* levels = new QGridLayout;
    levels->addWidget(m_channels, 0, 0);
    levels->addWidget(m_showAll, 0, 1);
    // The low level on the left, the high level on the right, as the markers stand.
    auto* low = new QHBoxLayout;
    low->addWidget(m_lowEdit);
    low->addWidget(m_lowSpin);
    low->addStretch();
    levels->addLayout(low, 1, 0);
    auto* high = new QHBoxLayout;
    high->addStretch();
    high->addWidget(m_highEdit);
    high->addWidget(m_highSpin);
    levels->addLayout(high, 1, 1);
    levels->addWidget(m_probe, 2, 0, 1, 2);
    QHBoxLayout* name = MakeNameRow();
    QHBoxLayout* bottom = MakeButtonRow();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_graph, 1);
    layout->addLayout(levels);
    layout->addLayout(name);
    layout->addLayout(bottom);

    for (QLineEdit* edit : {static_cast<QLineEdit*>(m_lowEdit), static_cast<QLineEdit*>(m_highEdit)})
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    m_lowSpin->SetBuddy(m_lowEdit);
    m_highSpin->SetBuddy(m_highEdit);
    // A step of an up-down applies its level; typing alone applies nothing.
    m_lowSpin->SetStepHandler([this](int) { ApplyEdit(true); });
    m_highSpin->SetStepHandler([this](int) { ApplyEdit(false); });
    connect(m_channels, &QComboBox::activated, this, &CCountHistogramDlg::OnChannelChanged);
    connect(m_showAll, &QCheckBox::clicked, this, [this](bool on) {
        m_graph->ShowAll = on ? 1 : 0;
        m_graph->update();
    });
}

// RGB and HSV pages remember their last channel under separate keys, so choosing green in one does
// not select saturation in the other.
QString CCountHistogramDlg::ChannelKey() const
{
    return m_rgb ? QStringLiteral("RgbChannel") : QStringLiteral("HsvChannel");
}

void CCountHistogramDlg::OnInitDialog()
{
    parlo_dialog(this, kCountHistogramDlgTemplate);
    LoadPresetList(AppProfile(), m_presets, m_rgb);
    m_lowSpin->SetRange32(0, m_maxLevel);
    m_highSpin->SetRange32(0, m_maxLevel);
    const int digits = LevelEditDigits(m_maxLevel);
    m_lowEdit->setMaxLength(digits);
    m_highEdit->setMaxLength(digits);
    if (m_rgb)
        m_channels->addItems({Text(u"ids_blue"), Text(u"ids_green"), Text(u"ids_red")});
    else
        m_channels->addItems({Text(u"ids_hue"), Text(u"ids_sat"), Text(u"ids_counthisv")});

    // Plane 0 stays empty: the category's histogram has no luminance.
    const int levels = 256 * CountLevelScale(ImageBits(View()));
    m_planes.assign(std::size_t(4) * std::size_t(levels), 0.0f);
    // The segmentation has to be started before its handle is asked for. With a null handle the
    // planes stay zero and the markers keep their values.
    View()->Counting().StartSegmentation();
    if (const OlvoSegmHandle handle = View()->Counting().SegmHandle()) {
        std::int32_t suggested[3] = {0, 0, 0};
        float* planes = m_planes.data() + levels;
        const std::int32_t result = m_rgb ? olvo_segm_histogram_rgb(handle, planes, suggested)
                                          : olvo_segm_histogram_hsv(handle, planes, suggested);
        // Suggestions are for a new category alone; an existing one must open with the range it
        // was saved with.
        if (result >= 0 && m_index < 0) {
            std::uint16_t suggestions[3];
            for (int i = 0; i < 3; ++i)
                suggestions[i] = std::uint16_t(std::clamp(suggested[i], 0, m_maxLevel));
            m_markers = NewCategoryMarkers(m_maxLevel, suggestions);
        }
    }
    m_graph->Editable = 1;
    // The graph gets a bare pointer into m_planes, so the vector must have its full size by now
    // and must not be resized while the graph may read it.
    m_graph->SetBins(m_planes.data());

    // A stored channel outside 0 to 2 is pulled back, 7 to 2 for example. Setting the list's index
    // from code does not emit activated, so OnChannelChanged does not run here.
    const int channel = std::clamp(AppProfile().GetInt(kCountHistogramDlgSection, ChannelKey(), 0), 0, 2);
    m_graph->Channel = std::uint8_t(channel);
    m_channels->setCurrentIndex(channel);
    m_showAll->setChecked(m_graph->ShowAll != 0);

    ShowPixelColor(-1, -1, -1);
    // OK waits for a change: SetRange, accepted options and an applied preset enable it.
    m_ok->setEnabled(false);
    m_nameEdit->setText(m_name);
    Refresh();
    m_graph->update();
}

void CCountHistogramDlg::GetRange(std::uint16_t lows[4], std::uint16_t highs[4])
{
    for (int c = 0; c < 3; ++c) {
        lows[c] = m_markers.lows[c];
        highs[c] = m_markers.highs[c];
    }
}

void CCountHistogramDlg::SetRange(const std::uint16_t lows[4], const std::uint16_t highs[4])
{
    // Unchanged levels end here, so a repeated value neither enables OK nor starts another
    // preview.
    if (std::equal(lows, lows + 3, m_markers.lows) && std::equal(highs, highs + 3, m_markers.highs))
        return;
    std::copy(lows, lows + 3, m_markers.lows);
    std::copy(highs, highs + 3, m_markers.highs);
    m_ok->setEnabled(true);
    Refresh();
}

CountMethodParam CCountHistogramDlg::GetParams() const
{
    CountMethodParam param;
    param.enable = 1;
    // Method 0 compares red, green and blue, method 1 hue, saturation and value; the same markers
    // serve for both.
    param.method = m_rgb ? 0 : 1;
    param.range = RangeFromMarkers(m_markers);
    return param;
}

void CCountHistogramDlg::Preview()
{
    View()->Counting().PreviewMethod(GetParams(),
                               MakeSegmRenderBlock(m_color, m_extra, CountLevelScale(ImageBits(View()))));
}

void CCountHistogramDlg::Refresh()
{
    // The markers have three entries, so a graph channel above 2 is read as 2.
    const int channel = std::min<int>(m_graph->Channel, 2);
    CountHistogramDlgShowUInt(m_lowEdit, m_markers.lows[channel]);
    CountHistogramDlgShowUInt(m_highEdit, m_markers.highs[channel]);
    Preview();
}

void CCountHistogramDlg::ApplyEdit(bool low)
{
    bool ok = false;
    const unsigned value = (low ? m_lowEdit : m_highEdit)->text().toUInt(&ok);
    // Text that is no unsigned number, such as an empty edit, changes nothing.
    if (!ok)
        return;
    // The edit goes into a copy, because SetRange compares with m_markers: had they been changed
    // directly, it would find no difference and return without preview or OK.
    CountMarkers markers = m_markers;
    ApplyMarkerEdit(markers, low, m_graph->Channel, value, m_maxLevel);
    // Worked out before SetRange, which overwrites the old markers needed for the comparison.
    const bool changed = !std::equal(markers.lows, markers.lows + 3, m_markers.lows)
                         || !std::equal(markers.highs, markers.highs + 3, m_markers.highs);
    // The interface takes four entries; the last is filler that SetRange does not read.
    std::uint16_t lows[4] = {markers.lows[0], markers.lows[1], markers.lows[2], 0};
    std::uint16_t highs[4] = {markers.highs[0], markers.highs[1], markers.highs[2], 0};
    SetRange(lows, highs);
    // SetRange leaves the graph's repaint to its caller.
    if (changed)
        m_graph->update();
}

void CCountHistogramDlg::OnChannelChanged(int index)
{
    if (index < 0 || index >= 3)
        return;
    m_graph->Channel = std::uint8_t(index);
    // The channel is stored at once, so it is remembered even when the page is cancelled, unlike
    // ShowAll, which is stored on OK.
    AppProfile().WriteInt(kCountHistogramDlgSection, ChannelKey(), index);
    Refresh();
    m_graph->update();
}

void CCountHistogramDlg::ShowPixelColor(int c0, int c1, int c2)
{
    m_probe->setText(HistogramProbeText(m_rgb, c0, c1, c2));
}

void CCountHistogramDlg::OnOptionsAccepted()
{
    // The levels are the same as before, so the edits need no refresh; the new colour and limits
    // show in the preview.
    m_ok->setEnabled(true);
    Preview();
}

LRESULT CCountHistogramDlg::OnMessage(Message& m)
{
    // These are the two message ids given to the edits when they were made, which tell the low
    // edit from the high one.
    if (m.id == wm::EditReturn)
        ApplyEdit(true);
    else if (m.id == wm::EditReturnHigh)
        ApplyEdit(false);
    return 0;
}

void CCountHistogramDlg::OnOK()
{
    AppProfile().WriteInt(kCountHistogramDlgSection, QStringLiteral("ShowAll"), m_showAll->isChecked() ? 1 : 0);
    AppProfile().WriteInt(kCountHistogramDlgSection, QStringLiteral("zcolor"), int(m_color));
    // TakeName marks the page as accepted and must come before Destroy, which tells the owner.
    // Nothing may use the page after Destroy.
    TakeName();
    Destroy();
}

void CCountHistogramDlg::NotifyOwner() { m_owner->OnHistogramPageClosed(m_accepted); }

std::vector<PresetMenuEntry> CCountHistogramDlg::PresetEntries() const
{
    return PresetMenuEntries(m_presets, ViewImageBits(View()));
}

void CCountHistogramDlg::ManagePresetList() { ManageList(m_presets, m_rgb); }

void CCountHistogramDlg::SavePreset()
{
    QString name;
    // A cancelled name question leaves the list as it was. On OK the call also updates m_name from
    // the name edit, so the category below must be read after it.
    if (!AskPresetName(m_presets, name))
        return;
    CountHistogramSave preset;
    preset.name = name;
    preset.category = m_name;
    preset.bits = ViewImageBits(View());
    preset.color = m_color;
    std::copy(m_markers.lows, m_markers.lows + 3, preset.low.begin());
    std::copy(m_markers.highs, m_markers.highs + 3, preset.high.begin());
    preset.extra = m_extra;
    m_presets.push_back(preset);
    StorePresetList(m_presets, m_rgb);
}

void CCountHistogramDlg::ApplyPreset(std::size_t index)
{
    // Name, colour and limits are already taken over when this returns; an index past the list
    // gives null and changes nothing.
    const CountHistogramSave* preset = TakePreset(m_presets, index);
    if (!preset)
        return;
    // A level past this image's top (a file edited by hand) sits on the top.
    for (int c = 0; c < 3; ++c) {
        // The markers are written directly instead of through SetRange, so enabling OK and
        // refreshing are done below, even if the preset has the same levels.
        m_markers.lows[c] = std::uint16_t(std::min<int>(preset->low[std::size_t(c)], m_maxLevel));
        m_markers.highs[c] = std::uint16_t(std::min<int>(preset->high[std::size_t(c)], m_maxLevel));
    }
    m_nameEdit->setText(m_name);
    // The page holds a category of its own now, which OK may take.
    m_ok->setEnabled(true);
    Refresh();
    m_graph->update();
}
