/*
 * Tries the way of a brand file from its bytes to the program's names and lists: cipher blocks are
 * opened with a public key record, the text inside is parsed as XML, and the outcome carries a
 * message, the brand data and the edition. The blocks come from the development key pair in this
 * process, from the brandfile tool and from openssl, so that reader and writers check one another.
 * Tests about the XML alone skip the cipher through ReadBrandXml. Others cover library names and
 * where side files are looked for. The tool and the editions' brand files must be present in
 * BinDir().
 */
#include "core/BrandCipher.h"
#include "core/BrandFile.h"
#include "core/BrandStartup.h"
#include "core/ProgramVersion.h"
#include "core/SideFile.h"
#include "tests/app/BrandFixtures.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace {

using namespace BrandFileMessages;

// Puts the UTF-8 declaration in front of a body, so literals passed here are read as UTF-8.
QByteArray Xml(const char* body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + body;
}

// A type-1 block around the payload with `padding` bytes of 0xFF.
QByteArray PlainBlock(const QByteArray& payload, int padding)
{
    // The length is given because the first byte is zero, which would end a plain C string at
    // once.
    QByteArray block("\x00\x01", 2);
    block += QByteArray(padding, '\xFF');
    block += '\0';
    block += payload;
    // Spaces fill the block to its full size and so belong to the text. With "<a/>" and 7 bytes of
    // padding, 2 + 7 + 1 + 4 = 14 bytes are used and 114 spaces follow. Padding and payload
    // together must not exceed 125 bytes.
    block += QByteArray(int(kBrandBlockSize) - block.size(), ' ');
    return block;
}

// Runs the brandfile tool; its standard error on failure.
QString RunTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(BinDir() + "/brandfile", arguments);
    // Also taken when the tool could not be started, since waitForFinished then returns false.
    if (!tool.waitForFinished(60000 * kSlowBuildFactor) || tool.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("brandfile did not finish");
    // An empty result stands for success, which is why callers compare with QString().
    return tool.exitCode() == 0 ? QString() : QString::fromUtf8(tool.readAllStandardError());
}

const QByteArray kValidXml = Xml(R"(<norvane version="2"><oem app="Lumen"/></norvane>)");

TEST(BrandFileTest, RefusedFilesGiveTheirMessage)
{
    const BrandKeyPair& key = DevelopmentKey();
    // The built-in public record opens what this pair enciphers, so a refusal below comes from the
    // row's own defect and not from a wrong key.
    const QByteArray validBlocks = key.Encipher(kValidXml);
    struct Row
    {
        const char* what;
        QByteArray file;
        const char* message;
    };
    // Each row breaks one rule. Padding of 7 bytes is one short of the 8 that PKCS #1 asks for;
    // the next rows have 8, so that the lead byte or the block type alone is wrong. A cipher value
    // has to be below the modulus, which starts after the record's first 4 bytes. One bad block
    // refuses the whole file, even with good ones after it. Text that opens but is no XML gives
    // the parse message, and the root's name and version are compared exactly.
    const std::vector<Row> rows = {
        {"empty file", {}, kCorrupted},
        {"one byte above 1 MiB", QByteArray(1024 * 1024 + 1, 'x'), kCorrupted},
        {"130 bytes", validBlocks.left(128) + "xx", kCorrupted},
        {"seven bytes of padding", key.EncipherRawBlock(PlainBlock("<a/>", 7)), kCorrupted},
        {"plain block not led by 00",
         key.EncipherRawBlock(QByteArray("\x01\x01", 2) + PlainBlock("<a/>", 8).mid(2)), kCorrupted},
        {"block type 2", key.EncipherRawBlock(QByteArray("\x00\x02", 2) + PlainBlock("<a/>", 8).mid(2)),
         kCorrupted},
        {"cipher block equal to the modulus", QByteArray(reinterpret_cast<const char*>(ProgramBrandKey()) + 4, 128), kCorrupted},
        {"valid blocks after a bad one",
         key.EncipherRawBlock(PlainBlock("<a/>", 7)) + validBlocks, kCorrupted},
        {"no text at all", key.Encipher({}) + key.EncipherRawBlock(PlainBlock({}, 125)),
         kCorrupted},
        {"plain text", key.Encipher("This is not a brand file."), kParseFailed},
        {"broken XML", key.Encipher(Xml("<norvane version=\"2\"><oem></norvane>")), kParseFailed},
        {"root in another case", key.Encipher(Xml("<Norvane version=\"2\"/>")), kBadSyntax},
        {"another root", key.Encipher(Xml("<brand version=\"2\"/>")), kBadSyntax},
        {"no version", key.Encipher(Xml("<norvane/>")), kBadVersion},
        {"version 02", key.Encipher(Xml("<norvane version=\"02\"/>")), kBadVersion},
        {"version 2.0", key.Encipher(Xml("<norvane version=\"2.0\"/>")), kBadVersion},
        {"version 1", key.Encipher(Xml("<norvane version=\"1\"/>")), kBadVersion},
        {"version 2", validBlocks, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // An empty message means that the file was accepted, as in the last row.
        EXPECT_EQ(ReadBrandBytes(row.file).message, QString::fromLatin1(row.message));
    }
    EXPECT_EQ(ReadBrandPath(QDir::tempPath() + "/absent/norvane.exml").message, QString(kMissing));
}

TEST(BrandFileTest, DecryptRefusesBadArgumentsAndKeys)
{
    const QByteArray blocks = DevelopmentKey().Encipher(kValidXml);
    const auto* in = reinterpret_cast<const std::uint8_t*>(blocks.constData());
    // A copy to alter: the record is a 4-byte bit count, low byte first, then 128 bytes of modulus
    // and 128 of exponent, 260 in all.
    QByteArray otherBits(reinterpret_cast<const char*>(ProgramBrandKey()), kBrandKeyRecordSize);
    // The count 00 04 00 00 is 0x0400 = 1024; with 08 in the second byte it reads 0x0800 = 2048,
    // while the record's size stays the same.
    otherBits[1] = 0x08; // 2048 bits
    const auto* otherKey = reinterpret_cast<const std::uint8_t*>(otherBits.constData());

    // Marker values that are not used as an address or a size: they show whether a refused call
    // wrote to its outputs.
    char* text = reinterpret_cast<char*>(1);
    std::size_t length = 99;
    // In turn: no input, a length of zero, no key, a record one byte short, and a record for
    // another key size. Each gives -1.
    EXPECT_EQ(DecryptBrandFile(nullptr, 128, ProgramBrandKey(), 260, &text, &length), -1);
    EXPECT_EQ(DecryptBrandFile(in, 0, ProgramBrandKey(), 260, &text, &length), -1);
    EXPECT_EQ(DecryptBrandFile(in, std::size_t(blocks.size()), nullptr, 260, &text, &length), -1);
    EXPECT_EQ(DecryptBrandFile(in, std::size_t(blocks.size()), ProgramBrandKey(), 259, &text, &length), -1);
    EXPECT_EQ(DecryptBrandFile(in, std::size_t(blocks.size()), otherKey, 260, &text, &length), -1);
    EXPECT_EQ(text, reinterpret_cast<char*>(1)) << "nothing is handed out on failure";

    ASSERT_EQ(DecryptBrandFile(in, std::size_t(blocks.size()), ProgramBrandKey(), 260, &text, &length), 0);
    EXPECT_EQ(QByteArray(text, qsizetype(length)), kValidXml);
    // A zero byte follows the text and is not counted in the length, so the result can also be
    // used as a C string.
    EXPECT_EQ(text[length], '\0');
    // The text belongs to the caller from a successful call on and goes back through this
    // function, which also accepts null.
    FreeBrandText(text);
    FreeBrandText(nullptr);
}

// Blocks signed by OpenSSL with PKCS #1 v1.5 padding open with our arithmetic.
TEST(BrandFileTest, OpensBlocksMadeByOpenSsl)
{
    QTemporaryDir dir;
    // Standard output, or nullopt when openssl failed.
    const auto openssl = [&](const QStringList& arguments) -> std::optional<QByteArray> {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start("openssl", arguments);
        // A program that does not start, does not finish in time, crashes or returns an error
        // gives nullopt. Empty output is still success, as for genrsa, which writes its key to a
        // file.
        if (!process.waitForFinished(60000 * kSlowBuildFactor) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0)
            return std::nullopt;
        return process.readAllStandardOutput();
    };
    ASSERT_TRUE(openssl({"genrsa", "-out", "key.pem", "1024"}));
    // The output is one line, "Modulus=" and the hexadecimal digits; the record below skips those
    // 8 characters.
    const QByteArray modulusLine =
        openssl({"rsa", "-in", "key.pem", "-noout", "-modulus"}).value_or(QByteArray()).trimmed();
    ASSERT_TRUE(modulusLine.startsWith("Modulus="));

    // Builds the public record by hand: the bit count 1024, the 128-byte modulus, then the
    // exponent 65537 (01 00 01), which genrsa uses by default, filled up with 125 leading zeros to
    // 128 bytes.
    QByteArray record("\x00\x04\x00\x00", 4);
    record += QByteArray::fromHex(modulusLine.mid(8));
    record += QByteArray(125, '\0') + QByteArray("\x01\x00\x01", 3);
    ASSERT_EQ(record.size(), 260);

    // 300 bytes in payloads of 60 (openssl signs at most a hash's length of raw
    // input), so each block carries 57 bytes of padding.
    QByteArray text;
    // Each comment is 13 characters long, so thirty make 390, enough to cut 300 from. The numbers
    // matter here and not the text, which is not parsed.
    for (int i = 0; i < 30; ++i)
        text += "<!-- 0123 -->";
    text = text.left(300);
    QByteArray file;
    // Five rounds, at 0, 60, 120, 180 and 240, each giving one block of 128 bytes. The files chunk
    // and block are written anew in every round.
    for (qsizetype at = 0; at < text.size(); at += 60) {
        ASSERT_TRUE(WriteFileBytes(dir.filePath("chunk"), text.mid(at, 60)));
        // Signing applies the private key to a type-1 padded block, which is the form a brand
        // file's blocks have.
        ASSERT_TRUE(openssl({"pkeyutl", "-sign", "-inkey", "key.pem", "-in", "chunk", "-out", "block",
                             "-pkeyopt", "rsa_padding_mode:pkcs1"}));
        QFile block(dir.filePath("block"));
        ASSERT_TRUE(block.open(QIODevice::ReadOnly));
        file += block.readAll();
    }
    ASSERT_EQ(file.size(), 5 * 128);

    char* opened = nullptr;
    std::size_t length = 0;
    // Opened with the record made above instead of the program's own, so this passes only if the
    // arithmetic holds for a key pair from elsewhere.
    ASSERT_EQ(DecryptBrandFile(reinterpret_cast<const std::uint8_t*>(file.constData()), 640,
                               reinterpret_cast<const std::uint8_t*>(record.constData()), 260,
                               &opened, &length),
              0);
    EXPECT_EQ(QByteArray(opened, qsizetype(length)), text);
    FreeBrandText(opened);
}

// The tool makes a key pair whose public record opens the files it enciphers.
TEST(BrandFileTest, ToolMakesKeyPairsThatOpenTheirFiles)
{
    QTemporaryDir dir;
    // Writes the private pair to the first file and the public record to the second.
    ASSERT_EQ(RunTool({"genkey", dir.filePath("k.key"), dir.filePath("k.pub")}), QString());
    QFile pub(dir.filePath("k.pub"));
    ASSERT_TRUE(pub.open(QIODevice::ReadOnly));
    const QByteArray record = pub.readAll();
    ASSERT_EQ(record.size(), 260);
    // The bit count and the end of the exponent do not depend on the pair, so they can be checked
    // although the modulus differs from run to run.
    EXPECT_EQ(record.left(4), QByteArray("\x00\x04\x00\x00", 4));
    EXPECT_EQ(record.right(3), QByteArray("\x01\x00\x01", 3));

    // The name has letters outside ASCII, to show that the UTF-8 bytes come through enciphering
    // and parsing unchanged.
    const QByteArray xml = Xml(R"(<norvane version="2"><oem app="Größe"/></norvane>)");
    ASSERT_TRUE(WriteFileBytes(dir.filePath("b.xml"), xml));
    ASSERT_EQ(RunTool({"encipher", dir.filePath("k.key"), dir.filePath("b.xml"), dir.filePath("b.exml")}),
              QString());

    BrandInfo info;
    BrandLists lists;
    bool astronomy = false;
    // Takes the key record as an argument, whereas ReadBrandPath, used at the end of the test,
    // opens files with the program's own key.
    EXPECT_EQ(ReadBrandFile(dir.filePath("b.exml"), reinterpret_cast<const std::uint8_t*>(record.constData()),
                            260, info, lists, astronomy),
              QString());
    EXPECT_EQ(info.productName, QString::fromUtf8("Größe"));
    // Another key does not open it.
    EXPECT_EQ(ReadBrandPath(dir.filePath("b.exml")).message, QString(kCorrupted));
}

// Every element and attribute a brand file can carry, made by the tool.
TEST(BrandFileTest, FullBrandFileFillsEveryFieldAndList)
{
    // Good entries are mixed with ones the reader must drop, such as repeated languages, broken
    // hexadecimal text, elements without a needed attribute and unknown names, so the lists
    // checked below also show what is left out.
    const QByteArray xml = Xml(R"(
<norvane version="2" quorbel="false" rtpoverrtsp="1" uvc="TRUE"
         dvupdate="https://updates.optika.example/manifest.xml">
  <!-- a comment the reader skips -->
  <oem app="Lumen" appdisplay="Lumen Pro" company="Optika Labs" url="https://optika.example"
       display="optika.example" ver="7.2" wrenlox="camsdk" quorbel="netcam.so.3" tel="+49 30 1234"
       email="help@optika.example" apptmr="tm" companytmr="r" uistyle="aqua" uvcsam="1a2B"
       showcompanyonmainwindow="true" showappdisplayonmainwindow="1" camerasidebar="Optika cameras"/>
  <title>
    some text
    <t lang="de" val="47007200F600dF006500"/>
    <t lang="de" val="4100"/>
    <t lang="fr" val="410042"/>
    <t lang="ja" val="41zz"/>
    <t lang="it" val="0000"/>
    <t lang="" val="4100"/>
    <t val="4100"/>
    <t lang="en" val="4100"/>
  </title>
  <extra x86="tool32" title="Calibration tool">
    <t lang="de" val="4b00"/>
    <t lang="en" val="5800"/>
  </extra>
  <extra x64="viewer64" title="Viewer"/>
  <extra x64="untitled64" title=""/>
  <extra title="No files"/>
  <camerapane><g e="whitebalance"/><g e="unknown"/><g e="dynamicdefect"/><g e="Roi"/><g/><g e="bitdepth"/></camerapane>
  <uvc><c pidvid="046d:0825" name="Webcam C270"/><c pidvid="" name="x"/><c name="no id"/><c pidvid="1234:5678"/><c pidvid="abcd:0001" name=""/></uvc>
  <other app="ignored"/>
</norvane>)");
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.filePath("full.xml"), xml));
    // The development key matches the program's own record, so ReadBrandPath can open the result.
    ASSERT_EQ(RunTool({"encipher", SourceDir() + "/tools/brandfile/dev/development.key",
                       dir.filePath("full.xml"), dir.filePath("full.exml")}),
              QString());
    BrandOutcome read = ReadBrandPath(dir.filePath("full.exml"));
    ASSERT_EQ(read.message, QString());
    // Must run before the fields are compared: it completes the names after reading, and b below
    // refers to the same record.
    InitNamesAndLanguage(read.info, read.astronomy ? Edition::Astronomy : Edition::Ordinary);
    const BrandInfo& b = read.info;

    EXPECT_FALSE(read.astronomy);
    EXPECT_EQ(b.productName, "Lumen");
    EXPECT_EQ(b.productDisplayName, "Lumen Pro");
    EXPECT_EQ(b.makerName, "Optika Labs");
    EXPECT_EQ(b.webAddress, "https://optika.example");
    EXPECT_EQ(b.webDisplayText, "optika.example");
    EXPECT_EQ(b.versionPrefix, "7.2");
    // The brand sets the front of the version and the program adds its own build part after a dot.
    EXPECT_EQ(b.versionLine, "7.2." + ProgramBuildPart());
    // A bare name gets the form of a shared library, "camsdk" becoming libcamsdk.so, while a name
    // that already has a dot is taken as it is.
    EXPECT_EQ(b.wrenloxSdk, "libcamsdk.so");
    EXPECT_EQ(b.quorbelSdk, "netcam.so.3");
    EXPECT_EQ(b.telephone, "+49 30 1234");
    EXPECT_EQ(b.email, "help@optika.example");
    EXPECT_EQ(b.productMark, "tm");
    EXPECT_EQ(b.makerMark, "r");
    EXPECT_EQ(b.cameraSideBar, "Optika cameras");
    EXPECT_EQ(b.uiStyle, 5);
    // The attribute is read as hexadecimal digits in either case, without a prefix: "1a2B" is
    // 0x1A2B.
    EXPECT_EQ(b.uvcSampleValue, 0x1A2B);
    EXPECT_TRUE(b.showMakerOnMainWindow);
    EXPECT_TRUE(b.showDisplayNameOnMainWindow);
    EXPECT_TRUE(b.networkCameras) << "\"false\" cannot switch network cameras off";
    EXPECT_TRUE(b.rtpOverRtsp);
    EXPECT_TRUE(b.videoClassCameras);
    EXPECT_EQ(b.updateAddress, "https://updates.optika.example/manifest.xml");

    // A title is written as UTF-16 units of four hexadecimal digits, low byte first, so 4100 is
    // "A". Of two entries for a language the first stays: German keeps its long title and not the
    // later "A". Dropped are the French value, whose 6 digits end within a unit, the Japanese one
    // with letters that are no digits, the Italian one made of a zero unit, and the entries with
    // an empty or missing language.
    const TextsByLanguage titles{{"de", QString::fromUtf8("Größe")}, {"en", "A"}};
    EXPECT_EQ(read.lists.TitlesByLanguage, titles);

    // Four elements are given and two remain: a program needs a title that is not empty and at
    // least one file name.
    ASSERT_EQ(read.lists.ExtraPrograms.size(), 2u);
    const ExtraProgram& tool = read.lists.ExtraPrograms[0];
    EXPECT_EQ(tool.file32, "tool32");
    EXPECT_TRUE(tool.file64.isEmpty());
    // The title attribute gives the English text, and children add other languages.
    const TextsByLanguage toolTitles{{"en", "Calibration tool"}, {"de", "K"}};
    EXPECT_EQ(tool.titles, toolTitles) << "a child cannot replace the English title";
    EXPECT_EQ(read.lists.ExtraPrograms[1].file64, "viewer64");
    EXPECT_EQ(read.lists.ExtraPrograms[1].titles, (TextsByLanguage{{"en", "Viewer"}}));

    // The groups keep the order of the file. An unknown name, one in another case ("Roi") and an
    // element without a name are skipped without ending the list.
    EXPECT_EQ(read.lists.CameraPaneGroups, (std::vector<std::int32_t>{3, 32, 2}));

    // Of five cameras two remain: the id must be there and not empty, and the name attribute must
    // be there but may be empty.
    ASSERT_EQ(read.lists.UvcCameras.size(), 2u);
    EXPECT_EQ(read.lists.UvcCameras[0].pidVid, "046d:0825");
    EXPECT_EQ(read.lists.UvcCameras[0].name, "Webcam C270");
    EXPECT_EQ(read.lists.UvcCameras[1].pidVid, "abcd:0001");
    EXPECT_EQ(read.lists.UvcCameras[1].name, "");
}

TEST(BrandFileTest, DocumentsAreReadInTheirDeclaredEncoding)
{
    const QString name = QString::fromUtf8("Größe Optik");
    // In ISO-8859-1 the letters ö and ß are single bytes that are not valid UTF-8 here, so the
    // name comes out right only if the declared encoding is followed.
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                              "<norvane version=\"2\"><oem app=\""
        + name.toLatin1() + "\"/></norvane>";
    EXPECT_EQ(ReadBrandXml(latin1).info.productName, name);

    const QString utf16Text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><norvane version=\"2\"><oem app=\"%1\"/></norvane>")
            .arg(name);
    // The byte order mark FF FE announces low byte first. The text is then appended as it lies in
    // memory, which agrees with the mark on a little-endian machine.
    QByteArray utf16("\xFF\xFE", 2);
    // The size counts UTF-16 units, hence twice as many bytes.
    utf16.append(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    EXPECT_EQ(ReadBrandXml(utf16).info.productName, name);
}

TEST(BrandFileTest, FlagsOnlySwitchOnWithTrueOrOne)
{
    struct Row
    {
        const char* ascom;
        bool astronomy;
    };
    // "true" counts in any of the spellings tried and "1" as exactly that; "01" and "yes" leave
    // the flag off, without an error message.
    for (const Row& row : {Row{"TRUE", true}, Row{"true", true}, Row{"1", true}, Row{"yes", false},
                           Row{"false", false}, Row{"01", false}, Row{"", false}}) {
        SCOPED_TRACE(row.ascom);
        // qPrintable points into a temporary that lives to the end of the full expression, and Xml
        // copies the bytes before that.
        const BrandOutcome read =
            ReadBrandXml(Xml(qPrintable(QStringLiteral("<norvane version=\"2\" ascom=\"%1\"/>").arg(row.ascom))));
        ASSERT_EQ(read.message, QString());
        EXPECT_EQ(read.astronomy, row.astronomy);
    }
}

TEST(BrandFileTest, AstronomyEditionIgnoresVideoClassCamerasAndStyle)
{
    BrandOutcome read = ReadBrandXml(Xml(R"(
<norvane version="2" ascom="true" quorbel="true" rtpoverrtsp="true" uvc="true">
  <oem uistyle="aqua"/>
  <uvc><c pidvid="046d:0825" name="Webcam"/></uvc>
</norvane>)"));
    ASSERT_EQ(read.message, QString());
    ASSERT_TRUE(read.astronomy);
    // The camera list is already empty after reading, before any edition defaults are applied.
    EXPECT_TRUE(read.lists.UvcCameras.empty());

    // Without an app attribute the product name is filled in here from the edition, so the edition
    // passed has to be the one the file asked for.
    InitNamesAndLanguage(read.info, read.astronomy ? Edition::Astronomy : Edition::Ordinary);
    // The edition overrules the file: all three flags were switched on in the XML and end up off,
    // and the style becomes 4 although "aqua" would give 5.
    ApplyEditionDefaults(read.info, Edition::Astronomy);
    EXPECT_EQ(read.info.productName, "Calpenor");
    EXPECT_EQ(read.info.uiStyle, 4);
    EXPECT_FALSE(read.info.networkCameras);
    EXPECT_FALSE(read.info.rtpOverRtsp);
    EXPECT_FALSE(read.info.videoClassCameras);
}

TEST(BrandFileTest, UnknownStyleNamesLeaveTheStyle)
{
    // Names are matched in lower case as written, so "Aqua" is unknown, and a number is not taken
    // as a style either. The field then keeps its initial 0.
    for (const char* style : {"Aqua", "11", ""}) {
        SCOPED_TRACE(style);
        const BrandOutcome read = ReadBrandXml(
            Xml(qPrintable(QStringLiteral("<norvane version=\"2\"><oem uistyle=\"%1\"/></norvane>").arg(style))));
        EXPECT_EQ(read.info.uiStyle, 0);
    }
    // A known name, to show that the zeros above come from the names and not from the attribute
    // being ignored.
    EXPECT_EQ(ReadBrandXml(Xml(R"(<norvane version="2"><oem uistyle="vs97"/></norvane>)")).info.uiStyle, 10);
}

TEST(BrandFileTest, SdkFileNamesGetTheSharedLibraryForm)
{
    // Only the part after the last slash is looked at. Without a dot in it, "lib" is put in front
    // unless it is there and ".so" at the end; with a dot it is kept whole. The dot in the folder
    // "cam.d" therefore does not count.
    const std::pair<const char*, const char*> rows[] = {
        {"wrenlox", "libwrenlox.so"},   {"libwrenlox", "libwrenlox.so"},
        {"wrenlox.dll", "wrenlox.dll"}, {"libcam.so.2", "libcam.so.2"},
        {"sdk/cam", "sdk/libcam.so"},   {"/opt/cam.d/cam", "/opt/cam.d/libcam.so"},
    };
    for (const auto& [given, expected] : rows)
        EXPECT_EQ(SharedLibraryFileName(given), expected) << given;
}

TEST(BrandFileTest, SideFilesInTheParentFolderComeFirst)
{
    QTemporaryDir dir;
    // Only the path matters: the program file itself is not created, and its name without the
    // folder gives the side file's name.
    const QString program = dir.filePath("bin/norvane");
    const QString inParent = dir.filePath("norvane.exml");
    const QString inProgramFolder = dir.filePath("bin/norvane.exml");

    EXPECT_EQ(SideFilePath(program, ".exml"), inProgramFolder) << "neither exists";
    // The folder bin does not exist yet in the new temporary folder, so WriteFileBytes has to
    // create it as well.
    ASSERT_TRUE(WriteFileBytes(inProgramFolder, "x"));
    EXPECT_EQ(SideFilePath(program, ".exml"), inProgramFolder);
    ASSERT_TRUE(WriteFileBytes(inParent, "x"));
    // Both files exist now, and the one a level above the program's folder wins.
    EXPECT_EQ(SideFilePath(program, ".exml"), inParent);
    EXPECT_EQ(SideFilePath(program, ".dis"), dir.filePath("bin/norvane.dis"));
    // A folder bearing the very name looked for in the preferred place must be passed over, so the
    // answer falls back to the program's folder.
    QDir().mkpath(dir.filePath("norvane.dye"));
    EXPECT_EQ(SideFilePath(program, ".dye"), dir.filePath("bin/norvane.dye")) << "a folder is no file";
}

// Installed, the programs are in <prefix>/bin and their side files and data folders
// in <prefix>/share/norvane; a file beside the programs' folder still comes first.
TEST(BrandFileTest, AnInstalledCopyFindsItsDataInTheSharedFolder)
{
    QTemporaryDir prefix;
    const QString program = prefix.filePath("bin/calpenor");
    const QString bin = prefix.filePath("bin");
    const QString data = prefix.filePath("share/norvane");
    // The shared folder is called norvane for both editions, while the side file still takes the
    // name of the program, here calpenor.
    ASSERT_TRUE(WriteFileBytes(data + "/calpenor.exml", "x"));
    ASSERT_TRUE(QDir().mkpath(data + "/parlo"));

    EXPECT_EQ(SideFilePath(program, ".exml"), data + "/calpenor.exml");
    // The two fallbacks differ when nothing is found: a side file is expected beside the program,
    // a data folder in the installed place.
    EXPECT_EQ(SideFilePath(program, ".dis"), bin + "/calpenor.dis") << "none anywhere: the program's folder";
    EXPECT_EQ(ProgramDataFolder(bin, "parlo"), data + "/parlo");
    EXPECT_EQ(ProgramDataFolder(bin, "mso"), data + "/mso") << "none anywhere: the installed folder";

    // The installed copies from above are still there, so these checks show the order of the
    // search and not just that the files are found.
    ASSERT_TRUE(WriteFileBytes(prefix.filePath("calpenor.exml"), "x"));
    ASSERT_TRUE(QDir().mkpath(prefix.filePath("parlo")));
    EXPECT_EQ(SideFilePath(program, ".exml"), prefix.filePath("calpenor.exml"));
    EXPECT_EQ(ProgramDataFolder(bin, "parlo"), prefix.filePath("parlo")) << "a build's folder beside bin";
}

// A brand file made by an earlier brandfile tool (with the development key, kept
// in tests/app/data) still opens; enciphering its text again gives the same bytes,
// as type-1 padding has nothing random in it, so any change of the block layout
// shows here. The build's own brand files open too.
TEST(BrandFileTest, FilesMadeByTheEarlierToolStillOpen)
{
    const QString data = SourceDir() + "/tests/app/data/";
    QFile xmlFile(data + "earlier-brand.xml");
    QFile blockFile(data + "earlier-brand.exml");
    ASSERT_TRUE(xmlFile.open(QIODevice::ReadOnly) && blockFile.open(QIODevice::ReadOnly));
    const QByteArray xml = xmlFile.readAll();
    const QByteArray blocks = blockFile.readAll();
    ASSERT_EQ(blocks.size(), 3 * 128);

    char* opened = nullptr;
    std::size_t length = 0;
    // Opens the blocks at the lowest level first, so the bytes can be compared before the XML is
    // interpreted.
    ASSERT_EQ(DecryptBrandFile(reinterpret_cast<const std::uint8_t*>(blocks.constData()),
                               std::size_t(blocks.size()), ProgramBrandKey(), kBrandKeyRecordSize, &opened,
                               &length),
              0);
    EXPECT_EQ(QByteArray(opened, qsizetype(length)), xml);
    FreeBrandText(opened);
    const BrandOutcome read = ReadBrandPath(data + "earlier-brand.exml");
    EXPECT_EQ(read.message, QString());
    EXPECT_EQ(read.info.productName, QStringLiteral("Lumen Scope"));

    // The development key has to stay the one the stored file was made with, or this comparison
    // and the opening above both fail.
    EXPECT_EQ(DevelopmentKey().Encipher(xml), blocks);

    // Every edition's brand file must lie beside the programs in BinDir(), enciphered for the
    // built-in key.
    for (const char* edition : {"norvane", "calpenor"}) {
        SCOPED_TRACE(edition);
        EXPECT_EQ(ReadBrandPath(BinDir() + '/' + edition + ".exml").message, QString());
    }
}

// A key file the tool cannot use is refused with a message, and the brand file it
// was to write is left as it was.
TEST(BrandFileTest, ToolRefusesKeysItCannotUse)
{
    QTemporaryDir dir;
    QFile developmentKey(SourceDir() + "/tools/brandfile/dev/development.key");
    ASSERT_TRUE(developmentKey.open(QIODevice::ReadOnly));
    const QByteArray key = developmentKey.readAll();
    // The end of the modulus line, so that the character before it is the number's last digit.
    const qsizetype modulusEnd = key.indexOf('\n', key.indexOf("modulus = "));
    ASSERT_GT(modulusEnd, 0);
    QByteArray evenModulus = key;
    // A modulus is the product of two odd primes. A last digit of 0 makes it even and keeps its
    // length, so the key still reads as a 1024-bit one and is refused at the later step.
    evenModulus[modulusEnd - 1] = '0'; // no RSA modulus is even
    QByteArray otherBits = key;
    // Changes the stated size alone; the key's numbers stay the same.
    otherBits.replace("bits = 1024", "bits = 2048");

    struct Row
    {
        const char* what;
        QByteArray keyFile; // none written when empty
        const char* message;
    };
    const std::vector<Row> rows = {
        {"no key file", {}, "cannot open"},
        {"a 2048-bit key", otherBits, "is not a 1024-bit brand key pair"},
        {"an even modulus", evenModulus, "holds no RSA key that can encipher"},
    };
    ASSERT_TRUE(WriteFileBytes(dir.filePath("b.xml"), kValidXml));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Takes away the key of the row before, so that a row without one really meets a missing
        // file.
        QFile::remove(dir.filePath("k.key"));
        if (!row.keyFile.isEmpty())
            ASSERT_TRUE(WriteFileBytes(dir.filePath("k.key"), row.keyFile));
        // Puts known bytes where the output goes. A tool that opened or emptied the file before
        // checking the key would lose them.
        ASSERT_TRUE(WriteFileBytes(dir.filePath("b.exml"), "earlier"));
        // RunTool gives the tool's error text on failure and an empty string on success, so an
        // encipherment that wrongly succeeded fails here too.
        EXPECT_TRUE(RunTool({"encipher", dir.filePath("k.key"), dir.filePath("b.xml"), dir.filePath("b.exml")})
                        .contains(QLatin1String(row.message)));
        QFile out(dir.filePath("b.exml"));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll(), QByteArray("earlier"));
    }
}

} // namespace
