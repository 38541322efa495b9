/*
 * Edits the trigger sequence on a property page: its type, its number of steps and a list with one
 * row per step. Exposures and delays are kept in m_exposures and m_delays, indexed by row, while
 * the gain exists only as the text of its cell; SetRowCount and FillList keep rows and vectors
 * equally long. ReadList checks all of this and builds a SequenceItem from it, both for saving a
 * preset and for OnApply. OnApply compares the result with the state shared through m_context,
 * then updates that state, the camera and the profile.
 */
#include "camera/SequencePage.h"

#include "core/TextFormat.h"
#include "camera/ExposureEntryDlgs.h"
#include "camera/ExposureScale.h"
#include "camera/SequenceDialogs.h"
#include "camera/SequenceWidgets.h"
#include "capture/SequenceRules.h"
#include "capture/TriggerState.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/MFCEditWithReturn.h"
#include "ui/SpinButtonCtrl.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

QString Str(const char* key) { return parlo_string(QString::fromLatin1(key)); }

// Exposure times from 10 s up are typed as seconds, below as milliseconds.
constexpr std::uint32_t kSecondsDialogFrom = 10000000;

} // namespace

CSequencePage::CSequencePage(const TriggerSheetContext& context, QWidget* parent)
    : MessageReceiver<CMFCPropertyPage>(parent), m_context(context)
{
    SetCaption(Str("ids_squ"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QString::number(kTypeId));
    m_count = new CMFCEditWithReturn(wm::EditReturn, this);
    m_count->setObjectName(QString::number(kCountId));
    auto* upDown = new CSpinButtonCtrl(this);
    upDown->setObjectName(QString::number(kCountUpDownId));
    upDown->SetBuddy(m_count);
    m_preset = new CMFCMenuButtonSequence(this);
    m_preset->setObjectName(QString::number(kPresetId));
    m_preset->setText(QStringLiteral("Preset"));
    m_list = new CMFCListCtrlSequence(this);
    m_list->setObjectName(QString::number(kListId));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Type:"), this), 0, 0);
    grid->addWidget(m_type, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Number:"), this), 1, 0);
    grid->addWidget(m_count, 1, 1);
    grid->addWidget(upDown, 1, 2);
    grid->addWidget(m_preset, 1, 3);
    grid->addWidget(m_list, 2, 0, 1, 4);
    grid->setRowStretch(2, 1);

    // The list gets a callback, not a value, so that it can read the current choice; after a
    // change OnTypeChanged has only to ask for new colours.
    m_list->SetTypeSource([this] { return Type(); });
    // The button is given the address of the member, which later saves and reloads change in
    // place.
    m_preset->SetLibrary(&m_library);
    m_preset->SetCommandHandler([this](UINT id) { OnPresetCommand(id); });
    upDown->SetStepHandler([this](int position) {
        SetRowCount(unsigned(position));
        SetModified();
    });
    m_count->installEventFilter(this);
    // activated comes only from a choice by the user, so the setCurrentIndex in OnInitDialog does
    // not mark the page as modified.
    connect(m_type, &QComboBox::activated, this, [this] { OnTypeChanged(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        OnListDoubleClick(m_list->indexOfTopLevelItem(item), column);
    });
}

CSequencePage::~CSequencePage() = default;

// An empty combo box has index -1, which reads as type 0.
int CSequencePage::Type() const { return std::max(m_type->currentIndex(), 0); }

void CSequencePage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_SEQUENCEPAGE"));
    LoadSavedSequences(AppProfile(), m_library);
    m_count->setMaxLength(3);
    findChild<CSpinButtonCtrl*>(QString::number(kCountUpDownId))->SetRange32(0, int(kSequenceStepsMax));
    // The item order is the stored mode: 0, 1 and, only for a camera with a sequencer, 2. OnApply
    // writes the index back as it is.
    m_type->addItems({Str("ids_dis"), Str("ids_plan")});
    if (CameraHasSequencer())
        m_type->addItem(Str("ids_hw"));
    const int mode = m_context.sequenceMode ? *m_context.sequenceMode : 0;
    // A stored mode of 2 has no entry when the camera lacks a sequencer, so the page falls back to
    // 0.
    m_type->setCurrentIndex(mode < m_type->count() ? mode : 0);

    m_list->setHeaderLabels({Str("ids_index"), Str("ids_expti"), Str("ids_gain"), Str("ids_delay")});
    const int width = std::max(m_list->viewport()->width(), DpiScaleX(300));
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QHeaderView* header = m_list->header();
    header->resizeSection(0, width * 15 / 100);
    // This column gives up the room of a vertical scroll bar, so that the four still fit when one
    // appears. At a width of 400 the others get 60, 80 and 100.
    header->resizeSection(1, width * 40 / 100 - DpiScaleX(8) - scrollBar);
    header->resizeSection(2, width * 20 / 100);
    header->resizeSection(3, width * 25 / 100);
    // No steps reads as the count 0, which Apply takes as "no sequence".
    m_count->setText(QStringLiteral("0"));
    if (m_context.activeSequence && !m_context.activeSequence->steps.empty())
        FillList(*m_context.activeSequence);
    m_list->UpdateCellColours();
}

bool CSequencePage::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the field counts as entering the number, just as Enter does through OnMessage. The
    // event still goes on to the base class.
    if (watched == m_count && event->type() == QEvent::FocusOut)
        OnCountEntered(true);
    return MessageReceiver<CMFCPropertyPage>::eventFilter(watched, event);
}

LRESULT CSequencePage::OnMessage(Message& m)
{
    if (m.id == wm::EditReturn)
        OnCountEntered(false);
    return 0;
}

void CSequencePage::Inform(QWidget* focus, const QString& text)
{
    if (focus)
        focus->setFocus();
    AfxMessageBox(text, MB_ICONINFORMATION);
}

void CSequencePage::OnCountEntered(bool leaving)
{
    const std::optional<std::uint32_t> count = ParseUnsignedField(m_count->text());
    if (count && *count <= kSequenceStepsMax) {
        // Comparing with the rows keeps the page unmodified when the user only tabs through the
        // field.
        if (int(*count) != m_list->topLevelItemCount()) {
            SetRowCount(*count);
            SetModified();
        }
        return;
    }
    // A message here would pull the focus back to the field being left. The bad text stays, and
    // ReadList reports it on saving or applying.
    if (leaving)
        return;
    Inform(m_count, Str(count ? "ids_outofrange" : "ids_integerinvalid"));
}

void CSequencePage::SetRowCount(unsigned count)
{
    // takeTopLevelItem hands the row over to the caller, so it must be deleted here. Rows go from
    // the end, which keeps the remaining numbers right.
    while (unsigned(m_list->topLevelItemCount()) > count)
        delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
    if (count == 0) {
        m_exposures.clear();
        m_delays.clear();
    } else {
        // Steps that remain keep their values and new ones start at 0, meaning not set: going from
        // 3 to 5 adds two zeros.
        m_exposures.resize(count, 0);
        m_delays.resize(count, 0);
        for (unsigned i = unsigned(m_list->topLevelItemCount()); i < count; ++i)
            m_list->addTopLevelItem(new QTreeWidgetItem({QString::number(i + 1)}));
        // The first step has no exposure or gain of its own; double clicks on these two cells are
        // ignored and ReadList skips them.
        m_list->topLevelItem(0)->setText(CMFCListCtrlSequence::kExposureColumn, Str("ids_current"));
        m_list->topLevelItem(0)->setText(CMFCListCtrlSequence::kGainColumn, Str("ids_current"));
    }
    m_list->UpdateCellColours();
}

void CSequencePage::FillList(const SequenceItem& item)
{
    const std::size_t n = item.steps.size();
    m_count->setText(QString::number(n));
    m_exposures.assign(n, 0);
    m_delays.assign(n, 0);
    m_list->clear();
    for (std::size_t i = 0; i < n; ++i) {
        const SequenceStep& step = item.steps[i];
        auto* row = new QTreeWidgetItem({QString::number(i + 1)});
        m_list->addTopLevelItem(row);
        if (i == 0) {
            row->setText(CMFCListCtrlSequence::kExposureColumn, Str("ids_current"));
            row->setText(CMFCListCtrlSequence::kGainColumn, Str("ids_current"));
        } else {
            m_exposures[i] = step.exposure;
            // Zero stands for a value that was not set and leaves the cell blank; the same holds
            // for gain and delay.
            if (step.exposure != 0)
                row->setText(CMFCListCtrlSequence::kExposureColumn,
                             FormatExposureTime(step.exposure, m_context.decimalSeparator));
            if (step.gain != 0)
                row->setText(CMFCListCtrlSequence::kGainColumn, QString::number(step.gain));
        }
        m_delays[i] = step.delay;
        if (step.delay != 0)
            row->setText(CMFCListCtrlSequence::kDelayColumn, FormatSequenceDelay(step.delay));
    }
    m_list->UpdateCellColours();
}

bool CSequencePage::ReadList(bool allowEmpty, SequenceItem& item)
{
    item = SequenceItem();
    const std::optional<std::uint32_t> count = ParseUnsignedField(m_count->text());
    if (!count) {
        Inform(m_count, Str("ids_integerinvalid"));
        return false;
    }
    // Count 0 is valid when applying and returns no steps; saving a preset passes false and gets
    // the range message instead.
    if (*count == 0 && allowEmpty)
        return true;
    if (*count == 0 || *count > kSequenceStepsMax) {
        Inform(m_count, Str("ids_outofrange"));
        return false;
    }
    // The typed count can run ahead of the rows until OnCountEntered brings them into line. The
    // loop indexes up to the count, so it must not start on too few; surplus rows are ignored.
    if (unsigned(m_list->topLevelItemCount()) < *count || m_exposures.size() < *count || m_delays.size() < *count)
        return false;
    // Without a camera both ranges stay 0 to 0, so only a sequence of one step, which has no
    // exposure or gain to check, gets through.
    unsigned exposureMin = 0, exposureMax = 0, exposureDefault = 0;
    unsigned short gainMin = 0, gainMax = 0, gainDefault = 0;
    if (m_context.camera) {
        m_context.camera->GetExposureTimeRange(&exposureMin, &exposureMax, &exposureDefault);
        m_context.camera->GetGainRange(&gainMin, &gainMax, &gainDefault);
    }
    for (unsigned i = 0; i < *count; ++i) {
        SequenceStep step;
        step.delay = m_delays[i];
        if (i > 0) {
            step.exposure = m_exposures[i];
            if (step.exposure != 0 && (step.exposure < exposureMin || step.exposure > exposureMax)) {
                // The range goes into the translation as values, never as a format.
                Inform(m_list, FillTextFields(Str("ids_exptimeoutofrange"),
                                              {FormatExposureTime(exposureMin, m_context.decimalSeparator),
                                               FormatExposureTime(exposureMax, m_context.decimalSeparator)}));
                return false;
            }
            // Row 1 is the first with values of its own and must have both an exposure and a gain.
            // From row 2 on, 0 is accepted.
            if (step.exposure == 0 && i == 1) {
                Inform(m_list, Str("ids_exptimeempty"));
                return false;
            }
            // The cell text is the only record of the gain, so it is parsed again here; a blank
            // cell and a typed 0 both give 0.
            const QString gainText = m_list->topLevelItem(int(i))->text(CMFCListCtrlSequence::kGainColumn).trimmed();
            std::uint32_t gain = 0;
            if (!gainText.isEmpty()) {
                const std::optional<std::uint32_t> value = ParseUnsignedField(gainText);
                if (!value) {
                    Inform(m_list, Str("ids_inputv"));
                    return false;
                }
                gain = *value;
            }
            if (gain != 0 && (gain < gainMin || gain > gainMax)) {
                Inform(m_list, Str("ids_outofrange"));
                return false;
            }
            if (gain == 0 && i == 1) {
                Inform(m_list, Str("ids_inputv"));
                return false;
            }
            step.gain = gain;
        }
        item.steps.push_back(step);
    }
    return true;
}

void CSequencePage::OnTypeChanged()
{
    SetModified();
    m_list->UpdateCellColours();
}

void CSequencePage::ShowExposure(int row)
{
    const std::uint32_t exposure = m_exposures[std::size_t(row)];
    m_list->topLevelItem(row)->setText(CMFCListCtrlSequence::kExposureColumn,
                                       exposure ? FormatExposureTime(exposure, m_context.decimalSeparator) : QString());
}

void CSequencePage::OnListDoubleClick(int row, int column)
{
    // indexOfTopLevelItem gives -1 for an item that is not at the top level. The vector test
    // protects the indexing below.
    if (row < 0 || row >= m_list->topLevelItemCount() || std::size_t(row) >= m_delays.size())
        return;
    camsdk::ICameraDevice* camera = m_context.camera;
    // Exposure and gain need a camera for their limits and are closed to row 0; a delay can be set
    // on any row, with or without a camera.
    if (column == CMFCListCtrlSequence::kExposureColumn && row > 0 && camera) {
        unsigned min = 0, max = 0, def = 0, current = 0;
        camera->GetExposureTimeRange(&min, &max, &def);
        camera->GetExposureTime(&current);
        std::unique_ptr<CEntryDlgBase> dialog;
        // The camera's longest exposure picks the dialog, not the current value: a maximum of
        // 15000000 (15 s) gives the seconds dialog even when the exposure now is 20 ms.
        if (max < kSecondsDialogFrom)
            dialog = std::make_unique<CExposureTimeDlg>(m_context.decimalSeparator, this);
        else
            dialog = std::make_unique<CExposureTimeSecDlg>(m_context.decimalSeparator, this);
        // The dialog is given the camera's present exposure, not the one stored for the row; the
        // gain dialog below is treated the same way.
        dialog->SetValues(min, max, current);
        if (dialog->DoModal() != IDOK)
            return;
        m_exposures[std::size_t(row)] = dialog->Value();
        if (dialog->Value() != 0) {
            ShowExposure(row);
            SetModified();
        }
    } else if (column == CMFCListCtrlSequence::kGainColumn && row > 0 && camera) {
        unsigned short min = 0, max = 0, def = 0, current = 0;
        camera->GetGainRange(&min, &max, &def);
        camera->GetGain(&current);
        CGainDlg dialog(this);
        dialog.SetValues(min, max, current);
        if (dialog.DoModal() != IDOK)
            return;
        m_list->topLevelItem(row)->setText(CMFCListCtrlSequence::kGainColumn,
                                           QString::number(std::uint16_t(dialog.Value())));
        SetModified();
    } else if (column == CMFCListCtrlSequence::kDelayColumn) {
        CDelayDlg dialog(this);
        if (dialog.DoModal() != IDOK)
            return;
        m_delays[std::size_t(row)] = dialog.Delay();
        m_list->topLevelItem(row)->setText(CMFCListCtrlSequence::kDelayColumn,
                                           dialog.Delay() ? FormatSequenceDelay(dialog.Delay()) : QString());
        SetModified();
    }
}

void CSequencePage::OnPresetCommand(UINT id)
{
    if (id == ID_SEQUENCE_SAVE) {
        // A full library ends the command without a message.
        if (m_library.size() >= std::size_t(kSequenceLibraryMax))
            return;
        SequenceItem item;
        // The steps are checked before a name is asked for, so a faulty list never leads to the
        // name dialog.
        if (!ReadList(false, item))
            return;
        CSequenceNameDlg dialog(m_library, QString(), this);
        if (dialog.DoModal() != IDOK)
            return;
        item.name = dialog.Name();
        m_library.push_back(std::move(item));
        // A preset is stored at once and does not wait for OnApply.
        StoreSavedSequences(AppProfile(), m_library);
    } else if (id == ID_SEQUENCE_MANAGEMENT) {
        // The dialog edits a copy read from the profile and stores it on OK, after which the page
        // reloads. Cancel leaves m_library as it was.
        std::vector<SequenceItem> copy;
        LoadSavedSequences(AppProfile(), copy);
        CSequenceManDlg dialog(std::move(copy), this);
        if (dialog.DoModal() == IDOK)
            LoadSavedSequences(AppProfile(), m_library);
    } else if (id >= ID_SEQUENCE_FIRST && id <= ID_SEQUENCE_LAST) {
        // The command id carries the position: ID_SEQUENCE_FIRST + 2 loads the third preset. An id
        // beyond the library is ignored.
        const std::size_t index = id - ID_SEQUENCE_FIRST;
        if (index >= m_library.size())
            return;
        SetModified();
        FillList(m_library[index]);
    }
}

bool CSequencePage::OnApply()
{
    SequenceItem item;
    if (!ReadList(true, item))
        return false;
    const int type = Type();
    // Type 0 may be applied without steps; the other types need at least one.
    if (type != 0 && item.steps.empty()) {
        Inform(m_count, Str("ids_inputv"));
        return false;
    }
    std::uint8_t* mode = m_context.sequenceMode;
    SequenceItem* active = m_context.activeSequence;
    // The comparison must come before the next assignment, which overwrites the old mode.
    const bool typeChanged = mode && *mode != type;
    if (mode)
        *mode = std::uint8_t(type);
    // With no active sequence to compare with, the steps count as changed.
    const bool stepsChanged = !active || !SameSteps(item.steps, active->steps);
    if (typeChanged || stepsChanged) {
        // Other cameras receive no options here, but the sequence is still recorded below.
        if (CameraHasSequencer() && m_context.camera)
            for (const auto& [option, value] : SequencerOptions(type, item.steps))
                m_context.camera->SetOption(option, value);
        if (active) {
            active->name.clear();
            active->steps = item.steps;
        }
        // The active sequence is kept without a name, here and in the shared record, even when its
        // steps came from a named preset.
        StoreActiveSequence(AppProfile(), m_context.modelName, SequenceItem{QString(), item.steps});
    }
    StoreSavedSequences(AppProfile(), m_library);
    // The callback runs on each successful apply, changed or not. By now the active steps match
    // the ones just read, so either source gives the same count.
    if (m_context.sequenceApplied)
        m_context.sequenceApplied(unsigned(active ? active->steps.size() : item.steps.size()));
    return CMFCPropertyPage::OnApply();
}
