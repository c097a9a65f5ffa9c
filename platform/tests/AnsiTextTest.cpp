#include "platform/core/AnsiText.h"
#include <gtest/gtest.h>

// Pins that Qt was built with a Windows-1251 codec: every stored text needs it.
TEST(AnsiText, RussianTextRoundTripsThroughWindows1251)
{
    const QString text = QStringLiteral("Ёжик в тумане, ё и Я");
    const QByteArray bytes = AnsiFromUnicode(text);
    ASSERT_EQ(bytes.size(), text.size());
    EXPECT_EQ(quint8(bytes[0]), 0xA8);                // Ё
    EXPECT_EQ(quint8(bytes[bytes.size() - 1]), 0xDF); // Я
    EXPECT_EQ(UnicodeFromAnsi(bytes), text);
}

TEST(AnsiText, EveryByteDecodesToOneCharacter)
{
    QByteArray all;
    for (int i = 1; i < 256; ++i)
        if (i != 0x98) // the one unassigned byte of the code page
            all.append(char(i));
    EXPECT_EQ(UnicodeFromAnsi(all).size(), all.size());
}
