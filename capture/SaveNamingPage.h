#pragma once
// The preference pages that say where captures and recordings go and how they are
// named: quick save, the astronomy edition's automatic capture, recording, and the
// ordinary edition's quick recording. The first three share one naming block (a
// folder, a name format, a title, a file type, a subfolder rule and the sample path
// these give); nothing is stored until every field of a page has passed its check.

#include "capture/OutputFolders.h"
#include "core/CaptureOffers.h"
#include "ui/PropertySheet.h"

#include <QStringList>

class CMFCEditBrowseCtrlEx;
class CSpinButtonCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
struct StartupSettings;

// The control ids of the naming block (the object names of its widgets).
namespace naming_ids {
inline constexpr int kFolder = 1039;
inline constexpr int kTitle = 1012;
inline constexpr int kFileType = 1015;
inline constexpr int kSample = 1068;
inline constexpr int kNameFormat = 1143;
inline constexpr int kSubfolder = 1501;
inline constexpr int kRename = 1059;
} // namespace naming_ids

// The block itself. A page gives its file types, its subfolder list and how its
// sample is built; the block keeps the sample current and checks folder and title.
class CSaveNamingPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    CMFCEditBrowseCtrlEx* FolderBrowse() const { return m_folder; }
    QLineEdit* FolderEdit() const;
    QComboBox* NameFormatBox() const { return m_nameFormat; }
    QLineEdit* TitleEdit() const { return m_title; }
    QComboBox* FileTypeBox() const { return m_fileType; }
    QComboBox* SubfolderBox() const { return m_subfolder; }
    QLabel* SampleText() const { return m_sample; }
    // What the folder must pass to be taken; empty (the default) asks the file system.
    void SetWritableFolderProbe(WritableFolderProbe mayWrite) { m_mayWrite = std::move(mayWrite); }

protected:
    // `eightSubfolders`: the target and date combinations, else none and two dates.
    // `offers`: the program's capture folder, file types and naming defaults.
    CSaveNamingPage(const char* titleKey, bool eightSubfolders, const CaptureOffers& offers, QWidget* parent);

    // Fills the block: the folder of `section` (made when missing), the naming, the
    // file types with the entry at `typeIndex` selected; then shows the sample.
    void InitNaming(const QString& section, int nameFormat, const QString& title, const QStringList& types,
                    int typeIndex, int subfolder);

    // The sample path of the block's current values, or an empty text when the
    // title is not a valid file name (then "ids_filenr" was shown).
    void UpdateSample();
    // `folder` is the sample's folder, subfolder included.
    virtual QString SampleFile(const QString& folder, const QString& title, int nameFormat) const = 0;
    virtual QString SampleFolder(const QString& folder, int subfolder) const = 0;

    // The folder checked and qualified; false when a message was shown.
    bool ReadFolder(QString& folder);
    // The title trimmed; "ids_filenr" with the focus on the edit for one a file
    // name cannot hold.
    bool ReadTitle(QString& title);

    // The layout below the naming block, for the page's own controls.
    class QGridLayout* Grid() const { return m_grid; }
    int NextRow() { return m_row++; }

    void OnNamingChanged();

    const CaptureOffers m_offers;

private:
    bool m_eightSubfolders;
    bool m_filled = false;
    CMFCEditBrowseCtrlEx* m_folder;
    QComboBox* m_nameFormat;
    QLineEdit* m_title;
    QComboBox* m_fileType;
    QComboBox* m_subfolder;
    QLabel* m_sample;
    class QGridLayout* m_grid;
    int m_row = 0;
    WritableFolderProbe m_mayWrite;
};

// Quick save and the ordinary edition's automatic capture.
class CQuickSavePage : public CSaveNamingPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1260;
    // The help text under the naming.
    static constexpr int kHelpId = 1104;
    // The rename question is `settings`' own, which Apply changes in place.
    CQuickSavePage(const CaptureOffers& offers, StartupSettings& settings, QWidget* parent = nullptr);
    bool OnApply() override;
    QCheckBox* RenameBox() const { return m_rename; }

protected:
    void OnInitDialog() override;
    QString SampleFile(const QString& folder, const QString& title, int nameFormat) const override;
    QString SampleFolder(const QString& folder, int subfolder) const override;

private:
    StartupSettings& m_settings;
    QCheckBox* m_rename;
};

// The astronomy edition's automatic capture. `fitsOnly`: the live camera captures
// RAW frames, which are kept as FITS files.
class CAutoastroPage : public CSaveNamingPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1386;
    enum : int { kEveryFrame = 1197, kAtInterval = 1207, kInterval = 1027, kIntervalSpin = 1149,
                 kCountCheck = 1030, kCount = 1034, kCountSpin = 1167 };
    CAutoastroPage(bool fitsOnly, const CaptureOffers& offers, QWidget* parent = nullptr);
    bool OnApply() override;

protected:
    void OnInitDialog() override;
    QString SampleFile(const QString& folder, const QString& title, int nameFormat) const override;
    QString SampleFolder(const QString& folder, int subfolder) const override;

private:
    bool m_fitsOnly;
    QRadioButton* m_everyFrame;
    QRadioButton* m_atInterval;
    QLineEdit* m_interval;
    CSpinButtonCtrl* m_intervalSpin;
    QCheckBox* m_countCheck;
    QLineEdit* m_count;
    CSpinButtonCtrl* m_countSpin;
};

// Video recording in the astronomy edition.
class CRecordPage : public CSaveNamingPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1383;
    enum : int { kTimeCheck = 1066, kTime = 1086, kTimeSpin = 1498, kFrameCheck = 1172, kFrames = 1089,
                 kFrameSpin = 1114, kOptions = 1092 };
    explicit CRecordPage(const CaptureOffers& offers, QWidget* parent = nullptr);
    bool OnApply() override;

protected:
    void OnInitDialog() override;
    QString SampleFile(const QString& folder, const QString& title, int nameFormat) const override;
    QString SampleFolder(const QString& folder, int subfolder) const override;

private:
    void UpdateEnabling();

    QCheckBox* m_rename;
    QCheckBox* m_timeCheck;
    QLineEdit* m_time;
    CSpinButtonCtrl* m_timeSpin;
    QCheckBox* m_frameCheck;
    QLineEdit* m_frames;
    CSpinButtonCtrl* m_frameSpin;
    class QPushButton* m_options;
};

// Quick recording in the ordinary edition: whether to ask for a name, and the
// capture library's file-name and folder options.
class CQuickRecordPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1482;
    enum : int { kQuickRecord = 1066, kRename = 1059, kHelp = 1141, kFileOptions = 1478, kDirOptions = 1589 };
    explicit CQuickRecordPage(QWidget* parent = nullptr);
    bool OnApply() override;

protected:
    void OnInitDialog() override;

private:
    QCheckBox* m_quickRecord;
    QCheckBox* m_rename;
};

// A whole number typed into a limit field, in [low, high]. Otherwise the field
// gets the focus and "ids_integerinvalid" or "ids_outofrange" is shown.
bool ReadBoundedField(QLineEdit* edit, int low, int high, int& value);
