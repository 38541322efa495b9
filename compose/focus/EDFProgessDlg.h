#pragma once
// The progress dialog of a focus-stacking job over stored images: it submits the
// job to the engine, shows the engine's progress and hands the result (or, for a
// job of files, the error) to the main frame. Every way out waits for the engine
// to stop the job, so no report of it arrives after the dialog has closed.

#include "compose/focus/EdfWizardValues.h"
#include "imaging/PackedDib.h"
#include "platform/PostedMessage.h"
#include "ui/Dialog.h"

#include <QStringList>

#include <mutex>
#include <vector>

class EdfJobRunner;
class QProgressBar;

class CEDFProgessDlg : public MessageReceiver<CDialog>
{
    Q_OBJECT
public:
    static constexpr int IDD = 1265;
    static constexpr int kBarId = 1169;
    static constexpr int kCancelId = 1216;

    // Source 0 stacks the files of `browseItems`; sources 1 and 2 stack `images`
    // (all of the first one's size). Results and errors go to `mainFrame`; `engine`
    // runs the job.
    CEDFProgessDlg(int source, const std::vector<PackedDib*>& images, int method, int alignMode,
                   const EdfSheetParams& parameters, bool captured, double resolution,
                   std::vector<EdfBrowseItem> browseItems, QObject* mainFrame, EdfJobRunner& engine,
                   QWidget* parent = nullptr);
    ~CEDFProgessDlg() override;

    QProgressBar* ProgressBar() const { return m_bar; }
    const QStringList& Paths() const { return m_paths; }
    // True once a job went to the engine.
    bool Submitted() const { return m_submitted; }

    LRESULT OnMessage(Message& m) override;

    // The engine's callback: user is the dialog.
    static void* EdfDialogCallback(void* image, std::int32_t width, std::int32_t height, std::uintptr_t user,
                                   std::int32_t status);

protected:
    void OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override {}

private:
    void Submit();
    // Wait cursor, the engine stops the job, then the dialog closes.
    void StopAndClose();

    EdfJobRunner& m_engine;
    const int m_source;
    const int m_method;
    const int m_alignMode;
    const EdfParams m_parameters;
    const bool m_captured;
    const double m_resolution;
    std::vector<PackedDib*> m_images;
    std::vector<EdfBrowseItem> m_browseItems;
    QStringList m_paths;
    std::vector<std::u16string> m_pathCopies;
    DibHandle m_result;
    QObject* m_mainFrame;
    QProgressBar* m_bar;
    bool m_submitted = false;
    bool m_closing = false;
    // The engine's thread posts reports only while this is set.
    std::mutex m_postMutex;
    bool m_posting = true;
};
