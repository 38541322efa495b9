#pragma once
// The dark-field and flat-field groups: capture a correction over a number of
// frames, switch it on and off, follow the capture's progress, and import and
// export it as a file. The camera does the work for camera-SDK cameras, the
// capture library (or a bridge chip) for the other sources; the groups only start,
// switch and show.

#include "camera/BalanceGroupDlg.h"

#include <cstdint>
#include <functional>
#include <string>

class QLineEdit;

class CCorrectionGroupDlg : public CBalanceGroupDlg
{
    Q_OBJECT
public:
    // Asks for a file to open (save false) or to save to, with the filter in the
    // program's "name|patterns|...||" form and the default extension; an empty
    // answer cancels. Tests put their own in place of the file dialogs; an empty
    // one restores them.
    using PathChooser = std::function<QString(QWidget* owner, bool save, const QString& filter, const QString& extension)>;
    void SetPathChooser(PathChooser chooser) { m_chooser = std::move(chooser); }

    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void ReloadValues(int resetMode) override;
    LRESULT OnMessage(Message& m) override;

    // The capture library's progress of a capture it runs: "done / total", and
    // once the total is 0 the switch and Export follow whether a correction exists.
    void ShowLibraryCaptureProgress(unsigned done, unsigned total);
    // The count a capture would take now (the frame-count rule on the edit).
    unsigned FrameCount() const;
    void OnEnable();
    void OnCapture();
    void OnImport();
    void OnExport();

protected:
    struct Ids
    {
        int enable;
        int capture;
        const char* section; // profile section of the frame count
    };
    CCorrectionGroupDlg(const CameraState& state, Ids ids);

    const Ids& ids() const { return m_ids; }
    QLineEdit* CountEdit() const;
    void* Handle() const; // the capture handle, of any source kind
    camsdk::ICameraDevice* SdkCamera() const { return Device(); }
    // Shows a state word: "Enable", "Export..." and the progress.
    void ShowStateWord(std::int32_t word);
    void SetEnableAndExport(bool ticked, bool enabled);
    void SetProgress(const QString& text);

    // What the two groups do apart.
    virtual void SwitchCorrection(bool on) = 0;
    virtual void StartCapture(unsigned count) = 0;
    // The file filter and default extension of this source.
    virtual QString Filter() const = 0;
    virtual QString Extension() const = 0;
    virtual HRESULT Import(const std::u16string& path) = 0;
    virtual HRESULT Export(const std::u16string& path) = 0;
    // The capture library holds a correction of this kind for the source.
    virtual bool LibraryHasCorrection() const = 0;
    virtual void AfterImport() {}
    virtual void AfterExport() {}

private:
    QString ChoosePath(bool save);

    const Ids m_ids;
    PathChooser m_chooser;
};

class CCameraDfcDlg : public CCorrectionGroupDlg
{
    Q_OBJECT
public:
    explicit CCameraDfcDlg(const CameraState& state);
    int TemplateId() const override { return 1348; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERADFC"); }
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    // The camera's state word shown again (camera-SDK cameras only).
    void RefreshDfcState();

protected:
    void SwitchCorrection(bool on) override;
    void StartCapture(unsigned count) override;
    QString Filter() const override;
    QString Extension() const override;
    HRESULT Import(const std::u16string& path) override;
    HRESULT Export(const std::u16string& path) override;
    bool LibraryHasCorrection() const override;
};

class CCameraFfcDlg : public CCorrectionGroupDlg
{
    Q_OBJECT
public:
    explicit CCameraFfcDlg(const CameraState& state);
    int TemplateId() const override { return 1565; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERAFFC"); }
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    void RefreshFfcState();

protected:
    void SwitchCorrection(bool on) override;
    void StartCapture(unsigned count) override;
    QString Filter() const override;
    QString Extension() const override;
    HRESULT Import(const std::u16string& path) override;
    HRESULT Export(const std::u16string& path) override;
    bool LibraryHasCorrection() const override;
    void AfterImport() override;
    void AfterExport() override;

private:
    bool Supported() const;
    bool SamBridge() const;
    bool HisBridge() const;
};
