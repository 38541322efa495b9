#pragma once
// The preferences: one modal sheet that gathers the option pages of several parts
// of the program, with their titles in a list on the left. Which pages it shows,
// and in which order, depends on the edition; each opening rebuilds every page from
// the current settings.

#include "ui/PropertySheet.h"

#include <QStringList>

#include <memory>

class CFilefmtPage;
class CGridPage;
class CMetadataPage;
class CMiscPage;
struct PreferencesServices;
struct ProgramSettings;

// The batch-record values the sheet hands to its page: ("BatchRecord", "Number")
// 2 to 10000 (default 10) and ("BatchRecord", "Inteval") at most 36000 (default 10).
struct BatchRecordValues
{
    int number = 10;
    int interval = 10;
};
BatchRecordValues ReadBatchRecordValues();

class CPreferencesSheet : public CMFCPropertySheet
{
    Q_OBJECT
public:
    // The pages every sheet constructs, in both editions.
    enum PageId {
        kMisc,
        kQuickSave,
        kQuickRecord,
        kRecord,
        kAutoCapture,
        kBatchRecord,
        kFile,
        kGrids,
        kMarkerText,
        kCapture,
        kTarget,
        kMetadata,
        kReport,
        kPageIdCount
    };

    // The start page is an index into the edition's page order. The services and
    // the settings the pages change are the caller's and outlive the sheet.
    CPreferencesSheet(QWidget* parent, void* camera, int startPage, const PreferencesServices& services,
                      ProgramSettings& settings);
    ~CPreferencesSheet() override;

    // The edition's page order.
    static std::vector<PageId> PageOrder(bool astronomy);
    // The start index of the grids page and of the options page in the edition.
    static int GridsPageIndex(bool astronomy);
    static int MiscPageIndex(bool astronomy);

    CMFCPropertyPage* Page(PageId id) const { return m_pages[id].get(); }
    CMiscPage* MiscPage() const;
    CFilefmtPage* FilefmtPage() const;
    CGridPage* GridPage() const { return m_grid; }
    const BatchRecordValues& BatchRecord() const { return m_batchRecord; }
    const QStringList& TargetNames() const { return m_targets; }
    void* Camera() const { return m_camera; }

protected:
    void OnInitDialog() override;

private:
    int MeasureListWidth() const;

    std::unique_ptr<CMFCPropertyPage> m_pages[kPageIdCount];
    CGridPage* m_grid = nullptr;
    CMetadataPage* m_metadata = nullptr;
    BatchRecordValues m_batchRecord;
    QStringList m_targets;
    void* m_camera;
    const PreferencesServices& m_services;
};

// Opens the preferences modally at the start page (the three openers) on the
// caller's services and settings.
void ShowPreferences(QWidget* parent, void* camera, int startPage, const PreferencesServices& services,
                     ProgramSettings& settings);
