#pragma once
// The save dialog: Qt's own file dialog with an "Option" button for the chosen
// format's options. It keeps the name's extension in step with the file type,
// asks before replacing a file (unless the format's options say the format writes
// into existing files), and hands back the chosen format, its options and the five
// trailing options of the file record.

#include "core/OpenFilter.h"
#include "libs/tessaro/ImageFileInfo.h"

#include <QFileDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

// The options of the file record after its format options, in record order.
struct SaveTrailingOptions
{
    int tftCompress = 1;       // 0-2
    int tftCompressRatio = 100; // 0-100
    int saveFlag = 1;
    int fitsCompression = 0;
    int fitsStretch = 1;       // 0 or 1
};

class CSaveDlg : public QFileDialog
{
    Q_OBJECT
public:
    static constexpr int kOptionButtonId = 1010;
    // The program's own FITS writer, and a format of the library's option dialog.
    static constexpr int kFitsFormat = 65;
    static constexpr int kOptionFormat = 64;

    // `telescopeFiles`: FITS is saved by the program's own writer, with its
    // stretch option, in place of the TFT options.
    CSaveDlg(bool telescopeFiles, int bitsPerChannel, const QString& initialName, QWidget* parent = nullptr);

    // The file types, in order; each entry's patterns decide its extensions.
    void SetFilterList(const QList<FileFilterEntry>& entries);
    // Chooses the first type: the initial name's extension, else `extension`,
    // else the type last chosen in Save As ("titleext", "save").
    void SelectInitialFilter(const QString& extension = QString());

    // Runs the dialog; IDOK or IDCANCEL.
    int DoModal();

    // After OK: the chosen path, format, its options and the trailing options.
    QString PathName() const;
    int ChosenFormat() const { return m_format; }
    const TessaroOptions& FormatOptions() const { return m_options; }
    const SaveTrailingOptions& TrailingOptions() const { return m_trailing; }

    // The format of the selected type: the library's id of its first extension
    // (65 for FITS in the astronomy edition), 0 when no format claims it.
    int GetSelectedFormat() const;
    // The name box's name, its extension replaced by the selected type's first
    // one when the type does not claim it. All files keep any name.
    QString FitNameToFilter() const;

    // True when any ';'-separated pattern's extension (its text after the first
    // '.') equals the extension in any letter case; an empty list matches
    // everything.
    static bool ExtensionInPatterns(const QString& extension, const QString& patterns);

    QPushButton* OptionButton() const { return m_optionButton; }
    QComboBox* TypeBox() const;
    QLineEdit* NameBox() const;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool SelectFilterByExtension(const QString& extension);
    void SelectFilter(int index);
    void OnTypeChange();
    void OnOption();
    void PlaceOptionButton();
    QString SelectedPatterns() const;

    bool m_telescopeFiles;
    int m_bitsPerChannel;
    QString m_initialName;
    QStringList m_patterns; // one per type, upper-cased
    QStringList m_names;    // the types as the dialog lists them
    QPushButton* m_optionButton;
    int m_format = 0;
    TessaroOptions m_options;
    SaveTrailingOptions m_trailing;
    bool m_initialised = false;
};
