/*
 * Finds the open images that match the current view in size, lets the user tick one or three of
 * them and opens a compare window. GatherCompareCandidates does the search for both sides of the
 * command: CanCompare enables it when the result is not empty, and OnCompare searches again before
 * it shows the dialog. The dialog keeps its entries in m_shown in the order of the list rows, so a
 * ticked row's index leads back to its view.
 */
#include "browse/CompareDlg.h"

#include "core/LiveFrameSlot.h"
#include "core/LiveGeometry.h"
#include "browse/CompareFrame.h"
#include "browse/CompareView.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "view/LiveViewPart.h"
#include "view/OpenViews.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewSources.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kTipId = 1141;
constexpr int kMaxFileName = 259;

QString FileNamePart(const QString& path)
{
    // Either separator may come last, so the later one counts. Without any, the index is -1 and
    // the whole name is kept.
    const int slash = int(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))));
    return path.mid(slash + 1).left(kMaxFileName);
}

QSize SourceSize(const OpenImageRef& source)
{
    // The live marker is tested before the slot is dereferenced; the size then comes from the
    // view's live geometry.
    if (source.imageSlot == LiveImageMarker()) {
        const LiveGeometry& live = GeometryOf(source.view);
        return QSize(live.ImageWidth(), live.ImageHeight());
    }
    const PackedDib* image = source.imageSlot ? *source.imageSlot : nullptr;
    // A top-down bitmap has a negative biHeight; the absolute value lets it match a bottom-up one
    // of the same size.
    return image ? QSize(image->biWidth, std::abs(image->biHeight)) : QSize();
}

} // namespace

std::vector<OpenImageRef> GatherCompareCandidates(CScopeView* view, OpenImageRef& current)
{
    std::vector<OpenImageRef> candidates;
    if (!view || !GetCompareSource(view, current))
        return candidates;
    const QSize size = SourceSize(current);
    // The live video can be in one compare window at most.
    if (CScopeFrame* live = view->Offers().LiveWindow(); live && (!LiveCompareView() || !LiveCompareHasVideo())) {
        OpenImageRef source;
        if (live->View() && GetCompareSource(live->View(), source) && source.view != view
            && QSize(GeometryOf(live).ImageWidth(), GeometryOf(live).ImageHeight()) == size)
            candidates.push_back(source);
    }
    if (const ScopeViewList* list = AttachedOpenViewList()) {
        for (CScopeView* other : *list) {
            OpenImageRef source;
            if (other == view || !other->HasImage() || !GetCompareSource(other, source))
                continue;
            if (SourceSize(source) == size)
                candidates.push_back(source);
        }
    }
    return candidates;
}

bool CanCompare(CScopeView* view)
{
    // GatherCompareCandidates bars a live video already being compared only as a candidate, so a
    // current view that is itself the video needs this test.
    if (view && IsVideoViewKind(view->Kind()) && LiveCompareView() && LiveCompareHasVideo())
        return false;
    OpenImageRef current;
    return !GatherCompareCandidates(view, current).empty();
}

void OnCompare(CScopeView* view)
{
    OpenImageRef current;
    const std::vector<OpenImageRef> candidates = GatherCompareCandidates(view, current);
    if (candidates.empty())
        return;
    CCompareDlg dialog(candidates, current, view);
    if (dialog.DoModal() != IDOK || dialog.Chosen().empty())
        return;
    // The current view takes the first cell, so one or three ticks give two or four cells.
    CompareCells cells;
    cells.push_back({view, nullptr});
    for (const CompareChoice& choice : dialog.Chosen())
        cells.push_back({choice.view, nullptr});
    OpenCompareWindow(cells);
}

int CompareDialogGrowth(int listHeight, int lines)
{
    if (lines <= 12)
        return 0;
    // Growth is in proportion to the lines beyond 12, up to 30 %. For a list of 180 pixels, 15
    // lines give min(234, 225) - 180 = 45, and 20 lines give min(234, 300) - 180 = 54.
    return std::min(listHeight * 13 / 10, listHeight * lines / 12) - listHeight;
}

CCompareDlg::CCompareDlg(const std::vector<OpenImageRef>& candidates, const OpenImageRef& current, QWidget* parent)
    : CResizableDialog(parent)
{
    setWindowTitle(QStringLiteral("Compare"));
    // The translated text serves as the printf format, so its placeholder must fit the single
    // string argument. An image without a path is named by its document's title.
    m_tip = QString::asprintf(parlo_string(QStringLiteral("ids_cmptip")).toUtf8().constData(),
                             FileNamePart(current.path.isEmpty() && current.view ? current.view->Document()->Title() : current.path).toUtf8().constData());
    // Candidates without a path get no row, so m_shown can be shorter than the candidate list; row
    // numbers refer to m_shown.
    for (const OpenImageRef& candidate : candidates)
        if (!candidate.path.isEmpty())
            m_shown.push_back({candidate.view, FileNamePart(candidate.path), candidate.imageSlot});

    m_tipLabel = new QLabel(this);
    m_tipLabel->setObjectName(ControlName(kTipId));
    m_tipLabel->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(ControlName(kListId));
    m_list->setMinimumSize(DpiScaleX(260), DpiScaleY(180));
    QDialogButtonBox* buttons = MakeOkCancelButtons(&m_ok);
    // OK and Cancel keep their size and stay at the bottom centre.
    buttons->setCenterButtons(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tipLabel);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
}

void CCompareDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_COMPARE"));
    m_tipLabel->setText(m_tip);
    for (const CompareChoice& choice : m_shown) {
        auto* item = new QListWidgetItem(choice.fileName, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // A sole candidate is ticked in advance, which enables OK at once.
    if (m_list->count() == 1)
        m_list->item(0)->setCheckState(Qt::Checked);
    // Connected only after the rows are filled, so the ticks set above do not trigger it; the
    // direct call then sets the button's first state.
    connect(m_list, &QListWidget::itemChanged, this, &CCompareDlg::UpdateOkButton);
    UpdateOkButton();
    // A long list makes the dialog taller, the list taking the extra height.
    const int grow = CompareDialogGrowth(m_list->minimumHeight(), m_list->count());
    if (grow > 0)
        m_list->setMinimumHeight(m_list->minimumHeight() + grow);
}

void CCompareDlg::UpdateOkButton()
{
    int ticked = 0;
    for (int i = 0; i < m_list->count(); ++i)
        ticked += m_list->item(i)->checkState() == Qt::Checked ? 1 : 0;
    m_ok->setEnabled(ticked == 1 || ticked == 3);
}

void CCompareDlg::OnOK()
{
    // Gathered before the base class handles OK, because OnCompare reads Chosen() once DoModal
    // returns.
    m_chosen.clear();
    for (int i = 0; i < m_list->count() && std::size_t(i) < m_shown.size(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            m_chosen.push_back(m_shown[std::size_t(i)]);
    CResizableDialog::OnOK();
}
