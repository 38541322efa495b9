/*
 * Keeps a zip package in memory as named parts and writes it out again as a new archive. Open
 * reads every part and closes the archive, SetPart and AddRelationship change the parts in memory,
 * and Save builds the file from them. m_parts holds the bytes and m_order the sequence; each name
 * stands once in both, and Save relies on this when it looks up each ordered name. Adding a part
 * through SetPart also keeps the package's content type list in step when a type is given.
 */
#include "platform/ooxml/OoxmlPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

namespace {

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

struct ZipCloser
{
    // Discarding closes the archive without writing, which suits one opened only for reading.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

QString ZipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The message belongs to the error object, so it is copied before zip_error_fini releases it.
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QByteArray XmlBytes(const pugi::xml_document& document)
{
    std::ostringstream out;
    document.save(out, "", pugi::format_raw);
    const std::string text = out.str();
    return QByteArray(text.data(), qsizetype(text.size()));
}

const char kContentTypesPart[] = "[Content_Types].xml";
// The most a part's buffer grows ahead of the bytes read into it.
constexpr qint64 kReadChunk = 1 << 20;

} // namespace

bool OoxmlPackage::Open(const QString& path, QString* error)
{
    m_parts.clear();
    m_order.clear();
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!archive) {
        SetError(error, ZipErrorText(code));
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || count > kMaxParts) {
        SetError(error, QStringLiteral("The package holds too many parts."));
        return false;
    }
    qint64 total = 0;
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // libzip marks in `valid` which fields it filled in; the name and size are used only when
        // marked.
        if (zip_stat_index(archive.get(), zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
            || !(stat.valid & ZIP_STAT_SIZE)) {
            SetError(error, QStringLiteral("A part of the package cannot be read."));
            return false;
        }
        const QString name = QString::fromUtf8(stat.name);
        if (name.endsWith(QLatin1Char('/')))
            continue; // a folder entry
        // The part's size is compared unsigned first, so the cast in the second test sees only
        // values within the part limit and cannot turn negative.
        if (stat.size > zip_uint64_t(kMaxPartBytes) || total + qint64(stat.size) > kMaxPackageBytes) {
            SetError(error, QStringLiteral("The part %1 is too large.").arg(name));
            return false;
        }
        // Declared after the archive, so it is closed before it on every return.
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive.get(), zip_uint64_t(index), 0));
        if (!file) {
            SetError(error, QStringLiteral("The part %1 cannot be opened.").arg(name));
            return false;
        }
        // The stated size is only the archive's claim: the part grows with the bytes
        // it really gives, so that a small damaged file cannot make a large buffer.
        QByteArray data;
        const qint64 declared = qint64(stat.size);
        while (data.size() < declared) {
            const qsizetype at = data.size();
            data.resize(at + qsizetype(std::min<qint64>(kReadChunk, declared - at)));
            const zip_int64_t got = zip_fread(file.get(), data.data() + at, zip_uint64_t(data.size() - at));
            // A read may give fewer bytes than asked for, or -1 on an error, so the buffer is cut
            // back to what arrived. A stated 2.5 MiB grows by 1, 1 and 0.5 MiB when each read is
            // full.
            data.resize(at + qsizetype(std::max<zip_int64_t>(got, 0)));
            if (got <= 0)
                break;
        }
        // One more read must report the end of the data. Another byte means the part is longer
        // than stated, and a negative result is a read error; both refuse the package.
        char extra = 0;
        if (data.size() != declared || zip_fread(file.get(), &extra, 1) != 0) {
            SetError(error, QStringLiteral("The part %1 is damaged.").arg(name));
            return false;
        }
        total += qint64(stat.size);
        // If a name occurs twice in the archive, it keeps its first place in the order and the
        // later content wins.
        if (!m_parts.count(name))
            m_order << name;
        m_parts[name] = std::move(data);
    }
    return true;
}

QStringList OoxmlPackage::PartNames() const
{
    return m_order;
}

bool OoxmlPackage::HasPart(const QString& name) const
{
    return m_parts.count(name) != 0;
}

std::optional<QByteArray> OoxmlPackage::ReadPart(const QString& name) const
{
    const auto found = m_parts.find(name);
    if (found == m_parts.end())
        return std::nullopt;
    return found->second;
}

void OoxmlPackage::SetPart(const QString& name, const QByteArray& data, const QString& contentType)
{
    if (!m_parts.count(name))
        m_order << name;
    m_parts[name] = data;
    if (contentType.isEmpty())
        return;
    pugi::xml_document types;
    const auto existing = ReadPart(QString::fromLatin1(kContentTypesPart));
    // A missing or unreadable type list is begun anew; reset() clears what a failed parse may have
    // left in the tree.
    if (!existing || !types.load_buffer(existing->constData(), std::size_t(existing->size()))
        || !types.child("Types")) {
        types.reset();
        types.append_child(pugi::node_declaration).append_attribute("version") = "1.0";
        types.append_child("Types").append_attribute("xmlns") =
            "http://schemas.openxmlformats.org/package/2006/content-types";
    }
    pugi::xml_node root = types.child("Types");
    // The type list names parts from the package root, as in "/word/media/report1.png", while the
    // zip entries have no leading slash.
    const QByteArray partName = (QLatin1Char('/') + name).toUtf8();
    pugi::xml_node override = root.find_child_by_attribute("Override", "PartName", partName.constData());
    if (!override) {
        override = root.append_child("Override");
        override.append_attribute("PartName") = partName.constData();
        // Added empty, because the assignment below serves new and existing entries alike and
        // needs the attribute to be there.
        override.append_attribute("ContentType");
    }
    override.attribute("ContentType") = contentType.toUtf8().constData();
    const QString typesName = QString::fromLatin1(kContentTypesPart);
    if (!m_parts.count(typesName))
        m_order.prepend(typesName);
    m_parts[typesName] = XmlBytes(types);
}

QString OoxmlPackage::RelationshipPartName(const QString& sourcePart)
{
    if (sourcePart.isEmpty())
        return QStringLiteral("_rels/.rels");
    // "word/document.xml" gives "word/_rels/document.xml.rels". Without a slash the index is -1,
    // so the folder part is empty and the whole name follows "_rels/".
    const int slash = int(sourcePart.lastIndexOf(QLatin1Char('/')));
    return sourcePart.left(slash + 1) + QStringLiteral("_rels/") + sourcePart.mid(slash + 1) + QStringLiteral(".rels");
}

bool OoxmlPackage::AddRelationship(const QString& sourcePart, const QString& id, const QString& type,
                                   const QString& target)
{
    const QString relsName = RelationshipPartName(sourcePart);
    pugi::xml_document rels;
    if (const auto existing = ReadPart(relsName)) {
        // Returning here leaves the package unchanged, so relationships that cannot be parsed are
        // not overwritten.
        if (!rels.load_buffer(existing->constData(), std::size_t(existing->size())) || !rels.child("Relationships"))
            return false;
    } else {
        rels.append_child(pugi::node_declaration).append_attribute("version") = "1.0";
        rels.append_child("Relationships").append_attribute("xmlns") =
            "http://schemas.openxmlformats.org/package/2006/relationships";
    }
    pugi::xml_node root = rels.child("Relationships");
    const QByteArray idBytes = id.toUtf8();
    // An Id must be unique within its part. One already present keeps its type and target, and the
    // call still succeeds.
    if (!root.find_child_by_attribute("Relationship", "Id", idBytes.constData())) {
        pugi::xml_node relationship = root.append_child("Relationship");
        relationship.append_attribute("Id") = idBytes.constData();
        relationship.append_attribute("Type") = type.toUtf8().constData();
        relationship.append_attribute("Target") = target.toUtf8().constData();
    }
    SetPart(relsName, XmlBytes(rels), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    return true;
}

bool OoxmlPackage::Save(const QString& path, QString* error) const
{
    const QFileInfo info(path);
    // Placed in the target's own folder, so the rename at the end stays on one file system and
    // replaces the target in one step. Until then, a failure leaves the old file untouched.
    QTemporaryFile temporary(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temporary.open()) {
        SetError(error, temporary.errorString());
        return false;
    }
    // Closing keeps the name reserved and the file on disk for libzip to open by name. The object
    // still deletes it on an early return.
    temporary.close();
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(temporary.fileName()).constData(), ZIP_TRUNCATE | ZIP_CREATE, &code);
    if (!archive) {
        SetError(error, ZipErrorText(code));
        return false;
    }
    for (const QString& name : m_order) {
        const QByteArray& data = m_parts.at(name);
        // The final 0 leaves the bytes with m_parts. libzip does not copy them and reads them only
        // in zip_close, so the parts must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes over the source only when it succeeds; after a failure it is
            // still ours to free.
            if (source)
                zip_source_free(source);
            SetError(error, QString::fromUtf8(zip_strerror(archive)));
            zip_discard(archive);
            return false;
        }
    }
    // The compressing and writing happen here. A failed close leaves the archive open, so it still
    // has to be discarded, after its message is read.
    if (zip_close(archive) != 0) {
        SetError(error, QString::fromUtf8(zip_strerror(archive)));
        zip_discard(archive);
        return false;
    }
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        SetError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The file now bears the target's name, so there is no temporary one left to remove.
    temporary.setAutoRemove(false);
    return true;
}
