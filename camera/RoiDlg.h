#pragma once
// The numeric region dialog of the region group and the name dialog of the region
// presets.

#include "ui/Dialog.h"
#include "ui/NameDlg.h"

#include <QStringList>

class QLineEdit;

// The region typed as x and y offsets, width and height (even numbers) within the
// live image of `maxWidth` x `maxHeight`.
class CRoiDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kXId = 1039;
    static constexpr int kYId = 1041;
    static constexpr int kWidthId = 1050;
    static constexpr int kHeightId = 1057;

    CRoiDlg(unsigned maxWidth, unsigned maxHeight, unsigned x, unsigned y, unsigned width, unsigned height,
            QWidget* parent = nullptr);

    unsigned X() const { return m_x; }
    unsigned Y() const { return m_y; }
    unsigned RegionWidth() const { return m_width; }
    unsigned RegionHeight() const { return m_height; }
    QLineEdit* Edit(int id) const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    // The edit's value in [lower, upper]; a message and the edit focused otherwise.
    bool ReadValue(int id, unsigned lower, unsigned upper, unsigned& value);

    unsigned m_maxWidth, m_maxHeight;
    unsigned m_x, m_y, m_width, m_height;
};

// Names a region preset: at most 63 characters, none of the names in use (the
// unchanged name of a rename excepted).
class CRoiPresetNameDlg : public CNameDlg
{
    Q_OBJECT
public:
    static constexpr int kLengthLimit = 64;
    CRoiPresetNameDlg(const QString& oldName, QStringList namesInUse, QWidget* parent = nullptr);

protected:
    void OnOK() override;

private:
    QString m_oldName;
    QStringList m_names;
};
