#pragma once
// The new name of a camera of the camera SDK, which the camera keeps for itself
// and shows in every camera list. The camera stores at most 64 characters: a
// longer name is refused here rather than cut without the user knowing.

#include "ui/NameDlg.h"

#include <QByteArray>

class CWrenloxNameDlg : public CNameDlg
{
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 64;

    explicit CWrenloxNameDlg(const QString& currentName, QWidget* parent = nullptr);

    // The name as the camera takes it: UTF-8 of at most 255 bytes, never ending
    // inside a character.
    static QByteArray CameraName(const QString& name);

protected:
    void OnOK() override;
};
