#pragma once
// The options dialog of one format: its fields, a Defaults button that restores the
// built-in options, and "Save these settings as defaults".

#include "libs/tessaro/FormatOptions.h"

#include <QDialog>

#include <vector>

class QCheckBox;

namespace tessaro {

class FormatOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    // Control ids, which are also the widgets' object names: the editors of the
    // first field and of the second, the save check box and the Defaults button.
    static constexpr int kFirstFieldId = 1036, kSecondFieldId = 1046, kSaveDefaultsId = 1087, kDefaultsId = 1019;

    // With defaultsOnly the dialog edits the stored defaults: the save check box is
    // checked and cannot be changed.
    FormatOptionsDialog(int format, const TessaroOptions& start, bool defaultsOnly, QWidget* parent = nullptr);

    TessaroOptions Options() const;
    bool SaveAsDefaults() const;

private:
    void Show(const TessaroOptions& options);

    int m_format;
    TessaroOptions m_start;
    std::vector<OptionField> m_fields;
    std::vector<QWidget*> m_editors;
    QCheckBox* m_saveDefaults = nullptr;
};

} // namespace tessaro
