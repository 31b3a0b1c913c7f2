/*
 * Pins down the texts and relations of the exception classes, the mapping from errno values to
 * system error numbers, and the cutting of lines out of a text. Messages are mostly compared as
 * whole strings, so a changed blank or full stop fails a test. The tests share no state and can
 * run in any order.
 */
#include "Exceptions.h"
#include "SysErrors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(Exceptions, InvalidArgumentTexts)
{
    // The text depends on which of value and reason are empty: with both empty the parameter must
    // not be empty, a value alone is quoted, and a reason is added in brackets even when the
    // quoted value is empty.
    EXPECT_EQ(EInvalidArgumentValue("pCount", "", "").Message(),
              QString("The parameter pCount must not be empty."));
    EXPECT_EQ(EInvalidArgumentValue("pCount", "7", "").Message(),
              QString("The parameter pCount was invalid: \"7\""));
    EXPECT_EQ(EInvalidArgumentValue("pCount", "", "Count cannot be less than 1").Message(),
              QString("The parameter pCount was invalid: \"\"     (Count cannot be less than 1)"));
    EXPECT_EQ(EArgumentNilException("AList").Message(), QString("The parameter \"AList\" was not assigned."));
}

TEST(Exceptions, NilArgumentCaughtAsBaseClasses)
{
    EXPECT_THROW(throw EArgumentNilException("x"), EInvalidArgumentValue);
    EXPECT_THROW(throw EArgumentNilException("x"), EKovException);
    EXPECT_EQ(EArgumentNilException("x").ClassName(), QString("EArgumentNilException"));
}

TEST(Exceptions, InnerExceptionRecordedOnlyInsideHandler)
{
    EXPECT_FALSE(EKovException("outside").InnerException());
    try {
        throw EOSError::CreateForCode(5);
    } catch (...) {
        // Built while the EOSError is being handled, so it records that error without being given
        // it; rethrowing the stored pointer is how its type and code are read back.
        EKovException outer("wrapped");
        ASSERT_TRUE(outer.InnerException());
        try {
            std::rethrow_exception(outer.InnerException());
        } catch (const EOSError& inner) {
            EXPECT_EQ(inner.ErrorCode(), 5u);
        }
    }
}

TEST(Exceptions, OSErrorWithPath)
{
    const EOSError withPath = EOSError::CreateWithPath(5, "/srv/data");
    EXPECT_EQ(withPath.Message(), QString("Access is denied. Path: /srv/data"));
    EXPECT_EQ(withPath.ErrorCode(), 5u);
    const EOSError noPath = EOSError::CreateWithPath(5, "");
    EXPECT_EQ(noPath.Message(), QString("Access is denied."));
    EXPECT_EQ(EOSError::CreateForCode(99999).Message(), QString("System Error.  Code: 99999."));
}

TEST(Exceptions, ErrnoMapsToSystemNumbers)
{
    EXPECT_EQ(WinErrorFromErrno(ENOENT), 2u);
    EXPECT_EQ(WinErrorFromErrno(ENOTDIR), 3u);
    EXPECT_EQ(WinErrorFromErrno(EACCES), 5u);
    EXPECT_EQ(WinErrorFromErrno(EEXIST), 183u);
    EXPECT_EQ(WinErrorFromErrno(ENOTEMPTY), 145u);
    EXPECT_EQ(WinErrorFromErrno(ENAMETOOLONG), 206u);
    EXPECT_EQ(WinErrorFromErrno(EINVAL), 87u);
}

TEST(Exceptions, UnknownEnumText)
{
    EXPECT_EQ(EUnknownEnumException("TDateFormat", 9).Message(),
              QString("Unexpected flag found for enum type TDateFormat: 9"));
}

TEST(Exceptions, SelectTextLines)
{
    const QString five = "l0\r\nl1\r\nl2\r\nl3\r\nl4\r\n";
    EXPECT_EQ(SelectTextLines(five, 1, 2), QString("l1\r\nl2\r\n"));
    // A count of 0 takes every line from the start index on, which counts from 0; a start past the
    // last line gives an empty text.
    EXPECT_EQ(SelectTextLines(five, 1, 0), QString("l1\r\nl2\r\nl3\r\nl4\r\n"));
    EXPECT_EQ(SelectTextLines(five, 7, 2), QString());
    EXPECT_EQ(SelectTextLines("", 0, 1), QString());
    EXPECT_EQ(SelectTextLines(five, 3, 10), QString("l3\r\nl4\r\n"));
}

TEST(Exceptions, NotImplementedCarriesCallStack)
{
    const ENotImplemented e;
    EXPECT_TRUE(e.Message().startsWith("Not implemented:\r\n"));
    // The stack differs from build to build, so only its presence after the heading is checked.
    EXPECT_GT(e.Message().size(), QString("Not implemented:\r\n").size());
}

} // namespace
