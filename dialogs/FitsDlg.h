#pragma once
// The options of a FITS file: compression (files are written uncompressed, so it
// stays "None") and whether 9- to 15-bit samples are stretched to 16 bits. Opened
// from the save dialog for one save, or from the file-format preferences to edit
// the defaults, where the stretch is always stored ("Settings", "FitsStretch").

#include "ui/Dialog.h"

class QCheckBox;
class QComboBox;
class QPushButton;

class CFitsDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kSaveDefaultsId = 1087;
    static constexpr int kCompressionId = 1036;
    static constexpr int kStretchId = 1046;
    static constexpr int kDefaultsId = 1019;

    CFitsDlg(bool defaultsOnly, int bitsPerChannel, QWidget* parent = nullptr);

    // The choices after OK.
    int Compression() const { return m_compression; }
    int Stretch() const { return m_stretch; }

    QCheckBox* SaveDefaults() const { return m_saveDefaults; }
    QComboBox* CompressionBox() const { return m_compressionBox; }
    QComboBox* StretchBox() const { return m_stretchBox; }
    QPushButton* DefaultsButton() const { return m_defaults; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    // Only samples of 9 to 15 bits can be stretched.
    bool CanStretch() const { return m_bitsPerChannel >= 9 && m_bitsPerChannel <= 15; }
    void OnDefaults();

    bool m_defaultsOnly;
    int m_bitsPerChannel;
    int m_compression = 0;
    int m_stretch;
    QCheckBox* m_saveDefaults;
    QComboBox* m_compressionBox;
    QComboBox* m_stretchBox;
    QPushButton* m_defaults;
};
