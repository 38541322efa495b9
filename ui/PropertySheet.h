#pragma once
// A modal property sheet with its pages, in the list look: the page titles stand in
// a list on the left, the active page fills the page area beside it, and OK,
// Cancel, Apply and Help stand in a row below. The sheet keeps a fixed size; its
// parts are placed by hand so that an owner may grow and move them.
//
// A page initialises itself when it is first shown; leaving it asks OnKillActive,
// which may keep the page active. OK and Apply run OnApply of every page that has
// been shown; a page that refuses keeps the sheet open on it.

#include "ui/Dialog.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QListWidget;
class QPushButton;
class QStackedWidget;

class CMFCPropertyPage : public QWidget
{
    Q_OBJECT
public:
    explicit CMFCPropertyPage(QWidget* parent = nullptr);

    // The title the sheet's list shows.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }

    // The page becomes the active one; the first time it initialises itself.
    virtual bool OnSetActive();
    // The page is left; false keeps it active.
    virtual bool OnKillActive() { return true; }
    // OK or Apply: store what the page edits; false keeps the sheet open on it.
    virtual bool OnApply();
    // Cancel.
    virtual void OnCancel() {}

    void SetModified(bool modified = true);
    bool IsModified() const { return m_modified; }
    bool IsInitialised() const { return m_initialised; }

signals:
    void modifiedChanged(bool modified);

protected:
    virtual void OnInitDialog() {}

private:
    QString m_caption;
    bool m_modified = false;
    bool m_initialised = false;
};

// A page whose content is a widget of another part of the program (or nothing yet):
// it hosts the widget and runs the given initialisation and apply.
class CHostedPropertyPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    explicit CHostedPropertyPage(QWidget* content = nullptr, QWidget* parent = nullptr);

    QWidget* Content() const { return m_content; }
    void SetInit(std::function<void()> init) { m_init = std::move(init); }
    void SetApply(std::function<bool()> apply) { m_apply = std::move(apply); }

    bool OnApply() override;

protected:
    void OnInitDialog() override;

private:
    QWidget* m_content;
    std::function<void()> m_init;
    std::function<bool()> m_apply;
};

class CMFCPropertySheet : public CDialog
{
    Q_OBJECT
public:
    // Control ids of the sheet's parts.
    static constexpr int kPageAreaId = 0x3020;
    static constexpr int kApplyId = 0x3021;
    static constexpr int kHelpId = 9;
    static constexpr int kListId = 0x3022;

    CMFCPropertySheet(const QString& caption, QWidget* parent = nullptr, int startPage = 0);

    // The width of the navigation list; set before the sheet is shown.
    void SetListWidth(int width) { m_listWidth = width; }
    int ListWidth() const { return m_listWidth; }

    // Pages are shown in the order they were added; the sheet does not own them.
    void AddPage(CMFCPropertyPage* page);
    int GetPageCount() const { return int(m_pages.size()); }
    CMFCPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return m_active; }
    CMFCPropertyPage* GetActivePage() const { return GetPage(m_active); }
    // Leaves the active page (which may refuse) and shows the page.
    bool SetActivePage(int index);

    // Runs OnApply of every initialised page; false (the failing page made active)
    // when one refuses.
    bool Apply();

    QListWidget* NavigationList() const { return m_list; }
    QStackedWidget* PageArea() const { return m_pageArea; }
    QPushButton* Button(int id) const;

    // The height of one list row: the text height of the list's font + 12.
    int ListRowHeight() const;

    // The designed size of the page area at 96 dpi.
    static constexpr int kPageWidth = 460;
    static constexpr int kPageHeight = 330;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void PlaceParts();
    void OnListRowChanged(int row);
    void UpdateApplyButton();

    std::vector<CMFCPropertyPage*> m_pages;
    QListWidget* m_list;
    QStackedWidget* m_pageArea;
    int m_listWidth = 100;
    int m_startPage;
    int m_active = -1;
    bool m_switching = false;
};
