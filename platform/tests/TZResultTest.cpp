/*
 * Tests that a TZResult chain keeps every note in order while its truth follows the last step
 * only, and that TZValueResult holds a value only when the step is done.
 */
#include "platform/core/TZResult.h"
#include <gtest/gtest.h>

TEST(TZResult, ChainKeepsEveryNoteAndTheLastStepsOutcome)
{
    TZResult result = TZResult::Refused(QStringLiteral("нет"), TZNote::nkWarning);
    EXPECT_FALSE(result);
    result.Then(TZResult::Notice(QStringLiteral("сделано")));
    EXPECT_TRUE(result);
    const QList<TZNote> expected{{TZNote::nkWarning, QStringLiteral("нет")},
                                 {TZNote::nkInfo, QStringLiteral("сделано")}};
    EXPECT_EQ(result.Notes, expected);
    // A done default result followed by a refusal turns false; Refused with no kind given adds an
    // error note.
    EXPECT_FALSE(TZResult().Then(TZResult::Refused(QStringLiteral("отказ"))));
    EXPECT_EQ(TZResult::Refused(QStringLiteral("отказ")).Notes.first().Kind, TZNote::nkError);
}

TEST(TZResult, ValueComesOnlyWithADoneStep)
{
    const TZValueResult<int> done(7);
    ASSERT_TRUE(done);
    EXPECT_TRUE(done.HasValue());
    EXPECT_EQ(done.Value(), 7);

    const TZValueResult<int> refused(TZResult::Refused(QStringLiteral("нет")));
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.HasValue());
    // Reading the value of a refused result throws instead of giving a default.
    EXPECT_THROW(refused.Value(), std::bad_optional_access);
    EXPECT_EQ(refused.Notes.size(), 1);
}
