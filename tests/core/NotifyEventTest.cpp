/*
 * Checks closures wrapped as notify events: the sender or text reaches the closure, closures
 * without a parameter fit as well, and deleting the owner silences the event.
 */
#include "NotifyEvent.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(NotifyEventWrapper, FiringPassesTheSender)
{
    QObject owner, sender;
    QObject* got = nullptr;
    TNotifyEvent ev =
        TNotifyEventWrapper<bool, QObject*>::CreateNotifyEvent(&owner, [&](QObject* s) { got = s; });
    ev(&sender);
    EXPECT_EQ(got, &sender);
}

TEST(NotifyEventWrapper, EventEndsWithItsOwner)
{
    // The closure holds a copy of this pointer, so the use count shows its lifetime: it is back at
    // 1 only once the closure is destroyed.
    auto state = std::make_shared<int>(0);
    auto* owner = new QObject;
    TNotifyEvent ev =
        TNotifyEventWrapper<bool, QObject*>::CreateNotifyEvent(owner, [state](QObject*) { ++*state; });
    ev(nullptr);
    EXPECT_EQ(*state, 1);
    delete owner;
    EXPECT_EQ(state.use_count(), 1); // the closure went with the wrapper
    ev(nullptr);                     // does nothing
    EXPECT_EQ(*state, 1);
}

TEST(NotifyEventWrapper, OwnerlessTextEventsKeepWorking)
{
    int calls = 0;
    auto noArg = TNotifyEventWrapper<bool, QString>::CreateNotifyEvent(nullptr, [&] { ++calls; });
    // A closure may ignore the text and return a bool; the caller passes its argument all the
    // same.
    auto func = TNotifyEventWrapper<bool, QString>::CreateNotifyEvent(nullptr, [&] {
        ++calls;
        return true;
    });
    QString seen;
    auto withArg =
        TNotifyEventWrapper<bool, QString>::CreateNotifyEvent(nullptr, [&](const QString& s) { seen = s; });
    noArg("a");
    func("b");
    withArg("c:\\share");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, "c:\\share");
}

} // namespace
