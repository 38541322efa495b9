#pragma once
// File > Open: the program's file dialog with a panel that previews the file
// under the cursor and shows its path and pixel size. The dialog only collects
// names; opening them is the caller's work.

#include <QFileDialog>

class CBitmapPreview;
class QCheckBox;
class QLabel;

class COpenDlg : public QFileDialog
{
    Q_OBJECT
public:
    // Control ids of the panel.
    static constexpr int kPreviewId = 1000;
    static constexpr int kPreviewCheckId = 1001;
    static constexpr int kCurrentFileId = 1002;
    static constexpr int kWidthId = 1004;
    static constexpr int kHeightId = 1007;

    // `telescopeFiles`: the preview reads SER movies and FITS images (the telescope
    // program).
    explicit COpenDlg(bool telescopeFiles, QWidget* parent = nullptr);

    // The file dialog's notifications.
    void OnFileNameChange(const QString& path);
    void OnFolderChange();
    // The "Preview" check box.
    void OnPreviewToggle();

    bool PreviewEnabled() const { return m_previewEnabled; }
    CBitmapPreview* Preview() const { return m_preview; }
    QString CurrentFileText() const;
    QString WidthText() const;
    QString HeightText() const;

private:
    void ClearPanel();

    CBitmapPreview* m_preview = nullptr;
    QCheckBox* m_previewCheck = nullptr;
    QLabel* m_currentFile = nullptr;
    QLabel* m_width = nullptr;
    QLabel* m_height = nullptr;
    bool m_previewEnabled = true;
    QString m_lastPath;
};
