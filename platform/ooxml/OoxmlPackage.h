#pragma once
// An Office Open XML package (.docx, .xlsx): a zip archive of parts, the content
// types that name each part's format and the relationships that link parts. The
// whole package is held in memory while it is edited, and saved as a whole into a
// temporary file that then replaces the target, so a failed save never leaves a
// half-written document behind.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

class OoxmlPackage
{
public:
    // Limits that keep a damaged or hostile archive from exhausting memory.
    static constexpr qint64 kMaxPartBytes = 256LL * 1024 * 1024;
    static constexpr qint64 kMaxPackageBytes = 1024LL * 1024 * 1024;
    static constexpr qint64 kMaxParts = 10000;

    // Reads every part of the package at `path`; false with a reason in `error`
    // when it is not a readable zip archive or an entry is damaged.
    bool Open(const QString& path, QString* error = nullptr);

    // Part names as the archive stores them ("xl/workbook.xml"), in archive order.
    QStringList PartNames() const;
    bool HasPart(const QString& name) const;
    std::optional<QByteArray> ReadPart(const QString& name) const;

    // Replaces the part or adds it. With a content type, the part gets its own
    // entry in "[Content_Types].xml".
    void SetPart(const QString& name, const QByteArray& data, const QString& contentType = QString());
    // Adds a relationship from `sourcePart` ("" for the package) to `target`
    // (relative to the source's folder) unless one with that id exists; false when
    // the source's relationship part cannot be read.
    bool AddRelationship(const QString& sourcePart, const QString& id, const QString& type, const QString& target);

    // Writes the package to a temporary file beside `path` and renames it into
    // place; false with a reason, and `path` untouched, when that fails.
    bool Save(const QString& path, QString* error = nullptr) const;

    // The relationship part of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
    static QString RelationshipPartName(const QString& sourcePart);

private:
    std::map<QString, QByteArray> m_parts;
    QStringList m_order;
};
