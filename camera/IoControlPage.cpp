/*
 * Lets the user set up one camera line at a time, plus the counter and PWM settings. Every camera
 * access goes through Io, which turns a missing camera into an error code. Choosing a line reads
 * its settings into the controls and then greys out those that don't fit its direction or output
 * mode. Edits stay in the controls until OnApply, which checks the numbers first and then writes;
 * only the counter reset reaches the camera at once. Controls are found by their numeric id,
 * stored as the object name.
 */
#include "camera/IoControlPage.h"

#include "core/TextFormat.h"
#include "camera/IoPageIds.h"
#include "capture/SequenceRules.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/Texts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

namespace {

// Controls.
using io_control_ids::kLine, io_control_ids::kGpioMode, io_control_ids::kInverter, io_control_ids::kActivation,
      io_control_ids::kDebouncer, io_control_ids::kDebouncerUpDown, io_control_ids::kDebouncerRange,
      io_control_ids::kTriggerDelay, io_control_ids::kTriggerDelayUpDown, io_control_ids::kTriggerDelayRange,
      io_control_ids::kCounterSource, io_control_ids::kPwmSource, io_control_ids::kCounter,
      io_control_ids::kCounterUpDown, io_control_ids::kCounterRange, io_control_ids::kOutputMode,
      io_control_ids::kStrobeMode, io_control_ids::kStrobeDelay, io_control_ids::kStrobeDelayUpDown,
      io_control_ids::kStrobeDelayRange, io_control_ids::kStrobeDuration, io_control_ids::kStrobeDurationUpDown,
      io_control_ids::kStrobeDurationRange, io_control_ids::kUserValue, io_control_ids::kUserValueUpDown;

// Input/output control types: odd ones read, even ones write.
enum IoType : unsigned {
    // Answers with a bit mask of kCanInput and kCanOutput for the line asked about.
    kCapabilities = 1,
    kGpioModeRead = 3, kGpioModeWrite = 4,
    kInverterRead = 7, kInverterWrite = 8,
    kActivationRead = 9, kActivationWrite = 10,
    kDebouncerRead = 11, kDebouncerWrite = 12,
    kTriggerDelayRead = 15, kTriggerDelayWrite = 16,
    kCounterSourceRead = 19, kCounterSourceWrite = 20,
    // The reset has no reading partner; OnCounterReset sends it with the value 0.
    kCounterRead = 21, kCounterWrite = 22, kCounterReset = 24,
    kPwmSourceRead = 29, kPwmSourceWrite = 30,
    kOutputModeRead = 31, kOutputModeWrite = 32,
    kStrobeModeRead = 33, kStrobeModeWrite = 34,
    kStrobeDelayRead = 35, kStrobeDelayWrite = 36,
    kStrobeDurationRead = 37, kStrobeDurationWrite = 38,
    kUserValueRead = 39, kUserValueWrite = 40,
};

// Bits of the kCapabilities answer: a line reporting 3 can go either way, and only then is its
// GPIO mode selectable and written.
constexpr unsigned kCanInput = 1, kCanOutput = 2;
constexpr std::uint32_t kDebouncerMax = 20000;
constexpr std::uint32_t kDelayMax = 5000000;

QString IoControlPageStr(const char* key) { return parlo_string(QString::fromLatin1(key)); }

// Builds the text shown beside an edit, so kDebouncerMax gives "[0,20000]" followed by the
// translated unit.
QString IoControlPageRangeText(std::uint32_t max)
{
    // The translation of "ids_us" is a value, never a format.
    return FillTextFields(QStringLiteral("[0,%u]%s"), {QString::number(max), IoControlPageStr("ids_us")});
}

} // namespace

CIoControlPage::CIoControlPage(const TriggerSheetContext& context, QWidget* parent)
    : CMFCPropertyPage(parent), m_context(context)
{
    SetCaption(IoControlPageStr("ids_ioctrl"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Adds a labelled combo box on a row of its own. The label must be placed first, because
    // placing the combo moves row on.
    auto combo = [&](int id, const QString& label) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::number(id));
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(c, row++, 1, 1, 2);
        return c;
    };
    // Adds a label, an edit with its spin button and, unless rangeId is 0, a range label. All of
    // these share one row, so row moves on only at the end.
    auto edit = [&](int id, int upDownId, int rangeId, const QString& label) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::number(id));
        auto* upDown = new CSpinButtonCtrl(this);
        upDown->setObjectName(QString::number(upDownId));
        upDown->SetBuddy(e);
        auto* box = new QHBoxLayout;
        box->addWidget(e);
        box->addWidget(upDown);
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addLayout(box, row, 1);
        if (rangeId) {
            auto* range = new QLabel(this);
            range->setObjectName(QString::number(rangeId));
            grid->addWidget(range, row, 2);
        }
        ++row;
        return e;
    };
    combo(kLine, QStringLiteral("Line:"));
    combo(kGpioMode, QStringLiteral("GPIO Mode:"));
    // Stays empty until OnLineSelect fills it for the chosen line.
    auto* format = new QLabel(this);
    format->setObjectName(QString::number(io_control_ids::kFormat));
    grid->addWidget(format, row++, 1, 1, 2);
    combo(kInverter, QStringLiteral("Output Inverter:"));
    combo(kActivation, QStringLiteral("Input Activation:"));
    edit(kDebouncer, kDebouncerUpDown, kDebouncerRange, QStringLiteral("Debouncer Time:"));
    edit(kTriggerDelay, kTriggerDelayUpDown, kTriggerDelayRange, QStringLiteral("Trigger Delay:"));
    combo(kCounterSource, QStringLiteral("Counter Source:"));
    combo(kPwmSource, QStringLiteral("PWM Source:"));
    edit(kCounter, kCounterUpDown, kCounterRange, QStringLiteral("Counter Value:"));
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    reset->setObjectName(QString::number(io_control_ids::kReset));
    grid->addWidget(reset, row++, 1);
    combo(kOutputMode, QStringLiteral("Output Mode:"));
    combo(kStrobeMode, QStringLiteral("Strobe Delay Mode:"));
    edit(kStrobeDelay, kStrobeDelayUpDown, kStrobeDelayRange, QStringLiteral("Strobe Delay Time:"));
    edit(kStrobeDuration, kStrobeDurationUpDown, kStrobeDurationRange, QStringLiteral("Strobe Duration:"));
    edit(kUserValue, kUserValueUpDown, 0, QStringLiteral("User Value:"));
    // The row below the last control takes the spare height, which keeps the controls together at
    // the top.
    grid->setRowStretch(row, 1);

    // The activated signal comes only from a user's choice, so the setCurrentIndex calls in
    // ReadInto and OnInitDialog don't run these handlers.
    connect(Combo(kLine), &QComboBox::activated, this, [this] { OnLineSelect(); });
    connect(Combo(kGpioMode), &QComboBox::activated, this, [this] { OnGpioModeChanged(); });
    connect(Combo(kOutputMode), &QComboBox::activated, this, [this] { OnOutputModeChanged(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnCounterReset(); });
    for (int id : {kInverter, kActivation, kCounterSource, kPwmSource, kStrobeMode})
        connect(Combo(id), &QComboBox::activated, this, [this] { SetModified(); });
    // textEdited, unlike textChanged, stays silent on setText, so values read from the camera
    // don't count as edits.
    for (int id : {kDebouncer, kTriggerDelay, kCounter, kStrobeDelay, kStrobeDuration, kUserValue})
        connect(Edit(id), &QLineEdit::textEdited, this, [this] { SetModified(); });
}

// Returns null if no combo box bears the id. Callers use the result unchecked, so each id passed
// here must have been given to a combo in the constructor.
QComboBox* CIoControlPage::Combo(int id) const { return findChild<QComboBox*>(QString::number(id)); }
QLineEdit* CIoControlPage::Edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }

// Single path to the camera. Without a camera it returns E_POINTER, a negative result, so the
// ReadInto functions leave their controls as they are.
HRESULT CIoControlPage::Io(unsigned line, unsigned type, int value, int* out) const
{
    if (!m_context.camera)
        return E_POINTER;
    // Writers pass no out pointer; the camera call still gets a valid place for its answer.
    int ignored = 0;
    return m_context.camera->IoControl(line, type, value, out ? out : &ignored);
}

void CIoControlPage::ReadInto(unsigned line, unsigned type, QComboBox* combo) const
{
    // A failed read or a value outside the list keeps the current selection. The combo must
    // therefore be filled before this is called, since an empty one has a count of 0 and rejects
    // every value.
    int value = 0;
    if (Io(line, type, 0, &value) >= 0 && value >= 0 && value < combo->count())
        combo->setCurrentIndex(value);
}

void CIoControlPage::ReadInto(unsigned line, unsigned type, QLineEdit* edit) const
{
    int value = 0;
    // The int is shown as unsigned, matching the unsigned parsing in OnApply.
    if (Io(line, type, 0, &value) >= 0)
        edit->setText(QString::number(std::uint32_t(value)));
}

// Limits and lists are set up before the first read, because ReadInto accepts a combo value only
// if the list already has that entry.
void CIoControlPage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_IOCONTROL"));
    const struct
    {
        // The length counts characters and the bounds go to the spin button. Four characters still
        // admit 9999 for the counter, so OnApply checks the range again.
        int edit, upDown, range, length, lower;
        std::uint32_t upper;
    } edits[] = {
        {kCounter, kCounterUpDown, kCounterRange, 4, 1, 1023},
        {kDebouncer, kDebouncerUpDown, kDebouncerRange, 5, 0, kDebouncerMax},
        {kTriggerDelay, kTriggerDelayUpDown, kTriggerDelayRange, 8, 0, kDelayMax},
        {kStrobeDelay, kStrobeDelayUpDown, kStrobeDelayRange, 8, 0, kDelayMax},
        {kStrobeDuration, kStrobeDurationUpDown, kStrobeDurationRange, 8, 0, kDelayMax},
        {kUserValue, kUserValueUpDown, 0, 1, 0, 7},
    };
    for (const auto& e : edits) {
        Edit(e.edit)->setMaxLength(e.length);
        findChild<CSpinButtonCtrl*>(QString::number(e.upDown))->SetRange32(e.lower, int(e.upper));
        // The user value has range id 0, which matches no label, so it is skipped here.
        if (auto* range = findChild<QLabel*>(QString::number(e.range)))
            range->setText(e.edit == kCounter ? QStringLiteral("[1,1023]") : IoControlPageRangeText(e.upper));
    }
    // The position in this list is the line number handed to the camera: 0 isolated input, 1
    // isolated output, 2 and 3 the GPIO lines. Reordering it would address the wrong line.
    std::vector<const char*> lines = {"ids_ioctrlii", "ids_ioctrlio", "ids_ioctrlg0"};
    if (m_context.lineCount > 3)
        lines.push_back("ids_ioctrlg1");
    const struct
    {
        int id;
        std::vector<const char*> keys;
        // Entry shown until a read succeeds; without a camera it stays.
        int selection;
    } combos[] = {
        {kLine, lines, 0},
        {kGpioMode, {"ids_ioctrlip", "ids_ioctrlop"}, 0},
        {kInverter, {"ids_no", "ids_yes"}, 0},
        {kActivation, {"ids_ioctrlpo", "ids_ioctrlne"}, 0},
        {kCounterSource, {"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1"}, 0},
        {kPwmSource, {"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1"}, 0},
        {kOutputMode, {"ids_ioctrlft", "ids_ioctrlea", "ids_ioctrlsb", "ids_ioctrluo"}, 0},
        {kStrobeMode, {"ids_ioctrlpd", "ids_ioctrldl"}, 1},
    };
    for (const auto& c : combos) {
        QComboBox* combo = Combo(c.id);
        combo->clear();
        for (const char* key : c.keys)
            combo->addItem(IoControlPageStr(key));
        combo->setCurrentIndex(c.selection);
    }
    // Needs every combo filled, as it reads the line's settings and then derives the enabling from
    // the selections.
    OnLineSelect();
    // The counter and the PWM belong to the camera; line 0 reads them.
    ReadInto(0, kCounterRead, Edit(kCounter));
    ReadInto(0, kPwmSourceRead, Combo(kPwmSource));
    ReadInto(0, kCounterSourceRead, Combo(kCounterSource));
}

void CIoControlPage::OnLineSelect()
{
    const unsigned line = unsigned(std::max(Combo(kLine)->currentIndex(), 0));
    // Starts at 0 so that, with no camera, the line counts as having no capability and takes the
    // fixed-direction branch.
    int caps = 0;
    Io(line, kCapabilities, 0, &caps);
    QComboBox* gpio = Combo(kGpioMode);
    // Both bits are needed for a choice. With caps 3 the mode comes from the camera; with caps 1
    // the combo is fixed at index 0, input; with caps 2 at index 1, output.
    if ((caps & (kCanInput | kCanOutput)) == (kCanInput | kCanOutput)) {
        gpio->setEnabled(true);
        ReadInto(line, kGpioModeRead, gpio);
    } else {
        gpio->setCurrentIndex((caps & kCanInput) ? 0 : 1);
        gpio->setEnabled(false);
    }
    findChild<QLabel*>(QString::number(io_control_ids::kFormat))->setText(IoControlPageStr(line >= 2 ? "ids_ioctrltt" : "ids_ioctrloc"));
    ReadInto(line, kActivationRead, Combo(kActivation));
    ReadInto(line, kDebouncerRead, Edit(kDebouncer));
    ReadInto(line, kTriggerDelayRead, Edit(kTriggerDelay));
    ReadInto(line, kInverterRead, Combo(kInverter));
    ReadInto(line, kOutputModeRead, Combo(kOutputMode));
    ReadInto(line, kStrobeModeRead, Combo(kStrobeMode));
    ReadInto(line, kStrobeDelayRead, Edit(kStrobeDelay));
    ReadInto(line, kStrobeDurationRead, Edit(kStrobeDuration));
    ReadInto(line, kUserValueRead, Edit(kUserValue));
    // Comes last because it looks at the GPIO mode and output mode just read.
    UpdateEnabling();
}

// Changing the direction or output mode only adjusts the controls; the camera learns of it in
// OnApply.
void CIoControlPage::OnGpioModeChanged() { UpdateEnabling(); }
void CIoControlPage::OnOutputModeChanged() { UpdateEnabling(); }

// Acts immediately, without waiting for Apply, and leaves the counter edit's text alone.
void CIoControlPage::OnCounterReset() { Io(0, kCounterReset, 0); }

bool CIoControlPage::SelectedLineIsInput() const
{
    const int line = Combo(kLine)->currentIndex();
    // The isolated input is always one, the isolated output never; a GPIO line is
    // what its mode says.
    return line == 0 || (line >= 2 && Combo(kGpioMode)->currentIndex() == 0);
}

// Derives the enabled state from the current selections alone, so it can be repeated after any
// change. For the isolated output with output mode 2, the inverter, output mode and strobe
// controls are live, while the input filters and the user value are grey.
void CIoControlPage::UpdateEnabling()
{
    const bool input = SelectedLineIsInput();
    const bool output = !input;
    const int mode = Combo(kOutputMode)->currentIndex();
    auto enable = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            findChild<QWidget*>(QString::number(id))->setEnabled(on);
    };
    enable({kActivation, kDebouncer, kDebouncerUpDown, kTriggerDelay, kTriggerDelayUpDown}, input);
    enable({kInverter, kOutputMode}, output);
    enable({kStrobeMode, kStrobeDelay, kStrobeDelayUpDown, kStrobeDuration, kStrobeDurationUpDown},
           output && mode == 2);
    enable({kUserValue, kUserValueUpDown}, output && mode == 3);
    // OnLineSelect ends here too, so merely choosing another line marks the page as modified.
    SetModified();
}

bool CIoControlPage::OnApply()
{
    const unsigned line = unsigned(std::max(Combo(kLine)->currentIndex(), 0));
    int caps = 0;
    Io(line, kCapabilities, 0, &caps);
    const bool both = (caps & (kCanInput | kCanOutput)) == (kCanInput | kCanOutput);
    // Where the line has one fixed direction the capability bits decide, not the combo: caps 1
    // gives input, caps 2 gives output.
    const bool output = both ? Combo(kGpioMode)->currentIndex() == 1 : (caps & kCanInput) == 0;
    const int mode = Combo(kOutputMode)->currentIndex();

    // Every edit is checked before anything is written, so that a refused value
    // leaves the camera as it was rather than half applied.
    struct Field
    {
        int id;
        std::uint32_t min, max;
        unsigned line, type;
    };
    // Only edits that matter for the chosen direction and mode are listed, so a bad number in a
    // greyed-out edit can't block Apply. The counter is added in every case.
    std::vector<Field> fields;
    if (output && mode == 2) {
        fields.push_back({kStrobeDuration, 0, kDelayMax, 0, kStrobeDurationWrite});
        fields.push_back({kStrobeDelay, 0, kDelayMax, 0, kStrobeDelayWrite});
    } else if (output && mode == 3) {
        fields.push_back({kUserValue, 0, 7, 0, kUserValueWrite});
    } else if (!output) {
        fields.push_back({kDebouncer, 0, kDebouncerMax, line, kDebouncerWrite});
        fields.push_back({kTriggerDelay, 0, kDelayMax, line, kTriggerDelayWrite});
    }
    fields.push_back({kCounter, 1, 1023, 0, kCounterWrite});
    // Holds pointers into fields, so nothing may be added to fields once this list is being
    // filled.
    std::vector<std::pair<const Field*, std::uint32_t>> values;
    for (const Field& f : fields) {
        bool empty = false;
        const std::optional<std::uint32_t> value = ParseUnsignedField(Edit(f.id)->text(), &empty);
        if (empty)
            continue; // an empty edit leaves the camera's value
        // Text that isn't a number and a number outside the limits get different messages. A
        // counter of 1024 parses but exceeds 1023, so the edit gets the focus and Apply stops with
        // nothing written.
        const char* refusal = !value ? "ids_inputv" : (*value < f.min || *value > f.max) ? "ids_outofrange" : nullptr;
        if (refusal) {
            Edit(f.id)->setFocus();
            AfxMessageBox(IoControlPageStr(refusal), MB_ICONINFORMATION);
            return false;
        }
        values.emplace_back(&f, *value);
    }
    // Writes the checked value of one edit; an edit left empty has no entry in values, so the call
    // does nothing.
    auto writeField = [&](int id) {
        for (const auto& [f, v] : values)
            if (f->id == id)
                Io(f->line, f->type, int(v));
    };

    // A line with a fixed direction is never sent a GPIO mode.
    if (both)
        Io(line, kGpioModeWrite, output ? 1 : 0);
    if (output) {
        Io(line, kInverterWrite, Combo(kInverter)->currentIndex());
        Io(line, kOutputModeWrite, mode);
        if (mode == 2) {
            writeField(kStrobeDuration);
            writeField(kStrobeDelay);
            Io(0, kStrobeModeWrite, Combo(kStrobeMode)->currentIndex() == 1 ? 1 : 0);
        } else if (mode == 3) {
            writeField(kUserValue);
        }
    } else {
        // Anything but entry 1, including no selection at -1, is written as 0.
        Io(line, kActivationWrite, Combo(kActivation)->currentIndex() == 1 ? 1 : 0);
        writeField(kDebouncer);
        writeField(kTriggerDelay);
    }
    writeField(kCounter);
    Io(line, kPwmSourceWrite, Combo(kPwmSource)->currentIndex());
    Io(line, kCounterSourceWrite, Combo(kCounterSource)->currentIndex());
    // Stores the index of the sheet's active page, and only after a successful check, since a
    // refused value returns earlier.
    if (m_context.sheet)
        AppProfile().WriteInt(QStringLiteral("IoControl"), QStringLiteral("Page"), m_context.sheet->GetActiveIndex());
    return CMFCPropertyPage::OnApply();
}
