/*
 * Builds the preferences sheet from a table of page slots indexed by page id. The constructor
 * fills the slots from its own page classes and from the services' factories, puts empty pages in
 * those still vacant, titles them all, and then adds the edition's subset in display order. The
 * slots own the pages, while the sheet gets plain pointers to them. Start indices refer to the
 * display order, not to the page ids. When the dialog opens, its height is adjusted to the number
 * of titles.
 */
#include "browse/prefs/PreferencesSheet.h"

#include "core/BrandInfo.h"
#include "core/FileFormatTable.h"
#include "core/HelpFile.h"
#include "core/ProgramSettings.h"
#include "browse/prefs/BatchRecordDlg.h"
#include "browse/prefs/FilefmtPage.h"
#include "browse/prefs/MetadataPage.h"
#include "browse/prefs/MiscPage.h"
#include "browse/prefs/PreferencesServices.h"
#include "imagefiles/MetadataDefs.h"
#include "platform/Dpi.h"
#include "platform/ProfileStore.h"
#include "ui/Texts.h"
#include "view/GridPresetManager.h"

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

#include <algorithm>

BatchRecordValues ReadBatchRecordValues()
{
    const ProfileStore& profile = AppProfile();
    const QString section = QStringLiteral("BatchRecord");
    BatchRecordValues values;
    // Signed clamp: a stored 0 or -5 becomes 2, and 20000 becomes 10000.
    values.number = std::clamp(profile.GetInt(section, QStringLiteral("Number"), 10), 2, 10000);
    // Compared unsigned: a negative stored value is a very large one.
    const auto interval = std::uint32_t(profile.GetInt(section, QStringLiteral("Inteval"), 10));
    // A stored -1 turns into 4294967295 and so ends as 36000, while 0 passes unchanged: this value
    // has no lower limit.
    values.interval = interval > 36000u ? 36000 : int(interval);
    return values;
}

namespace {

// The title key of each page (the marker-text page's in the astronomy edition).
constexpr const char16_t* kTitleKeys[CPreferencesSheet::kPageIdCount] = {
    u"ids_misc",    u"ids_quicksave", u"ids_quickrecord", u"ids_record", u"ids_autocapture",
    u"ids_batchrecord", u"ids_file",  u"ids_grids",       u"ids_video",  u"ids_capture",
    u"ids_target",  u"ids_meta",      u"ids_report"};

} // namespace

// The constructor adds the pages in this order, so a start page counts positions here. Moving an
// entry also means changing the two index functions below.
std::vector<CPreferencesSheet::PageId> CPreferencesSheet::PageOrder(bool astronomy)
{
    if (astronomy)
        return {kRecord, kBatchRecord, kAutoCapture, kFile, kTarget, kGrids, kMarkerText, kMetadata, kMisc};
    return {kQuickSave, kQuickRecord, kFile, kReport, kGrids, kCapture, kMetadata, kMisc};
}

// Must match the position of kGrids in PageOrder, counted from 0: five pages precede it in the
// astronomy edition, four in the ordinary one.
int CPreferencesSheet::GridsPageIndex(bool astronomy) { return astronomy ? 5 : 4; }
int CPreferencesSheet::MiscPageIndex(bool astronomy) { return astronomy ? 8 : 7; }

CPreferencesSheet::CPreferencesSheet(QWidget* parent, void* camera, int startPage,
                                     const PreferencesServices& services, ProgramSettings& settings)
    : CMFCPropertySheet(Text(u"ids_preferences"), parent, startPage), m_camera(camera), m_services(services)
{
    m_batchRecord = ReadBatchRecordValues();
    // Every page is made in both editions; only the edition's pages are added.
    m_pages[kBatchRecord] =
        std::make_unique<CBatchRecordDlg>(unsigned(m_batchRecord.number), unsigned(m_batchRecord.interval));

    auto misc = std::make_unique<CMiscPage>(m_services, settings);
    m_pages[kMisc] = std::move(misc);

    auto file = std::make_unique<CFilefmtPage>(m_services.telescopeFiles);
    file->CopyFlags(FileFormats());
    m_pages[kFile] = std::move(file);

    m_grid = new CGridPage(settings.view, m_services.telescopePages, m_services.gridPresets);
    auto grids = std::make_unique<CHostedPropertyPage>(m_grid);
    // The main frame is asked for at apply time, not when the page is made; without that service
    // the grid page gets a null parent.
    grids->SetApply([this] {
        const PreferencesServices& hooks = m_services;
        m_grid->OnApply(hooks.mainFrame ? hooks.mainFrame() : nullptr);
        return true;
    });
    m_pages[kGrids] = std::move(grids);

    // Without metadata definitions m_metadata stays null and the slot is filled by an empty page
    // further down.
    if (g_metadataDefs) {
        m_metadata = new CMetadataPage(*g_metadataDefs);
        auto meta = std::make_unique<CHostedPropertyPage>(m_metadata);
        CHostedPropertyPage* page = meta.get();
        // The metadata widget is not a property page itself, so its host passes the sheet's
        // initialising and applying on to it.
        meta->SetInit([this] { m_metadata->OnInitDialog(); });
        meta->SetApply([this] {
            m_metadata->OnApply();
            return true;
        });
        // An edit in the inner widget has to reach the host page, since that is the page the sheet
        // knows.
        connect(m_metadata, &CMetadataPage::modifiedChanged, page, &CMFCPropertyPage::SetModified);
        m_pages[kMetadata] = std::move(meta);
    }

    if (m_services.makeReportPage)
        m_pages[kReport].reset(m_services.makeReportPage());
    if (m_services.makeCapturePage)
        m_pages[kCapture].reset(m_services.makeCapturePage());
    // The names are fetched first because the target page is made from them; without the service
    // it gets an empty list.
    if (m_services.targetNames)
        m_targets = m_services.targetNames();
    if (m_services.makeTargetPage)
        m_pages[kTarget].reset(m_services.makeTargetPage(m_targets));
    // One factory serves four pages and tells them apart by id. If it returns null, the slot stays
    // vacant and gets an empty page below.
    if (m_services.makeSavePage)
        for (PageId id : {kQuickSave, kQuickRecord, kRecord, kAutoCapture})
            m_pages[id].reset(m_services.makeSavePage(id, m_camera));
    if (m_services.makeMarkerTextPage)
        m_pages[kMarkerText].reset(m_services.makeMarkerTextPage());

    // Pages that other parts of the program fill hold their place, so that the order
    // and the start indices stay.
    for (auto& page : m_pages)
        if (!page)
            page = std::make_unique<CHostedPropertyPage>();
    // Runs after the vacant slots are filled, since it dereferences every one, and before the
    // width is measured, which reads these captions.
    for (int id = 0; id < kPageIdCount; ++id)
        m_pages[id]->SetCaption(Text(kTitleKeys[id]));


    SetListWidth(MeasureListWidth());
    for (PageId id : PageOrder(m_services.telescopePages))
        AddPage(m_pages[id].get());
    // Help opens the program's help file, as Help > Contents does.
    connect(Button(kHelpId), &QPushButton::clicked, this, [] { FindHelpFile(true); });
}

CPreferencesSheet::~CPreferencesSheet()
{
    // The pages go in the reverse order of their making, before the sheet's widgets.
    for (int id = kPageIdCount - 1; id >= 0; --id)
        m_pages[id].reset();
}

// The cast needs no check because the constructor puts a CMiscPage in this slot unconditionally.
CMiscPage* CPreferencesSheet::MiscPage() const { return static_cast<CMiscPage*>(m_pages[kMisc].get()); }

CFilefmtPage* CPreferencesSheet::FilefmtPage() const { return static_cast<CFilefmtPage*>(m_pages[kFile].get()); }

// Takes the widest measured caption in the application font, but at least 64 pixels. If the widest
// title is 50 pixels, the result is 64 + 20 plus the scaled 8; at 100 pixels it is 100 + 20 plus
// the same.
int CPreferencesSheet::MeasureListWidth() const
{
    const std::vector<PageId> measured =
        m_services.telescopePages ? std::vector<PageId>{kRecord, kBatchRecord, kAutoCapture, kFile, kGrids, kMarkerText, kMisc}
                     : std::vector<PageId>{kQuickSave, kQuickRecord, kFile, kGrids, kCapture, kMisc, kReport};
    const QFontMetrics metrics(QApplication::font());
    int widest = 64;
    for (PageId id : measured)
        if (const QString title = m_pages[id]->Caption(); !title.isEmpty())
            widest = std::max(widest, metrics.horizontalAdvance(title));
    return widest + 20 + DpiScaleX(8);
}

void CPreferencesSheet::OnInitDialog()
{
    CMFCPropertySheet::OnInitDialog();
    // Every title row must fit the list: with a large font the list, the sheet and
    // the page area grow, and the buttons move down.
    const int needed = (QFontMetrics(QApplication::font()).height() + 12) * GetPageCount();
    // With a font height of 16, eight pages need (16 + 12) * 8 = 224 pixels; if the list offers
    // 200, everything below grows or moves by 24. A list that is already tall enough is left
    // alone, never shrunk.
    const int client = NavigationList()->contentsRect().height();
    if (client >= needed)
        return;
    const int d = needed - client;
    QListWidget* list = NavigationList();
    list->resize(list->width(), list->height() + d);
    setFixedSize(width(), height() + d);
    // The buttons shift by the same amount the list and the sheet grow, which keeps their distance
    // to the bottom edge.
    for (int id : {int(IDOK), int(IDCANCEL), kApplyId, kHelpId})
        if (QPushButton* button = Button(id))
            button->move(button->x(), button->y() + d);
    PageArea()->resize(PageArea()->width(), PageArea()->height() + d);
}

void ShowPreferences(QWidget* parent, void* camera, int startPage, const PreferencesServices& services,
                     ProgramSettings& settings)
{
    // The sheet lives only for this call, so its pages are destroyed on return and the references
    // it holds to the caller's objects end with it.
    CPreferencesSheet sheet(parent, camera, startPage, services, settings);
    sheet.DoModal();
}
