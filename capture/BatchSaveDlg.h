#pragma once
// The dialog Batch Save shows once for the images that have never been saved:
// folder, subfolder scheme, file prefix, name format, file type and, for running
// numbers, where the sequence begins. OK stores the choices in section "Auto" of
// the profile and in the application's automatic-capture naming; the dialog
// itself saves no image.

#include "core/CaptureOffers.h"
#include "ui/Dialog.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;

class CBatchSaveDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int TemplateId() { return 391; }
    static constexpr int kFolder = 1039, kBrowse = 1040, kSubfolder = 1501, kNameFormat = 1143, kTitle = 1012,
                         kFileType = 1015, kSequence = 1059, kFirstNumber = 1041, kFirstNumberSpin = 1149,
                         kSample = 1068;

    // Takes the current naming: the application's automatic-capture naming and the
    // "Auto" folder, or (with the telescope's files) the astronomy automatic-capture
    // settings.
    explicit CBatchSaveDlg(const CaptureOffers& offers, QWidget* parent = nullptr);

    // After OK: whether the untitled images are numbered from SequenceStart.
    bool SequenceEnabled() const { return m_sequenceEnabled; }
    unsigned SequenceStart() const { return m_sequenceStart; }

    // Rebuilds the sample path (any change of what it is made of).
    void UpdateSample();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnNameFormatChanged();
    // The title as typed, trimmed; a title that is no file name is refused with a
    // box, the field focused.
    bool ReadTitle(QString& title);

    const CaptureOffers m_offers;
    const bool m_telescope; // telescope captures: FITS, the target and its folder
    QStringList m_fileTypes;
    QString m_folder;
    QString m_title;
    QString m_fileType;
    int m_nameFormat = 0;
    int m_subfolderMode = 0;
    unsigned m_sequenceStart = 1;
    bool m_sequenceEnabled = false;
    bool m_initialised = false;
};
