#include "platform/core/AnsiText.h"
#include <QStringDecoder>
#include <QStringEncoder>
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

// The conversion agrees with the code page's converter on every byte and on
// characters the code page lacks, a pair of surrogates included.
TEST(AnsiText, AgreesWithTheConverter)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    EXPECT_EQ(UnicodeFromAnsi(all), QStringDecoder("windows-1251").decode(all));
    for (const QString &text : {UnicodeFromAnsi(all), QStringLiteral("Доза 5 мг/м² — €, 中 и 😀 в конце")})
        EXPECT_EQ(AnsiFromUnicode(text), QStringEncoder("windows-1251").encode(text)) << text.toStdString();
}
