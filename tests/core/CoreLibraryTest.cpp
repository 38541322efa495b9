/*
 * Exercises reference counting, the task reactor and the log from outside, with a second thread
 * where ownership or order depends on one. Destructors and tasks leave their traces in shared
 * variables, which are read once the other thread has been joined or the reactor stopped.
 */
#include "core/brevo/core/kelt_init.h"
#include "core/brevo/core/kelt_log.h"
#include "core/brevo/core/kelt_reactor.h"

#include <gtest/gtest.h>

#include <QTemporaryFile>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <thread>

namespace {

std::atomic<std::thread::id> g_deletedOn;

struct JobContext : virtual kelt_smartptr_mtbase
{
    ~JobContext() override { g_deletedOn = std::this_thread::get_id(); }
};

TEST(CoreLibrary, TheLastReleaseDeletesOnItsThread)
{
    auto* job = new JobContext;
    job->add_ref(); // the UI's reference
    job->add_ref(); // the worker's reference
    // A new object counts no reference of its own, so two add_ref calls give 2.
    EXPECT_EQ(job->ref_count(), 2);
    job->release();
    std::thread worker([job] { job->release(); });
    // The id is taken before join(), because a joined std::thread reports the empty id.
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(g_deletedOn.load(), workerId);
}

struct RecordingTask : kelt_task
{
    RecordingTask(std::vector<int>& log, std::mutex& lock, int n) : m_log(log), m_lock(lock), m_n(n) {}
    void run() override
    {
        std::lock_guard g(m_lock);
        m_log.push_back(m_n);
    }
    std::vector<int>& m_log;
    std::mutex& m_lock;
    int m_n;
};

TEST(CoreLibrary, ReactorRunsPostedTasksInOrder)
{
    // The tasks hold references to the log and the mutex, so both are declared before the reactor
    // and outlive it.
    std::vector<int> log;
    std::mutex lock;
    kelt_reactor reactor;
    ASSERT_TRUE(reactor.start());
    EXPECT_EQ(reactor.post(nullptr), -1);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(reactor.post(new RecordingTask(log, lock, i)), 0);
    // After stop() the log is read without the mutex, and all 100 tasks must have run by then.
    reactor.stop();
    ASSERT_EQ(log.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(log[size_t(i)], i);
}

TEST(CoreLibrary, LogWritesOnlyWithASink)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    std::FILE* out = std::fopen(file.fileName().toLocal8Bit().constData(), "w");
    kelt_log(nullptr, "brevo\\core\\kelt_reactor", 117, "silent %d", 1);
    {
        // A reactor logs its misuse to the sink it was given.
        kelt_reactor reactor(out);
        EXPECT_EQ(reactor.post(nullptr), -1);
    }
    std::string longText(10000, 'a');
    kelt_log(out, "src/x.cpp", 5, "%s", longText.c_str());
    std::fclose(out);

    std::ifstream in(file.fileName().toStdString());
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    // The '\r' stays in the string because getline removes just the '\n'.
    EXPECT_NE(first.find("] kelt_reactor(117): assert failed for 'task_ptr != 0'\r"), std::string::npos) << first;
    EXPECT_EQ(first[0], '[');
    // The extra 100 bytes leave room for the prefix before the message.
    EXPECT_LT(second.size(), 4096u + 100u); // the message was cut to 4 KB
    EXPECT_NE(second.find("x.cpp(5): aaa"), std::string::npos);
    std::string rest;
    EXPECT_FALSE(std::getline(in, rest) && rest.find("silent") != std::string::npos);
    EXPECT_EQ(kelt_init(), 0);
}

} // namespace
