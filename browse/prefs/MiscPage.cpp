/*
 * Shows miscellaneous preferences as a tree of check boxes, radio buttons and edit rows, and takes
 * the choices back into the profile, the run's settings and the live camera. The constructor reads
 * the plain switches into members; BuildTree makes the rows at the first exchange, and
 * DoDataExchange then moves values in both directions. Rows are found again by the key they were
 * remembered under, or by their position in a radio group. Members and the startup settings carry
 * some values until OnApply writes them. Services passed in as hooks may be unset, so they are
 * tested before a call.
 */
#include "browse/prefs/MiscPage.h"

#include "core/BrandInfo.h"
#include "core/SideFile.h"
#include "core/ProgramSettings.h"
#include "core/TextFormat.h"
#include "browse/prefs/PreferencesServices.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/ostimar/olvo.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "ui/Texts.h"
#include "ui/TreeOptionsCtrl.h"
#include "ui/UiStyle.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSettings = QStringLiteral("Settings");

// The tree's image list: first the blank cell that check boxes and radio buttons
// draw their glyphs in, then the icons of the top-level groups.
enum GroupIcon {
    // Must stay first, because GroupIcons puts the transparent picture at index 0. The icons after
    // it are in the order of the name table there.
    kIconBlank,
    kIconCamera,
    kIconImage,
    kIconClock,
    kIconThermometer,
    kIconPanes,
    kIconCompose,
    kIconExport,
    kIconProgram,
    kIconZoom,
    kIconCursor,
    kIconStyle,
    kIconLanguage,
    kIconProcessor,
    kIconPrivacy,
    kIconCount
};

// The position of an icon in the result is its GroupIcon value, so a new group icon needs an
// enumerator and a name at the same place in both lists.
std::vector<QIcon> GroupIcons()
{
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    // The blank cell has no file, hence one name fewer than kIconCount. Too many names fail to
    // compile, but a missing one leaves a null pointer at the end of the array.
    const char* names[kIconCount - 1] = {"prefcamera", "prefimage",  "prefclock", "preftemp",  "prefpanes",
                                     "prefcompose", "prefexport", "prefprogram", "prefzoom", "prefcursor",
                                     "prefstyle",  "preflanguage", "prefopencl", "prefprivacy"};
    std::vector<QIcon> icons{QIcon(blank)};
    for (const char* name : names)
        icons.emplace_back(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
    return icons;
}

QString WithNote(const char16_t* key, const char16_t* noteKey)
{
    return QStringLiteral("%1 (%2)").arg(Text(key), Text(noteKey));
}

// A label key with its single "&" marks removed and "&&" kept as one "&".
QString WithoutMnemonics(const QString& text)
{
    // "&Flip" gives "Flip" and "A && B" gives "A & B". A single "&" at the very end is dropped
    // too, since the look-ahead checks the length first.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// The languages that have a text file, in the library's order.
std::vector<const ParloLanguage*> AvailableLanguages()
{
    // The library's table ends with an entry whose code is empty; a null table gives an empty
    // result. The pointers lead into that table and are not copies. BuildTree and DoDataExchange
    // each call this and match rows to languages by position, so the order must be the same both
    // times.
    std::vector<const ParloLanguage*> out;
    for (const ParloLanguage* l = parlo_list(); l && !l->code.isEmpty(); ++l)
        if (l->available)
            out.push_back(l);
    return out;
}

// The index is the UI style number, which is also the row in the style group. Reordering the names
// would make a row select a different style.
constexpr const char* kUiStyleNames[kUiStyleCount] = {
    "Windows",        "Windows 7", "Visual Studio 2008", "Luna Blue", "Obsidian Black", "Aqua",
    "Silver", "Visual Studio 2005", "Office 2003",        "Office XP", "Visual Studio 97"};

// The largest maximum gain: ten times the camera's default, within the 16 bits the
// value is kept in.
int MaxGainBound(int defaultGain)
{
    // A default of 100 allows 1000; a default of 7000 would give 70000 and is held at 65535.
    // BuildTree prints this bound in the label and DoDataExchange checks against it, so both call
    // this function.
    return std::min(10 * defaultGain, 65535);
}

// The index is what the profile keeps as the EDF "Size", so the order must not change: the
// fallback 3 stands for "25%".
constexpr const char* kEdfSizes[] = {"40%", "35%", "30%", "25%", "20%", "15%", "10%"};

} // namespace

// ---- the editors --------------------------------------------------------------

void CTreeOptionsSpinCtrlAeThreshold::GetDefaultRange(int& lower, int& upper) const
{
    // The same limits are printed in the row's label and checked again in DoDataExchange; change
    // all three together.
    lower = 2;
    upper = 15;
}

void CTreeOptionsSpinCtrlRecentFiles::GetDefaultRange(int& lower, int& upper) const
{
    // Agrees with the clamp in the constructor and with the check in DoDataExchange. Zero is a
    // valid count.
    lower = 0;
    upper = 8;
}

QString CTreeOptionsEditExternal::GetFileExtensionFilter() const
{
    // Label and pattern are separated by a bar and a double bar ends the list, so this is a single
    // entry that matches every file.
    return QStringLiteral("All Files|*||");
}

// The page reaches OpenCL only through these three functions, so another source can be handed to
// the second constructor in place of the library.
OpenClSource LibraryOpenClSource()
{
    return {
        [] { return olvo_has_opencl() != 0; },
        [] { return olvo_use_opencl() != 0; },
        [] {
            std::vector<std::pair<QByteArray, QByteArray>> out;
            // The device list ends at an entry without a name. Name and id are copied into byte
            // arrays, so the result does not depend on the library's list, and a null id becomes
            // an empty one.
            for (const OlvoOpenclDevice* d = olvo_opencl_enum_device(); d && d->name; ++d)
                out.emplace_back(QByteArray(d->name), QByteArray(d->id ? d->id : ""));
            return out;
        }};
}

// ---- the page -----------------------------------------------------------------

const std::vector<CMiscPage::CameraGroup>& CMiscPage::CameraGroups()
{
    // The order here is the order of the rows in the tree. The number is the group's id: it is
    // passed to isCameraGroupShown and is also the entry name in the profile section
    // "CameraSidebar" (ids_focus is stored under "27"). Changing a number would detach the user's
    // stored choice from its group.
    static const std::vector<CameraGroup> groups = {
        {u"ids_focus", 27, true, true},        {u"ids_bitdepth", 2, true, true},
        {u"ids_pxf", 24, true, true},          {u"ids_whitebalance", 3, true, true},
        {u"ids_blackbalance", 23, false, true}, {u"ids_coloradjust", 4, true, true},
        {u"ids_power", 5, true, true},         {u"ids_framerate", 6, true, true},
        {u"ids_bpsmb", 20, true, true},        {u"ids_codec", 30, true, true},
        {u"ids_colorgray", 7, true, true},     {u"ids_flip", 8, true, true},
        {u"ids_rotate", 9, true, true},        {u"ids_sampling", 10, true, true},
        {u"ids_roi", 11, true, true},          {u"ids_digbin", 12, true, true},
        {u"ids_histogram", 13, true, true},    {u"ids_dfc", 14, true, true},
        {u"ids_ffc", 25, true, true},          {u"ids_bl", 15, true, true},
        {u"ids_cvtgain", 22, true, false},     {u"ids_livestack", 16, true, false},
        {u"ids_cool", 17, true, true},         {u"ids_heat", 29, true, true},
        {u"ids_sharpen", 26, true, true},      {u"ids_den", 28, true, true},
        {u"ids_dynamicdefect", 32, true, true}, {u"ids_hdr", 33, true, true},
        {u"ids_misc", 18, true, true},         {u"ids_preset", 19, true, true},
        {u"ids_propfmt", 21, true, true}};
    return groups;
}

CMiscPage::CMiscPage(const PreferencesServices& services, ProgramSettings& settings, QWidget* parent)
    : CMiscPage(services, settings, LibraryOpenClSource(), parent)
{
}

// Only the empty tree control is created here. The rows follow at the first exchange, so the
// values read below must be in place before that.
CMiscPage::CMiscPage(const PreferencesServices& services, ProgramSettings& settings, const OpenClSource& opencl,
                     QWidget* parent)
    : MessageReceiver<CMFCPropertyPage>(parent), m_services(services), m_settings(settings), m_opencl(opencl)
{
    setObjectName(QStringLiteral("IDD_MISC"));
    SetCaption(Text(u"ids_misc"));
    m_tree = new CTreeOptionsCtrl(this);
    m_tree->setObjectName(QString::number(kOptionsTreeControlId));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);

    QString splash;
    // The splash switch exists only when the ".dis" side file is really there. The same flag
    // guards its row, its exchange and its write in OnApply.
    m_hasSplash = FindSideFile(splash, QStringLiteral(".dis")) && QFile::exists(splash);

    const ProfileStore& profile = AppProfile();
    // The two editions have different switches here. Only the member of the running edition is
    // read, and OnApply writes only that one back.
    if (m_services.telescopePages)
        m_fousNew = profile.GetInt(kSettings, QStringLiteral("FousNew"), 1);
    else
        m_remindSaveNotSft = profile.GetInt(kSettings, QStringLiteral("RemindSaveNotSft"), 1);
    if (m_hasSplash)
        m_splashWnd = profile.GetInt(kSettings, QStringLiteral("SplashWnd"), 1);
    m_screenSaver = profile.GetInt(kSettings, QStringLiteral("ScreenSaver"), 1);
    m_languageName = profile.GetString(kSettings, QStringLiteral("LanguageName"), QStringLiteral("auto"));
    m_clearRecentFiles = profile.GetInt(kSettings, QStringLiteral("ClearRecentFiles"), 0);
    m_saveCurrentDirectory = profile.GetInt(kSettings, QStringLiteral("SaveCurrentDirectory"), 1);
    const PreferencesServices& hooks = m_services;
    // The running program's own count wins over the stored one. Without the hook the profile value
    // is used, 4 if there is none, and limited to what the spin editor allows: a stored 20 becomes
    // 8.
    m_maxRecentFiles = hooks.recentFileCount
                           ? hooks.recentFileCount()
                           : std::clamp(profile.GetInt(kSettings, QStringLiteral("MaxRecentFiles"), 4), 0, 8);
}

// The tree control is a child widget and is deleted later, by the QWidget destructor, so it can
// still be used here.
CMiscPage::~CMiscPage() { OnDestroy(); }

void CMiscPage::OnDestroy()
{
    // Editors are closed while the rows they belong to still exist. After that the rows go, and
    // with them every pointer to a row that the page holds.
    m_tree->CloseEditors();
    m_tree->ClearAllItems();
    m_items.clear();
    m_cameraItems.clear();
    m_cameraItemIds.clear();
    for (QTreeWidgetItem** item :
         {&m_policyGroup, &m_tempGroup, &m_whiteBalanceGroup, &m_scrollGroup, &m_backgroundGroup, &m_edfMethodGroup,
          &m_edfSizeGroup, &m_zoomGroup, &m_crossGroup, &m_cursorTypeGroup, &m_uiStyleGroup, &m_languageGroup,
          &m_openclGroup, &m_exposureItem, &m_gainItem, &m_thresholdItem, &m_recentItem, &m_externalItem})
        *item = nullptr;
    // Makes the next DoDataExchange build the tree again rather than use the cleared pointers.
    m_treeBuilt = false;
}

// A key is not checked for duplicates, and ItemByKey returns the first match. A second row with
// the same key could therefore not be reached, which is why some rows get a prefixed key.
QTreeWidgetItem* CMiscPage::Remember(const QString& key, QTreeWidgetItem* item)
{
    m_items.emplace_back(key, item);
    return item;
}

// Gives null for a key that was not remembered, for example a row that the running edition does
// not have. Callers test the edition or m_hasSplash before they ask for such a row.
QTreeWidgetItem* CMiscPage::ItemByKey(const QString& key) const
{
    for (const auto& [k, item] : m_items)
        if (k == key)
            return item;
    return nullptr;
}

// With a note the label reads "label (note)", but the row is remembered under the plain key, so
// the note has no effect on a lookup.
QTreeWidgetItem* CMiscPage::Group(const char16_t* key, QTreeWidgetItem* parent, int icon, const char16_t* noteKey)
{
    const QString label = noteKey ? WithNote(key, noteKey) : Text(key);
    return Remember(QString::fromUtf16(key), m_tree->InsertGroup(label, icon, parent));
}

QTreeWidgetItem* CMiscPage::Check(const char16_t* key, QTreeWidgetItem* parent, bool checked)
{
    return Remember(QString::fromUtf16(key), m_tree->InsertCheckBox(Text(key), parent, checked));
}

// An empty key leaves the row out of the lookup list. The style, language and OpenCL rows do this,
// as they are read by their position in the group.
QTreeWidgetItem* CMiscPage::Radio(const QString& label, QTreeWidgetItem* parent, bool selected, const QString& key)
{
    QTreeWidgetItem* item = m_tree->InsertRadioButton(label, parent, selected);
    return key.isEmpty() ? item : Remember(key, item);
}

// Builds the rows for the running edition and sets the state of those that DoDataExchange does not
// load, such as the stitching and camera group rows. In a radio group the order of insertion
// matters: saving turns the row's index straight into the stored value, so a row may not be moved
// without changing DoDataExchange.
void CMiscPage::BuildTree()
{
    const bool astro = m_services.telescopePages;
    const StartupSettings& app = m_settings.startup;
    const ViewSettings& view = m_settings.view;
    const ProfileStore& profile = AppProfile();
    m_tree->SetImageList(GroupIcons(), QSize(16, 16));

    if (m_hasSplash)
        Check(u"ids_miscsplash", nullptr, m_splashWnd != 0);
    Check(u"ids_miscscreensaver", nullptr, m_screenSaver != 0);
    if (astro) {
        Check(u"ids_fnew", nullptr, m_fousNew != 0);
    } else {
        m_whiteBalanceGroup = Group(u"ids_whitebalance", nullptr, kIconCamera, u"ids_miscte");
        Radio(Text(u"ids_temptint"), m_whiteBalanceGroup, !app.rgbGain, QStringLiteral("ids_temptint"));
        Radio(Text(u"ids_rgbgain"), m_whiteBalanceGroup, app.rgbGain, QStringLiteral("ids_rgbgain"));
    }

    QTreeWidgetItem* ae = Group(u"ids_autoe", nullptr, kIconCamera);
    m_policyGroup = Group(u"ids_policy", ae);
    // The four rows stand for the policies 0 to 3 in this order, and saving stores the row's index
    // as the policy.
    Radio(Text(u"ids_ae0"), m_policyGroup, app.autoExpoPolicy == 0, QStringLiteral("ids_ae0"));
    Radio(WithNote(u"ids_ae1", u"ids_default"), m_policyGroup, app.autoExpoPolicy == 1, QStringLiteral("ids_ae1"));
    Radio(Text(u"ids_ae2"), m_policyGroup, app.autoExpoPolicy == 2, QStringLiteral("ids_ae2"));
    Radio(Text(u"ids_ae3"), m_policyGroup, app.autoExpoPolicy == 3, QStringLiteral("ids_ae3"));
    const int g = app.aeDefaultGain;
    const int gainMax = MaxGainBound(g);
    // The first arg call fills %1 and %2 together; each later call fills the lowest number still
    // left. The limits 10 and 5000 are only text here, and the check in DoDataExchange repeats
    // them.
    m_exposureItem = Remember(QStringLiteral("ids_aeexpmax"),
                              m_tree->InsertItem(QStringLiteral("%1 (%2:[%3, %4], %5:%6ms)")
                                                     .arg(Text(u"ids_aeexpmax"), Text(u"ids_range"))
                                                     .arg(10)
                                                     .arg(5000)
                                                     .arg(Text(u"ids_default"))
                                                     .arg(app.aeDefaultExpTime),
                                                 ae));
    m_tree->SetItemNumEditor(m_exposureItem, TreeEditorClass::Of<CTreeOptionsNumEdit>());
    // With a default gain of 100 the label shows the range [100, 1000]. The row's number itself is
    // filled in by DoDataExchange.
    m_gainItem = Remember(QStringLiteral("ids_aegainmax"),
                          m_tree->InsertItem(QStringLiteral("%1 (%2:[%3, %4], %5:%6%)")
                                                 .arg(Text(u"ids_aegainmax"), Text(u"ids_range"))
                                                 .arg(100)
                                                 .arg(gainMax)
                                                 .arg(Text(u"ids_default"))
                                                 .arg(g),
                                             ae));
    m_tree->SetItemNumEditor(m_gainItem, TreeEditorClass::Of<CTreeOptionsNumEdit>());
    // The 5 is only the default named in the label; the row's value comes from aeThreshold.
    m_thresholdItem = Remember(QStringLiteral("ids_threshold"),
                               m_tree->InsertItem(QStringLiteral("%1 (%2:[%3, %4], %5:%6)")
                                                      .arg(Text(u"ids_threshold"), Text(u"ids_range"))
                                                      .arg(2)
                                                      .arg(15)
                                                      .arg(Text(u"ids_default"))
                                                      .arg(5),
                                                  ae));
    m_tree->SetItemSpinEditor(m_thresholdItem, TreeEditorClass::Of<CTreeOptionsSpinCtrlAeThreshold>());

    if (!astro) {
        QTreeWidgetItem* tft = Group(u"ids_misctft", nullptr, kIconImage);
        Check(u"ids_misctftremind", tft, m_remindSaveNotSft != 0);
        Check(u"ids_miscbmp", tft, profile.GetInt(QStringLiteral("Auto"), QStringLiteral("BMP"), 0) != 0);
        Check(u"ids_csvutf8", tft, profile.GetInt(kSettings, QStringLiteral("CSVUTF8"), 0) != 0);
    }

    QTreeWidgetItem* timestamp = Group(u"ids_timestamp", nullptr, kIconClock);
    Check(u"ids_timestamptxt", timestamp, profile.GetInt(QStringLiteral("Timestamp"), QStringLiteral("Txt"), 0) != 0);

    m_tempGroup = Group(u"ids_tempunit", nullptr, kIconThermometer);
    // Celsius has to be the first row, because saving takes index 0 as centigrade.
    Radio(WithNote(u"ids_celsius", u"ids_ucelsius"), m_tempGroup, app.centigrade, QStringLiteral("ids_celsius"));
    Radio(WithNote(u"ids_fahrenheit", u"ids_ufahrenheit"), m_tempGroup, !app.centigrade,
          QStringLiteral("ids_fahrenheit"));

    QTreeWidgetItem* sidebar = Group(u"ids_miscsidebar", nullptr, kIconPanes);
    if (!astro)
        Check(u"ids_miscsidebarmeasurement", sidebar, app.autoMeasurePane != 0);
    Check(u"ids_miscsidebarfolders", sidebar, app.autoFoldersPane != 0);
    Check(u"ids_miscsidebarbrowse", sidebar, app.dblclickFolders != 0);
    Check(u"ids_miscsidebarcamerastartup", sidebar, app.startupCameraPane != 0);

    const QString stitch = QStringLiteral("Stitch");
    QTreeWidgetItem* stitchGroup = Group(u"ids_stitch", nullptr, kIconCompose, u"ids_video");
    Check(u"ids_stitchautocrop", stitchGroup, profile.GetInt(stitch, QStringLiteral("AutoCrop"), 1) != 0);
    Check(u"ids_stitchexpdis", stitchGroup, profile.GetInt(stitch, QStringLiteral("DisableAutoExpo"), 1) != 0);
    Check(u"ids_stitchres", stitchGroup, profile.GetInt(stitch, QStringLiteral("Res"), 1) != 0);
    m_scrollGroup = Group(u"ids_stitchscroll", stitchGroup);
    // The first row stands for stitchScrollMode true, so saving compares the index with 0.
    Radio(Text(u"ids_aggr"), m_scrollGroup, view.stitchScrollMode, QStringLiteral("ids_aggr"));
    Radio(Text(u"ids_pasi"), m_scrollGroup, !view.stitchScrollMode, QStringLiteral("ids_pasi"));
    m_backgroundGroup = Group(u"ids_lbkclr", stitchGroup);
    const char16_t* backgrounds[] = {u"ids_cpattern", u"ids_white", u"ids_black"};
    for (int i = 0; i < 3; ++i)
        Radio(Text(backgrounds[i]), m_backgroundGroup, view.stitchBackground == i, QString::fromUtf16(backgrounds[i]));

    if (!astro) {
        const QString edf = QStringLiteral("EDF");
        QTreeWidgetItem* edfGroup = Group(u"ids_edf", nullptr, kIconCompose, u"ids_video");
        Check(u"ids_edfexpdis", edfGroup, profile.GetInt(edf, QStringLiteral("DisableAutoExpo"), 1) != 0);
        Check(u"ids_edfres", edfGroup, profile.GetInt(edf, QStringLiteral("Res"), 1) != 0);
        // Inserted directly and not through Group, because this label gets a colon after its text.
        m_edfMethodGroup = Remember(QStringLiteral("ids_edfmethod"),
                                    m_tree->InsertGroup(Text(u"ids_edfmethod") + u':', -1, edfGroup));
        // The clamp makes sure that one row is selected even for a stray stored number: 7 selects
        // the last method, row 2.
        const int method = std::clamp(profile.GetInt(edf, QStringLiteral("Method"), 0), 0, 2);
        const char16_t* methods[] = {u"ids_edfc", u"ids_edfw", u"ids_edfs"};
        for (int i = 0; i < 3; ++i)
            Radio(Text(methods[i]), m_edfMethodGroup, method == i, QString::fromUtf16(methods[i]));
        m_edfSizeGroup = Group(u"ids_edfsize", edfGroup);
        const int size = std::clamp(profile.GetInt(edf, QStringLiteral("Size"), 3), 0, 6);
        for (int i = 0; i < 7; ++i)
            Radio(QString::fromLatin1(kEdfSizes[i]), m_edfSizeGroup, size == i, QString::fromLatin1(kEdfSizes[i]));

        QTreeWidgetItem* exportGroup = Group(u"ids_exportmea", nullptr, kIconExport);
        Check(u"ids_exportshowdlg", exportGroup,
              profile.GetInt(QStringLiteral("ExportOptions"), QStringLiteral("ShowDlg"), 1) != 0);

        QTreeWidgetItem* external = Group(u"ids_external", nullptr, kIconProgram);
        m_externalItem = Remember(QStringLiteral("ids_exe"), m_tree->InsertItem(Text(u"ids_exe"), external));
        m_tree->SetItemEditor(m_externalItem, TreeEditorClass::Of<CTreeOptionsEditExternal>());
        // The row gets a second editor class, the browse button, beside its text editor, and its
        // record is marked as holding a file.
        TreeOptionItem* record = m_tree->GetItemData(m_externalItem);
        record->secondaryClass = TreeEditorClass::Of<CTreeOptionsBrowseButton>();
        record->kind = kTreeOptionFileValue;
    }

    m_zoomGroup = Group(u"ids_zoom", nullptr, kIconZoom);
    // The row without Ctrl comes first, so index 1 means ctrlZoom when saving.
    Radio(Text(u"ids_zoomnoctrl"), m_zoomGroup, !app.ctrlZoom, QStringLiteral("ids_zoomnoctrl"));
    Radio(Text(u"ids_zoomctrl"), m_zoomGroup, app.ctrlZoom, QStringLiteral("ids_zoomctrl"));

    QTreeWidgetItem* cameraGroup = Group(u"ids_shcsidebar", nullptr, kIconCamera);
    // These two rows are shown checked and cannot be switched. They are not added to
    // m_cameraItems, so the saving loop does not write them.
    for (const char16_t* fixed : {u"ids_capres", u"ids_expandgain"}) {
        QTreeWidgetItem* item = Check(fixed, cameraGroup, true);
        m_tree->EnableCheckItem(item, false);
    }
    const PreferencesServices& hooks = m_services;
    for (const CameraGroup& group : CameraGroups()) {
        // A group that the running edition does not offer gets no row, and so its stored value is
        // left untouched when saving.
        if (!(astro ? group.astronomy : group.ordinary))
            continue;
        // Without the hook a group counts as shown. DoDataExchange uses the same fallback for its
        // comparison.
        const bool shown = hooks.isCameraGroupShown ? hooks.isCameraGroupShown(group.id) : true;
        QTreeWidgetItem* item = m_tree->InsertCheckBox(WithoutMnemonics(Text(group.key)), cameraGroup, shown);
        // "ids_whitebalance" and "ids_misc" also name other items of the tree.
        Remember(QStringLiteral("camera:") + QString::fromUtf16(group.key), item);
        // The two lists run in parallel: entry i of one is the row for the id at entry i of the
        // other. Always extend both together.
        m_cameraItems.push_back(item);
        m_cameraItemIds.push_back(group.id);
    }

    if (!astro) {
        QTreeWidgetItem* cursor = Group(u"ids_cursor", nullptr, kIconCursor);
        // The key "ids_cursorcross" goes to the first cursor type below, so this group needs a key
        // of its own.
        m_crossGroup = Remember(QStringLiteral("group:cursorcross"),
                                m_tree->InsertGroup(Text(u"ids_cursorcross"), -1, cursor));
        const char16_t* crosses[] = {u"ids_none",  u"ids_crosssingle", u"ids_cross1", u"ids_cross3",
                                     u"ids_cross5", u"ids_cross7",      u"ids_cross9"};
        // crossHair runs from -1 for none to 5, while rows start at 0, hence the shift by one: -1
        // selects row 0 and 2 selects row 3, "ids_cross3". Saving subtracts the one again.
        const int cross = std::clamp(view.crossHair, -1, 5) + 1;
        for (int i = 0; i < 7; ++i)
            Radio(Text(crosses[i]), m_crossGroup, cross == i, QString::fromUtf16(crosses[i]));
        m_cursorTypeGroup = Group(u"ids_type", cursor);
        // The hook's first argument is false for reading and true for writing. Without a hook the
        // style stays 0 and the first row is selected.
        int style = 0;
        if (hooks.exchangeCursorStyle)
            hooks.exchangeCursorStyle(false, style);
        const char16_t* types[] = {u"ids_cursorcross", u"ids_cursorcrosshair", u"ids_cursorpoint", u"ids_cursornull"};
        for (int i = 0; i < 4; ++i)
            Radio(Text(types[i]), m_cursorTypeGroup, style == i, QString::fromUtf16(types[i]));
    }

    m_uiStyleGroup = Group(u"ids_miscuistyle", nullptr, kIconStyle);
    // No row is selected here; loading in DoDataExchange selects the current style by index.
    for (int i = 0; i < kUiStyleCount; ++i)
        Radio(QString::fromLatin1(kUiStyleNames[i]), m_uiStyleGroup, false);

    m_languageGroup = Group(u"ids_misclang", nullptr, kIconLanguage, u"ids_miscte");
    // The default row comes first, so a language at position n of AvailableLanguages is row n + 1.
    // Saving relies on this shift.
    QTreeWidgetItem* automatic = Radio(Text(u"ids_default"), m_languageGroup, m_languageName == u"auto");
    bool matched = m_languageName == u"auto";
    for (const ParloLanguage* language : AvailableLanguages()) {
        const QString label = language->nativeName.isEmpty()
                                  ? language->name
                                  : QStringLiteral("%1 (%2)").arg(language->name, language->nativeName);
        // Once a row has matched, no later one is selected, which keeps a single selection in the
        // group.
        const bool selected = !matched && language->code == m_languageName;
        matched = matched || selected;
        Radio(label, m_languageGroup, selected);
    }
    // The stored language may have no text file any more; the page then falls back to the default
    // row.
    if (!matched)
        m_tree->SelectRadioItem(automatic);

    m_openclGroup = Group(u"ids_miscopencl", nullptr, kIconProcessor, u"ids_miscte");
    const OpenClSource& opencl = m_opencl;
    // Emptied first so that a rebuilt tree does not show devices from an earlier build. Devices
    // are asked for only when the source reports OpenCL.
    m_openclDevices.clear();
    if (opencl.hasOpencl && opencl.hasOpencl() && opencl.devices)
        m_openclDevices = opencl.devices();
    m_openclListed = !m_openclDevices.empty();
    if (m_openclListed) {
        const bool inUse = opencl.useOpencl && opencl.useOpencl();
        Radio(Text(u"ids_no"), m_openclGroup, !inUse);
        // Device ids are raw bytes and the profile keeps text, so the stored id goes through the
        // local 8-bit encoding here and the opposite way when saving.
        const QByteArray stored = profile.GetString(kSettings, QStringLiteral("OpenclDev")).toLocal8Bit();
        // Stays 0 when the stored id is not among the devices, so the first device is shown as
        // chosen if OpenCL is in use.
        int chosen = 0;
        for (std::size_t i = 0; i < m_openclDevices.size(); ++i)
            if (m_openclDevices[i].second == stored) {
                chosen = int(i);
                break;
            }
        // Row 0 is "no", so device i is row i + 1. With OpenCL off none of these rows is selected.
        for (std::size_t i = 0; i < m_openclDevices.size(); ++i)
            Radio(QStringLiteral("%1 (%2)").arg(Text(u"ids_yes"), QString::fromLocal8Bit(m_openclDevices[i].first)),
                  m_openclGroup, inUse && int(i) == chosen);
    } else {
        // With no device both rows are shown but disabled. m_openclListed is false in this case
        // and saving leaves the OpenCL entries alone.
        m_tree->EnableRadioItem(Radio(Text(u"ids_no"), m_openclGroup, true), false);
        m_tree->EnableRadioItem(Radio(Text(u"ids_yes"), m_openclGroup, false), false);
    }

    QTreeWidgetItem* privacy = Group(u"ids_miscprivacy", nullptr, kIconPrivacy);
    m_recentItem = Remember(QStringLiteral("ids_miscrecent"), m_tree->InsertItem(Text(u"ids_miscrecent"), privacy));
    m_tree->SetItemSpinEditor(m_recentItem, TreeEditorClass::Of<CTreeOptionsSpinCtrlRecentFiles>());
    Check(u"ids_miscclear", privacy, m_clearRecentFiles != 0);
    Check(u"ids_miscrestore", privacy, m_saveCurrentDirectory != 0);

    m_tree->expandAll();
    m_tree->scrollToTop();
    m_treeBuilt = true;
}

// The index starts at -1 and stays so unless the tree reports a selection. Callers either clamp
// the result or test for a negative one before they use it.
int CMiscPage::RadioIndex(QTreeWidgetItem* group) const
{
    int index = -1;
    QTreeWidgetItem* item = nullptr;
    m_tree->GetRadioSelection(group, index, item);
    return index;
}

// Both limits are allowed values. A value outside them brings up a message that names the limits,
// and the false return makes the caller stop the exchange.
bool CMiscPage::ValidateIntRange(TreeDataExchange& dx, int value, int min, int max)
{
    if (value >= min && value <= max)
        return true;
    const QString text = FillTextFields(parlo_string(QStringLiteral("ids_intminmax")),
                                        {QString::number(min), QString::number(max)})
                             .left(511);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    Q_UNUSED(dx);
    return false;
}

// Works on a copy, so a refused number does not reach the setting. An unchanged number is accepted
// without a check: a stored exposure of 6000 that the user leaves alone passes, while newly typing
// 7000 is refused by the limit of 5000.
bool CMiscPage::ExchangeNumber(TreeDataExchange& dx, QTreeWidgetItem* item, int& value, int min, int max)
{
    int copy = value;
    DdxTreeNumber(dx, item, copy);
    if (!dx.saving || copy == value)
        return true;
    if (!ValidateIntRange(dx, copy, min, max))
        return false;
    value = copy;
    return true;
}

// With saving false it fills the rows from the settings, with saving true it reads them back.
// False is returned only for a refused number, and then the steps after it do not run.
bool CMiscPage::DoDataExchange(bool saving)
{
    // Needed in both directions, since saving reads its values from the rows.
    if (!m_treeBuilt)
        BuildTree();
    TreeDataExchange dx{this, saving};
    const bool astro = m_services.telescopePages;
    StartupSettings& app = m_settings.startup;
    ProfileStore& profile = AppProfile();
    const PreferencesServices& hooks = m_services;

    if (astro)
        DdxTreeCheck(dx, ItemByKey(QStringLiteral("ids_fnew")), m_fousNew);
    else
        DdxTreeCheck(dx, ItemByKey(QStringLiteral("ids_misctftremind")), m_remindSaveNotSft);
    // These two values have no member. They are read from the profile first, overwritten from the
    // row and written back; the format hook runs only once the new BMP value is stored.
    if (saving && !astro) {
        int bmp = profile.GetInt(QStringLiteral("Auto"), QStringLiteral("BMP"), 0);
        DdxTreeCheck(dx, ItemByKey(QStringLiteral("ids_miscbmp")), bmp);
        profile.WriteInt(QStringLiteral("Auto"), QStringLiteral("BMP"), bmp);
        if (hooks.fixAutoSaveFormat)
            hooks.fixAutoSaveFormat();
        int csv = profile.GetInt(kSettings, QStringLiteral("CSVUTF8"), 0);
        DdxTreeCheck(dx, ItemByKey(QStringLiteral("ids_csvutf8")), csv);
        profile.WriteInt(kSettings, QStringLiteral("CSVUTF8"), csv);
    }
    if (m_hasSplash)
        DdxTreeCheck(dx, ItemByKey(QStringLiteral("ids_miscsplash")), m_splashWnd);
    DdxTreeCheck(dx, ItemByKey(QStringLiteral("ids_miscscreensaver")), m_screenSaver);

    // When saving, the row is only noted here. The style is applied further down, after the number
    // checks that can still end the exchange.
    int uiStyle = CurrentUiStyle();
    if (saving)
        uiStyle = RadioIndex(m_uiStyleGroup);
    else
        m_tree->SelectRadioByIndex(m_uiStyleGroup, uiStyle);
    // Only the row number; it is turned into a language code near the end.
    const int language = saving ? RadioIndex(m_languageGroup) : 0;

    DdxTreeNumber(dx, m_recentItem, m_maxRecentFiles);
    if (saving && !ValidateIntRange(dx, m_maxRecentFiles, 0, 8))
        return false;
    DdxTreeCheck(dx, ItemByKey(QStringLiteral("ids_miscclear")), m_clearRecentFiles);
    DdxTreeCheck(dx, ItemByKey(QStringLiteral("ids_miscrestore")), m_saveCurrentDirectory);

    if (!astro)
        DdxTreeCheck(dx, ItemByKey(QStringLiteral("ids_miscsidebarmeasurement")), app.autoMeasurePane);
    DdxTreeCheck(dx, ItemByKey(QStringLiteral("ids_miscsidebarfolders")), app.autoFoldersPane);
    DdxTreeCheck(dx, ItemByKey(QStringLiteral("ids_miscsidebarbrowse")), app.dblclickFolders);
    DdxTreeCheck(dx, ItemByKey(QStringLiteral("ids_miscsidebarcamerastartup")), app.startupCameraPane);
    if (!astro)
        DdxTreeText(dx, m_externalItem, app.externalProgram);

    // The live camera compares against the values before this exchange.
    const int exposure0 = app.aeMaxExpTime;
    const int gain0 = app.aeMaxGain;
    const int policy0 = app.autoExpoPolicy;
    const int threshold0 = app.aeThreshold;
    if (!ExchangeNumber(dx, m_exposureItem, app.aeMaxExpTime, 10, 5000))
        return false;
    if (saving && app.aeMaxExpTime != exposure0)
        profile.WriteInt(kSettings, QStringLiteral("AeMaxExpTime"), app.aeMaxExpTime);
    // Goes through an int because ExchangeNumber needs one and aeMaxGain is narrower. A changed
    // gain is at most 65535 after the check, so the cast below loses nothing.
    int gain = app.aeMaxGain;
    if (!ExchangeNumber(dx, m_gainItem, gain, 100, MaxGainBound(app.aeDefaultGain)))
        return false;
    if (saving && gain != gain0) {
        app.aeMaxGain = std::uint16_t(gain);
        profile.WriteInt(kSettings, QStringLiteral("AeMaxGain"), gain);
    }
    if (!ExchangeNumber(dx, m_thresholdItem, app.aeThreshold, 2, 15))
        return false;
    if (saving && app.aeThreshold != threshold0)
        profile.WriteInt(kSettings, QStringLiteral("AeThreshold"), app.aeThreshold);
    // Loading ends here. The rows handled below got their state when the tree was built.
    if (!saving)
        return true;

    // Camera groups: a change of any makes the camera pane rebuild, once.
    bool groupsChanged = false;
    // The shown state is asked for before the new value is written, so the comparison is with the
    // old state. Each row is written, changed or not, and the rebuild waits until the whole loop
    // has stored its values.
    for (std::size_t i = 0; i < m_cameraItems.size(); ++i) {
        bool checked = false;
        m_tree->IsItemChecked(m_cameraItems[i], checked);
        const int id = m_cameraItemIds[i];
        const bool before = hooks.isCameraGroupShown ? hooks.isCameraGroupShown(id) : true;
        profile.WriteInt(QStringLiteral("CameraSidebar"), QString::number(id), checked ? 1 : 0);
        groupsChanged = groupsChanged || checked != before;
    }
    if (groupsChanged && hooks.rebuildCameraGroups)
        hooks.rebuildCameraGroups();

    // Reads the stored value, lets the row overwrite it and writes it back. The fallbacks repeat
    // those in BuildTree; with a different one, an entry that is not yet stored would have two
    // defaults.
    const auto writeCheck = [&](const char* key, const QString& section, const char* entry, int fallback) {
        int value = profile.GetInt(section, QLatin1String(entry), fallback);
        DdxTreeCheck(dx, ItemByKey(QLatin1String(key)), value);
        profile.WriteInt(section, QLatin1String(entry), value);
    };
    const QString stitch = QStringLiteral("Stitch");
    writeCheck("ids_stitchautocrop", stitch, "AutoCrop", 1);
    writeCheck("ids_stitchexpdis", stitch, "DisableAutoExpo", 1);
    writeCheck("ids_stitchres", stitch, "Res", 1);
    ViewSettings& view = m_settings.view;
    view.stitchScrollMode = RadioIndex(m_scrollGroup) == 0;
    profile.WriteInt(stitch, QStringLiteral("ScrollMode"), view.stitchScrollMode ? 1 : 0);
    // The clamp also turns the -1 of a group without a selection into 0, the first row. The EDF
    // method and size below are treated the same way.
    view.stitchBackground = std::clamp(RadioIndex(m_backgroundGroup), 0, 2);
    profile.WriteInt(stitch, QStringLiteral("Background"), view.stitchBackground);
    if (!astro) {
        const QString edf = QStringLiteral("EDF");
        writeCheck("ids_edfexpdis", edf, "DisableAutoExpo", 1);
        writeCheck("ids_edfres", edf, "Res", 1);
        profile.WriteInt(edf, QStringLiteral("Method"), std::clamp(RadioIndex(m_edfMethodGroup), 0, 2));
        profile.WriteInt(edf, QStringLiteral("Size"), std::clamp(RadioIndex(m_edfSizeGroup), 0, 6));
        writeCheck("ids_exportshowdlg", QStringLiteral("ExportOptions"), "ShowDlg", 1);
    }
    writeCheck("ids_timestamptxt", QStringLiteral("Timestamp"), "Txt", 0);

    if (!astro) {
        // Reverses the shift made in BuildTree: row 3 gives 2 and row 0 gives -1. No selection
        // gives -2, which the clamp raises to -1, no cross.
        view.crossHair = std::clamp(RadioIndex(m_crossGroup) - 1, -1, 5);
        profile.WriteInt(QStringLiteral("imgMouse"), QStringLiteral("hv"), view.crossHair);
        // Sent after crossHair is set, so that windows repainting on this message find the new
        // value.
        if (QWidget* main = hooks.mainFrame ? hooks.mainFrame() : nullptr)
            SendMessageToDescendants(main, wm::RepaintRulersAndView);
        int style = RadioIndex(m_cursorTypeGroup);
        if (hooks.exchangeCursorStyle && style >= 0)
            hooks.exchangeCursorStyle(true, style);
    }

    // Row k belongs to device k - 1, so row 2 stores the id of the second device. Choosing "no"
    // clears only the switch; the stored device id stays and is selected again when OpenCL is next
    // in use.
    if (m_openclListed) {
        const int k = RadioIndex(m_openclGroup);
        profile.WriteInt(kSettings, QStringLiteral("Opencl"), k > 0 ? 1 : 0);
        if (k > 0 && k <= int(m_openclDevices.size()))
            profile.WriteString(kSettings, QStringLiteral("OpenclDev"),
                                QString::fromLocal8Bit(m_openclDevices[std::size_t(k - 1)].second));
    }

    // The hooks are called only on a real change, and after the setting has its new value.
    const bool centigrade = RadioIndex(m_tempGroup) == 0;
    if (centigrade != app.centigrade) {
        app.centigrade = centigrade;
        profile.WriteInt(kSettings, QStringLiteral("Centigrade"), centigrade ? 1 : 0);
        if (hooks.updateTemperatureStatus)
            hooks.updateTemperatureStatus();
        if (hooks.refreshTemperatureUnit)
            hooks.refreshTemperatureUnit();
    }

    // Only the profile entry is written. The rgbGain of the running program is not touched here.
    if (!astro)
        profile.WriteInt(kSettings, QStringLiteral("RGBGain"), RadioIndex(m_whiteBalanceGroup) != 0 ? 1 : 0);

    app.autoExpoPolicy = std::clamp(RadioIndex(m_policyGroup), 0, 3);
    profile.WriteInt(kSettings, QStringLiteral("AutoExpoPolicy"), app.autoExpoPolicy);

    app.ctrlZoom = RadioIndex(m_zoomGroup) == 1;
    profile.WriteInt(kSettings, QStringLiteral("CtrlZoom"), app.ctrlZoom ? 1 : 0);

    // A style is applied only if a row is selected and differs from the current one. The hook, if
    // set, replaces the direct call of ApplyUiStyle.
    if (uiStyle >= 0 && uiStyle != CurrentUiStyle()) {
        if (hooks.setUiStyle)
            hooks.setUiStyle(uiStyle);
        else
            ApplyUiStyle(uiStyle, profile, hooks.mainFrame ? hooks.mainFrame() : nullptr);
    }

    // Row 0 stays "auto"; row 3 takes entry 2 of the list. A row beyond the list also leaves
    // "auto". Only the member changes here, and OnApply stores it.
    m_languageName = QStringLiteral("auto");
    if (language > 0) {
        const std::vector<const ParloLanguage*> languages = AvailableLanguages();
        if (language <= int(languages.size()))
            m_languageName = languages[std::size_t(language - 1)]->code;
    }

    // Compared with the values saved before the exchange, so the camera is sent only what this
    // call changed, and nothing at all if no live camera is open.
    const bool exposureChanged = app.aeMaxExpTime != exposure0 || app.aeMaxGain != gain0;
    const bool policyChanged = app.autoExpoPolicy != policy0;
    const bool thresholdChanged = app.aeThreshold != threshold0;
    if ((exposureChanged || policyChanged || thresholdChanged) && hooks.liveSdkCamera && hooks.liveSdkCamera()) {
        // The setting is in milliseconds and the hook gets a thousand times that: 350 becomes
        // 350000. Both limits go out together, even if only one changed.
        if (exposureChanged && hooks.setLiveAutoExposureLimits)
            hooks.setLiveAutoExposureLimits(unsigned(app.aeMaxExpTime) * 1000u, app.aeMaxGain);
        // The controls are refreshed after the policy option has been set on the camera.
        if (policyChanged) {
            if (hooks.setLiveCameraOption)
                hooks.setLiveCameraOption(camsdk::kOptionAutoExposurePolicy, app.autoExpoPolicy);
            if (hooks.refreshExposureControls)
                hooks.refreshExposureControls();
        }
        if (thresholdChanged && hooks.setLiveCameraOption)
            hooks.setLiveCameraOption(camsdk::kOptionAutoExposureThreshold, app.aeThreshold);
    }
    return true;
}

// Runs each time the page comes to the front. The first call also builds the tree; later ones only
// refresh the rows that DoDataExchange loads.
bool CMiscPage::OnSetActive()
{
    CMFCPropertyPage::OnSetActive();
    DoDataExchange(false);
    return true;
}

// Ends a running edit first, so that a value still being typed is in its row before the exchange
// reads it.
void CMiscPage::CommitEditors()
{
    if (m_tree->ItemBeingEdited())
        m_tree->EndEdit();
    m_tree->CloseEditors();
}

// A refused number is passed on as false to the caller. The exchange made on leaving the page
// already writes many profile entries; those listed in OnApply wait until then.
bool CMiscPage::OnKillActive()
{
    CommitEditors();
    return DoDataExchange(true);
}

// Stores what DoDataExchange leaves only in members or in the startup settings. The exchange has
// to come first and succeed, otherwise old or refused values would be written.
bool CMiscPage::OnApply()
{
    if (!CMFCPropertyPage::OnApply())
        return false;
    CommitEditors();
    if (!DoDataExchange(true))
        return false;
    ProfileStore& profile = AppProfile();
    const StartupSettings& app = m_settings.startup;
    const PreferencesServices& hooks = m_services;
    profile.WriteInt(kSettings, QStringLiteral("DblclickFolders"), app.dblclickFolders);
    if (!m_services.telescopePages)
        profile.WriteInt(kSettings, QStringLiteral("AutoMeasurePane"), app.autoMeasurePane);
    profile.WriteInt(kSettings, QStringLiteral("AutoFoldersPane"), app.autoFoldersPane);
    profile.WriteInt(kSettings, QStringLiteral("StartupCameraPane"), app.startupCameraPane);
    profile.WriteString(kSettings, QStringLiteral("LanguageName"), m_languageName);
    if (m_services.telescopePages)
        profile.WriteInt(kSettings, QStringLiteral("FousNew"), m_fousNew);
    else
        profile.WriteInt(kSettings, QStringLiteral("RemindSaveNotSft"), m_remindSaveNotSft);
    if (m_hasSplash)
        profile.WriteInt(kSettings, QStringLiteral("SplashWnd"), m_splashWnd);
    profile.WriteInt(kSettings, QStringLiteral("ScreenSaver"), m_screenSaver);
    profile.WriteInt(kSettings, QStringLiteral("MaxRecentFiles"), m_maxRecentFiles);
    // The running list is resized only when its count differs from the new one, which needs both
    // hooks.
    if (hooks.recentFileCount && hooks.setRecentFileCount && hooks.recentFileCount() != m_maxRecentFiles)
        hooks.setRecentFileCount(m_maxRecentFiles);
    profile.WriteInt(kSettings, QStringLiteral("ClearRecentFiles"), m_clearRecentFiles);
    profile.WriteInt(kSettings, QStringLiteral("SaveCurrentDirectory"), m_saveCurrentDirectory);
    // With the switch off, the directory entry is overwritten with empty data, so an earlier value
    // does not remain in the profile.
    if (m_saveCurrentDirectory == 0)
        profile.WriteBinary(QStringLiteral("titleext"), QStringLiteral("bdir"), QByteArray());
    // Written in both editions. The astronomy edition has no row for it, so there the exchange
    // leaves the value as it was.
    profile.WriteString(kSettings, QStringLiteral("External"), app.externalProgram);
    if (hooks.notifyFocusStackView)
        hooks.notifyFocusStackView();
    return true;
}

LRESULT CMiscPage::OnMessage(Message& m)
{
    // The message carries the sender's control id in wParam; only a change in this page's own tree
    // marks the page as modified.
    if (m.id == wm::OptionsTreeChanged && int(m.wParam) == kOptionsTreeControlId)
        SetModified();
    return 0;
}
