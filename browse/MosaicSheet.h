#pragma once
// Image > Mosaic...: a modal sheet whose first page picks the images and their
// order and whose second page sets the grid, the page size, the spacing, a title,
// a footer and the caption font. OK and Apply draw the pages, each of which opens
// as a new image window.

#include "browse/MosaicLayout.h"
#include "ui/PropertySheet.h"

#include <QFont>
#include <QString>

#include <vector>

class CMosaicSheet;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// The common base of the two pages: they work on the sheet's lists.
class CMosaicPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    explicit CMosaicPage(CMosaicSheet* sheet) : m_sheet(sheet) {}

protected:
    // Every change: the pages are due for drawing while images are chosen.
    void ApplyDirtyRule();

    CMosaicSheet* m_sheet;
};

class CPagePageset;

class CPageImgList : public CMosaicPage
{
    Q_OBJECT
public:
    explicit CPageImgList(CMosaicSheet* sheet);

    QListWidget* AvailableList() const { return m_available; }
    QListWidget* SelectedList() const { return m_selected; }

    void OnAdd();
    void OnAddAll();
    void OnRemove();
    void OnClear();
    bool OnApply() override;

protected:
    void OnInitDialog() override;

private:
    void UpdateButtons();

    QListWidget* m_available;
    QListWidget* m_selected;
    QPushButton* m_add;
    QPushButton* m_addAll;
    QPushButton* m_remove;
    QPushButton* m_clear;
};

class CPagePageset : public CMosaicPage
{
    Q_OBJECT
public:
    // The number of columns and rows of a page.
    static constexpr int kColumnsId = 1503, kRowsId = 1502;

    explicit CPagePageset(CMosaicSheet* sheet);

    int Columns = 1;
    int Rows = 1;
    bool AutoGrid = true;
    bool QuarterSize = true;
    int PageWidth = 0;
    int PageHeight = 0;
    int PaperWidthPx = 0;
    int PaperHeightPx = 0;
    QString Title;
    QString Footer;
    int ColSpacing = 10;
    int RowSpacing = 10;

    // The grid rule for the sheet's chosen images; the controls follow.
    void ApplyGridRule();
    // Fields to controls.
    void RefreshControls();
    // Controls to fields: false, after the message, when rows or columns are
    // outside 1..100000.
    bool SaveExchange();

    void OnAutoToggled();
    void OnQuarterSizeToggled();
    void OnDefaultSize();
    void OnPrinterSize();
    void OnFont();
    void OnChangePaper();
    // Sets the paper from a page setup's paper size in thousandths of an inch and
    // the printer's resolution.
    void SetPaper(double paperWidthMils, double paperHeightMils, int dpiX, int dpiY);

    bool OnKillActive() override;
    bool OnApply() override;

protected:
    void OnInitDialog() override;

private:
    void SetPageSize(int width, int height);

    QLineEdit* m_columns;
    QLineEdit* m_rows;
    QCheckBox* m_auto;
    QCheckBox* m_quarter;
    QLineEdit* m_width;
    QLineEdit* m_height;
    QLineEdit* m_title;
    QLineEdit* m_footer;
    QLineEdit* m_colSpacing;
    QLineEdit* m_rowSpacing;
    QRadioButton* m_defaultSize;
    QRadioButton* m_printerSize;
    QPushButton* m_font;
    QPushButton* m_change;
    QLabel* m_paperLabel;
    QLabel* m_fontLabel;
};

class CMosaicSheet : public CMFCPropertySheet
{
    Q_OBJECT
public:
    // The pages take `settings` and change them as the user does; each page drawn goes
    // to `handOver`, which owns it (without one it is freed).
    CMosaicSheet(std::vector<MosaicImageEntry> available, MosaicPageSettings& settings,
                 std::function<void(DibHandle)> handOver, QWidget* parent = nullptr);
    ~CMosaicSheet() override;

    std::vector<MosaicImageEntry> Available;
    std::vector<MosaicImageEntry> Selected;
    QFont PageFont;
    bool PagesDirty = false;

    MosaicPageSettings& Settings() const { return m_settings; }
    CPageImgList* ImagePage() const { return m_imagePage; }
    CPagePageset* PagesetPage() const { return m_pagesetPage; }

    // Draws the pages and hands them to the target; false when a page could not
    // be made or nothing fits on the page (the sheet stays open).
    bool RenderPages();

private:
    MosaicPageSettings& m_settings;
    std::function<void(DibHandle)> m_handOver;
    CPageImgList* m_imagePage;
    CPagePageset* m_pagesetPage;
};

// Runs the sheet over {path or title, image slot} records; records with an empty
// path are skipped. Returns the modal result.
int ShowMosaicSheet(const std::vector<MosaicImageEntry>& records, MosaicPageSettings& settings,
                    std::function<void(DibHandle)> handOver, QWidget* parent = nullptr);
