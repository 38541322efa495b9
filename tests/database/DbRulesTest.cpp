// The database's pure rules: kinds of driver names, connection strings, failure
// texts, the stored password, names, and per kind the type names, identifiers and
// the statements that make the schema.

#include "database/Db.h"
#include "database/DbCreate.h"
#include "database/DbPassword.h"
#include "database/DbSchema.h"
#include "database/OdbcSource.h"
#include "libs/parlo/parlo.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

// Checks the functions that turn driver names, settings and column descriptions into texts, codes
// and SQL, without opening a connection. Most tests are tables of inputs and expected results that
// a loop runs through. The rules build on each other: a driver name gives a kind, the kind decides
// type names, quoting and letter case, and the schema statements are put together from those.
// SampleColumns feeds both the schema test and the configuration row test, so a change to it moves
// the expected texts of both. The PrintTo overloads make failed comparisons readable.
void PrintTo(const DbValue& value, std::ostream* os)
{
    *os << DescribeDbValue(value).toStdString();
}

// GoogleTest finds PrintTo through the namespace of the argument's type, so this has to stand in
// the global namespace beside QString; inside the anonymous namespace below it would not be found.
// The quotes make leading and trailing blanks visible in a failure.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

TEST(DbRulesTest, DriverNamesGiveTheirKinds)
{
    // Known names are recognised by a part of the text, whatever version or client name surrounds
    // it, and SQLite also in lower case. An unknown or empty name is no error: it gives DbmsOther.
    const std::pair<const char*, DbmsKind> rows[] = {
        {"SQL Server Native Client 11.0", DbmsSqlServer},
        {"ODBC Driver 17 for SQL Server", DbmsSqlServer},
        {"Azure Cosmos DB ODBC", DbmsSqlServer},
        {"MySQL ODBC 8.0 Unicode Driver", DbmsMySql},
        {"MariaDB ODBC 3.1 Driver", DbmsMySql},
        {"PostgreSQL Unicode", DbmsPostgreSql},
        {"Oracle in OraClient19Home1", DbmsOracle},
        {"IBM DB2 ODBC DRIVER", DbmsDb2},
        {"SQLite3", DbmsSqlite},
        {"SQLite3 ODBC Driver", DbmsSqlite},
        {"sqlite3 odbc driver", DbmsSqlite},
        {"Microsoft Access Driver (*.mdb)", DbmsOther},
        {"", DbmsOther},
    };
    for (const auto& [name, kind] : rows)
        EXPECT_EQ(DbmsKindOf(QString::fromUtf8(name)), kind) << name;
}

TEST(DbRulesTest, ConnectionStringsPerKind)
{
    struct Row
    {
        DbmsKind kind;
        const char *driver, *host, *user, *password, *database;
        // Without withDatabase the string reaches the server alone and has no DATABASE part, as in
        // the db01:5433 row. In the SQLite rows creating leaves out NoCreat=1, the option that
        // stops the driver from making a missing file.
        bool withDatabase, creating;
        const char* expected;
    };
    // A port is split off only when something follows the colon: "db01:3307" becomes
    // SERVER=db01;PORT=3307, while "db01:" stays whole. Oracle keeps host and port together in
    // Dbq. An empty user becomes sa, system or postgres for SQL Server, Oracle and PostgreSQL, but
    // DbmsOther gets no UID at all. An empty password leaves out PWD.
    const Row rows[] = {
        {DbmsSqlServer, "ODBC Driver 17 for SQL Server", "db01", "", "pw", "img", true, false,
         "DRIVER={ODBC Driver 17 for SQL Server};SERVER=db01;UID=sa;PWD=pw;DATABASE=img"},
        {DbmsMySql, "MySQL ODBC 8.0 Unicode Driver", "db01:3307", "u", "", "img", true, false,
         "DRIVER={MySQL ODBC 8.0 Unicode Driver};SERVER=db01;PORT=3307;UID=u;DYNAMIC_CURSOR=1;DATABASE=img"},
        {DbmsMySql, "MySQL ODBC 8.0 Unicode Driver", "db01:", "u", "", "img", true, false,
         "DRIVER={MySQL ODBC 8.0 Unicode Driver};SERVER=db01:;UID=u;DYNAMIC_CURSOR=1;DATABASE=img"},
        {DbmsOracle, "Oracle in OraClient19Home1", "db01:1521", "", "", "ORCL", true, false,
         "DRIVER={Oracle in OraClient19Home1};Dbq=db01:1521/ORCL;UID=system;FWC=T"},
        {DbmsPostgreSql, "PostgreSQL Unicode", "db01", "", "", "img", true, false,
         "DRIVER={PostgreSQL Unicode};SERVER=db01;UID=postgres;BoolsAsChar=0;DATABASE=img"},
        {DbmsPostgreSql, "PostgreSQL Unicode", "db01:5433", "ann", "x", "img", false, false,
         "DRIVER={PostgreSQL Unicode};SERVER=db01;PORT=5433;UID=ann;PWD=x;BoolsAsChar=0"},
        {DbmsOther, "Some Driver", "h", "", "", "img", true, false, "DRIVER={Some Driver};SERVER=h;DATABASE=img"},
        {DbmsSqlite, "SQLite3", "localhost", "u", "p", "DIMAGE", true, false,
         "DRIVER={SQLite3};DATABASE=/data/DIMAGE.db;NoCreat=1"},
        {DbmsSqlite, "SQLite3", "", "", "", "DIMAGE", true, true, "DRIVER={SQLite3};DATABASE=/data/DIMAGE.db"},
    };
    for (const Row& r : rows) {
        // The last argument is the folder of the embedded databases. The SQLite rows build
        // /data/DIMAGE.db from it and drop host, user and password; in the other rows it leaves no
        // trace.
        EXPECT_EQ(DbConnectionString(r.kind, r.driver, r.host, r.user, r.password, r.database, r.withDatabase,
                                     r.creating, QStringLiteral("/data")),
                  QString::fromUtf8(r.expected));
    }
}

TEST(DbRulesTest, FailureTexts)
{
    struct Row
    {
        const char *error, *state;
        short code;
        const char* expected;
    };
    // The return code appears only when both texts are empty. A state text alone passes unchanged.
    // With both, the error comes first and gets a full stop unless it already ends in one or in a
    // line break, then "\r\n" and the state text follow: "could not connect" and "S\n" give "could
    // not connect.\r\nS\n".
    const Row rows[] = {
        {"", "", -1, "ODBC: -1"},
        {"", "State:08001,Native:101,Origin:[unixODBC]\n", -1, "State:08001,Native:101,Origin:[unixODBC]\n"},
        {"could not connect", "S\n", -1, "could not connect.\r\nS\n"},
        {"Table exists.", "S\n", -1, "Table exists.\r\nS\n"},
        {"two lines\n", "S\n", -1, "two lines\n\r\nS\n"},
    };
    for (const Row& r : rows) {
        DbError error;
        error.error = QString::fromUtf8(r.error);
        error.stateNativeOrigin = QString::fromUtf8(r.state);
        error.retCode = r.code;
        EXPECT_EQ(FormatDbException(error), QString::fromUtf8(r.expected));
    }
    // Both leading bracketed parts go to the origin with their brackets, and the text begins right
    // after the last one.
    QString origin, text;
    SplitDiagnosticMessage(QStringLiteral("[unixODBC][Driver Manager]Data source name not found"), origin, text);
    EXPECT_EQ(origin, QStringLiteral("[unixODBC][Driver Manager]"));
    EXPECT_EQ(text, QStringLiteral("Data source name not found"));
}

TEST(DbRulesTest, StoredPasswordsRoundTripWithinTheirLimit)
{
    // The characters reach beyond ASCII and Latin-1, so an encoding that kept only one byte per
    // character would fail the round trip. Quotes, semicolon and equals sign are included because
    // they have a meaning in connection strings or SQL.
    const QString alphabet = QStringLiteral("aZ9!Zoë 日本'\";=");
    // 62 characters is the longest password that can be stored; the loop includes both ends of the
    // range.
    for (int length = 0; length <= 62; ++length) {
        QString password;
        for (int i = 0; i < length; ++i)
            password += alphabet.at(i % alphabet.size());
        const QString stored = EncodeStoredPassword(password);
        // Each UTF-16 unit takes four hex digits and the whole has four more: an empty password
        // gives 4 digits, one character 8, and 62 characters 252.
        EXPECT_EQ(stored.size(), 4 * length + 4);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]*$")).match(stored).hasMatch()) << stored.toStdString();
        EXPECT_EQ(DecodeStoredPassword(stored), password);
    }
    EXPECT_EQ(DecodeStoredPassword(EncodeStoredPassword(QStringLiteral("Zoë 日本"))), QStringLiteral("Zoë 日本"));
    EXPECT_EQ(EncodeStoredPassword(QStringLiteral("x")).size(), 8);
    EXPECT_EQ(EncodeStoredPassword(QString(62, u'p')).size(), 252);
    // One character more would need 256 digits, or 128 bytes, the figure in the message. The
    // message takes the place of the encoded text, so a caller gets no error code; it is also one
    // of the inputs that decoding has to survive below.
    EXPECT_EQ(EncodeStoredPassword(QString(63, u'p')), QStringLiteral("length = 128, too long"));
    // The scrambling hides the text and undoes itself.
    EXPECT_NE(EncodeStoredPassword(QStringLiteral("abc")).left(6), QStringLiteral("610062"));
    // None of these is a run of whole four-digit hex groups: a message, letters outside hex, three
    // digits, characters outside ASCII, and nothing. The results are discarded because only
    // returning normally is required.
    for (const char* stored : {"length = 128, too long", "zz", "abc", "ÿÿÿÿ", ""})
        (void)DecodeStoredPassword(QString::fromUtf8(stored)); // no fault, whatever it gives
}

TEST(DbRulesTest, DatabaseNames)
{
    for (const char* good : {"img01", "Img", "a", "DIMAGE"})
        EXPECT_TRUE(IsValidDbName(QString::fromUtf8(good))) << good;
    // A name starts with an ASCII letter, and digits may follow. Blanks, hyphens, dots and slashes
    // are refused; with SQLite the name becomes part of a path, where "../x" would lead out of the
    // database folder.
    for (const char* bad : {"1img", "img-01", "img 01", "", "Ärger", "../x", "a.db"})
        EXPECT_FALSE(IsValidDbName(QString::fromUtf8(bad))) << bad;
}

TEST(DbRulesTest, TypeNamesPerKind)
{
    struct Row
    {
        int type;
        // The position is the numeric value of DbmsKind: 2 is MySQL, 3 PostgreSQL and 4 Oracle.
        // Renumbering the enumeration would compare the wrong names, here and in the other arrays
        // of seven.
        const char* names[7]; // kinds 0 to 6
    };
    // DbTypeFile has no type name of its own. In the schema a file column takes the short name
    // type instead, as the Pic column of the schema test shows with NVARCHAR(256).
    const Row rows[] = {
        {DbTypeText, {"NVARCHAR(4000)", "NVARCHAR(4000)", "NVARCHAR(768)", "VARCHAR(8000)", "NVARCHAR2(2000)",
                      "NVARCHAR(4000)", "NVARCHAR(4000)"}},
        {DbTypeTimestamp, {"DATETIME", "DATETIME", "DATETIME", "TIMESTAMP", "TIMESTAMP", "TIMESTAMP", "DATETIME"}},
        {DbTypeBit, {"BOOLEAN", "BIT", "BOOLEAN", "BOOLEAN", "NUMBER(1,0)", "BOOLEAN", "BOOLEAN"}},
        {DbTypeBigInt, {"BIGINT", "BIGINT", "BIGINT", "BIGINT", "NUMBER(19,0)", "BIGINT", "BIGINT"}},
        {DbTypeInteger, {"INT", "INT", "INT", "INTEGER", "INT", "INT", "INT"}},
        {DbTypeDouble, {"DOUBLE PRECISION", "DOUBLE PRECISION", "DOUBLE PRECISION", "DOUBLE PRECISION",
                        "BINARY_DOUBLE", "DOUBLE PRECISION", "DOUBLE PRECISION"}},
        {DbTypeBinary, {"BLOB", "VARBINARY(MAX)", "LONGBLOB", "BYTEA", "BLOB", "BLOB", "BLOB"}},
        {DbTypeFile, {"", "", "", "", "", "", ""}},
    };
    for (const Row& r : rows) {
        for (int kind = 0; kind <= 6; ++kind)
            EXPECT_EQ(SqlTypeName(DbmsKind(kind), r.type), QString::fromUtf8(r.names[kind])) << r.type << " " << kind;
    }
    const char* shortNames[7] = {"NVARCHAR(256)", "NVARCHAR(256)", "NVARCHAR(256)", "VARCHAR(256)",
                                 "NVARCHAR2(256)", "NVARCHAR(256)", "NVARCHAR(256)"};
    for (int kind = 0; kind <= 6; ++kind)
        EXPECT_EQ(ShortNameSqlType(DbmsKind(kind)), QString::fromUtf8(shortNames[kind]));
}

TEST(DbRulesTest, IdentifiersPerKind)
{
    struct Row
    {
        DbmsKind kind;
        // The three forms serve different places: quoted is written into statements and keeps the
        // letter case, folded is the case the name is looked up by, and index is the prefix INDEX
        // and the name folded together, so PostgreSQL gives "indexweight" and Oracle
        // "INDEXWEIGHT".
        const char *quoted, *folded, *index;
    };
    const Row rows[] = {
        {DbmsOther, "Weight", "Weight", "INDEXWeight"},
        {DbmsSqlServer, "[Weight]", "Weight", "INDEXWeight"},
        {DbmsMySql, "`Weight`", "Weight", "INDEXWeight"},
        {DbmsPostgreSql, "\"Weight\"", "weight", "indexweight"},
        {DbmsOracle, "Weight", "WEIGHT", "INDEXWEIGHT"},
        {DbmsDb2, "Weight", "Weight", "INDEXWeight"},
        {DbmsSqlite, "\"Weight\"", "Weight", "INDEXWeight"},
    };
    for (const Row& r : rows) {
        const QString name = QStringLiteral("Weight");
        EXPECT_EQ(QuoteIdentifier(name, r.kind), QString::fromUtf8(r.quoted));
        EXPECT_EQ(FoldIdentifier(name, r.kind), QString::fromUtf8(r.folded));
        EXPECT_EQ(MakeIndexName(name, r.kind), QString::fromUtf8(r.index));
        // An empty name stays empty for each kind and does not turn into a pair of quotes.
        EXPECT_EQ(QuoteIdentifier(QString(), r.kind), QString());
    }

    // A quote inside the name is doubled: the name stays one identifier.
    const QString odd = QStringLiteral("a\"b`c]d");
    // Only the kind's own closing quote is doubled; the other quote characters stay as they are.
    // For SQL Server that is the bracket, so c]d becomes c]]d and the double quote and backtick
    // pass unchanged.
    EXPECT_EQ(QuoteIdentifier(odd, DbmsPostgreSql), QStringLiteral("\"a\"\"b`c]d\""));
    EXPECT_EQ(QuoteIdentifier(odd, DbmsSqlite), QStringLiteral("\"a\"\"b`c]d\""));
    EXPECT_EQ(QuoteIdentifier(odd, DbmsMySql), QStringLiteral("`a\"b``c]d`"));
    EXPECT_EQ(QuoteIdentifier(odd, DbmsSqlServer), QStringLiteral("[a\"b`c]]d]"));
}

TEST(DbRulesTest, ConnectionValuesWithSeparatorsAreBraced)
{
    const struct
    {
        // A semicolon, a closing brace or a leading blank puts the value in braces, as a bare
        // semicolon would end the attribute. Inside them a closing brace is doubled and an opening
        // one is not: "{a}" becomes "{{a}}}". An equals sign alone needs no braces.
        const char *value, *written;
    } rows[] = {
        {"plain", "plain"},
        {"a;b", "{a;b}"},
        {"a}b", "{a}}b}"},
        {"{a}", "{{a}}}"},
        {" lead", "{ lead}"},
        {"a=b", "a=b"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(OdbcAttributeValue(QString::fromUtf8(r.value)), QString::fromUtf8(r.written)) << r.value;
    // The password goes through the same rule within the full string: "x;y}" is opened with a
    // brace, its own brace is doubled, and the third one closes the value.
    EXPECT_EQ(DbConnectionString(DbmsPostgreSql, "PostgreSQL Unicode", "db01", "ann", "x;y}", "img", true, false, {}),
              "DRIVER={PostgreSQL Unicode};SERVER=db01;UID=ann;PWD={x;y}}};BoolsAsChar=0;DATABASE=img");
}

// The fixed columns and four of the user's: a double and a text (both indexed), a
// decimal of two places and a file column (indexed, which files never are).
std::vector<DbColumn> SampleColumns()
{
    // The fixed columns have to come first: they take positions 0 to 2, and the configuration row
    // test reaches Weight as columns[3].
    std::vector<DbColumn> columns;
    AddFixedColumns(columns);
    auto add = [&](const char* name, std::int16_t type, bool indexed, int scale) {
        DbColumn column;
        column.name = QString::fromUtf8(name);
        column.title = column.name;
        column.type = type;
        column.indexed = indexed;
        column.visible = true;
        column.scale = scale;
        columns.push_back(column);
    };
    add("Weight", DbTypeDouble, true, 0);
    add("Order", DbTypeText, true, 0);
    add("Mass", DbTypeDecimal, false, 2);
    add("Pic", DbTypeFile, true, 0);
    return columns;
}

TEST(DbRulesTest, SchemaStatementsPerKind)
{
    struct Row
    {
        DbmsKind kind;
        const char* mainTable;
        const char* weightIndex;
        const char* orderIndex;
        // Null for kinds whose CID column counts by itself (IDENTITY, AUTO_INCREMENT,
        // AUTOINCREMENT). PostgreSQL and Oracle number their rows from a sequence, and its
        // statement comes before the table's.
        const char* sequence;
    };
    // The fixed names are written bare, the user's through QuoteIdentifier. The scale of Mass
    // gives DECIMAL(38, 2). SQLite's CID is INTEGER although its usual type name is INT, because
    // SQLite accepts AUTOINCREMENT only on an INTEGER PRIMARY KEY.
    const Row rows[] = {
        {DbmsSqlServer,
         "CREATE TABLE TBMAINZY (CID INT IDENTITY(1, 1) PRIMARY KEY, CTIME DATETIME, CIMAGE NVARCHAR(4000), "
         "[Weight] DOUBLE PRECISION, [Order] NVARCHAR(4000), [Mass] DECIMAL(38, 2), [Pic] NVARCHAR(256))",
         "CREATE INDEX INDEXWeight ON TBMAINZY ([Weight])", "CREATE INDEX INDEXOrder ON TBMAINZY ([Order])", nullptr},
        {DbmsMySql,
         "CREATE TABLE TBMAINZY (CID INT PRIMARY KEY AUTO_INCREMENT, CTIME DATETIME, CIMAGE NVARCHAR(768), "
         "`Weight` DOUBLE PRECISION, `Order` NVARCHAR(768), `Mass` DECIMAL(38, 2), `Pic` NVARCHAR(256))",
         "CREATE INDEX INDEXWeight ON TBMAINZY (`Weight`)", "CREATE INDEX INDEXOrder ON TBMAINZY (`Order`)", nullptr},
        {DbmsPostgreSql,
         "CREATE TABLE TBMAINZY (CID INTEGER PRIMARY KEY, CTIME TIMESTAMP, CIMAGE VARCHAR(8000), "
         "\"Weight\" DOUBLE PRECISION, \"Order\" VARCHAR(8000), \"Mass\" DECIMAL(38, 2), \"Pic\" VARCHAR(256))",
         "CREATE INDEX indexweight ON TBMAINZY (\"Weight\")", "CREATE INDEX indexorder ON TBMAINZY (\"Order\")",
         "CREATE SEQUENCE SMAINXL INCREMENT BY 1 MINVALUE 1 NO MAXVALUE START WITH 1"},
        {DbmsOracle,
         "CREATE TABLE TBMAINZY (CID INTEGER, CTIME TIMESTAMP, CIMAGE NVARCHAR2(2000), "
         "Weight BINARY_DOUBLE, Order NVARCHAR2(2000), Mass DECIMAL(38, 2), Pic NVARCHAR2(256))",
         "CREATE INDEX INDEXWEIGHT ON TBMAINZY (Weight)", "CREATE INDEX INDEXORDER ON TBMAINZY (Order)",
         "CREATE SEQUENCE SMAINXL INCREMENT BY 1 START WITH 1 NOMAXVALUE NOCYCLE"},
        {DbmsSqlite,
         "CREATE TABLE TBMAINZY (CID INTEGER PRIMARY KEY AUTOINCREMENT, CTIME DATETIME, CIMAGE NVARCHAR(4000), "
         "\"Weight\" DOUBLE PRECISION, \"Order\" NVARCHAR(4000), \"Mass\" DECIMAL(38, 2), \"Pic\" NVARCHAR(256))",
         "CREATE INDEX INDEXWeight ON TBMAINZY (\"Weight\")", "CREATE INDEX INDEXOrder ON TBMAINZY (\"Order\")",
         nullptr},
    };
    const std::vector<DbColumn> columns = SampleColumns();
    for (const Row& r : rows) {
        const std::vector<DbStatement> statements = BuildSchemaStatements(columns, r.kind);
        EXPECT_EQ(BuildCreateMainTable(columns, r.kind), DbStatement(QString::fromUtf8(r.mainTable)));
        // The order is part of the rule, since an index needs its table first. That makes five
        // statements with a sequence and four without.
        std::vector<QString> expected;
        if (r.sequence)
            expected.push_back(QString::fromUtf8(r.sequence));
        expected.push_back(QString::fromUtf8(r.mainTable));
        // CTIME is the only fixed column with an index statement. CID is marked indexed too but
        // gets none, and neither does the file column Pic.
        expected.push_back(QStringLiteral("CREATE INDEX %1 ON TBMAINZY (CTIME)").arg(MakeIndexName("CTIME", r.kind)));
        expected.push_back(QString::fromUtf8(r.weightIndex));
        expected.push_back(QString::fromUtf8(r.orderIndex));
        // An assertion and not an expectation, because the checks below read up to statements[rest
        // + 2] and would run past the end of a shorter list.
        ASSERT_GE(statements.size(), expected.size() + 3) << r.kind;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(statements[i].text, expected[i]) << r.kind;
        // Then the two other tables, the format row and one row per column.
        const std::size_t rest = expected.size();
        EXPECT_TRUE(statements[rest].text.startsWith(QStringLiteral("CREATE TABLE TBCFGPZ (CID ")
                                                      + ShortNameSqlType(r.kind) + QStringLiteral(" PRIMARY KEY")));
        EXPECT_EQ(statements[rest + 1].text, QStringLiteral("CREATE TABLE TBIMGTX (CID %1 PRIMARY KEY, CFNAME %1, CVAL %2)")
                                                 .arg(ShortNameSqlType(r.kind), SqlTypeName(r.kind, DbTypeBinary)));
        // The order value -1 lies outside the positions of the columns, which start at 0, so this
        // row cannot take the place of one.
        EXPECT_EQ(statements[rest + 2].text,
                  QStringLiteral("INSERT INTO TBCFGPZ (CID, CORD, CDEF, CVLIST) VALUES ('@VER', -1, '', "
                                 "'{c4f30363-df7b-4727-add9-238454d9bb41}')"));
        // The exact count rules out extra statements. With seven sample columns PostgreSQL has 5 +
        // 3 + 7 = 15 and SQL Server, without a sequence, 14.
        EXPECT_EQ(statements.size(), rest + 3 + columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i)
            EXPECT_EQ(statements[rest + 3 + i], BuildColumnConfigInsert(columns[i], i, r.kind));
    }
    // Position 5 is this table only for kinds with a sequence. The order of its nine columns is
    // binding: the configuration rows are inserted without a column list and depend on it.
    EXPECT_EQ(BuildSchemaStatements(columns, DbmsPostgreSql)[5].text,
              QStringLiteral("CREATE TABLE TBCFGPZ (CID VARCHAR(256) PRIMARY KEY, CNAME VARCHAR(256) DEFAULT '', "
                             "CTYPE INTEGER DEFAULT 0, CDEF VARCHAR(8000), CORD INTEGER DEFAULT 0, CVISIBLE INTEGER "
                             "DEFAULT 0, CWIDTH INTEGER DEFAULT 0, CVLIST VARCHAR(8000), CBENUM INTEGER DEFAULT 0)"));
}

TEST(DbRulesTest, ConfigurationRowsCarryTheirValuesAsParameters)
{
    const std::vector<DbColumn> columns = SampleColumns();
    // Numbers are written into the statement and texts are bound. Read against the table: CTYPE
    // -16, CDEF bound, CORD 0, CVISIBLE 1, CWIDTH 0, CVLIST bound, CBENUM 0. The title is taken
    // from the column itself, so the test holds in whatever language the texts were loaded.
    EXPECT_EQ(BuildColumnConfigInsert(columns[0], 0, DbmsPostgreSql),
              DbStatement(QStringLiteral("INSERT INTO TBCFGPZ VALUES (?, ?, -16, ?, 0, 1, 0, ?, 0)"),
                          {DbValue::Text("cid"), DbValue::Text(columns[0].title), DbValue::Text("~"),
                           DbValue::Text("")}));
    DbColumn odd = columns[3];
    odd.title = QStringLiteral("It's \"heavy\"");
    // The quote and the second statement must arrive as plain data: the text is expected among the
    // parameters, unchanged, and not in the SQL.
    odd.defaultValue = QStringLiteral("1'); DROP TABLE TBMAINZY; --");
    odd.valueList = QStringLiteral("a;b");
    odd.width = 250000;
    odd.visible = false;
    odd.isEnum = true;
    const char* folded[7] = {"Weight", "Weight", "Weight", "weight", "WEIGHT", "Weight", "Weight"};
    for (int kind = 0; kind <= 6; ++kind) {
        // The 7 is the position passed in, which becomes CORD. The 8 is the type of the copied
        // Weight column, then 0 says hidden, 250000 is the width and the final 1 marks the
        // enumeration.
        EXPECT_EQ(BuildColumnConfigInsert(odd, 7, DbmsKind(kind)),
                  DbStatement(QStringLiteral("INSERT INTO TBCFGPZ VALUES (?, ?, 8, ?, 7, 0, 250000, ?, 1)"),
                              {DbValue::Text(folded[kind]), DbValue::Text(odd.title), DbValue::Text(odd.defaultValue),
                               DbValue::Text("a;b")}));
    }
}

TEST(DbRulesTest, IndexTestsPerKind)
{
    struct Row
    {
        DbmsKind kind;
        const char* text;
        std::vector<DbValue> parameters;
    };
    // MySQL is asked by database and column name, the other kinds by the name that MakeIndexName
    // gives, so both must follow the same letter case. PostgreSQL's catalog holds the table as
    // 'tbmainzy' because it was created without quotes. DbmsOther and DbmsDb2 give an empty
    // statement, which a caller has to expect.
    const Row rows[] = {
        {DbmsSqlServer, "SELECT COUNT(*) FROM sys.indexes WHERE name = ? AND object_id = OBJECT_ID('TBMAINZY')",
         {DbValue::Text("INDEXWeight")}},
        {DbmsMySql, "SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = ? AND COLUMN_NAME = ?",
         {DbValue::Text("img"), DbValue::Text("Weight")}},
        {DbmsPostgreSql, "SELECT COUNT(*) FROM pg_indexes WHERE tablename = 'tbmainzy' AND indexname = ?",
         {DbValue::Text("indexweight")}},
        {DbmsOracle, "SELECT COUNT(*) FROM USER_INDEXES WHERE INDEX_NAME = ?", {DbValue::Text("INDEXWEIGHT")}},
        {DbmsSqlite, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?",
         {DbValue::Text("INDEXWeight")}},
        {DbmsOther, "", {}},
        {DbmsDb2, "", {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(IndexTestStatement(r.kind, "Weight", "img"), DbStatement(QString::fromUtf8(r.text), r.parameters));
    // The lookup folds the name just as BuildColumnConfigInsert does when it stores the row; if
    // the two differed, the row would not be found.
    EXPECT_EQ(ColumnConfigStatement("Weight", DbmsOracle).parameters, std::vector<DbValue>{DbValue::Text("WEIGHT")});
}

TEST(DbRulesTest, LoadedColumnTypesAndTheirCorrections)
{
    // The first number is ODBC's type code, the second the column type it becomes. Several codes
    // can share a type: 2 and 3 both give 3, and 9, 11 and 93 all give 11. A result of 0 leaves
    // the type open, and in the rows below such a column takes its configured type.
    const std::pair<int, int> sqlTypes[] = {{2, 3},   {3, 3},   {4, -16}, {5, 5},   {6, 8},  {7, 8},
                                            {9, 11},  {11, 11}, {93, 11}, {12, -8}, {91, 91}, {-7, -7},
                                            {-5, -25}, {-9, 0},  {8, 0},   {-1, 0}};
    for (const auto& [sqlType, code] : sqlTypes)
        EXPECT_EQ(ColumnTypeOfSqlType(sqlType), code) << sqlType;

    // found and scale are what the server reported, configured is the CTYPE of the configuration
    // row, and the last two are what the column should hold after the correction.
    struct Row
    {
        DbmsKind kind;
        int found, scale, configured;
        int type, resultScale;
    };
    // When the configured type wins, the scale goes back to 0: Oracle's 3 with scale 4, configured
    // as -25, ends as -25 and 0. When the found type is kept, so is its scale, as with 3 and 2
    // configured as 8. PostgreSQL accepts -1000 for a found -8 and 91 for a found 11, but not -16
    // for a found 8.
    const Row rows[] = {
        {DbmsSqlServer, 0, 0, -8, -8, 0},      // NVARCHAR (-9) takes its CTYPE
        {DbmsOracle, 3, 0, -7, -7, 0},         // NUMBER(1,0) configured as a bit
        {DbmsOracle, 3, 4, -25, -25, 0},
        {DbmsOracle, 3, 2, 8, 3, 2},           // other combinations keep the found type
        {DbmsPostgreSql, 3, 2, -7, 3, 2},      // the decimal rule is Oracle's alone
        {DbmsPostgreSql, -8, 0, -1000, -1000, 0},
        {DbmsPostgreSql, 11, 0, 91, 91, 0},
        {DbmsPostgreSql, 8, 0, -16, 8, 0},
        {DbmsSqlite, 0, 0, 8, 8, 0},           // the embedded database: CTYPE decides
        {DbmsSqlite, -8, 0, 3, 3, 0},
    };
    for (const Row& r : rows) {
        DbColumn column;
        column.type = std::int16_t(r.found);
        column.scale = r.scale;
        CorrectColumnType(column, r.configured, r.kind);
        EXPECT_EQ(column.type, r.type) << r.kind << " " << r.found << " " << r.configured;
        EXPECT_EQ(column.scale, r.resultScale);
    }

    // Five columns without a width get 200000 each, 1000000 in sum. An empty title is filled from
    // the name, while one already set stays.
    std::vector<DbColumn> five(5);
    for (std::size_t i = 0; i < five.size(); ++i)
        five[i].name = QStringLiteral("C%1").arg(i);
    five[1].title = QStringLiteral("Kept");
    FillWidthsAndTitles(five);
    for (const DbColumn& column : five)
        EXPECT_EQ(column.width, 200000);
    EXPECT_EQ(five[0].title, QStringLiteral("C0"));
    EXPECT_EQ(five[1].title, QStringLiteral("Kept"));

    // The scale is the number after the comma, with or without a blank before it and in either
    // letter case; a type without brackets gives 0.
    EXPECT_EQ(ScaleOfDeclaredType("DECIMAL(38, 2)"), 2);
    EXPECT_EQ(ScaleOfDeclaredType("decimal(38,6)"), 6);
    EXPECT_EQ(ScaleOfDeclaredType("DOUBLE PRECISION"), 0);
}

TEST(DbRulesTest, FixedColumns)
{
    // The expected titles come from the English language file, so it has to be loaded before
    // AddFixedColumns fills them in.
    ASSERT_TRUE(parlo_init(SourceDir() + QStringLiteral("/res/parlo"), QStringLiteral("en")));
    std::vector<DbColumn> columns;
    AddFixedColumns(columns);
    ASSERT_EQ(columns.size(), 3u);
    // The type codes are those that ColumnTypeOfSqlType gives for the ODBC types 4, 93 and 12.
    const std::tuple<const char*, int, bool, const char*> rows[] = {
        {"CID", -16, true, "ID"}, {"CTIME", 11, true, "Time"}, {"CIMAGE", -8, false, "Images"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(columns[i].name, QString::fromUtf8(std::get<0>(rows[i])));
        EXPECT_EQ(columns[i].type, std::get<1>(rows[i]));
        EXPECT_EQ(columns[i].indexed, std::get<2>(rows[i]));
        EXPECT_TRUE(columns[i].visible);
        EXPECT_EQ(columns[i].defaultValue, QStringLiteral("~"));
        EXPECT_EQ(columns[i].order, i);
        EXPECT_EQ(columns[i].title, QString::fromUtf8(std::get<3>(rows[i])));
    }
}

} // namespace
