#pragma once
// The options page of the preferences: the program's general options in one
// options tree (control 1187). The tree is built on the page's first exchange; the
// exchange loads the values when the page is shown and saves them when it is left
// (some are written then, Cancel does not take them back) and again in OnApply,
// which writes the rest.

#include "browse/prefs/PreferencesServices.h"
#include "platform/PostedMessage.h"
#include "ui/PropertySheet.h"
#include "ui/TreeOptionsDdx.h"
#include "ui/TreeOptionsEditors.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class CTreeOptionsCtrl;
struct ProgramSettings;
class QTreeWidgetItem;

// The automatic-exposure threshold: 2 to 15.
class CTreeOptionsSpinCtrlAeThreshold : public CTreeOptionsSpinCtrl
{
public:
    void GetDefaultRange(int& lower, int& upper) const override;
};

// The number of recent files: 0 to 8.
class CTreeOptionsSpinCtrlRecentFiles : public CTreeOptionsSpinCtrl
{
public:
    void GetDefaultRange(int& lower, int& upper) const override;
};

// The external program. Programs here carry no extension, so its browse dialog
// lists every file.
class CTreeOptionsEditExternal : public CTreeOptionsEditEx
{
    Q_OBJECT
public:
    QString GetFileExtensionFilter() const override;
};

// Where the page learns about OpenCL; tests hand the page their own.
struct OpenClSource
{
    std::function<bool()> hasOpencl;
    std::function<bool()> useOpencl;
    // Display name and device id of every usable device.
    std::function<std::vector<std::pair<QByteArray, QByteArray>>()> devices;
};
// The image-processing library's OpenCL.
OpenClSource LibraryOpenClSource();

class CMiscPage : public MessageReceiver<CMFCPropertyPage>
{
    Q_OBJECT
public:
    // A camera-pane group the tree offers: its label key and id.
    struct CameraGroup
    {
        const char16_t* key;
        int id;
        bool astronomy; // in the astronomy edition
        bool ordinary;  // in the ordinary edition
    };
    static const std::vector<CameraGroup>& CameraGroups();

    // The page on the services and settings of the caller's, which outlive it, and
    // the image-processing library's OpenCL. Apply changes the settings in place.
    CMiscPage(const PreferencesServices& services, ProgramSettings& settings, QWidget* parent = nullptr);
    // The page on services and settings of the caller's, which outlive it, and an
    // OpenCL source.
    CMiscPage(const PreferencesServices& services, ProgramSettings& settings, const OpenClSource& opencl,
              QWidget* parent = nullptr);
    ~CMiscPage() override;

    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override;

    // Builds the tree when needed, then moves the values (see the file's top); false
    // when a value is refused (the page stays).
    bool DoDataExchange(bool saving);

    // Shows "ids_intminmax" with min and max and fails the exchange when the value is
    // outside [min, max].
    static bool ValidateIntRange(TreeDataExchange& dx, int value, int min, int max);

    // The page window goes: the tree forgets its items and is built again next time.
    void OnDestroy();

    CTreeOptionsCtrl* Tree() const { return m_tree; }
    bool TreeBuilt() const { return m_treeBuilt; }
    bool HasSplash() const { return m_hasSplash; }
    // The tree's items by the label key they were made with (the first one of that
    // key; the sub-group of the cross sizes is reached as "group:cursorcross").
    QTreeWidgetItem* ItemByKey(const QString& key) const;
    const std::vector<QTreeWidgetItem*>& CameraGroupItems() const { return m_cameraItems; }
    QTreeWidgetItem* OpenClGroup() const { return m_openclGroup; }
    QTreeWidgetItem* LanguageGroup() const { return m_languageGroup; }
    QTreeWidgetItem* UiStyleGroup() const { return m_uiStyleGroup; }

protected:
    LRESULT OnMessage(Message& m) override;

private:
    void BuildTree();
    QTreeWidgetItem* Remember(const QString& key, QTreeWidgetItem* item);
    QTreeWidgetItem* Group(const char16_t* key, QTreeWidgetItem* parent, int icon = -1,
                           const char16_t* noteKey = nullptr);
    QTreeWidgetItem* Check(const char16_t* key, QTreeWidgetItem* parent, bool checked);
    QTreeWidgetItem* Radio(const QString& label, QTreeWidgetItem* parent, bool selected, const QString& key = {});
    int RadioIndex(QTreeWidgetItem* group) const;
    bool ExchangeNumber(TreeDataExchange& dx, QTreeWidgetItem* item, int& value, int min, int max);
    void SaveAfterExchange(TreeDataExchange& dx, int exposure0, int gain0, int policy0, int threshold0);
    void CommitEditors();

    CTreeOptionsCtrl* m_tree;
    bool m_treeBuilt = false;
    bool m_hasSplash = false;
    std::vector<std::pair<QString, QTreeWidgetItem*>> m_items;
    std::vector<QTreeWidgetItem*> m_cameraItems;
    std::vector<int> m_cameraItemIds;
    QTreeWidgetItem* m_policyGroup = nullptr;
    QTreeWidgetItem* m_tempGroup = nullptr;
    QTreeWidgetItem* m_whiteBalanceGroup = nullptr;
    QTreeWidgetItem* m_scrollGroup = nullptr;
    QTreeWidgetItem* m_backgroundGroup = nullptr;
    QTreeWidgetItem* m_edfMethodGroup = nullptr;
    QTreeWidgetItem* m_edfSizeGroup = nullptr;
    QTreeWidgetItem* m_zoomGroup = nullptr;
    QTreeWidgetItem* m_crossGroup = nullptr;
    QTreeWidgetItem* m_cursorTypeGroup = nullptr;
    QTreeWidgetItem* m_uiStyleGroup = nullptr;
    QTreeWidgetItem* m_languageGroup = nullptr;
    QTreeWidgetItem* m_openclGroup = nullptr;
    QTreeWidgetItem* m_exposureItem = nullptr;
    QTreeWidgetItem* m_gainItem = nullptr;
    QTreeWidgetItem* m_thresholdItem = nullptr;
    QTreeWidgetItem* m_recentItem = nullptr;
    QTreeWidgetItem* m_externalItem = nullptr;

    // Values the page holds until OnApply.
    int m_splashWnd = 1;
    int m_screenSaver = 1;
    int m_fousNew = 1;           // astronomy edition
    int m_remindSaveNotSft = 1;  // ordinary edition
    QString m_languageName;
    int m_maxRecentFiles = 4;
    int m_clearRecentFiles = 0;
    int m_saveCurrentDirectory = 1;
    // The OpenCL devices (display name, id); empty without OpenCL.
    std::vector<std::pair<QByteArray, QByteArray>> m_openclDevices;
    const PreferencesServices& m_services;
    ProgramSettings& m_settings;
    const OpenClSource m_opencl;
    bool m_openclListed = false;
};
