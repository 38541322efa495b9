/*
 * Carries one stacking job from submission to delivery across two threads. The constructor
 * prepares a zeroed result block for images in memory, OnInitDialog turns browser items into
 * paths, and Submit hands either kind of input to the engine with a static callback. That callback
 * allocates a block or posts wm::EdfProgress, so the bar, the delivery and the closing are all
 * handled in OnMessage. A file job delivers a block allocated during the job, while a job in
 * memory fills m_result.
 */
#include "compose/focus/EDFProgessDlg.h"

#include "core/ErrorBoxes.h"
#include "compose/edf/EdfApi.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "view/ImageResults.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Bytes of a 24-bit bitmap with its header, each row padded to a multiple of four. Width 5 and
// height 2 give (120 + 31) / 32 = 4 words, or 16 bytes a row, so 32 + 40 = 72 bytes. The 64-bit
// product keeps 24 * width from overflowing; the height must already be positive.
std::size_t ResultBlockSize(std::int32_t width, std::int32_t height)
{
    return std::size_t(height) * std::size_t((24 * std::int64_t(width) + 31) / 32) * 4 + sizeof(BITMAPINFOHEADER);
}

} // namespace

CEDFProgessDlg::CEDFProgessDlg(int source, const std::vector<PackedDib*>& images, int method, int alignMode,
                               const EdfSheetParams& parameters, bool captured, double resolution,
                               std::vector<EdfBrowseItem> browseItems, QObject* mainFrame, EdfJobRunner& engine,
                               QWidget* parent)
    : MessageReceiver<CDialog>(parent), m_engine(engine), m_source(source), m_method(method), m_alignMode(alignMode),
      m_parameters(EdfEngineParams(parameters)), m_captured(captured), m_resolution(resolution), m_images(images),
      m_browseItems(std::move(browseItems)), m_mainFrame(mainFrame)
{
    setWindowTitle(parlo_string(QStringLiteral("ids_edf")));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QString::number(kBarId));
    m_bar->setTextVisible(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QString::number(kCancelId));
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    layout->addLayout(row);
    resize(360, 90);

    // The result block of a job in memory: 24 bits, the first image's size.
    if (m_source != 0 && !m_images.empty() && m_images.front()) {
        const PackedDib* first = m_images.front();
        // A negative height marks rows stored top down; the size needs its absolute value, and the
        // copied header keeps the sign.
        const std::int32_t height = first->biHeight < 0 ? -first->biHeight : first->biHeight;
        const std::size_t size = ResultBlockSize(first->biWidth, height);
        m_result.reset(DibAllocate(size));
        if (m_result) {
            std::memset(m_result.get(), 0, size);
            std::memcpy(m_result.get(), first, sizeof(BITMAPINFOHEADER));
            // The first image may have another depth and a colour table; with these fields set
            // anew the pixels follow the header directly.
            m_result->biBitCount = 24;
            m_result->biClrUsed = 0;
            m_result->biCompression = 0;
            m_result->biSizeImage = std::uint32_t(size - sizeof(BITMAPINFOHEADER));
        }
    }
}

CEDFProgessDlg::~CEDFProgessDlg()
{
    {
        // Waits for a callback that is just posting; a later one finds m_posting false and posts
        // nothing.
        std::lock_guard lock(m_postMutex);
        m_posting = false;
    }
    // A job still running would report to a dialog that is gone.
    if (m_submitted && !m_closing)
        m_engine.Cancel();
}

void CEDFProgessDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_EDF_SELECT"));
    m_bar->setRange(0, 100);
    if (m_source == 0) {
        m_paths = EdfSourcePaths(m_browseItems);
        for (const QString& path : m_paths)
            m_pathCopies.emplace_back(reinterpret_cast<const char16_t*>(path.utf16()), std::size_t(path.size()));
    }
    Submit();
}

void CEDFProgessDlg::Submit()
{
    m_bar->setValue(0);
    // The method sits in the low byte and the alignment above it: alignment 2 with method 1 gives
    // 513.
    const std::uint32_t mode = std::uint32_t(m_alignMode) * 256 + std::uint32_t(m_method);
    const auto user = reinterpret_cast<std::uintptr_t>(this);
    const std::size_t count = m_source == 0 ? m_pathCopies.size() : m_images.size();
    // The engine's job record holds at most 512 images.
    if (count > EDF_MAX_IMAGES) {
        if (m_source == 0)
            PostMessage(m_mainFrame, wm::WorkerError, WPARAM(LPARAM(EDF_ERR_COUNT)));
        // Submit runs inside OnInitDialog, so the closing is put off until the event loop runs.
        QTimer::singleShot(0, this, [this] { EndDialog(IDCANCEL); });
        return;
    }
    if (m_source == 0) {
        // This array is gone when Submit returns; the strings it points to stay in m_pathCopies as
        // long as the dialog.
        std::vector<const char16_t*> names;
        for (const std::u16string& path : m_pathCopies)
            names.push_back(path.c_str());
        m_submitted = true;
        m_engine.SubmitFiles(names.data(), std::uint32_t(names.size()), mode, &m_parameters, &EdfDialogCallback, user);
        return;
    }
    if (!m_result) {
        // Without its result block the job cannot run: say so instead of waiting.
        QTimer::singleShot(0, this, [this] {
            ShowOutOfMemoryBox();
            EndDialog(IDCANCEL);
        });
        return;
    }
    // These point past header and colour table straight into the caller's images, which the dialog
    // does not own.
    std::vector<const std::uint8_t*> pixels;
    for (const PackedDib* image : m_images)
        pixels.push_back(reinterpret_cast<const std::uint8_t*>(image) + DibPixelOffset(image));
    const std::int32_t height = m_result->biHeight < 0 ? -m_result->biHeight : m_result->biHeight;
    m_submitted = true;
    m_engine.SubmitImages(pixels.data(), std::uint32_t(pixels.size()), m_result->biWidth, height, mode, &m_parameters,
                    reinterpret_cast<std::uint8_t*>(m_result.get()) + DibPixelOffset(m_result.get()),
                    &EdfDialogCallback, user);
}

void* CEDFProgessDlg::EdfDialogCallback(void* image, std::int32_t width, std::int32_t height, std::uintptr_t user,
                                        std::int32_t status)
{
    // A request for a block does not touch the dialog, so it needs no lock.
    if (status == EDF_NEED_BLOCK)
        return DibAllocate(ResultBlockSize(width, height));
    auto* dialog = reinterpret_cast<CEDFProgessDlg*>(user);
    // The dialog outlives its job (each way out waits for the engine), but stops
    // taking reports as it goes.
    std::lock_guard lock(dialog->m_postMutex);
    if (dialog->m_posting)
        PostMessage(dialog, wm::EdfProgress, WPARAM(image), LPARAM(status));
    return nullptr;
}

LRESULT CEDFProgessDlg::OnMessage(Message& m)
{
    if (m.id != wm::EdfProgress)
        return 0;
    const int status = int(m.lParam);
    if (m_closing) {
        // A file job's result that came in while the dialog was closing: its
        // block is ours to free.
        if (m_source == 0 && status >= 0 && status <= 100 && m.wParam != 0)
            DibFree(reinterpret_cast<PackedDib*>(m.wParam));
        return 0;
    }
    if (status < 0) {
        StopAndClose();
        if (m_source == 0) {
            QString path;
            // With the two file errors below, wParam is the index of the file that failed, not a
            // block to free.
            const auto index = std::size_t(m.wParam);
            if ((status == EDF_ERR_OPEN || status == EDF_ERR_SIZE) && index < std::size_t(m_paths.size()))
                path = m_paths[qsizetype(index)];
            PostMessage(m_mainFrame, wm::WorkerError, WPARAM(LPARAM(status)), 0,
                        status == EDF_ERR_OPEN || status == EDF_ERR_SIZE ? MakeBlock(path) : nullptr);
        }
        return 0;
    }
    if (status > 100)
        return 0;
    m_bar->setValue(status);
    if (m.wParam == 0)
        return 0;
    // A nonzero wParam ends the job. For files it is the block itself, which the delivery now
    // owns; for images in memory it is only the signal to move m_result out.
    FocusStackDelivery delivery;
    delivery.record = FocusStackResult{m_resolution, m_captured};
    if (m_source == 0)
        delivery.image.reset(reinterpret_cast<PackedDib*>(m.wParam));
    else
        delivery.image = std::move(m_result);
    PostMessage(m_mainFrame, wm::EdfResult, 0, 0, MakeBlock(std::move(delivery)));
    StopAndClose();
    return 0;
}

void CEDFProgessDlg::StopAndClose()
{
    if (m_closing)
        return;
    // Set before Cancel, so that reports still queued are dropped by OnMessage and a second call
    // returns at once.
    m_closing = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_submitted)
        m_engine.Cancel();
    QApplication::restoreOverrideCursor();
    // IDCANCEL is the code after a success too; the main frame learns the outcome from the posted
    // message.
    EndDialog(IDCANCEL);
}

void CEDFProgessDlg::OnCancel()
{
    StopAndClose();
}
