/*
 * Follows a message from the static writers through a manager to its handlers, using handlers that
 * record, write slowly or throw. The first tests call a handler directly to check filtering and
 * masking, and the next ones check how a line is formatted. After that, tests with a manager of
 * their own cover registration, errors and threads. The DefaultManager tests go through the class
 * operations, whose shared handler list is cleared before and after each test.
 */
#include "MessageManager.h"
#include "CommonMessageManager.h"
#include "Exceptions.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

namespace {

// One WriteMessage call as the handler got it, after the filtering and password masking done in
// Write.
struct Received {
    QString message;
    QString exceptionText;
    TMessageLevel level;
    QString category;
};

// Keeps what passes the filters of the base class. The vector has no lock of its own, so it relies
// on the manager to serialise writers and on the tests to read it after the writers are done.
class TRecordingHandler : public TAbstractMessageHandler {
public:
    explicit TRecordingHandler(TMessageLevel level = mlDebug) { SetMessageLevel(level); }
    std::vector<Received> received;

protected:
    void WriteMessage(const QString& m, const QString& e, TMessageLevel l, const QString& c) override
    {
        received.push_back({m, e, l, c});
    }
};

// Appends a message one character at a time, yielding in between: lines of
// concurrent writers would mix unless the manager serialises them.
class TSlowHandler : public TAbstractMessageHandler {
public:
    TSlowHandler() { SetMessageLevel(mlDebug); }
    std::string text;

protected:
    void WriteMessage(const QString& m, const QString&, TMessageLevel, const QString&) override
    {
        for (QChar c : m + "\n") {
            text.push_back(char(c.unicode()));
            std::this_thread::yield();
        }
    }
};

// Raises on each message that passes the filter, to show what the manager does with a handler's
// error.
class TThrowingHandler : public TAbstractMessageHandler {
public:
    TThrowingHandler() { SetMessageLevel(mlDebug); }

protected:
    void WriteMessage(const QString&, const QString&, TMessageLevel, const QString&) override
    {
        throw EKovException("handler failed");
    }
};

// Tests of the class operations own the default manager's handler list.
class DefaultManager : public ::testing::Test {
protected:
    // Clearing first makes the recorder the sole handler, so the tests can expect exact counts.
    void SetUp() override
    {
        TMessageManager::Clear();
        TMessageManager::Enregister(recorder);
    }
    // The list outlives the fixture, so the recorder must not stay registered for later tests.
    void TearDown() override { TMessageManager::Clear(); }
    std::shared_ptr<TRecordingHandler> recorder = std::make_shared<TRecordingHandler>();
};

} // namespace

TEST(MessageHandler, LevelIsAThresholdAndSilentTakesNothing)
{
    // The handler's level and those of the five written levels that should get through. A handler
    // at mlWarning takes mlError and mlWarning and drops the three more detailed ones.
    struct Case {
        TMessageLevel handler;
        std::vector<TMessageLevel> taken;
    } cases[] = {
        {mlWarning, {mlError, mlWarning}},
        {mlSilent, {}},
        {mlDebug, {mlError, mlWarning, mlInformation, mlDetail, mlDebug}},
    };
    for (const auto& c : cases) {
        TRecordingHandler h(c.handler);
        for (TMessageLevel l : {mlError, mlWarning, mlInformation, mlDetail, mlDebug})
            h.Write("m", "", l, "");
        std::vector<TMessageLevel> got;
        for (const auto& r : h.received)
            got.push_back(r.level);
        EXPECT_EQ(got, c.taken) << c.handler;
    }
}

TEST(MessageHandler, CategoriesFilterWithoutRegardToCase)
{
    TRecordingHandler h;
    h.SetCategories({"Scan", "Database"});
    // Two of the four pass: the match ignores case, and a message without a category does not pass
    // a filter that has entries.
    for (QString cat : {"scan", "DATABASE", "Other", ""})
        h.Write("m", "", mlError, cat);
    ASSERT_EQ(h.received.size(), 2u);
    // The category arrives as the writer spelled it, not as the filter has it.
    EXPECT_EQ(h.received[0].category, "scan");
    EXPECT_EQ(h.received[1].category, "DATABASE");

    // An empty list turns the filter off, so both messages below arrive and the count goes from 2
    // to 4.
    h.SetCategories({});
    h.Write("m", "", mlError, "Other");
    h.Write("m", "", mlError, "");
    EXPECT_EQ(h.received.size(), 4u);
}

TEST(MessageHandler, PasswordsAreMaskedBeforeTheyAreWritten)
{
    TRecordingHandler h;
    // Covers both texts. In the message the value ends at the semicolon, so the user ID survives;
    // in the exception text the key is pwd, and the blanks around the equals sign are kept.
    h.Write("Open Provider=x;Password=secret;User ID=u", "EOleError: pwd = abc", mlError, "");
    ASSERT_EQ(h.received.size(), 1u);
    EXPECT_EQ(h.received[0].message, "Open Provider=x;Password=********;User ID=u");
    EXPECT_EQ(h.received[0].exceptionText, "EOleError: pwd = ********");
}

TEST(StringMessageHandler, LinesAreByteExactForEveryLevel)
{
    // Month, day, hour, minute and second all have one digit, so missing zero padding would show.
    const QDateTime at(QDate(2024, 3, 5), QTime(7, 8, 9));
    const QString format = TAbstractStringMessageHandler::DefaultMessageFormat;
    struct Case {
        TMessageLevel level;
        const char* line;
    } cases[] = {
        {mlSilent, "2024-03-05T07:08:09 -- SLNT [Cat] text"},
        {mlError, "2024-03-05T07:08:09 -- ERRR [Cat] text"},
        {mlWarning, "2024-03-05T07:08:09 -- WARN [Cat] text"},
        {mlInformation, "2024-03-05T07:08:09 -- INFO [Cat] text"},
        {mlDetail, "2024-03-05T07:08:09 -- DTAL [Cat] text"},
        {mlDebug, "2024-03-05T07:08:09 -- DBUG [Cat] text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TAbstractStringMessageHandler::FormatLine(format, "text", "", "Cat", c.level, at), c.line);
    // The cast makes a level that has no tag, for which the lookup must give an empty text.
    EXPECT_EQ(TAbstractStringMessageHandler::GetMessageLevelTag(TMessageLevel(9)), "");
}

TEST(StringMessageHandler, PlaceholdersExceptionTextAndEmptyMessages)
{
    const QDateTime at(QDate(2024, 12, 31), QTime(23, 59, 58));
    const QString format = TAbstractStringMessageHandler::DefaultMessageFormat;
    // Fixes format, level and time, so the cases below differ only in message, exception text and
    // category.
    auto line = [&](const QString& m, const QString& e, const QString& c) {
        return TAbstractStringMessageHandler::FormatLine(format, m, e, c, mlError, at);
    };
    EXPECT_EQ(line("keep %MESSAGE% and %DATE%", "", ""),
              "2024-12-31T23:59:58 -- ERRR [] keep %MESSAGE% and %DATE%");
    // Pins the order of replacement: the date is filled in before the category and the message
    // after it. So %MESSAGE% inside the category is still expanded, while %DATE% there stays as
    // text.
    EXPECT_EQ(line("msg", "", "%MESSAGE%/%DATE%"), "2024-12-31T23:59:58 -- ERRR [msg/%DATE%] msg");
    EXPECT_EQ(line("msg", "EKovException: boom", ""),
              "2024-12-31T23:59:58 -- ERRR [] msg EKovException: boom");
    // Without a message the format is not used: the exception text stands alone, with no time,
    // level or category. If that is empty too, so is the line.
    EXPECT_EQ(line("", "EKovException: boom", "Cat"), "EKovException: boom");
    EXPECT_EQ(line("", "", "Cat"), "");
}

TEST(MessageManager, HandlersReceiveInOrderAndDeregisterRemovesFirstOccurrence)
{
    auto manager = std::make_shared<TMessageManager>();
    auto a = std::make_shared<TRecordingHandler>();
    auto b = std::make_shared<TRecordingHandler>();
    manager->EnregisterHandler(a);
    manager->EnregisterHandler(b);
    // A handler may be registered twice and then gets each message twice, hence 2 for a and 1 for
    // b.
    manager->EnregisterHandler(a);
    manager->WriteToHandlers("one", "", mlError, "");
    EXPECT_EQ(a->received.size(), 2u);
    EXPECT_EQ(b->received.size(), 1u);

    // Takes out one of the two entries of a, so the next message adds just one: 2 + 1 = 3.
    manager->DeregisterHandler(a);
    // Deregistering a handler that was never registered changes nothing and raises nothing.
    manager->DeregisterHandler(std::make_shared<TRecordingHandler>());
    manager->WriteToHandlers("two", "", mlError, "");
    EXPECT_EQ(a->received.size(), 3u);
    EXPECT_EQ(b->received.size(), 2u);

    manager->ClearHandlers();
    manager->WriteToHandlers("three", "", mlError, "");
    EXPECT_EQ(a->received.size(), 3u);
}

TEST(MessageManager, FailingHandlerPassesItsErrorAndLeavesTheManagerUsable)
{
    auto manager = std::make_shared<TMessageManager>();
    auto thrower = std::make_shared<TThrowingHandler>();
    auto after = std::make_shared<TRecordingHandler>();
    manager->EnregisterHandler(thrower);
    manager->EnregisterHandler(after);
    // The error ends the round: it reaches the caller, and the handler registered after the
    // failing one gets nothing.
    EXPECT_THROW(manager->WriteToHandlers("m", "", mlError, ""), EKovException);
    EXPECT_TRUE(after->received.empty());

    manager->DeregisterHandler(thrower);
    // Writes from a second thread, because a recursive lock left held by this one would let this
    // thread in again and hide the mistake.
    auto other = std::async(std::launch::async, [&] { manager->WriteToHandlers("m", "", mlError, ""); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "lock not released";
    EXPECT_EQ(after->received.size(), 1u);
}

TEST(MessageManager, ConcurrentWritersNeverInterleave)
{
    auto manager = std::make_shared<TMessageManager>();
    auto slow = std::make_shared<TSlowHandler>();
    manager->EnregisterHandler(slow);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each writer sends 50 lines of 20 copies of its own letter, which makes 4 * 50 = 200
            // lines in all.
            for (int i = 0; i < 50; ++i)
                manager->WriteToHandlers(QString(20, QChar('a' + t)), "", mlDebug, "");
        });
    for (auto& t : threads)
        t.join();
    // The joins above have ended the writers, so the text can be read without a lock.
    const QStringList lines = QString::fromStdString(slow->text).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 200);
    // A line must consist of its first letter throughout, so one character from another writer is
    // enough to fail.
    for (const QString& l : lines)
        EXPECT_EQ(l, QString(20, l[0]));
}

TEST(MessageManager, LevelAndCategoryChangesFromWorkersWaitForTheMainThread)
{
    auto manager = std::make_shared<TMessageManager>();
    auto h = std::make_shared<TRecordingHandler>(mlSilent);
    manager->EnregisterHandler(h);
    std::thread worker([&] {
        manager->OverwriteHandlersMessageLevel(mlDebug);
        manager->OverwriteHandlersCategories({"Scan"});
    });
    worker.join();
    // The worker has ended, yet nothing has changed: its calls only queued the changes, and
    // processEvents below applies both.
    EXPECT_EQ(h->GetMessageLevel(), mlSilent);
    EXPECT_TRUE(h->GetCategories().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(h->GetMessageLevel(), mlDebug);
    EXPECT_EQ(h->GetCategories(), QStringList{"Scan"});

    manager->OverwriteHandlersMessageLevel(mlWarning); // main thread: at once
    EXPECT_EQ(h->GetMessageLevel(), mlWarning);
}

TEST_F(DefaultManager, ClassWritesChooseMessageLevelAndExceptionText)
{
    const EKovException e("boom");
    TMessageManager::Write("plain", mlWarning);
    TMessageManager::Write("%d of %s", {3, "x"}, mlInformation, "Cat");
    // An exception alone gives its text as the message, its class name and text as the exception
    // text, and mlDebug as the level.
    TMessageManager::Write(e);
    // An empty message is filled from the exception here, unlike in TCommonMessageManager::Write.
    TMessageManager::Write("", &e);
    // A null exception is allowed and leaves the exception text empty.
    TMessageManager::Write("own", nullptr);
    ASSERT_EQ(recorder->received.size(), 5u);
    EXPECT_EQ(recorder->received[0].level, mlWarning);
    EXPECT_EQ(recorder->received[1].message, "3 of x");
    EXPECT_EQ(recorder->received[1].category, "Cat");
    EXPECT_EQ(recorder->received[2].message, "boom");
    EXPECT_EQ(recorder->received[2].exceptionText, "EKovException: boom");
    EXPECT_EQ(recorder->received[2].level, mlDebug);
    EXPECT_EQ(recorder->received[3].message, "boom");
    EXPECT_EQ(recorder->received[4].exceptionText, "");
}

TEST_F(DefaultManager, CommonWriteKeepsAnEmptyMessageWhileWriteErrorUsesTheExceptions)
{
    const EKovException e("boom");
    TCommonMessageManager::Write("", &e);
    TCommonMessageManager::WriteError("", &e);
    ASSERT_EQ(recorder->received.size(), 2u);
    EXPECT_EQ(recorder->received[0].message, "");
    // Only the beginning is compared, which leaves open what follows the line break.
    EXPECT_TRUE(recorder->received[0].exceptionText.startsWith("EKovException: boom \r\n"));
    EXPECT_EQ(recorder->received[1].message, "boom");
    EXPECT_EQ(recorder->received[1].level, mlError);
}

TEST_F(DefaultManager, CommonWritersPerLevel)
{
    const QString path = "/data";
    TCommonMessageManager::WriteDebug("scan %s", {path});
    TCommonMessageManager::WriteDetail("detail", "Cat");
    TCommonMessageManager::WriteInformation("%d roots", {2}, "Roots");
    // The path is the category here, not a format argument as in the braces above; the last check
    // of the test confirms it.
    TCommonMessageManager::WriteWarning(QString("warn"), path);
    TCommonMessageManager::WriteError("error");
    const std::vector<std::pair<TMessageLevel, QString>> expected = {{mlDebug, "scan /data"},
                                                                     {mlDetail, "detail"},
                                                                     {mlInformation, "2 roots"},
                                                                     {mlWarning, "warn"},
                                                                     {mlError, "error"}};
    // Must stop the test on a mismatch, since the loop indexes received by the expected positions.
    ASSERT_EQ(recorder->received.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recorder->received[i].level, expected[i].first);
        EXPECT_EQ(recorder->received[i].message, expected[i].second);
    }
    EXPECT_EQ(recorder->received[3].category, "/data");
}

TEST_F(DefaultManager, FormatMismatchRaisesAndWritesNothing)
{
    // Two kinds of mismatch: a text given for %d, and one argument for two placeholders. The error
    // comes before a handler is called, so nothing is recorded.
    EXPECT_THROW(TCommonMessageManager::WriteError("%d files", {"many"}), EConvertError);
    EXPECT_THROW(TMessageManager::Write("%s and %s", {"one"}, mlError), EConvertError);
    EXPECT_TRUE(recorder->received.empty());
}
