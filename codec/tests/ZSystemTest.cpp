/*
 * Checks that EZRuntimeError::ZRaise throws an EZRuntimeError whose message joins the caught
 * exception's text and the new text with CR LF, for standard exceptions too, keeping the given
 * code or 0 when none is given, and that subclasses keep their code and message.
 */
#include "codec/ZSystem.h"
#include <gtest/gtest.h>
#include <stdexcept>

TEST(ZSystem, ZRaiseJoinsMessagesWithCrLfAndKeepsCode)
{
    try {
        EZRuntimeError::ZRaise(EZInputError(QStringLiteral("Первое")), QStringLiteral("второе"), 7);
        FAIL() << "ZRaise returned";
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Первое\r\nвторое"));
        EXPECT_EQ(e.ErrorCode(), 7);
        // typeid shows that the thrown object is the base class, even though an EZInputError went
        // in.
        EXPECT_EQ(typeid(e), typeid(EZRuntimeError));
    }
}

TEST(ZSystem, ZRaiseTakesTheMessageOfAForeignException)
{
    try {
        EZRuntimeError::ZRaise(std::runtime_error("disk"), QStringLiteral("x"));
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("disk\r\nx"));
        EXPECT_EQ(e.ErrorCode(), 0);
    }
}

TEST(ZSystem, SubclassesAreRuntimeErrorsWithTheirCode)
{
    try {
        throw EZRuntimeError_VmSrTerminate(QStringLiteral("конец"), 8);
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.ErrorCode(), 8);
        EXPECT_STREQ(e.what(), "конец");
    }
}
