/*
 * Exercises TWriterThread through Invoke, which runs a closure on the writer's thread and hands
 * its result or exception back to the calling thread. Each test builds its own writer. The checks
 * rest on thread ids, a caught exception and a counter that has no lock.
 */
#include "WriterThread.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(WriterThread, RunsClosuresOnItsOwnThreadAndHandsBackResults)
{
    TWriterThread writer;
    const auto caller = std::this_thread::get_id();
    const auto where = writer.Invoke([] { return std::this_thread::get_id(); });
    EXPECT_NE(where, caller);
    EXPECT_EQ(writer.Invoke([] { return std::this_thread::get_id(); }), where);
    EXPECT_FALSE(writer.IsCurrent());
    // A nested call runs at once instead of waiting for itself.
    EXPECT_EQ(writer.Invoke([&] { return writer.Invoke([] { return 41; }) + 1; }), 42);
}

TEST(WriterThread, ExceptionsReachTheCaller)
{
    TWriterThread writer;
    try {
        writer.Invoke([]() -> int { throw EKovException("from the writer"); });
        FAIL() << "no exception";
    } catch (const EKovException& e) {
        EXPECT_EQ(e.Message(), "from the writer");
    }
    EXPECT_EQ(writer.Invoke([] { return 1; }), 1); // still serving
}

TEST(WriterThread, CallersOfManyThreadsAreServedOneAtATime)
{
    TWriterThread writer;
    int counter = 0; // touched only on the writer's thread
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < 250; ++i)
                writer.Invoke([&] { ++counter; });
        });
    for (auto& c : callers)
        c.join();
    // Four callers times 250 calls make 1000. Overlapping closures could lose increments, and
    // reading through Invoke keeps counter on the writer's thread.
    EXPECT_EQ(writer.Invoke([&] { return counter; }), 1000);
}

} // namespace
