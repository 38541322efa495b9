#pragma once
// Reading the brand file: the enciphered XML document that names the product and
// its maker, chooses the edition and gives the lists of BrandLists.
//
//   <norvane version="2" ascom="..." quorbel="..." rtpoverrtsp="..." uvc="..." dvupdate="...">
//     <oem app="..." company="..." url="..." .../>
//     <title><t lang="de" val="<UTF-16LE text as hex>"/>...</title>
//     <extra x86="..." x64="..." title="..."><t lang="de" val="..."/></extra>
//     <camerapane><g e="whitebalance"/>...</camerapane>
//     <uvc><c pidvid="..." name="..."/>...</uvc>
//   </norvane>
//
// Missing or malformed attributes and elements are not errors: their defaults
// stand. Only a file that cannot be read, opened or parsed, or that is not a
// brand document of version 2, is refused.

#include "core/BrandInfo.h"
#include "core/BrandLists.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace pugi {
class xml_node;
}

// The attribute's text; false when the element has no such attribute.
bool GetXmlAttribute(const pugi::xml_node& element, const char* name, QString& text);
// Switches the flag on for "true" (in any case) or "1"; anything else leaves it:
// a brand file can only turn a switch on.
void GetXmlBoolAttribute(const pugi::xml_node& element, const char* name, bool& flag);
// A non-empty file name of a shared library; one without an extension gets this
// system's form (SharedLibraryFileName). Otherwise the name is left.
void GetXmlDllAttribute(const pugi::xml_node& element, const char* name, QString& fileName);

// "lib<name>.so" for a bare name ("wrenlox", "sdk/wrenlox"); a name that already
// has an extension ("wrenlox.so.2", "wrenlox.dll") is returned unchanged.
QString SharedLibraryFileName(const QString& name);

// The text of a "val" attribute: UTF-16LE bytes as hexadecimal digits, four per
// character. Empty for a length that is not a non-zero multiple of four or for a
// character that is no hexadecimal digit; a U+0000 character ends the text.
QString DecodeHexText(const QString& hex);

// Walks the children of the root element: "oem", "title", "extra",
// "camerapane" and, in the ordinary edition, "uvc".
void ReadBrandElements(const pugi::xml_node& root, bool astronomy, BrandInfo& info,
                       BrandLists& lists);

// Reads, opens and parses the brand file at `path` with the public key record.
// Starts from a fresh BrandInfo whose product and maker names are null (the names
// step gives the built-in ones). Returns the message for the user when the file is
// refused, an empty string when it was read.
QString ReadBrandFile(const QString& path, const std::uint8_t* keyRecord,
                      std::size_t keyRecordLength, BrandInfo& info, BrandLists& lists,
                      bool& astronomy);

// The messages of a refused brand file.
namespace BrandFileMessages {
inline constexpr char kNoProgramPath[] = "the exml file is missing.";
inline constexpr char kMissing[] = "The exml file is missing.";
inline constexpr char kCorrupted[] = "The exml file is corrupted.";
inline constexpr char kReadFailed[] = "Failed to read the exml file.";
inline constexpr char kParseFailed[] = "Failed to parse the exml file, loadXML error.";
inline constexpr char kBadSyntax[] = "Bad syntax in the exml file.";
inline constexpr char kBadVersion[] = "Bad version of the exml file.";
} // namespace BrandFileMessages
