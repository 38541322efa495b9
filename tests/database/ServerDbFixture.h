// The ground of the tests that run the image database on a real server each
// test program starts: the driver and server checked (a missing one skips,
// saying why, and fails on CI), a fresh data folder and main frame, the ODBC
// source and stored settings that reach the server, and its own client for
// looking at what the program wrote.
#pragma once

#include "tests/database/TestDbSession.h"
#include "database/Db.h"
#include "database/DbFrame.h"
#include "database/DbPassword.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "tests/support/EventLoop.h"
#include "tests/support/OdbcTestSetup.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestMainFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The fixed columns and one indexed number, one indexed text and one decimal.
inline std::vector<DbColumn> ServerSampleColumns()
{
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
    return columns;
}

// Side names the server: its ODBC driver, the message when the driver is
// missing, the shared server and a query through its own client.
template <class Side>
class ServerDbFixture : public testing::Test
{
protected:
    using Server = typename Side::Server;

    static void SetUpTestSuite()
    {
        static OdbcTestSetup setup;
        s_setup = &setup;
        parlo_init(SourceDir() + QStringLiteral("/res/parlo"), QStringLiteral("en"));
    }

    void SetUp() override
    {
        if (!s_setup->HasDriver(Side::Driver()))
            SkipOrFailWithoutTool(Side::kMissingDriver);
        m_server = &Server::Shared();
        if (!m_server->SkipReason().isEmpty())
            SkipOrFailWithoutTool(m_server->SkipReason().toStdString());
        ASSERT_TRUE(m_server->IsRunning()) << m_server->Error().toStdString();
        AppProfile().DeleteSection(QStringLiteral("Db"));
    }

    void TearDown() override
    {
        OnDbDisconnect(TestDbSession());
        ProcessEvents();
    }

    // Delivers what closing and freeing posted, deferred deletions included.
    TestOdbcSource Source(const QString& database) const
    {
        return TestOdbcSource(Side::Driver(), m_server->Host(), m_server->User(), m_server->Password(), database);
    }

    void StoreSettings(const QString& database, const QString& password)
    {
        AppProfile().WriteString("Db", "Source", Side::Driver());
        AppProfile().WriteString("Db", "Host", m_server->Host());
        AppProfile().WriteString("Db", "User", m_server->User());
        AppProfile().WriteString("Db", "Password", EncodeStoredPassword(password));
        AppProfile().WriteString("Db", "Db", database);
    }

    // What the server's own client prints for the statement.
    QString Sql(const QString& database, const QString& sql) const
    {
        bool ok = false;
        const QString out = Side::Query(*m_server, database, sql, &ok);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << out.toStdString();
        return out;
    }

    static inline OdbcTestSetup* s_setup = nullptr;
    Server* m_server = nullptr;
    FreshDataFolder m_data;
    TestMainFrame m_main;
};
