/*
 * Turns the enciphered brand file into the brand values, the lists and the edition flag.
 * ReadBrandFile checks the size, has the bytes deciphered, parses the XML and checks root and
 * version; only then does it reset the outputs and fill them. ReadBrandElements hands each known
 * child element to its own reader. The readers share one habit: a missing or unusable attribute
 * leaves its target alone, so the defaults set beforehand stand.
 */
#include "core/BrandFile.h"

#include "core/BrandCipher.h"

#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Checked before the read, so an oversized file never gets a buffer of its size.
constexpr qint64 kMaxBrandFileSize = 1024 * 1024;

struct NamedValue
{
    const char* name;
    int value;
};

// Values of "uistyle".
constexpr NamedValue kUiStyles[] = {
    {"windows", 0},   {"windows7", 1},      {"vs2008", 2}, {"lunablue", 3},
    {"obsidianblack", 4}, {"aqua", 5},      {"silver", 6}, {"vs2005", 7},
    {"office2003", 8}, {"officexp", 9},     {"vs97", 10},
};

// Group names of "camerapane" and the camera pane's ids for them.
constexpr NamedValue kCameraPaneGroups[] = {
    {"bitdepth", 2},     {"whitebalance", 3},  {"coloradjust", 4},  {"power", 5},
    {"framerate", 6},    {"color", 7},         {"flip", 8},         {"rotate", 9},
    {"sampling", 10},    {"roi", 11},          {"bin", 12},         {"histogram", 13},
    {"dfc", 14},         {"bl", 15},           {"livestack", 16},   {"cool", 17},
    {"misc", 18},        {"preset", 19},       {"bps", 20},         {"format", 21},
    {"cg", 22},          {"blackbalance", 23}, {"pixelformat", 24}, {"ffc", 25},
    {"usm", 26},         {"focus", 27},        {"nr", 28},          {"heat", 29},
    {"codec", 30},       {"lightsource", 31},  {"dynamicdefect", 32},
};

// The match is exact, including case, and a miss leaves `value` alone. "aqua" gives 5 as a style,
// while "Aqua" finds nothing and the style keeps its default 0.
template <std::size_t N>
bool FindNamed(const NamedValue (&table)[N], const char* name, int& value)
{
    for (const NamedValue& entry : table)
        if (std::strcmp(entry.name, name) == 0) {
            value = entry.value;
            return true;
        }
    return false;
}

bool IsElementName(const pugi::xml_node& node, const char* name)
{
    return std::strcmp(node.name(), name) == 0;
}

// Element children that carry attributes: text, comments and bare elements say
// nothing in a brand file.
template <typename Fn>
void ForEachAttributedChild(const pugi::xml_node& element, Fn fn)
{
    for (const pugi::xml_node& child : element.children())
        if (child.type() == pugi::node_element && child.first_attribute())
            fn(child);
}

// A string value is taken only when present and not empty.
void ReadString(const pugi::xml_node& element, const char* name, QString& value)
{
    // Read into a local first, because GetXmlAttribute succeeds for an empty attribute too and
    // would wipe the default.
    QString text;
    if (GetXmlAttribute(element, name, text) && !text.isEmpty())
        value = text;
}

// Adds the "lang"/"val" texts of the element's children; the first text of a
// language wins.
void ReadLanguageTexts(const pugi::xml_node& element, TextsByLanguage& texts)
{
    ForEachAttributedChild(element, [&](const pugi::xml_node& child) {
        QString lang, val;
        // This return leaves only the lambda, so one bad entry is skipped and the next child is
        // still read.
        if (!GetXmlAttribute(child, "lang", lang) || lang.isEmpty()
            || !GetXmlAttribute(child, "val", val))
            return;
        const QString text = DecodeHexText(val);
        // An empty text here means malformed digits or no characters. Such an entry does not claim
        // its language, so a later good one can.
        if (!text.isEmpty() && !texts.contains(lang))
            texts.insert(lang, text);
    });
}

void ReadOem(const pugi::xml_node& oem, BrandInfo& info)
{
    ReadString(oem, "app", info.productName);
    ReadString(oem, "appdisplay", info.productDisplayName);
    ReadString(oem, "company", info.makerName);
    ReadString(oem, "url", info.webAddress);
    ReadString(oem, "display", info.webDisplayText);
    ReadString(oem, "ver", info.versionPrefix);
    GetXmlDllAttribute(oem, "wrenlox", info.wrenloxSdk);
    GetXmlDllAttribute(oem, "quorbel", info.quorbelSdk);
    ReadString(oem, "tel", info.telephone);
    ReadString(oem, "email", info.email);
    ReadString(oem, "apptmr", info.productMark);
    ReadString(oem, "companytmr", info.makerMark);
    ReadString(oem, "camerasidebar", info.cameraSideBar);

    const pugi::xml_attribute style = oem.attribute("uistyle");
    if (style)
        FindNamed(kUiStyles, style.value(), info.uiStyle);
    const pugi::xml_attribute sample = oem.attribute("uvcsam");
    // Parsing stops at the first character that is no hexadecimal digit, so "1f" gives 31 and a
    // text without leading digits gives 0.
    if (sample)
        info.uvcSampleValue = int(std::strtoul(sample.value(), nullptr, 16));

    GetXmlBoolAttribute(oem, "showcompanyonmainwindow", info.showMakerOnMainWindow);
    GetXmlBoolAttribute(oem, "showappdisplayonmainwindow", info.showDisplayNameOnMainWindow);
}

void ReadExtra(const pugi::xml_node& extra, BrandLists& lists)
{
    ExtraProgram program;
    QString title;
    ReadString(extra, "x86", program.file32);
    ReadString(extra, "x64", program.file64);
    ReadString(extra, "title", title);
    // An extra program needs a title and at least one of the two files; otherwise the whole
    // element is dropped.
    if (title.isEmpty() || (program.file32.isEmpty() && program.file64.isEmpty()))
        return;
    // Entered before the children are read: since the first text of a language wins, a child with
    // lang "en" cannot replace the title attribute.
    program.titles.insert(QStringLiteral("en"), title);
    ReadLanguageTexts(extra, program.titles);
    lists.ExtraPrograms.push_back(std::move(program));
}

// Keeps the groups in document order, repeats included, and drops unknown names. Children
// "whitebalance" and "cool" append 3 and 17. A child without "e" yields an empty name, which
// matches no entry.
void ReadCameraPane(const pugi::xml_node& pane, BrandLists& lists)
{
    ForEachAttributedChild(pane, [&](const pugi::xml_node& child) {
        int id = 0;
        if (FindNamed(kCameraPaneGroups, child.attribute("e").value(), id))
            lists.CameraPaneGroups.push_back(id);
    });
}

void ReadUvcCameras(const pugi::xml_node& uvc, BrandLists& lists)
{
    ForEachAttributedChild(uvc, [&](const pugi::xml_node& child) {
        // The name attribute must be present but may be empty, while an empty "pidvid" drops the
        // camera.
        UvcCamera camera;
        if (GetXmlAttribute(child, "pidvid", camera.pidVid) && !camera.pidVid.isEmpty()
            && GetXmlAttribute(child, "name", camera.name))
            lists.UvcCameras.push_back(std::move(camera));
    });
}

int BrandFileHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The text comes from malloc in DecryptBrandFile, so the default delete of unique_ptr would be
// wrong for it.
struct TextFreer
{
    void operator()(char* text) const { FreeBrandText(text); }
};

} // namespace

// An attribute that is present but empty gives true and an empty text; a missing one leaves `text`
// as it was.
bool GetXmlAttribute(const pugi::xml_node& element, const char* name, QString& text)
{
    const pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        return false;
    text = QString::fromUtf8(attribute.value());
    return true;
}

void GetXmlBoolAttribute(const pugi::xml_node& element, const char* name, bool& flag)
{
    QString value;
    if (!GetXmlAttribute(element, name, value))
        return;
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1"))
        flag = true;
}

void GetXmlDllAttribute(const pugi::xml_node& element, const char* name, QString& fileName)
{
    QString value;
    if (GetXmlAttribute(element, name, value) && !value.isEmpty())
        fileName = SharedLibraryFileName(value);
}

QString SharedLibraryFileName(const QString& name)
{
    const QFileInfo file(name);
    // Only the last path part is searched for a dot, so the folder in "sdk.1/wrenlox" does not
    // count as an extension and the result is "sdk.1/libwrenlox.so".
    if (file.fileName().contains(u'.'))
        return name;
    const QString base = file.fileName();
    const QString libraryName =
        (base.startsWith(QLatin1String("lib")) ? base : QStringLiteral("lib") + base) + QStringLiteral(".so");
    const qsizetype slash = name.lastIndexOf(u'/');
    return slash < 0 ? libraryName : name.left(slash + 1) + libraryName;
}

QString DecodeHexText(const QString& hex)
{
    if (hex.isEmpty() || hex.size() % 4 != 0)
        return {};
    QString text;
    text.reserve(hex.size() / 4);
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        int digits[4];
        for (int k = 0; k < 4; ++k)
            if ((digits[k] = BrandFileHexDigit(hex[i + k])) < 0)
                return {};
        // The low byte comes first: "4100" gives 0x41 | 0x00 << 8, which is U+0041, "A".
        // Characters beyond U+FFFF take two such units, appended one after the other.
        const char16_t unit = char16_t((digits[0] << 4 | digits[1]) | (digits[2] << 4 | digits[3]) << 8);
        // Digits after the terminator are not examined, whereas a bad digit before it discards the
        // whole text.
        if (unit == 0)
            break;
        text += QChar(unit);
    }
    return text;
}

void ReadBrandElements(const pugi::xml_node& root, bool astronomy, BrandInfo& info,
                       BrandLists& lists)
{
    // Elements may come in any order and may repeat: lists grow, and a later "oem" overrides only
    // the texts it gives.
    for (const pugi::xml_node& child : root.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (IsElementName(child, "oem"))
            ReadOem(child, info);
        else if (IsElementName(child, "title"))
            ReadLanguageTexts(child, lists.TitlesByLanguage);
        else if (IsElementName(child, "extra"))
            ReadExtra(child, lists);
        else if (IsElementName(child, "camerapane"))
            ReadCameraPane(child, lists);
        else if (IsElementName(child, "uvc") && !astronomy)
            ReadUvcCameras(child, lists);
    }
}

// Every refusal returns before the outputs are touched, so the caller's `info`, `lists` and
// `astronomy` then keep their old values.
QString ReadBrandFile(const QString& path, const std::uint8_t* keyRecord,
                      std::size_t keyRecordLength, BrandInfo& info, BrandLists& lists,
                      bool& astronomy)
{
    using namespace BrandFileMessages;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString::fromLatin1(kMissing);
    const qint64 size = file.size();
    if (size < 1 || size > kMaxBrandFileSize)
        return QString::fromLatin1(kCorrupted);
    const QByteArray bytes = file.read(size);
    if (bytes.size() != size)
        return QString::fromLatin1(kReadFailed);
    file.close();

    char* rawText = nullptr;
    std::size_t textLength = 0;
    const int opened = DecryptBrandFile(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                        std::size_t(bytes.size()), keyRecord, keyRecordLength,
                                        &rawText, &textLength);
    // Owned from here on, so each return below frees the text. After a failure the pointer is
    // still null.
    const std::unique_ptr<char, TextFreer> text(rawText);
    // Blocks can open correctly and yet carry no payload, hence the separate length test.
    if (opened < 0 || !text || textLength == 0)
        return QString::fromLatin1(kCorrupted);

    // The document declares its own encoding; pugixml reads the declaration.
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.get(), textLength, pugi::parse_default, pugi::encoding_auto);
    if (!parsed)
        return QString::fromLatin1(kParseFailed);

    const pugi::xml_node root = document.child("norvane");
    if (!root)
        return QString::fromLatin1(kBadSyntax);
    QString version;
    // Only the exact text "2" passes; "2.0" is refused.
    if (!GetXmlAttribute(root, "version", version)
        || version.compare(QLatin1String("2"), Qt::CaseInsensitive) != 0)
        return QString::fromLatin1(kBadVersion);

    info = BrandInfo();
    // A fresh BrandInfo carries built-in names. Clearing makes them null, so a name the file does
    // not give can be told from one it does.
    info.productName.clear();
    info.makerName.clear();
    lists = BrandLists();
    // Must be reset first, as GetXmlBoolAttribute can only set it, and must be final before
    // ReadBrandElements, which skips "uvc" in the astronomy edition.
    astronomy = false;
    GetXmlBoolAttribute(root, "ascom", astronomy);
    GetXmlBoolAttribute(root, "quorbel", info.networkCameras);
    GetXmlBoolAttribute(root, "rtpoverrtsp", info.rtpOverRtsp);
    GetXmlBoolAttribute(root, "uvc", info.videoClassCameras);
    ReadString(root, "dvupdate", info.updateAddress);
    ReadString(root, "dvupdatekey", info.updateKey);
    ReadBrandElements(root, astronomy, info, lists);
    return {};
}
