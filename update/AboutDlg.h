#pragma once
// The about box: the product's name, version, build time, supported systems,
// copyright and the maker's contacts from the brand file; and, while the updater
// has a confirmed installer waiting, the "Software upgrade" button that starts it.
// Ctrl+C copies the main lines.

#include "ui/Dialog.h"

class QLabel;
class QPushButton;
struct BrandInfo;
class Updater;

class CAboutDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kNameId = 1141;
    static constexpr int kVersionId = 1192;
    static constexpr int kBuildId = 1177;
    static constexpr int kCompatibleId = 1202;
    static constexpr int kCopyrightId = 1182;
    static constexpr int kTelephoneId = 1055;
    static constexpr int kEmailId = 1327;
    static constexpr int kLinkId = 1138;
    static constexpr int kUpgradeId = 1092;

    // The brand values default to the process's; tests hand their own.
    // Offers the installer `updater` confirmed (no offer without one).
    explicit CAboutDlg(QWidget* parent = nullptr, const BrandInfo* brand = nullptr, Updater* updater = nullptr);
    ~CAboutDlg() override;

    QLabel* Link() const { return m_link; }
    QPushButton* UpgradeButton() const { return m_upgrade; }
    // The text Ctrl+C puts on the clipboard.
    QString ClipboardText() const;

    // "Apr  9 2023" and "14:03:59": the moment the program was built.
    static QString BuildDate();
    static QString BuildTime();

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString NameLine() const;
    QString TitleText() const;
    void SetupLink();
    void OnUpgrade();

    const BrandInfo& m_brand;
    Updater* m_updater;
    QLabel* m_link;
    QPushButton* m_upgrade;
};

// Puts the text on the clipboard as Unicode text.
void CopyTextToClipboard(const QString& text);
