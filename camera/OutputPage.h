#pragma once
// The output page of the trigger options sheet: triggered frames are shown in the
// video window, opened as new windows or saved to disk, and for saving the folder,
// subfolder scheme, prefix, name format and file type, with a sample name.

#include "camera/TriggerSheetContext.h"
#include "core/SequenceSettings.h"
#include "ui/PropertySheet.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class COutputPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    static constexpr int TemplateId() { return 1611; }
    static constexpr int kVideoRadio = 1638, kWindowRadio = 1492, kDiskRadio = 1495;
    static constexpr int kFolder = 1039, kSubfolder = 1501, kNameFormat = 1143, kNumberBox = 1059;
    static constexpr int kNumber = 1041, kNumberUpDown = 1149, kPrefix = 1012, kFileType = 1015, kSample = 1068;

    explicit COutputPage(const TriggerSheetContext& context, QWidget* parent = nullptr);

    bool OnApply() override;
    void OnModeRadio(int mode);
    void OnFileTypeChanged();
    // Any change of what the sample is made of.
    void OnSampleInputChanged();

    const QStringList& FileTypes() const { return m_fileTypes; }

protected:
    void OnInitDialog() override;

private:
    bool IsRaw() const { return m_context.captureFormat == 1; }
    // The telescope program saves FITS files to its own capture folder.
    bool Telescope() const { return m_context.offers.saveTypes.telescopeFiles; }
    void UpdateEnabling();
    void UpdateSample();
    // The prefix trimmed; false after "ids_filenr" when it holds a character a file
    // name cannot.
    bool ReadPrefix(QString& prefix);

    // The run's numbering, or the page's own when the sheet was given none.
    SequenceSettings& Sequence() { return m_context.sequence ? *m_context.sequence : m_ownSequence; }

    const TriggerSheetContext& m_context;
    SequenceSettings m_ownSequence;
    int m_mode = 0;
    bool m_initialised = false;
    QStringList m_fileTypes;
    QString m_folder;
    QString m_prefix;
    QString m_fileType;
    int m_subfolder = 0;
    int m_nameFormat = 0;
    int m_formatId = 0;
};
