/*
 * Runs the modal parameter dialogs of eight image filters and registers the commands that open
 * them. A shared base dialog builds its sliders from a spec table, and each subclass turns the
 * positions into one library call that changes the view's image in place. A slider change restores
 * the image of the current undo entry, filters it, redraws the view and reports the result, so
 * restoring has to come before filtering. The two timed dialogs use the state's pending value as a
 * flag for a first preview still due, while local colour correction keeps its last applied
 * position there.
 */
#include "imageui/dialogs/FilterDialogs.h"

#include "imageui/commands/ImageCommands.h"
#include "libs/ostimar/olvo.h"
#include "libs/parlo/parlo.h"
#include "res/CommandIds.h"
#include "ui/Texts.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

FilterLibraryCalls LibraryFilterCalls()
{
    // The pointers are matched to the struct's fields by position. Several fields share a
    // signature, bilateral and detailEnhance or clahe and llc for instance, so a swapped pair
    // would still compile and run the wrong filter.
    return {&olvo_nlm, &olvo_bm3d, &olvo_bilateral, &olvo_clahe, &olvo_unsharp_mask, &olvo_llc,
            &olvo_edgepreservingsmooth, &olvo_detailenhance};
}

namespace {

// The wait cursor while a library call blocks the dialog.
class WaitCursor
{
public:
    // Qt stacks override cursors, so one set here has to be taken off exactly once; the destructor
    // does that on every way out of the scope.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and pop one that other code had set.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

constexpr int kSliderIds[3] = {CFilterDialog::kSlider1, CFilterDialog::kSlider2, CFilterDialog::kSlider3};
constexpr int kValueIds[3] = {CFilterDialog::kValue1, CFilterDialog::kValue2, CFilterDialog::kValue3};

// A slider entry is minimum, maximum, default position and label. Its place in the list is the
// index CallLibrary passes to Position(), so entries cannot be reordered without changing that
// filter's call.
const FilterDialogSpec kNlm{CNlmDlg::IDD, "IDD_NLM", "Non Local Means", 3,
                            {{{1, 20, 5, "Strength:"}, {1, 28, 7, "Template Window:"}, {5, 84, 21, "Search Window:"}}},
                            true};
// BM3D's template repeats the non-local-means labels and shares their translation.
const FilterDialogSpec kBm3d{CBm3dDlg::IDD, "IDD_NLM", "BM3D", 3,
                             {{{1, 4, 1, "Strength:"}, {1, 16, 4, "Template Window:"}, {4, 64, 16, "Search Window:"}}},
                             true};
// The specs from here on leave timed at false: no Defaults button, no timer, and a first preview
// as soon as the dialog is initialised.
const FilterDialogSpec kBf{CBfDlg::IDD, "IDD_BF", "Bilateral Filter", 2,
                           {{{1, 10, 5, "Value domain:"}, {1, 100, 20, "Space domain:"}}}};
const FilterDialogSpec kClahe{CCLAHEDlg::IDD, "IDD_CLAHE", "Histogram Equalization", 1, {{{1, 200, 10, "Strength:"}}}};
const FilterDialogSpec kUnsharp{CUnsharpmaskDlg::IDD, "IDD_UNSHARPMASK", "UnSharp Mask", 3,
                                {{{1, 5, 1, "Radius:"}, {1, 255, 5, "Amount:"}, {1, 255, 1, "Threshold:"}}}};
const FilterDialogSpec kLlc{CLLCDlg::IDD, "IDD_LLC", "Local Color Correction", 1, {{{1, 100, 50, "Strength:"}}}};
const FilterDialogSpec kSmooth{CEdgePreservingSmoothDlg::IDD, "IDD_EDGEPRESERVINGSMOOTH", "Edge Preserving Smooth", 2,
                               {{{0, 200, 60, "Spatial Sigma:"}, {0, 100, 40, "Range Sigma:"}}}};
const FilterDialogSpec kDetail{CDetailEnhanceDlg::IDD, "IDD_DETAILENHANCE", "Detail Enhance", 2,
                               {{{0, 200, 60, "Spatial Sigma:"}, {0, 100, 40, "Range Sigma:"}}}};

} // namespace

// --- The shared dialog ------------------------------------------------------------------------

CFilterDialog::CFilterDialog(const FilterDialogState& state, const FilterDialogSpec& spec, QWidget* parent,
                             const FilterLibraryCalls& calls)
    : CDialog(parent), m_state(state), m_calls(calls), m_spec(spec)
{
    setWindowTitle(QLatin1String(spec.caption));
    auto* grid = new QGridLayout;
    for (int i = 0; i < spec.sliderCount; ++i) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(ControlName(kSliderIds[i]));
        // Filtering waits for the thumb to be let go; nothing runs while it is dragged.
        slider->setTracking(false);
        slider->setMinimumWidth(220);
        auto* value = new QLabel(this);
        value->setObjectName(ControlName(kValueIds[i]));
        // Room for five characters, while no spec goes beyond three digits, so the column does not
        // shift as the values change.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("-0000")));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* label = new QLabel(QLatin1String(spec.sliders[std::size_t(i)].label), this);
        label->setObjectName(QStringLiteral("label%1").arg(i + 1));
        label->setBuddy(slider);
        grid->addWidget(label, i, 0);
        grid->addWidget(slider, i, 1);
        grid->addWidget(value, i, 2);
        m_sliders[std::size_t(i)] = slider;
        m_values[std::size_t(i)] = value;
        // With tracking off a drag reports one change, at its end. Moves made in code are wrapped
        // in a signal blocker so that they do not land here.
        connect(slider, &QSlider::valueChanged, this, [this] { OnSliderReleased(); });
    }

    QDialogButtonBox* buttons = MakeOkCancelButtons();
    // Untimed dialogs leave m_defaults and m_previewTimer null, which OnSliderReleased and OnOK
    // test before using them.
    if (spec.timed) {
        m_defaults = buttons->addButton(QStringLiteral("Defaults"), QDialogButtonBox::ResetRole);
        m_defaults->setObjectName(ControlName(kDefaults));
        connect(m_defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
        m_previewTimer = new QTimer(this);
        m_previewTimer->setObjectName(QStringLiteral("timer%1").arg(int(kPreviewTimer)));
        m_previewTimer->setSingleShot(true);
        m_previewTimer->setInterval(kPreviewDelayMs);
        connect(m_previewTimer, &QTimer::timeout, this, [this] { OnPreviewTimer(); });
    }

    m_layout = new QVBoxLayout(this);
    m_layout->addLayout(grid);
    m_layout->addWidget(buttons);
    // The dialog follows its layout's size hint, so a row added later through InsertAbove makes it
    // taller.
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CFilterDialog::InsertAbove(QWidget* widget) { m_layout->insertWidget(0, widget); }

int CFilterDialog::Position(int index) const
{
    // The index must be 0 to 2; a slot beyond the spec's slider count holds null and reads as 0.
    const QSlider* slider = m_sliders[std::size_t(index)];
    return slider ? slider->value() : 0;
}

void CFilterDialog::ShowPositions()
{
    for (int i = 0; i < m_spec.sliderCount; ++i)
        m_values[std::size_t(i)]->setText(QString::number(Position(i)));
}

void CFilterDialog::SetPositions(const std::array<int, 3>& positions)
{
    for (int i = 0; i < m_spec.sliderCount; ++i) {
        // Without the blocker the first slider to move would start a filter run while the later
        // ones still hold their old positions.
        const QSignalBlocker block(m_sliders[std::size_t(i)]);
        m_sliders[std::size_t(i)]->setValue(positions[std::size_t(i)]);
    }
    // The blocked signals would have updated the value labels, so that is done here.
    ShowPositions();
}

void CFilterDialog::OnInitDialog()
{
    parlo_dialog(this, QLatin1String(m_spec.key));
    std::array<int, 3> defaults{};
    for (int i = 0; i < m_spec.sliderCount; ++i) {
        const FilterSliderSpec& s = m_spec.sliders[std::size_t(i)];
        // Changing the range can move the slider and emit valueChanged, which would filter before
        // the defaults are in place. The range has to come before SetPositions, since setValue
        // clamps to the range in force.
        const QSignalBlocker block(m_sliders[std::size_t(i)]);
        m_sliders[std::size_t(i)]->setRange(s.minimum, s.maximum);
        // A tenth of the range, at least 1: the range 1..200 gives 19, while 1..4 would give 0 and
        // is raised to 1.
        m_sliders[std::size_t(i)]->setPageStep(std::max(1, (s.maximum - s.minimum) / 10));
        defaults[std::size_t(i)] = s.defaultPosition;
    }
    SetPositions(defaults);
    if (m_spec.timed) {
        // The defaults are already showing, so the button stays off until a slider moves.
        m_defaults->setEnabled(false);
        m_previewTimer->start();
    } else {
        ApplyFirst();
    }
}

void CFilterDialog::ApplyFirst() { ApplyFilter(); }

void CFilterDialog::OnPreviewTimer()
{
    // ApplyFilter clears pending in the timed dialogs, so a slider released before the timer fires
    // leaves nothing to do here.
    if (m_state.pending)
        ApplyFilter();
}

void CFilterDialog::RestoreCurrent()
{
    // A state without a view is allowed: nothing is restored, and ApplyFilter finds no image to
    // filter.
    if (m_state.view)
        m_state.view->Document()->Undo().RestoreCurrent();
}

void CFilterDialog::Refresh()
{
    if (m_state.refresh)
        m_state.refresh(m_state.view);
}

void CFilterDialog::ApplyFilter()
{
    // In the timed dialogs the flag is used up here. The untimed ones keep the value, because
    // local colour correction reads it in CallLibrary further down.
    if (m_spec.timed)
        m_state.pending = 0;
    int result = 0;
    // The image is read afresh: restoring replaces the block.
    PackedDib* image = m_state.view ? m_state.view->Document()->Image() : nullptr;
    // A skipped filter leaves the image as it was restored and the result at 0. The redraw still
    // follows, so the view loses the previous preview.
    if (image && !Skips()) {
        // The cursor goes back at the end of this block, before the redraw and before an error is
        // reported.
        const WaitCursor wait;
        result = CallLibrary(image);
    }
    Refresh();
    ShowProcessingError(result);
}

void CFilterDialog::OnSliderReleased()
{
    if (m_defaults)
        m_defaults->setEnabled(true);
    ShowPositions();
    RestoreCurrent();
    ApplyFilter();
}

void CFilterDialog::OnDefaults()
{
    m_defaults->setEnabled(false);
    std::array<int, 3> defaults{};
    for (int i = 0; i < m_spec.sliderCount; ++i)
        defaults[std::size_t(i)] = m_spec.sliders[std::size_t(i)].defaultPosition;
    // SetPositions emits no signal, so moving all the sliders costs one restore and one filter
    // run, made explicitly below.
    SetPositions(defaults);
    RestoreCurrent();
    ApplyFilter();
}

void CFilterDialog::OnOK()
{
    // A first preview still due is replaced by the full run below.
    if (m_previewTimer)
        m_previewTimer->stop();
    // The last preview is dropped and the filter run again, which also picks up a choice that
    // previewed nothing, such as the smoothing kind.
    RestoreCurrent();
    ApplyFilter();
    CDialog::OnOK();
}

void CFilterDialog::OnCancel()
{
    // A first preview still waiting for its timer must not run after this.
    if (m_spec.timed) {
        m_state.pending = 0;
        m_previewTimer->stop();
    }
    RestoreCurrent();
    Refresh();
    EndDialog(IDCANCEL);
}

// --- The eight filters --------------------------------------------------------------------------

CNlmDlg::CNlmDlg(const FilterDialogState& state, QWidget* parent, const FilterLibraryCalls& calls)
    : CFilterDialog(state, kNlm, parent, calls)
{
}

// Strength 1 means no filtering: the restored image stays as it is.
bool CNlmDlg::Skips() const { return Position(0) == 1; }

int CNlmDlg::CallLibrary(BITMAPINFOHEADER* image)
{
    // The one strength fills both float arguments. Even window positions grow by one, 8 to 9 for
    // example, while the defaults 7 and 21 pass unchanged.
    const auto h = float(Position(0));
    return m_calls.nlm(image, h, h, FilterOddWindow(Position(1)), FilterOddWindow(Position(2)));
}

CBm3dDlg::CBm3dDlg(const FilterDialogState& state, QWidget* parent, const FilterLibraryCalls& calls)
    : CFilterDialog(state, kBm3d, parent, calls)
{
}

bool CBm3dDlg::Skips() const { return Position(0) == 1; }

int CBm3dDlg::CallLibrary(BITMAPINFOHEADER* image)
{
    // The default positions 4 and 16 give block 8 and search window 16. Positions 16 and 16 give
    // block 32 and window 33, so the window always exceeds the block.
    const int block = Bm3dBlockSize(Position(1));
    return m_calls.bm3d(image, float(Position(0)), block, Bm3dSearchWindow(Position(2), block));
}

CBfDlg::CBfDlg(const FilterDialogState& state, QWidget* parent, const FilterLibraryCalls& calls)
    : CFilterDialog(state, kBf, parent, calls)
{
}

int CBfDlg::CallLibrary(BITMAPINFOHEADER* image)
{
    return m_calls.bilateral(image, Position(0), Position(1));
}

CCLAHEDlg::CCLAHEDlg(const FilterDialogState& state, QWidget* parent, const FilterLibraryCalls& calls)
    : CFilterDialog(state, kClahe, parent, calls)
{
}

int CCLAHEDlg::CallLibrary(BITMAPINFOHEADER* image) { return m_calls.clahe(image, Position(0)); }

CUnsharpmaskDlg::CUnsharpmaskDlg(const FilterDialogState& state, QWidget* parent, const FilterLibraryCalls& calls)
    : CFilterDialog(state, kUnsharp, parent, calls)
{
}

int CUnsharpmaskDlg::CallLibrary(BITMAPINFOHEADER* image)
{
    return m_calls.unsharpMask(image, Position(0), Position(1), Position(2));
}

CLLCDlg::CLLCDlg(const FilterDialogState& state, QWidget* parent, const FilterLibraryCalls& calls)
    : CFilterDialog(state, kLlc, parent, calls)
{
}

int CLLCDlg::CallLibrary(BITMAPINFOHEADER* image)
{
    // Uses the stored position and not the slider's, so ApplyAt must have set it first. The
    // default 50 is passed as 51.
    return m_calls.llc(image, LlcLibraryStrength(m_state.pending));
}

void CLLCDlg::ApplyAt(int value)
{
    // Stored before filtering, because CallLibrary reads it from the state.
    m_state.pending = value;
    ApplyFilter();
}

// The untouched image is filtered at the default position at once.
void CLLCDlg::ApplyFirst() { ApplyAt(Position(0)); }

void CLLCDlg::OnSliderReleased()
{
    ShowPositions();
    // The image already shows this position. The slider starts at 1, so a pending value of 0 never
    // matches.
    if (Position(0) == m_state.pending)
        return;
    RestoreCurrent();
    ApplyAt(Position(0));
}

void CLLCDlg::OnOK()
{
    // Unlike the base class, this keeps the preview as the final result when the position has not
    // changed since.
    if (Position(0) != m_state.pending) {
        RestoreCurrent();
        ApplyAt(Position(0));
    }
    CDialog::OnOK();
}

CEdgePreservingSmoothDlg::CEdgePreservingSmoothDlg(const FilterDialogState& state, QWidget* parent,
                                                   const FilterLibraryCalls& calls)
    : CFilterDialog(state, kSmooth, parent, calls)
{
    // Both radio buttons get this one parent, so Qt keeps them exclusive without a button group.
    auto* kinds = new QWidget(this);
    auto* row = new QHBoxLayout(kinds);
    row->setContentsMargins(0, 0, 0, 0);
    m_recursive = new QRadioButton(QStringLiteral("Recursive"), kinds);
    m_recursive->setObjectName(ControlName(kRecursive));
    m_normalized = new QRadioButton(QStringLiteral("Normalized Convolution"), kinds);
    m_normalized->setObjectName(ControlName(kNormalizedConvolution));
    row->addWidget(m_recursive);
    row->addWidget(m_normalized);
    row->addStretch();
    // The kind takes effect at the next release or at OK; choosing it previews nothing.
    InsertAbove(kinds);
}

void CEdgePreservingSmoothDlg::OnInitDialog()
{
    // Set before the base class runs, since that filters at once in this untimed dialog and
    // CallLibrary reads the buttons.
    m_recursive->setChecked(true);
    m_normalized->setChecked(false);
    CFilterDialog::OnInitDialog();
}

int CEdgePreservingSmoothDlg::CallLibrary(BITMAPINFOHEADER* image)
{
    return m_calls.edgePreservingSmooth(image, m_recursive->isChecked() ? 1 : 2, Position(0), Position(1));
}

CDetailEnhanceDlg::CDetailEnhanceDlg(const FilterDialogState& state, QWidget* parent, const FilterLibraryCalls& calls)
    : CFilterDialog(state, kDetail, parent, calls)
{
}

int CDetailEnhanceDlg::CallLibrary(BITMAPINFOHEADER* image)
{
    return m_calls.detailEnhance(image, Position(0), Position(1));
}

// --- The commands ---------------------------------------------------------------------------

namespace {

// One function per dialog type, all with the same signature, so that FilterCommand can hand
// RunFilterDialog a plain function pointer.
template <class D>
int RunFilterDialogOf(const FilterDialogState& state)
{
    D dialog(state, QApplication::activeWindow());
    return dialog.DoModal();
}

// The command that checks the view by `test` and runs dialog D on it. The undo
// entry's label is the text of `labelKey`, read each time the command runs, or
// `label` where the label has no text of its own.
template <class D>
ImageCommand FilterCommand(UINT id, ImageUpdateRule rule, FilterTest test, const char16_t* labelKey,
                           const QString& label = QString())
{
    return {id, true, rule,
            [test, labelKey, label](CScopeView* v) {
                RunFilterDialog(v, &RunFilterDialogOf<D>, test, labelKey ? Text(labelKey) : label);
            },
            {}};
}

} // namespace

void InstallFilterDialogs(ImageCommandTable& table)
{
    using R = ImageUpdateRule;
    using T = FilterTest;
    // Non-local means and the bilateral filter share the undo label ids_den. BM3D passes a null
    // key, so its literal label is used.
    RegisterImageCommands(table, {
        FilterCommand<CEdgePreservingSmoothDlg>(ID_IMAGE_EDGE_PRESERVING_SMOOTH, R::U4, T::EditDeepOrRgb24,
                                                u"ids_smooth"),
        FilterCommand<CDetailEnhanceDlg>(ID_IMAGE_DETAIL_ENHANCE, R::U4, T::EditDeepOrRgb24, u"ids_detailenhance"),
        FilterCommand<CCLAHEDlg>(ID_PROCESS_HISTOGRAM_EQUALIZATION, R::U2, T::ProcessRgb24OrGray8, u"ids_pdhistogram"),
        FilterCommand<CLLCDlg>(ID_PROCESS_LOCAL_COLOR_CORRECTION, R::U2, T::ProcessRgb24OrGray8, u"ids_llc"),
        FilterCommand<CNlmDlg>(ID_PROCESS_NON_LOCAL_MEANS, R::U2, T::ProcessRgb24OrGray8, u"ids_den"),
        FilterCommand<CBm3dDlg>(ID_PROCESS_BM3D, R::U5, T::Bm3d, nullptr, QStringLiteral("BM3D")),
        FilterCommand<CBfDlg>(ID_PROCESS_BILATERAL_FILTER, R::U3, T::EditFilterable, u"ids_den"),
        FilterCommand<CUnsharpmaskDlg>(ID_PROCESS_UNSHARP_MASK, R::U3, T::EditFilterable, u"ids_sharpen"),
    });
}
