/*
 * Runs the colour-composite dialog, which blends several dyed channels into one picture, either
 * from open images or from a live camera. The dialog object holds the channels and the result,
 * while the window is built anew for each opening and calls back into it. In files mode a change
 * computes the composite at once on the UI thread. In live mode a worker thread computes it, woken
 * by UI changes and by the camera's frame hook, and one mutex guards the state they share. The
 * owner learns of results, exports and the close by messages. Closing removes the hook, then joins
 * the worker, then frees the images.
 */
#include "compose/composite/ColorCompositeDlg.h"
#include "compose/composite/ColorCompositeIds.h"

#include "platform/OwnedMenus.h"
#include "compose/composite/CompositePresetDlg.h"

#include "compose/composite/CompositeAvaDlg.h"
#include "compose/composite/ColorComposites.h"
#include "compose/composite/DyePicker.h"
#include "compose/composite/Dyes.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/Dialog.h"
#include "ui/DibMimeData.h"
#include "ui/MenuResource.h"
#include "ui/Texts.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleHints>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

// The Preset menu's commands: one per preset, at most 32.
constexpr UINT ID_COMPOSITE_PRESET_LAST = ID_COMPOSITE_PRESET_FIRST + 31;

namespace composite_ids = color_composite_ids;

namespace {

constexpr int kColumnEnabled = 0;
constexpr int kColumnDye = 1;
constexpr int kColumnImage = 2;
constexpr int kMargin = 3;

// A COLORREF keeps red in its lowest byte: 0x0000FF becomes pure red and 0xFF0000 pure blue.
QColor ColorCompositeDlgToQColor(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The formatter is optional; without it the bare number of microseconds is shown.
QString FormatCompositeExposure(const CompositeCameraServices& camera, std::uint32_t microseconds)
{
    return camera.formatExposureTime ? camera.formatExposureTime(microseconds) : QString::number(microseconds);
}

// The delay of the arrow buttons' auto-repeat: the system's keyboard repeat speed
// (0..31) as 10000 / (speed x 10 + 25) ms, 250 ms when it is not known.
int ArrowRepeatDelay()
{
    const int rate = QGuiApplication::styleHints() ? QGuiApplication::styleHints()->keyboardAutoRepeatRate() : 0;
    if (rate <= 0)
        return 250;
    // The rate is in repeats a second: 2.5 at speed 0 up to 30 at speed 31.
    const int speed = std::clamp(int((rate - 2.5) * 31 / 27.5 + 0.5), 0, 31);
    // A rate of 30 gives speed 31 and 10000 / 335 = 29 ms; a rate of 2 gives speed 0 and 400 ms.
    return 10000 / (speed * 10 + 25);
}

// Whether the channel's image may join a composite of the first image's depth.
bool DepthsMix(int first, int other)
{
    // Different low depths may mix. A high depth goes only with exactly the same depth.
    return first == other || (!DibIsHighDepth(first) && !DibIsHighDepth(other));
}

} // namespace

// The channel list: owner-drawn rows (check box glyph, dye swatch, image or name)
// with the dialog's tooltips; a press on the glyph toggles the channel.
class CompositeChannelList : public QTreeWidget
{
public:
    explicit CompositeChannelList(CDialogColorComposite* dialog, QWidget* parent) : QTreeWidget(parent), m_dialog(dialog)
    {
        setObjectName(CDialog::ControlName(composite_ids::kChannels));
        setRootIsDecorated(false);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setAllColumnsShowFocus(true);
        setItemDelegate(new RowDelegate(this));
        // Dragging out is offered in live mode only, where the channels' frames belong to the
        // dialog; nothing can be dropped here in either mode.
        setDragEnabled(dialog->IsLive());
        setDragDropMode(dialog->IsLive() ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
    }
    // The glyph's rectangle inside the first column of a row.
    QRect GlyphRect(const QRect& cell) const
    {
        // Painting and hit testing both use this rectangle, so a press toggles exactly where the
        // box is drawn. A 30 x 20 cell at 0,0 with a 13 pixel indicator puts the box at 8,3.
        const QRect inner = cell.adjusted(kMargin, kMargin, -kMargin, -kMargin);
        QStyleOptionButton option;
        const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
        const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
        return QRect(inner.center().x() - w / 2, inner.center().y() - h / 2, w, h);
    }
    // Turns a list row into an index of the dialog's channels, or -1 for a row out of range. In
    // files mode the two differ: if only channels 1 and 3 are listed, row 1 is channel 3.
    int ChannelOfRow(int row) const
    {
        const std::vector<int> rows = m_dialog->RowChannels();
        return row >= 0 && row < int(rows.size()) ? rows[row] : -1;
    }

protected:
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = indexAt(help->pos());
            // The items hold no tooltip of their own, so the text is made up from the channel at
            // the moment it is asked for.
            const QString tip = index.isValid() ? m_dialog->GetItemTip(index.row()) : QString();
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        return QTreeWidget::viewportEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && index.isValid() && index.column() == kColumnEnabled &&
            GlyphRect(visualRect(index)).contains(event->position().toPoint())) {
            // The press ends here and does not reach the base class, so toggling a channel leaves
            // the selection as it was.
            m_dialog->ToggleEnabled(index.row());
            viewport()->update();
            return;
        }
        QTreeWidget::mousePressEvent(event);
    }
    void startDrag(Qt::DropActions) override
    {
        // A captured live channel leaves as a picture; pending channels have none.
        const int channel = ChannelOfRow(currentIndex().row());
        if (!m_dialog->IsLive() || channel < 0)
            return;
        const CompositeChannel& c = m_dialog->Channels()[std::size_t(channel)];
        if (!c.HasFrame())
            return;
        // The height may be negative for a top-down image, so its absolute value sizes both the
        // copy and the byte count.
        DibHandle copy(DibCreate(c.image->biWidth, std::abs(c.image->biHeight), c.image->biBitCount));
        if (!copy)
            return;
        std::memcpy(DibBits(copy.get()), DibBits(c.image), DibStride(c.image) * std::abs(c.image->biHeight));
        auto* data = new QMimeData;
        if (!SetDibMimeData(data, copy.get())) {
            // Until setMimeData hands it to the drag, the data has no owner and must be deleted by
            // hand.
            delete data;
            return;
        }
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->setPixmap(viewport()->grab(visualRect(currentIndex())));
        // exec returns when the drag is over, so `copy` lives through all of it. Only copying is
        // offered, and the channel keeps its frame.
        drag->exec(Qt::CopyAction);
    }

private:
    class RowDelegate : public QStyledItemDelegate
    {
    public:
        explicit RowDelegate(CompositeChannelList* list) : QStyledItemDelegate(list), m_list(list) {}
        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
        {
            const bool selected = option.state & QStyle::State_Selected;
            const QPalette& palette = option.palette;
            // The cell is filled before the channel is looked up, so a row without a channel still
            // shows a clean background.
            painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
            painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
            const int channel = m_list->ChannelOfRow(index.row());
            if (channel < 0)
                return;
            CDialogColorComposite* dialog = m_list->m_dialog;
            const CompositeChannel& c = dialog->Channels()[std::size_t(channel)];
            const QRect inner = option.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
            switch (index.column()) {
            case kColumnEnabled: {
                QStyleOptionButton box;
                box.rect = m_list->GlyphRect(option.rect);
                // The state comes straight from the channel, not from the list item. That is why a
                // repaint of the viewport is enough to show a change.
                box.state = QStyle::State_Enabled | (c.enabled ? QStyle::State_On : QStyle::State_Off);
                m_list->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, m_list);
                break;
            }
            case kColumnDye:
                if (c.background) {
                    painter->drawText(inner, Qt::AlignCenter, Text(u"ids_background"));
                } else {
                    const int h = option.fontMetrics.height();
                    // The swatch is one text line high and centred in the cell, however tall the
                    // row is.
                    QRect swatch(inner.left(), inner.center().y() - h / 2, inner.width(), h);
                    painter->fillRect(swatch, ColorCompositeDlgToQColor(c.colour));
                }
                break;
            case kColumnImage: {
                QString text;
                if (dialog->IsLive()) {
                    // A live row has three states: captured, next to be captured (the star) and
                    // waiting its turn (blank). The star follows FirstPending, the same channel
                    // that AssignChannel fills.
                    if (c.HasFrame())
                        text = Text(u"ids_yes");
                    else if (c.IsPending() && channel == dialog->FirstPending())
                        text = QStringLiteral("*");
                } else {
                    text = QString::fromStdU16String(c.name);
                }
                painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                  option.fontMetrics.elidedText(text, Qt::ElideRight, inner.width()));
                break;
            }
            default:
                break;
            }
        }

    private:
        CompositeChannelList* m_list;
    };

    CDialogColorComposite* m_dialog;
};

// The dialog's window: the controls, the worker's messages, the close.
class CColorCompositeWindow : public MessageReceiver<CDialog>
{
public:
    // The dialog's m_window is assigned only after this constructor returns, so code called from
    // Build must not rely on it.
    CColorCompositeWindow(CDialogColorComposite* dialog, int templateId, QWidget* parent)
        : MessageReceiver<CDialog>(parent), m_dialog(dialog)
    {
        // The window deletes itself on close, while the dialog object lives on and can open
        // another.
        setAttribute(Qt::WA_DeleteOnClose);
        setModal(false);
        setObjectName(QString::number(templateId));
        setWindowTitle(QStringLiteral("Color Composite"));
        Build();
    }
    // Covers a window destroyed with its parent, without a close event. After a normal close
    // OnDestroy has already run and returns at once.
    ~CColorCompositeWindow() override { m_dialog->OnDestroy(); }

    CompositeChannelList* List() const { return m_list; }
    QComboBox* Sources() const { return m_sources; }
    QSlider* Slider(int which) const { return m_sliders[which]; }

    LRESULT OnMessage(Message& m) override
    {
        // The worker's code travels in wParam: 1 after a best fit, 0 after a finished composite.
        if (m.id == wm::CompositeWorker)
            m_dialog->OnWorkerMessage(m.wParam);
        return 0;
    }

protected:
    void OnInitDialog() override { m_dialog->InitWindow(); }
    // A modeless dialog has no result to return, so OK and Cancel both just close it.
    void OnOK() override { close(); }
    void OnCancel() override { close(); }
    void closeEvent(QCloseEvent* event) override
    {
        // The cleanup runs while the window still exists, so the worker that posts to it is joined
        // before the window is deleted.
        m_dialog->OnDestroy();
        event->accept();
    }

private:
    QPushButton* Button(int id, const QString& text, QWidget* parent)
    {
        auto* button = new QPushButton(text, parent);
        button->setObjectName(ControlName(id));
        button->setAutoDefault(false);
        return button;
    }
    QToolButton* Arrow(int id, int icon)
    {
        auto* button = new QToolButton(this);
        button->setObjectName(ControlName(id));
        button->setIcon(QIcon(QStringLiteral(":/svg/%1.svg").arg(icon)));
        // Delay and interval are the same, so a held arrow steps at an even pace from the start.
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(ArrowRepeatDelay());
        button->setAutoRepeatInterval(ArrowRepeatDelay());
        return button;
    }
    void Build()
    {
        const bool live = m_dialog->IsLive();
        auto* layout = new QVBoxLayout(this);
        // The source row exists in files mode only. In live mode m_sources stays null, and its
        // users test either that or the mode.
        if (!live) {
            auto* row = new QHBoxLayout;
            auto* label = new QLabel(QStringLiteral("Source Images:"), this);
            label->setObjectName(ControlName(composite_ids::kSourcesLabel));
            m_sources = new QComboBox(this);
            m_sources->setObjectName(ControlName(composite_ids::kSources));
            row->addWidget(label);
            row->addWidget(m_sources, 1);
            row->addWidget(Button(composite_ids::kAdd, QStringLiteral("Add"), this));
            row->addWidget(Button(composite_ids::kSourceOrder, QStringLiteral("..."), this));
            layout->addLayout(row);
        }
        auto* top = new QHBoxLayout;
        m_list = new CompositeChannelList(m_dialog, this);
        m_list->setColumnCount(3);
        top->addWidget(m_list, 1);
        auto* side = new QVBoxLayout;
        if (live)
            side->addWidget(Button(composite_ids::kAdd, QStringLiteral("Add"), this));
        side->addWidget(Button(composite_ids::kDye, QStringLiteral("Dye..."), this));
        side->addWidget(Button(composite_ids::kItem, QStringLiteral("Item"), this));
        side->addWidget(Button(composite_ids::kPreset, QStringLiteral("Preset"), this));
        side->addStretch(1);
        top->addLayout(side);
        layout->addLayout(top);

        auto* modes = new QHBoxLayout;
        auto* all = new QRadioButton(QStringLiteral("All"), this);
        all->setObjectName(ControlName(composite_ids::kAll));
        auto* selected = new QRadioButton(QStringLiteral("Selected"), this);
        selected->setObjectName(ControlName(composite_ids::kSelected));
        auto* group = new QButtonGroup(this);
        // The ids 0 and 1 are the values of m_mode and go to SetMode unchanged.
        group->addButton(all, 0);
        group->addButton(selected, 1);
        modes->addWidget(all);
        modes->addWidget(selected);
        modes->addStretch(1);
        layout->addLayout(modes);

        auto* controls = new QGridLayout;
        controls->addWidget(Arrow(composite_ids::kUp, 224), 0, 1);
        controls->addWidget(Arrow(composite_ids::kLeft, 220), 1, 0);
        controls->addWidget(Button(composite_ids::kCentre, QStringLiteral("0,0"), this), 1, 1);
        controls->addWidget(Arrow(composite_ids::kRight, 219), 1, 2);
        controls->addWidget(Arrow(composite_ids::kDown, 231), 2, 1);
        for (int i = 0; i < 2; ++i) {
            auto* field = new QLineEdit(this);
            // The two offset fields have consecutive ids, horizontal first; the level labels
            // further down are numbered the same way.
            field->setObjectName(ControlName(composite_ids::kHorizontalOffset + i));
            field->setAccessibleName(i ? QStringLiteral("Vertical offset") : QStringLiteral("Horizontal offset"));
            field->setReadOnly(true);
            field->setMaximumWidth(64);
            // The horizontal field spans columns 0 and 1, and the vertical one takes column 2, so
            // both fit under the arrows.
            controls->addWidget(field, 3, i * 2, 1, i ? 1 : 2);
        }
        const int sliderIds[3] = {composite_ids::kBrightness, composite_ids::kContrast, composite_ids::kGamma};
        const int fieldIds[3] = {composite_ids::kBrightnessValue, composite_ids::kContrastValue, composite_ids::kGammaValue};
        const char* labels[3] = {"Brightness", "Contrast", "Gamma"};
        for (int i = 0; i < 3; ++i) {
            auto* label = new QLabel(QString::fromLatin1(labels[i]), this);
            label->setObjectName(ControlName(composite_ids::kLevelLabels + i));
            m_sliders[i] = new QSlider(Qt::Vertical, this);
            m_sliders[i]->setObjectName(ControlName(sliderIds[i]));
            // Inverted, position 0 is at the top. Since the level is 100 - position, the top of
            // the slider means level 100.
            m_sliders[i]->setInvertedAppearance(true);
            auto* field = new QLineEdit(this);
            field->setObjectName(ControlName(fieldIds[i]));
            // Below its slider, it shows the slider's value: the slider's title names both.
            field->setAccessibleName(label->text());
            field->setReadOnly(true);
            field->setMaximumWidth(40);
            controls->addWidget(label, 0, 4 + i, Qt::AlignHCenter);
            controls->addWidget(m_sliders[i], 1, 4 + i, 2, 1, Qt::AlignHCenter);
            controls->addWidget(field, 3, 4 + i, Qt::AlignHCenter);
            // The index i stands for brightness, contrast and gamma in that order, the order of
            // the table in SetLevel.
            connect(m_sliders[i], &QSlider::valueChanged, this, [this, i](int position) {
                if (!m_filling)
                    m_dialog->SetLevel(i, 100 - position);
            });
        }
        controls->setColumnMinimumWidth(3, 12);
        layout->addLayout(controls);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(Button(composite_ids::kReset, QStringLiteral("Reset"), this));
        buttons->addWidget(Button(composite_ids::kBestFit, QStringLiteral("Best Fit"), this));
        buttons->addStretch(1);
        layout->addLayout(buttons);

        // Connects by control id and skips a control that this mode did not build, such as the
        // source order button in live mode.
        auto click = [this](int id, auto action) {
            if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
                connect(b, &QAbstractButton::clicked, this, action);
        };
        click(composite_ids::kAdd, [this] { m_dialog->AssignChannel(); });
        click(composite_ids::kDye, [this] { m_dialog->OnDye(); });
        click(composite_ids::kSourceOrder, [this] { m_dialog->OnSourceOrder(); });
        click(composite_ids::kCentre, [this] { m_dialog->MoveOffset(0, 0, true); });
        // Vertical offsets grow upwards: Up adds 1 to y and Down takes 1 off.
        click(composite_ids::kUp, [this] { m_dialog->MoveOffset(0, 1); });
        click(composite_ids::kDown, [this] { m_dialog->MoveOffset(0, -1); });
        click(composite_ids::kRight, [this] { m_dialog->MoveOffset(1, 0); });
        click(composite_ids::kLeft, [this] { m_dialog->MoveOffset(-1, 0); });
        click(composite_ids::kReset, [this] { m_dialog->ResetLevels(); });
        click(composite_ids::kBestFit, [this] { m_dialog->BestFit(); });
        click(composite_ids::kItem, [this] { ShowItemMenu(); });
        click(composite_ids::kPreset, [this] { ShowPresetMenu(); });
        // idClicked answers user clicks only, so the setChecked calls in InitWindow and the reset
        // do not come back through SetMode.
        connect(group, &QButtonGroup::idClicked, this, [this](int mode) { m_dialog->SetMode(mode); });
        if (m_sources)
            connect(m_sources, &QComboBox::currentIndexChanged, this, [this](int index) {
                // Clearing and refilling the combo box changes its index too; the flag keeps that
                // from overwriting the remembered one. An index of -1 is stored as 0.
                if (!m_filling)
                    m_dialog->m_sourceIndex = std::max(0, index);
            });
        connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
            if (!m_filling)
                m_dialog->OnSelectionChanged();
        });
    }

public:
    void ShowPresetMenu()
    {
        std::unique_ptr<QMenu> menu = m_dialog->BuildPresetMenu(this);
        if (!menu)
            return;
        QWidget* button = GetDlgItem(composite_ids::kPreset);
        // exec waits for the choice and gives null when the menu is dismissed. The command id is
        // carried in the action's data.
        QAction* chosen = menu->exec(button->mapToGlobal(QPoint(0, button->height())));
        if (chosen)
            m_dialog->OnPresetCommand(chosen->data().toUInt());
    }
    // The Item menu with its commands enabled as they apply; runs the chosen one.
    void ShowItemMenu()
    {
        // The two modes have different item menus; null means there is no menu to show.
        std::unique_ptr<QMenu> menu = BuildPopupMenu(m_dialog->IsLive() ? 1711 : 1724, this);
        if (!menu)
            return;
        // The dialog sets its items' states and runs the one chosen.
        LeaveMenuToOwner(menu.get());
        parlo_menu(menu.get());
        PrepareItemMenu(menu.get());
        QWidget* button = GetDlgItem(composite_ids::kItem);
        QAction* chosen = menu->exec(button->mapToGlobal(QPoint(0, button->height())));
        if (chosen)
            m_dialog->OnItemCommand(chosen->data().toUInt());
    }
    // Sets the states just before the menu opens. Deleting an item or image and exporting need
    // exactly one selected row, deleting the live images needs at least one captured frame, and
    // the files reset needs a listed row. Entries with id 0 keep their state.
    void PrepareItemMenu(QMenu* menu)
    {
        const bool one = m_dialog->SelectedChannel() >= 0;
        const auto& channels = m_dialog->Channels();
        const bool anyFrame = std::any_of(channels.begin(), channels.end(), [](const CompositeChannel& c) { return c.HasFrame(); });
        const QList<QAction*> actions = menu->findChildren<QAction*>();
        for (QAction* action : actions) {
            const unsigned id = action->data().toUInt();
            action->setVisible(true);
            if (id == ID_COMPOSITE_DELETE_ALL_IMAGES)
                action->setEnabled(anyFrame);
            else if (id == ID_COMPOSITE_DELETE_ITEM || id == ID_COMPOSITE_DELETE_IMAGE || id == ID_COMPOSITE_EXPORT ||
                     id == ID_COMPOSITE_DELETE)
                action->setEnabled(one);
            else if (id == ID_COMPOSITE_RESET)
                action->setEnabled(!m_dialog->RowChannels().empty());
            else if (id != 0)
                action->setEnabled(true);
        }
    }

    // True while code fills the controls, so that their change signals are not taken for the
    // user's input.
    bool m_filling = false;

private:
    CDialogColorComposite* m_dialog;
    CompositeChannelList* m_list = nullptr;
    QComboBox* m_sources = nullptr;
    QSlider* m_sliders[3] = {};
};

CDialogColorComposite::CDialogColorComposite(bool live, ColorComposites& composites)
    : m_live(live), m_composites(composites)
{
    // The mode is repeated in the state because ComputeComposite is given nothing but the state.
    m_state.live = live;
}

CDialogColorComposite::~CDialogColorComposite()
{
    // Exit: a window still open has been destroyed with the main window.
    StopWorker();
    DibFree(m_state.result);
}

QWidget* CDialogColorComposite::Window() const { return m_window.data(); }

// In files mode there is no worker, and the returned lock is empty, so the same code serves both
// modes. The mutex is not recursive: a holder must let go before calling RequestComposite, Changed
// or another function that locks.
std::unique_lock<std::mutex> CDialogColorComposite::Lock()
{
    return m_live && m_mutex ? std::unique_lock<std::mutex>(*m_mutex) : std::unique_lock<std::mutex>();
}

// Brings the state to that of a fresh dialog before each opening. Clearing the channels frees no
// images: OnDestroy has freed live frames, and images in files mode are not the dialog's. The
// worker must not be running here, since nothing is locked.
void CDialogColorComposite::Reset(QObject* owner)
{
    m_state.channels.clear();
    DibFree(m_state.result);
    m_state.result = nullptr;
    m_dyeNames.clear();
    LoadDyeNames(m_dyeNames);
    m_presets.clear();
    LoadCompositePresets(AppProfile(), m_presets);
    m_record = CompositeResultRecord();
    m_owner = owner;
    m_state.x = m_state.y = 0;
    m_sourceIndex = 0;
    // Starts in Selected mode, where the controls act on one channel rather than on the whole
    // composite.
    m_mode = 1;
    m_state.brightness = m_state.contrast = m_state.gamma = 50;
    m_state.bestFitPending = false;
    m_pendingColour = kNoColor;
}

bool CDialogColorComposite::OpenWithImages(QObject* owner, const std::vector<CompositeSourceItem>& items,
                                           QWidget* parent)
{
    // AnyOpen refuses a second dialog of either kind while one is open.
    if (m_live || m_composites.AnyOpen())
        return false;
    Reset(owner);
    m_state.bitsPerChannel = 8;
    m_state.outputBits = 24;
    m_state.width = m_state.height = 0;
    int firstBits = 0;
    // The list ends at its first entry without an image; entries behind it are not looked at.
    for (std::size_t i = 0; i < items.size() && items[i].image; ++i) {
        const CompositeSourceItem& item = items[i];
        if (item.path.isEmpty())
            continue;
        const PackedDib* image = item.image;
        if (i == 0) {
            m_state.width = image->biWidth;
            m_state.height = std::abs(image->biHeight);
            firstBits = image->biBitCount;
            if (DibIsHighDepth(firstBits)) {
                // The image's bits are those of three channels, so 48 gives 16 per channel.
                m_state.bitsPerChannel = firstBits / 3;
                m_state.outputBits = 48;
            }
        }
        // An image that does not fit the first one in size or depth is left out without a message,
        // and the others still load.
        if (image->biWidth != m_state.width || std::abs(image->biHeight) != m_state.height ||
            !DepthsMix(firstBits, image->biBitCount) || !CheckCompositeSourceImage(image))
            continue;
        CompositeChannel channel;
        // Cuts at both kinds of separator, so "a/b\c.tif" becomes first "b\c.tif" and then
        // "c.tif".
        const QString name = item.path.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
        channel.name = name.left(259).toStdU16String();
        // The channel borrows the image. It is not freed by the dialog in files mode, so it must
        // outlive the open window.
        channel.image = item.image;
        channel.pixelSize = item.pixelSize;
        m_state.channels.push_back(channel);
    }
    if (!m_state.channels.empty()) {
        m_state.result = CreateCompositeResult(m_state.width, m_state.height, m_state.bitsPerChannel);
        // Without a result buffer the window still opens, but empty.
        if (!m_state.result)
            m_state.channels.clear();
    }
    CreateWindow(IDD_FILES, parent);
    return m_window != nullptr;
}

// Prepares everything the worker and the window need before either starts. A false return after
// the thread has started stops it again.
bool CDialogColorComposite::OpenLive(CScopeFrame* liveFrame, int width, int height, QObject* owner, QWidget* parent)
{
    if (!m_live || m_composites.AnyOpen() || width <= 0 || height <= 0)
        return false;
    m_liveFrame = liveFrame;
    // Decided before CreateWindow because InitWindow reads it. Without a live frame the camera
    // counts as capable.
    m_exposureCapable = !(liveFrame && liveFrame->SourceKind() == 3 && !liveFrame->SupportsWhiteBalanceRoi());
    Reset(owner);
    m_state.width = width;
    m_state.height = height;
    m_state.bitsPerChannel = 8;
    m_state.outputBits = 24;
    m_state.result = CreateCompositeResult(width, height, 8);
    if (!m_state.result)
        return false;
    // Made on the first live opening and then kept, as Lock, the hook and the worker all use it.
    if (!m_mutex)
        m_mutex = std::make_unique<std::mutex>();
    m_dirty = false;
    m_running = true;
    m_resultCounter.exchange(0);
    // With nothing marked dirty the new thread goes straight to sleep, so it posts nothing before
    // the window exists.
    m_worker = std::thread([this] { WorkerLoop(); });
    CreateWindow(IDD_LIVE, parent);
    if (!m_window) {
        StopWorker();
        return false;
    }
    return true;
}

void CDialogColorComposite::CreateWindow(int templateId, QWidget* parent)
{
    // Arms OnDestroy again, which does its work once per window.
    m_destroyed = false;
    m_window = new CColorCompositeWindow(this, templateId, parent);
    // The frame hook ignores frames until this is set, and again once OnDestroy clears it.
    m_windowExists = true;
}

// Fills the new window from the state and, in live mode, connects it to the camera. It uses
// m_window without a check, so CreateWindow must have assigned it.
void CDialogColorComposite::InitWindow()
{
    CColorCompositeWindow* w = m_window;
    parlo_dialog(w, QStringLiteral("IDD_COLOR_COMPOSITE"));
    for (int i = 0; i < 3; ++i)
        w->Slider(i)->setRange(0, 100);
    // The three columns: the first two as wide as their headers (and the dye column
    // as the background text), the third the rest.
    CompositeChannelList* list = w->List();
    const QString headers[3] = {Text(u"ids_en"), Text(u"ids_dye"), Text(m_live ? u"ids_imag" : u"ids_name")};
    list->setHeaderLabels({headers[0], headers[1], headers[2]});
    list->headerItem()->setTextAlignment(kColumnDye, Qt::AlignCenter);
    const QFontMetrics metrics = list->fontMetrics();
    const int first = std::max(metrics.horizontalAdvance(headers[0]) + DpiScaleX(16), DpiScaleX(24));
    const int second = std::max({metrics.horizontalAdvance(headers[1]) + DpiScaleX(16), DpiScaleX(24),
                                 metrics.horizontalAdvance(Text(u"ids_background")) + DpiScaleX(16)});
    // The third column takes what is left: 300 - 40 - 90 - 4 = 166 at unscaled DPI. A viewport too
    // narrow for the first two gives a negative rest and falls back to a fixed width.
    int third = list->viewport()->width() - first - second - DpiScaleX(4);
    if (third < 0)
        third = DpiScaleX(128);
    list->setColumnWidth(kColumnEnabled, first);
    list->setColumnWidth(kColumnDye, second);
    list->setColumnWidth(kColumnImage, third);
    list->header()->setStretchLastSection(true);
    if (auto* radio = w->Item<QRadioButton>(m_mode == 0 ? composite_ids::kAll : composite_ids::kSelected))
        radio->setChecked(true);
    FillChannelLists();
    UpdateCompositeControls();
    // With a single image there is no order to change.
    if (!m_live && m_state.channels.size() == 1)
        w->GetDlgItem(composite_ids::kSourceOrder)->setEnabled(false);
    if (m_live) {
        if (m_exposureCapable)
            m_restoreExposure = AppProfile().GetInt(QStringLiteral("ColorComposite"), QStringLiteral("expo"), 1) != 0;
        m_frameBuffer.reset(CreateCompositeResult(m_state.width, m_state.height, 8));
        {
            // The worker is already running, so even this first hand-over of the buffer is made
            // under the lock.
            std::unique_lock lock = Lock();
            m_state.frameBuffer = m_frameBuffer.get();
        }
        auto* video = qobject_cast<CVideoFrame*>(m_liveFrame.data());
        // The hook comes last, when the frame buffer it copies into is in place. Without a video
        // frame or capture handle the dialog works with no live picture.
        if (HVELCOR source = video ? video->CaptureHandle() : nullptr) {
            // The source is remembered only when the hook was accepted, so RemoveFrameHook does
            // not try to remove one that was refused.
            if (velcor_frame_pre(source, 1, &CDialogColorComposite::CompositeFrameHook, this) >= 0)
                m_hookSource = source;
        }
    }
}

// The channels shown as rows, in channel order: in live mode all of them, in files mode those
// already added.
std::vector<int> CDialogColorComposite::RowChannels() const
{
    std::vector<int> rows;
    for (std::size_t i = 0; i < m_state.channels.size(); ++i)
        if (m_live || m_state.channels[i].listed)
            rows.push_back(int(i));
    return rows;
}

// The counterpart of RowChannels in files mode: a channel is either a row of the list or an entry
// of the combo box. Live mode has no combo box and gets an empty result.
std::vector<int> CDialogColorComposite::ComboChannels() const
{
    std::vector<int> entries;
    if (m_live)
        return entries;
    for (std::size_t i = 0; i < m_state.channels.size(); ++i)
        if (!m_state.channels[i].listed)
            entries.push_back(int(i));
    return entries;
}

// The pending channel with the lowest index is the one captured next, so channels fill from top to
// bottom.
int CDialogColorComposite::FirstPending() const
{
    for (std::size_t i = 0; i < m_state.channels.size(); ++i)
        if (m_state.channels[i].IsPending())
            return int(i);
    return -1;
}

int CDialogColorComposite::BackgroundChannel() const
{
    for (std::size_t i = 0; i < m_state.channels.size(); ++i)
        if (m_state.channels[i].background)
            return int(i);
    return -1;
}

// Rebuilds the rows and the combo box from the channels. Clearing the list drops the selection,
// and with its signal muted the callers must refresh the controls themselves.
void CDialogColorComposite::FillChannelLists()
{
    CColorCompositeWindow* w = m_window;
    if (!w)
        return;
    w->m_filling = true;
    CompositeChannelList* list = w->List();
    list->clear();
    // The items are empty: the delegate paints from the channels, so only the number of rows
    // matters.
    for (std::size_t i = 0; i < RowChannels().size(); ++i)
        new QTreeWidgetItem(list);
    if (QComboBox* combo = w->Sources()) {
        combo->clear();
        for (int channel : ComboChannels())
            combo->addItem(QString::fromStdU16String(m_state.channels[std::size_t(channel)].name));
        // The remembered index is fitted to the entries: 3 with two entries left becomes 1, and an
        // empty box gets -1.
        combo->setCurrentIndex(combo->count() ? std::clamp(m_sourceIndex, 0, combo->count() - 1) : -1);
    }
    w->m_filling = false;
}

// The selected channel's index, or -1 unless exactly one row is selected. Callers use -1 as "no
// target".
int CDialogColorComposite::SelectedChannel() const
{
    if (!m_window)
        return -1;
    const QList<QTreeWidgetItem*> selected = m_window->List()->selectedItems();
    if (selected.size() != 1)
        return -1;
    return m_window->List()->ChannelOfRow(m_window->List()->indexOfTopLevelItem(selected.front()));
}

// The pointer leads into the channel vector, so it must not be kept across a call that adds,
// removes or replaces channels.
CompositeChannel* CDialogColorComposite::SelectedChannelPtr()
{
    const int channel = SelectedChannel();
    return channel >= 0 ? &m_state.channels[std::size_t(channel)] : nullptr;
}

// Brings buttons, fields and sliders in line with the state, the mode and the selection. It
// changes no channel data and asks for no composite, so it may run as often as needed.
void CDialogColorComposite::UpdateCompositeControls()
{
    CColorCompositeWindow* w = m_window;
    if (!w)
        return;
    const bool rows = !RowChannels().empty();
    const CompositeChannel* selected = SelectedChannelPtr();
    auto enable = [w](int id, bool on) {
        if (QWidget* item = w->GetDlgItem(id))
            item->setEnabled(on);
    };
    if (m_live) {
        // In live mode Add captures a frame, which needs a channel waiting for one. The Dye button
        // is left alone there, since it can also create the next channel.
        enable(composite_ids::kAdd, m_pendingColour.load() != kNoColor);
    } else {
        const bool entries = w->Sources()->count() > 0;
        enable(composite_ids::kSources, entries);
        enable(composite_ids::kAdd, entries);
        enable(composite_ids::kDye, selected && !selected->background);
    }
    enable(composite_ids::kItem, rows);
    // In All mode the offsets and levels belong to the whole composite and need no selection; in
    // Selected mode they need one selected row.
    const bool adjustable = rows && (m_mode == 0 || selected);
    for (int id : {composite_ids::kCentre, composite_ids::kLeft, composite_ids::kRight, composite_ids::kUp, composite_ids::kDown, composite_ids::kBrightness, composite_ids::kContrast, composite_ids::kGamma, composite_ids::kReset})
        enable(id, adjustable);
    // Files channels have images from the start. In live mode a fit also needs a captured frame:
    // the selected one, or that of some enabled channel.
    bool bestFit = adjustable;
    if (m_live) {
        if (m_mode == 1)
            bestFit = selected && selected->HasFrame();
        else
            bestFit = std::any_of(m_state.channels.begin(), m_state.channels.end(),
                                  [](const CompositeChannel& c) { return c.enabled && c.HasFrame(); });
    }
    enable(composite_ids::kBestFit, bestFit);

    auto setText = [w](int id, const QString& text) {
        if (auto* field = w->Item<QLineEdit>(id))
            field->setText(text);
    };
    // Without the flag each setValue below would arrive in SetLevel as if the user had moved the
    // slider.
    w->m_filling = true;
    const bool showValues = rows && (m_mode == 0 || selected);
    if (showValues) {
        const int x = m_mode == 0 ? m_state.x : selected->x;
        const int y = m_mode == 0 ? m_state.y : selected->y;
        const int values[3] = {m_mode == 0 ? m_state.brightness : selected->brightness,
                               m_mode == 0 ? m_state.contrast : selected->contrast,
                               m_mode == 0 ? m_state.gamma : selected->gamma};
        // Three places keep short offsets aligned: 5 shows as "X:  5" and -12 as "X:-12".
        setText(composite_ids::kHorizontalOffset, QString::asprintf("X:%3d", x));
        setText(composite_ids::kVerticalOffset, QString::asprintf("Y:%3d", y));
        const int fields[3] = {composite_ids::kBrightnessValue, composite_ids::kContrastValue, composite_ids::kGammaValue};
        for (int i = 0; i < 3; ++i) {
            setText(fields[i], QString::number(values[i]));
            // The reverse of the slider's handler: level 30 puts the slider at position 70.
            w->Slider(i)->setValue(100 - values[i]);
        }
    } else {
        setText(composite_ids::kHorizontalOffset, QStringLiteral("X:"));
        setText(composite_ids::kVerticalOffset, QStringLiteral("Y:"));
        for (int id : {composite_ids::kBrightnessValue, composite_ids::kContrastValue, composite_ids::kGammaValue})
            setText(id, QString());
        // With nothing to adjust the sliders rest in the middle, and the fields beside them are
        // blank.
        for (int i = 0; i < 3; ++i)
            w->Slider(i)->setValue(50);
    }
    w->m_filling = false;
}

// In files mode the composite is finished when this returns, and the caller may read the result.
// In live mode it only marks the state dirty and wakes the worker, so the result comes later by
// message. Requests made before the worker gets to run merge into one computation.
void CDialogColorComposite::RequestComposite()
{
    if (m_live) {
        {
            std::unique_lock lock = Lock();
            m_dirty = true;
        }
        m_wake.notify_all();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ComputeComposite(m_state);
    m_record.resolution = m_state.resultPixelSize;
    QApplication::restoreOverrideCursor();
}

// Sends a record to the owner with a code: 0 for a new result, 1 after a reset, 2 for an exported
// picture; OnDestroy itself sends 3 at the close. Without a record of the caller's, the dialog's
// own is filled with the current result.
void CDialogColorComposite::NotifyOwner(int code, CompositeResultRecord* record)
{
    if (!record) {
        record = &m_record;
        m_record.image = m_state.result;
        m_record.resolution = m_state.resultPixelSize;
        // The live result is written by the worker, so the owner gets the mutex that guards it.
        // Files mode has no second thread and passes null.
        m_record.mutex = m_live ? m_mutex.get() : nullptr;
    }
    if (m_owner)
        SendMessage(m_owner, wm::CompositeResult, WPARAM(record), LPARAM(code));
    // The owner let go of the output window: the next result opens a new one.
    if (code == 1)
        m_record.view = nullptr;
}

// The common end of an edit: controls, composite, owner, list. It must be called with the lock
// released, because RequestComposite takes it.
void CDialogColorComposite::Changed()
{
    UpdateCompositeControls();
    RequestComposite();
    // A live result is not ready yet at this point; OnWorkerMessage tells the owner once it is.
    if (!m_live)
        NotifyOwner(0);
    if (m_window)
        m_window->List()->viewport()->update();
}

void CDialogColorComposite::AssignChannel()
{
    if (!m_window)
        return;
    if (m_live) {
        if (m_pendingColour.load() == kNoColor)
            return;
        {
            // The hook may be writing the frame buffer and the worker reading the channels, so
            // choosing the channel and copying the frame happen under one lock.
            std::unique_lock lock = Lock();
            const int pending = FirstPending();
            if (pending < 0 || !m_frameBuffer)
                return;
            CompositeChannel& channel = m_state.channels[std::size_t(pending)];
            channel.colour = m_pendingColour.load();
            if (m_exposureCapable) {
                std::uint32_t time = 0, gain = 0;
                int automatic = 0;
                CScopeFrame* live = m_liveFrame.data();
                const CompositeCameraServices& camera = m_composites.camera;
                const int code = camera.getExposureSettings && live
                                     ? camera.getExposureSettings(live, time, gain, automatic)
                                     : -1;
                // A failed or missing exposure query stores zeros instead of half-filled values.
                if (code < 0)
                    time = gain = 0, automatic = 0;
                channel.autoExposure = automatic;
                // Under automatic exposure the time and gain are not fixed values, so zeros are
                // stored beside the flag.
                channel.exposureTime = automatic ? 0 : time;
                channel.gain = automatic ? 0 : gain;
            }
            PackedDib* frame = DibAllocate(DibBlockSize(m_frameBuffer.get()));
            // Without memory the image stays as it was, so the channel is still pending and the
            // user can capture again.
            if (!frame)
                return;
            std::memcpy(frame, m_frameBuffer.get(), DibBlockSize(m_frameBuffer.get()));
            // From here the channel owns this copy, and deleting the image, the item or the window
            // frees it.
            channel.image = frame;
        }
        // Moves on to the next pending channel, with its tint and exposure. The block above has
        // released the lock by now.
        SelectPendingChannel();
        UpdateCompositeControls();
        m_window->List()->viewport()->update();
        RequestComposite();
        return;
    }

    // Files mode: the combo box's current image becomes a listed channel.
    const std::vector<int> entries = ComboChannels();
    const int index = m_window->Sources()->currentIndex();
    if (index < 0 || index >= int(entries.size()))
        return;
    m_sourceIndex = index;
    CompositeChannel& channel = m_state.channels[std::size_t(entries[std::size_t(index)])];
    QString name = QString::fromStdU16String(channel.dyeName);
    // Only one channel may be the background, so the choice is offered while there is none.
    CDialogAddImage picker(channel.colour, &name, BackgroundChannel() < 0, false, m_window);
    if (picker.DoModal() != IDOK)
        return;
    channel.background = picker.Background();
    channel.enabled = 1;
    // A background channel has no dye of its own and is stored as white.
    channel.colour = channel.background ? kWhiteColor : picker.Color();
    channel.listed = 1;
    channel.x = channel.y = 0;
    channel.brightness = channel.contrast = channel.gamma = 50;
    channel.dyeName = picker.Name().left(200).toStdU16String();
    // The combo box is about to lose this entry. With 3 entries and index 2 the new index is 1,
    // and with a single entry -1 is raised to 0.
    m_sourceIndex = std::max(0, std::min(m_sourceIndex, int(entries.size()) - 2));
    FillChannelLists();
    Changed();
}

// Makes the first pending channel the one that tints the live picture, or ends the tinting when
// there is none. If the user wants exposures restored, the camera also gets the values recorded in
// that channel.
void CDialogColorComposite::SelectPendingChannel()
{
    const int pending = FirstPending();
    m_pendingColour = pending >= 0 ? m_state.channels[std::size_t(pending)].colour : kNoColor;
    if (pending < 0 || !m_restoreExposure || !m_exposureCapable)
        return;
    const CompositeChannel& channel = m_state.channels[std::size_t(pending)];
    // A channel fresh from the Dye button has no record and leaves the camera as it is; records
    // come from captures and presets.
    if (channel.HasExposureRecord() && m_composites.camera.applyExposure)
        m_composites.camera.applyExposure(channel.exposureTime, int(channel.gain), channel.autoExposure);
}

// In files mode this recolours the selected channel. In live mode it sets the dye for the next
// capture, changing the pending channel or creating one if there is none.
void CDialogColorComposite::OnDye()
{
    if (!m_window)
        return;
    if (!m_live) {
        CompositeChannel* channel = SelectedChannelPtr();
        if (!channel || channel->background)
            return;
        QString name = QString::fromStdU16String(channel->dyeName);
        CDialogSelectColor picker(channel->colour, &name, CDialogSelectColor::IDD, m_window);
        if (picker.DoModal() != IDOK)
            return;
        channel->colour = picker.Color();
        Changed();
        return;
    }
    const int pending = FirstPending();
    const int background = BackgroundChannel();
    // The picker opens on the current tint, or on white when no channel is waiting.
    const COLORREF start = m_pendingColour.load() == kNoColor ? kWhiteColor : m_pendingColour.load();
    QString name = pending >= 0 ? QString::fromStdU16String(m_state.channels[std::size_t(pending)].dyeName) : QString();
    // The background may be chosen when there is none yet, or when the pending channel itself
    // already is the background.
    const bool allowed = background < 0 || (pending >= 0 && background == pending);
    CDialogAddImage picker(start, pending >= 0 ? &name : nullptr, allowed,
                           pending >= 0 && m_state.channels[std::size_t(pending)].background, m_window);
    if (picker.DoModal() != IDOK)
        return;
    const COLORREF colour = picker.Background() ? kWhiteColor : picker.Color();
    {
        std::unique_lock lock = Lock();
        // The new channel carries the pending marker instead of an image, which makes it show up
        // in FirstPending.
        if (pending < 0) {
            CompositeChannel channel;
            channel.image = PendingImage();
            channel.listed = 1;
            m_state.channels.push_back(channel);
        }
        // The reference is taken after push_back, which may move the vector. As nothing was
        // pending before, FirstPending finds the channel just added.
        CompositeChannel& channel = m_state.channels[std::size_t(pending >= 0 ? pending : FirstPending())];
        channel.background = picker.Background();
        channel.colour = colour;
        channel.dyeName = picker.Name().left(200).toStdU16String();
        // The hook picks this up with the next frame, so the live picture changes its tint at
        // once.
        m_pendingColour = colour;
    }
    FillChannelLists();
    UpdateCompositeControls();
    RequestComposite();
}

void CDialogColorComposite::OnSourceOrder()
{
    if (m_live || !m_window || m_state.channels.size() < 2)
        return;
    CCompositeAvaDlg dialog(m_state.channels, m_window);
    if (dialog.DoModal() != IDOK)
        return;
    const std::vector<CompositeChannel>& edited = dialog.Channels();
    bool differs = edited.size() != m_state.channels.size();
    // Only the images and their order count: the lists differ when some position holds another
    // image pointer or the lengths are unequal.
    for (std::size_t i = 0; !differs && i < edited.size(); ++i)
        differs = edited[i].image != m_state.channels[i].image;
    if (!differs)
        return;
    m_state.channels = edited;
    // A new order starts afresh: the channels return to the combo box with white, middle levels
    // and no offset.
    for (CompositeChannel& c : m_state.channels) {
        c.brightness = c.contrast = c.gamma = 50;
        c.listed = 0;
        c.colour = kWhiteColor;
        c.x = c.y = 0;
        c.background = 0;
        c.enabled = 1;
    }
    m_sourceIndex = 0;
    FillChannelLists();
    UpdateCompositeControls();
    RequestComposite();
    NotifyOwner(0);
    m_window->GetDlgItem(composite_ids::kSourceOrder)->setEnabled(m_state.channels.size() > 1);
}

// Moves the selected channel, or in All mode the whole composite, by one step; `toZero` first
// clears the offset. The lock covers the change alone and ends before Changed takes it again.
void CDialogColorComposite::MoveOffset(int dx, int dy, bool toZero)
{
    {
        std::unique_lock lock = Lock();
        // The pointers start at the whole composite's offset and turn to the channel in Selected
        // mode, so the arithmetic below is written once.
        int* x = &m_state.x;
        int* y = &m_state.y;
        if (m_mode == 1) {
            CompositeChannel* channel = SelectedChannelPtr();
            if (!channel)
                return;
            x = &channel->x;
            y = &channel->y;
        }
        if (toZero)
            *x = *y = 0;
        *x += dx;
        *y += dy;
    }
    Changed();
}

// Sets one level of the selected channel or of the whole composite. `which` is 0 for brightness, 1
// for contrast and 2 for gamma, as the sliders are numbered.
void CDialogColorComposite::SetLevel(int which, int value)
{
    value = std::clamp(value, 0, 100);
    {
        std::unique_lock lock = Lock();
        CompositeChannel* channel = m_mode == 1 ? SelectedChannelPtr() : nullptr;
        if (m_mode == 1 && !channel)
            return;
        int* levels[3] = {channel ? &channel->brightness : &m_state.brightness,
                          channel ? &channel->contrast : &m_state.contrast, channel ? &channel->gamma : &m_state.gamma};
        // An unchanged value ends here and saves a needless computation.
        if (*levels[which] == value)
            return;
        *levels[which] = value;
    }
    Changed();
}

// Puts the three levels back to the middle value 50 and leaves the offsets alone; those have their
// own button.
void CDialogColorComposite::ResetLevels()
{
    {
        std::unique_lock lock = Lock();
        CompositeChannel* channel = m_mode == 1 ? SelectedChannelPtr() : nullptr;
        if (m_mode == 1 && !channel)
            return;
        if (channel)
            channel->brightness = channel->contrast = channel->gamma = 50;
        else
            m_state.brightness = m_state.contrast = m_state.gamma = 50;
    }
    Changed();
}

// Finds levels that suit the picture. For a selected channel they come from its own image. In All
// mode they come from the composite, so it is computed once before the fit and once more with the
// fitted levels.
void CDialogColorComposite::BestFit()
{
    if (m_mode == 1) {
        CompositeChannel* channel = SelectedChannelPtr();
        if (!channel || !channel->HasFrame())
            return;
        // The fit runs before the lock is taken, so neither the frame hook nor the worker has to
        // wait for it.
        const CompositeLevels fit = CompositeBestFit(channel->image);
        {
            std::unique_lock lock = Lock();
            channel->brightness = fit.brightness;
            channel->contrast = fit.contrast;
            channel->gamma = fit.gamma;
        }
        Changed();
        return;
    }
    {
        std::unique_lock lock = Lock();
        // The flag stays set through the first computation and is cleared when the new levels are
        // stored.
        m_state.bestFitPending = true;
    }
    RequestComposite();
    if (m_live)
        return; // the worker fits, computes again and reports
    // In files mode RequestComposite has already finished, so the result can be measured here.
    // Changed then computes it again.
    const CompositeLevels fit = CompositeBestFit(m_state.result);
    m_state.brightness = fit.brightness;
    m_state.contrast = fit.contrast;
    m_state.gamma = fit.gamma;
    m_state.bestFitPending = false;
    Changed();
}

void CDialogColorComposite::SetMode(int mode)
{
    m_mode = mode == 0 ? 0 : 1;
    UpdateCompositeControls();
}

void CDialogColorComposite::OnSelectionChanged() { UpdateCompositeControls(); }

// The row is turned into a channel index first, because in files mode unlisted channels have no
// row.
void CDialogColorComposite::ToggleEnabled(int row)
{
    const std::vector<int> rows = RowChannels();
    if (row < 0 || row >= int(rows.size()))
        return;
    {
        std::unique_lock lock = Lock();
        CompositeChannel& channel = m_state.channels[std::size_t(rows[std::size_t(row)])];
        channel.enabled = !channel.enabled;
    }
    Changed();
}

// Builds the Preset menu: the fixed commands from the resource, then one entry per stored preset,
// whose id is the first preset id plus its index.
std::unique_ptr<QMenu> CDialogColorComposite::BuildPresetMenu(QWidget* parent)
{
    std::unique_ptr<QMenu> menu = BuildPopupMenu(UINT(474), parent);
    if (!menu)
        return nullptr;
    // The dialog sets its items' states below and runs the one chosen.
    LeaveMenuToOwner(menu.get());
    QList<QAction*> actions = menu->actions();
    const bool exposure = m_live && m_exposureCapable;
    // Without exposure control the first two actions of the resource go, which leaves 3 fixed ones
    // instead of 5.
    if (!exposure) {
        menu->removeAction(actions.takeFirst());
        menu->removeAction(actions.takeFirst());
    }
    // Drops whatever follows the fixed commands, so the presets are appended straight after them.
    while (actions.size() > (exposure ? 5 : 3))
        menu->removeAction(actions.takeLast());
    parlo_menu(menu.get());

    bool listedEnabled = false;
    bool pending = false;
    for (const CompositeChannel& c : m_state.channels) {
        if (!c.listed || !c.enabled)
            continue;
        listedEnabled = true;
        pending = pending || c.IsPending();
    }
    for (QAction* action : menu->actions()) {
        const UINT id = action->data().toUInt();
        if (id == ID_COMPOSITE_PRESET_EXPOSURE) {
            action->setCheckable(true);
            action->setChecked(m_restoreExposure);
        } else if (id == ID_COMPOSITE_PRESET_SAVE) {
            // Saving needs a free place and at least one enabled listed channel. Where exposures
            // are stored too, no such channel may still be pending, since its exposure is not
            // known before the capture.
            action->setEnabled(m_presets.size() < kMaxCompositePresets && listedEnabled && !(exposure && pending));
        }
    }
    // The command range holds 31 + 1 = 32 ids, so presets beyond that get no entry.
    const std::size_t count =
        std::min<std::size_t>(m_presets.size(), ID_COMPOSITE_PRESET_LAST - ID_COMPOSITE_PRESET_FIRST + 1);
    for (std::size_t i = 0; i < count; ++i) {
        QString text = m_presets[i].name;
        // A single ampersand would mark a shortcut letter; doubled, "A&B" shows as written.
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = menu->addAction(text);
        action->setData(uint(ID_COMPOSITE_PRESET_FIRST + i));
        // A live preset makes its own channels. In files mode the images are given, so a preset
        // fits only with the same number of channels.
        action->setEnabled(m_live || m_presets[i].channels.size() == m_state.channels.size());
    }
    return menu;
}

void CDialogColorComposite::OnPresetCommand(unsigned id)
{
    if (id == ID_COMPOSITE_PRESET_EXPOSURE) {
        m_restoreExposure = !m_restoreExposure;
        AppProfile().WriteInt(QStringLiteral("ColorComposite"), QStringLiteral("expo"), m_restoreExposure ? 1 : 0);
    } else if (id == ID_COMPOSITE_PRESET_SAVE) {
        SaveCompositePreset();
    } else if (id == ID_COMPOSITE_PRESET_MANAGE) {
        CCompositeManDlg manager(m_window, m_composites.presetFileDialog);
        if (manager.DoModal() == IDOK) {
            // The manager is not given this list, so after OK it is read again from the profile.
            m_presets.clear();
            LoadCompositePresets(AppProfile(), m_presets);
        }
    } else if (id >= ID_COMPOSITE_PRESET_FIRST && id <= ID_COMPOSITE_PRESET_LAST) {
        ApplyCompositePreset(id - ID_COMPOSITE_PRESET_FIRST);
    }
}

void CDialogColorComposite::SaveCompositePreset()
{
    if (m_presets.size() >= kMaxCompositePresets)
        return;
    std::vector<CompositePresetChannel> channels;
    // Only enabled channels are stored, so a preset may hold fewer than the dialog shows.
    for (int index : RowChannels()) {
        const CompositeChannel& c = m_state.channels[std::size_t(index)];
        if (!c.listed || !c.enabled)
            continue;
        channels.push_back({c.colour, c.brightness, c.contrast, c.gamma, c.x, c.y, c.background, c.autoExposure,
                            std::int32_t(c.exposureTime), std::int32_t(c.gain),
                            QString::fromStdU16String(c.dyeName)});
    }
    if (channels.empty())
        return;
    CCompositeNameDlg dialog(m_presets, QString(), m_window);
    if (dialog.DoModal() != IDOK)
        return;
    // The levels and offset of the whole composite go in beside the channels, so applying the
    // preset restores both layers.
    m_presets.push_back({dialog.Name(), m_state.brightness, m_state.contrast, m_state.gamma, m_state.x, m_state.y,
                         std::move(channels)});
    // The presets are stored as one binary value, so the complete list is written each time.
    AppProfile().WriteBinary(QStringLiteral("ColorComposite"), QStringLiteral("save"), WriteCompositePresets(m_presets));
}

// Loads a preset into the channels. In live mode the channels are remade as pending ones, to be
// captured again with the preset's dyes. In files mode the images stay, and a preset with another
// number of channels changes no channel.
void CDialogColorComposite::ApplyCompositePreset(std::size_t index)
{
    if (index >= m_presets.size())
        return;
    const CompositePreset& preset = m_presets[index];
    // Levels come from files: only those that the level tables take are used.
    auto level = [](std::int32_t value) { return std::clamp(value, 0, 100); };
    {
        std::unique_lock<std::mutex> lock;
        if (m_live) {
            lock = Lock();
            // Captured frames are freed before the resize, which may drop channels: they do not
            // free their images themselves.
            for (CompositeChannel& c : m_state.channels) {
                if (c.HasFrame())
                    DibFree(c.image);
                c.image = PendingImage();
            }
            CompositeChannel fresh;
            fresh.image = PendingImage();
            fresh.listed = 1;
            fresh.enabled = 1;
            fresh.colour = 0;
            // Going from 4 channels to 2 cuts the last two; going from 2 to 4 appends pending
            // ones.
            m_state.channels.resize(preset.channels.size(), fresh);
        }
        if (m_state.channels.size() == preset.channels.size()) {
            m_sourceIndex = 0;
            m_state.brightness = level(preset.brightness);
            m_state.contrast = level(preset.contrast);
            m_state.gamma = level(preset.gamma);
            m_state.x = preset.x;
            m_state.y = preset.y;
            for (std::size_t i = 0; i < preset.channels.size(); ++i) {
                const CompositePresetChannel& p = preset.channels[i];
                CompositeChannel& c = m_state.channels[i];
                c.colour = p.background ? kWhiteColor : p.colour;
                // The clamp turns a stored 140 into 100 and -5 into 0.
                c.brightness = level(p.brightness);
                c.contrast = level(p.contrast);
                c.gamma = level(p.gamma);
                c.x = p.x;
                c.y = p.y;
                c.background = p.background;
                c.autoExposure = p.autoExposure;
                c.exposureTime = std::uint32_t(p.exposureTime);
                c.gain = std::uint32_t(p.gain);
                c.dyeName = p.dyeName.left(200).toStdU16String();
                c.listed = 1;
                c.enabled = 1;
            }
        }
    }
    // Called with the lock released: it may pass the first channel's exposure to the camera.
    if (m_live)
        SelectPendingChannel();
    FillChannelLists();
    Changed();
}

// Runs a command of the Item menu. Live commands free frames or remove channels, while the files
// commands return images to the combo box and free nothing.
void CDialogColorComposite::OnItemCommand(unsigned id)
{
    if (id == ID_COMPOSITE_EXPORT) {
        ExportSelected();
        return;
    }
    const int selected = SelectedChannel();
    if (m_live) {
        {
            std::unique_lock lock = Lock();
            // Turns a captured channel back into a pending one; its dye, levels and offset stay
            // for the next capture.
            auto freeFrame = [](CompositeChannel& c) {
                if (c.HasFrame())
                    DibFree(c.image);
                c.image = PendingImage();
            };
            if (id == ID_COMPOSITE_DELETE_ITEM && selected >= 0) {
                CompositeChannel& c = m_state.channels[std::size_t(selected)];
                // The frame must go before erase, which would lose the last pointer to it.
                if (c.HasFrame())
                    DibFree(c.image);
                m_state.channels.erase(m_state.channels.begin() + selected);
            } else if (id == ID_COMPOSITE_DELETE_IMAGE && selected >= 0) {
                if (m_state.channels[std::size_t(selected)].HasFrame())
                    freeFrame(m_state.channels[std::size_t(selected)]);
            } else if (id == ID_COMPOSITE_DELETE_ALL_IMAGES) {
                for (CompositeChannel& c : m_state.channels)
                    freeFrame(c);
            } else if (id == ID_COMPOSITE_DELETE_ALL_ITEMS) {
                for (CompositeChannel& c : m_state.channels)
                    if (c.HasFrame())
                        DibFree(c.image);
                m_state.channels.clear();
            } else {
                // An unknown command, or one that lacks its selection, leaves without a new
                // composite; the lock is released on return.
                return;
            }
        }
        // The first pending channel may have changed, so the tint and exposure are chosen again
        // before the lists are rebuilt.
        SelectPendingChannel();
        FillChannelLists();
        UpdateCompositeControls();
        RequestComposite();
        return;
    }
    if (id == ID_COMPOSITE_DELETE && selected >= 0) {
        CompositeChannel& c = m_state.channels[std::size_t(selected)];
        // The image stays in the vector and moves from the list back to the combo box.
        c.listed = 0;
        c.brightness = c.contrast = c.gamma = 50;
        c.colour = kWhiteColor;
        c.background = 0;
        c.enabled = 1;
        FillChannelLists();
        // The inner maximum keeps the upper bound at 0 or more when the combo box has no entries.
        m_sourceIndex = std::clamp(m_sourceIndex, 0, std::max(0, int(ComboChannels().size()) - 1));
        FillChannelLists();
        UpdateCompositeControls();
        RequestComposite();
        NotifyOwner(0);
    } else if (id == ID_COMPOSITE_RESET && !RowChannels().empty()) {
        for (CompositeChannel& c : m_state.channels) {
            c.brightness = c.contrast = c.gamma = 50;
            c.listed = 0;
            c.x = c.y = 0;
            c.colour = kWhiteColor;
            c.background = 0;
            c.enabled = 1;
        }
        m_state.x = m_state.y = 0;
        m_sourceIndex = 0;
        m_mode = 1;
        m_state.brightness = m_state.contrast = m_state.gamma = 50;
        m_state.bestFitPending = false;
        // With no channel listed there is nothing to blend, so the result is blanked directly
        // instead of being computed.
        if (m_state.result)
            std::memset(DibBits(m_state.result), 0,
                        CompositeRowBytes(m_state.width, m_state.result->biBitCount) * std::size_t(m_state.height));
        if (auto* radio = m_window->Item<QRadioButton>(composite_ids::kSelected))
            radio->setChecked(true);
        FillChannelLists();
        UpdateCompositeControls();
        // Code 1 makes the owner let go of its output window, and NotifyOwner then forgets the
        // view.
        NotifyOwner(1);
    }
}

// Gives the owner a separate picture of the selected channel with its own levels applied. The copy
// is made under the lock, and the owner is told after it has ended, so the worker is not held up
// by what the owner does.
void CDialogColorComposite::ExportSelected()
{
    const int selected = SelectedChannel();
    if (selected < 0)
        return;
    DibHandle copy;
    double pixelSize = 0.0;
    {
        std::unique_lock lock = Lock();
        const CompositeChannel& c = m_state.channels[std::size_t(selected)];
        if (!c.HasFrame())
            return; // a pending channel has no image yet
        if (m_live) {
            copy.reset(DibCreate(m_state.width, m_state.height, 24));
            // Copies the smaller of the two strides per row, so neither picture is read or written
            // past its rows.
            if (copy)
                std::memcpy(DibBits(copy.get()), DibBits(c.image),
                            std::min(DibStride(copy.get()), DibStride(c.image)) * std::size_t(m_state.height));
        } else {
            // The complete block is copied, header included, so the export keeps the source's
            // depth.
            copy.reset(DibAllocate(DibBlockSize(c.image)));
            if (copy)
                std::memcpy(copy.get(), c.image, DibBlockSize(c.image));
        }
        if (copy && !m_state.bestFitPending && !c.NeutralLevels())
            ApplyBrightnessContrastGamma(copy.get(), c.brightness, c.contrast, c.gamma);
        pixelSize = c.pixelSize;
    }
    if (!copy)
        return;
    // A record of its own, so the dialog's m_record goes on describing the composite.
    CompositeResultRecord record;
    record.image = copy.release();
    record.resolution = pixelSize;
    NotifyOwner(2, &record);
    DibFree(record.image); // the owner took it over unless it left it
}

QString CDialogColorComposite::GetItemTip(int row) const
{
    const std::vector<int> rows = RowChannels();
    if (row < 0 || row >= int(rows.size()))
        return {};
    const CompositeChannel& c = m_state.channels[std::size_t(rows[std::size_t(row)])];
    QString dye = QString::fromStdU16String(c.dyeName);
    // The channel's own dye name comes first. Without one, a known dye of exactly the same colour
    // lends its name.
    if (dye.isEmpty()) {
        const auto found = m_dyeNames.find(c.colour);
        if (found != m_dyeNames.end())
            dye = found->second;
    }
    // The bytes are shown as red, green, blue: 0x00FF00 reads 0, 255, 0.
    QString tip = QString::asprintf("%s: %hhu, %hhu, %hhu", qUtf8Printable(Text(u"ids_color")),
                                    static_cast<unsigned char>(c.colour & 0xFF),
                                    static_cast<unsigned char>((c.colour >> 8) & 0xFF),
                                    static_cast<unsigned char>((c.colour >> 16) & 0xFF));
    if (!dye.isEmpty())
        tip += QStringLiteral("; %1: %2").arg(Text(u"ids_dye"), dye);
    if (m_live && m_exposureCapable && c.HasExposureRecord()) {
        // Automatic exposure is named as such, because its stored time and gain are zeros.
        if (c.autoExposure)
            tip += QStringLiteral("; %1").arg(Text(u"ids_autoe"));
        else
            tip += QStringLiteral("; %1: %2; %3: %4")
                       .arg(Text(u"ids_expti"), FormatCompositeExposure(m_composites.camera, c.exposureTime),
                            Text(u"ids_gain"))
                       .arg(c.gain);
    }
    return tip;
}

// Code 1 says that a best fit has changed the levels, so the sliders must follow. Code 0 says that
// a composite is ready for the owner.
void CDialogColorComposite::OnWorkerMessage(std::uintptr_t code)
{
    if (code == 1) {
        UpdateCompositeControls();
        return;
    }
    // Several results may be waiting in the message queue. The first message takes the whole count
    // and tells the owner once; the others find 0 and do nothing.
    if (m_resultCounter.load() > 0) {
        m_resultCounter.exchange(0);
        NotifyOwner(0);
    }
}

// The worker's thread function: it sleeps until something is dirty, computes, posts, and ends when
// m_running is cleared. It holds the mutex while computing, so the hook and the UI's locked
// sections wait for that time.
void CDialogColorComposite::WorkerLoop()
{
    for (;;) {
        std::unique_lock lock(*m_mutex);
        m_wake.wait(lock, [this] { return !m_running || m_dirty; });
        // The stop is tested before the work, so a close does not wait for one more composite.
        if (!m_running)
            return;
        // Cleared before computing. As the mutex stays held, a later change can only set it again
        // afterwards, and it then brings another round.
        m_dirty = false;
        ComputeComposite(m_state);
        if (m_state.bestFitPending) {
            const CompositeLevels fit = CompositeBestFit(m_state.result);
            m_state.brightness = fit.brightness;
            m_state.contrast = fit.contrast;
            m_state.gamma = fit.gamma;
            m_state.bestFitPending = false;
            // The first pass served to measure the picture; this one applies the fitted levels.
            ComputeComposite(m_state);
            // Posted before the result's own message, so the sliders are told of the new levels
            // first.
            PostMessage(m_window.data(), wm::CompositeWorker, 1, 0);
        }
        // Counted before the post, so the message finds at least this one result.
        ++m_resultCounter;
        PostMessage(m_window.data(), wm::CompositeWorker, 0, 0);
    }
}

// Stops and joins the worker; when it was not started or is already joined, nothing happens. The
// caller must not hold the mutex, which the worker needs to wake up and leave.
void CDialogColorComposite::StopWorker()
{
    if (!m_worker.joinable())
        return;
    {
        // Changed under the mutex, so the worker cannot miss the wake-up between testing the flag
        // and going to sleep.
        std::unique_lock lock(*m_mutex);
        m_running = false;
    }
    m_wake.notify_all();
    m_worker.join();
}

void CDialogColorComposite::RemoveFrameHook()
{
    // Removal waits for a running call of the hook; the hook may wait for our
    // mutex, so it is removed before the mutex is taken.
    if (m_hookSource)
        velcor_frame_pre(static_cast<HVELCOR>(m_hookSource), 0, &CDialogColorComposite::CompositeFrameHook, nullptr);
    m_hookSource = nullptr;
}

// Ends the opening; both the close event and the window's destructor come here, and the second
// call returns at once. The order matters: the hook and the worker use the buffers, so both are
// gone before these are freed.
void CDialogColorComposite::OnDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Lets a hook call that starts from now on return before it takes the mutex.
    m_windowExists = false;
    RemoveFrameHook();
    StopWorker();
    {
        std::unique_lock lock = Lock();
        DibFree(m_state.result);
        m_state.result = nullptr;
        m_state.frameBuffer = nullptr;
        m_frameBuffer.reset();
        // Live frames are the dialog's own copies. Images in files mode were only borrowed and are
        // left alone.
        if (m_live)
            for (CompositeChannel& c : m_state.channels)
                if (c.HasFrame())
                    DibFree(c.image);
        m_state.channels.clear();
        m_pendingColour = kNoColor;
    }
    m_liveFrame = nullptr;
    m_window = nullptr;
    // The last message carries the owner's own fields back, but no image, since the result has
    // just been freed. SendMessage returns after the owner has handled it, so a local record is
    // enough.
    CompositeResultRecord record = m_record;
    record.image = nullptr;
    if (m_owner)
        SendMessage(m_owner, wm::CompositeResult, WPARAM(&record), 3);
}

// Sees a camera frame before it is shown: it keeps an untinted copy for the composite, then tints
// the frame in place with the dye of the pending channel. With no pending colour the frame passes
// unchanged.
void CDialogColorComposite::CompositeFrameHook(void* user, std::uint8_t* pixels, std::int32_t width,
                                               std::int32_t height, std::int32_t bitsPerChannel)
{
    auto* dialog = static_cast<CDialogColorComposite*>(user);
    if (!dialog || !dialog->m_windowExists.load())
        return;
    // Read once, so the test and the tint use the same colour even if the user picks another in
    // between.
    const COLORREF pending = dialog->m_pendingColour.load();
    // The copy below trusts these figures, so a frame of another size or depth is passed over; the
    // buffer holds 8 bits per channel.
    if (pending == kNoColor || width != dialog->m_state.width || height != dialog->m_state.height || bitsPerChannel != 8)
        return;
    {
        std::unique_lock lock(*dialog->m_mutex);
        // OnDestroy or a failed allocation may have left no buffer.
        if (!dialog->m_frameBuffer)
            return;
        // Copied before the tint, since the composite applies the channel's dye itself.
        std::memcpy(DibBits(dialog->m_frameBuffer.get()), pixels,
                    CompositeRowBytes(width, 24) * std::size_t(height));
        dialog->m_dirty = true;
    }
    dialog->m_wake.notify_all();
    // The tint touches only the caller's pixels, so it runs after the lock has ended.
    TintImageWithDye(pixels, width, height, bitsPerChannel, pending);
}
