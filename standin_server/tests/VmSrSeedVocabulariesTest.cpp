// The vocabulary data of a new registry: the files load whole, the
// classifications are complete and coded consistently, and every small
// vocabulary carries the items its fields need.
#include "standin_server/VmSrSeedVocabularies.h"
#include "platform/core/AnsiText.h"
#include "platform/core/SysUtils.h"
#include "standin_server/VmSrDatabase.h"
#include "testing/StandinServiceFixture.h"
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <map>

namespace {

QList<TVmSrSeedVocNode> SeedTree(const char *fileName)
{
    for (const TVmSrSeedVocFile &file : ZVmSrSeedVocFiles())
        if (qstrcmp(file.FileName, fileName) == 0)
            return ZVmSrReadSeedVocFile(file);
    ADD_FAILURE() << fileName;
    return {};
}

std::map<QString, TVmSrSeedVocNode> ById(const QList<TVmSrSeedVocNode> &nodes)
{
    std::map<QString, TVmSrSeedVocNode> byId;
    for (const TVmSrSeedVocNode &node : nodes)
        byId[UnicodeFromAnsi(node.ID)] = node;
    return byId;
}

// "C00-C26" gives C00 ... C26.
QStringList Categories(const QString &range)
{
    const QStringList ends = range.split(QLatin1Char('-'));
    QStringList categories;
    for (int n = ends.first().mid(1).toInt(); n <= ends.last().mid(1).toInt(); ++n)
        categories << ends.first().left(1) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    return categories;
}

TEST(SeedVocabularies, EveryFileLoadsAndWritesItsTreeString)
{
    for (const TVmSrSeedVocFile &file : ZVmSrSeedVocFiles()) {
        SCOPED_TRACE(file.FileName);
        QList<TVmSrSeedVocNode> nodes;
        ASSERT_NO_THROW(nodes = SeedTree(file.FileName));
        EXPECT_FALSE(nodes.isEmpty());
        EXPECT_NO_THROW(ZVmSrTreeString(nodes));
    }
    QList<TVmSrSeedSVoc> svocs;
    ASSERT_NO_THROW(svocs = ZVmSrReadSeedSVocs(QString::fromLatin1(ZVmSrSeedSVocFileName),
                                               ZVmSrSeedFileText(QString::fromLatin1(ZVmSrSeedSVocFileName))));
    EXPECT_FALSE(svocs.isEmpty());
    EXPECT_FALSE(ZVmSrSeedVocabularySql().isEmpty());
}

TEST(SeedVocabularies, MalformedLinesAreRefusedWithTheirPlace)
{
    const struct
    {
        const char *Name;
        const char *Text;
        const char *Message;
    } cases[] = {
        {"few fields", "1\tA\tРаздел\n", "строка 1"},
        {"code 0", "0\tA\t\tРаздел\n", "неверный код"},
        {"code not a number", "x\tA\t\tРаздел\n", "неверный код"},
        {"duplicate code", "1\tA\t\tРаздел\n1\tB\t\tДругой\n", "строка 2: код 1"},
        {"duplicate ID", "1\tA\t\tРаздел\n2\tA\t\tДругой\n", "идентификатор"},
        {"parent below", "2\tA1\tA\tПункт\n1\tA\t\tРаздел\n", "нет родителя"},
        {"bad data", "1\tA\t\tРаздел\tCX\n", "неверные данные"},
        {"letters out of order", "1\tA\t\tРаздел\tIC\n", "неверные данные"},
        {"empty age range", "1\tA\t\tРаздел\tC[0,0]\n", "неверные данные"},
        {"text outside the code page", "1\tA\t\tРаздел \u4E2D\n", "кодовой страницы"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            ZVmSrReadSeedTree(QStringLiteral("t.tsv"), QString::fromUtf8(c.Text), TVmSrVocDataKind::Diagnoses);
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Message))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("t.tsv"))) << e.Message().toStdString();
        }
    }
}

// A TNM item names its topographies (each with its subcategories) and its
// stage groups by the seed's own texts; a node without groups takes its
// heading's, a heading stores nothing, and a name the seed lacks is refused.
TEST(SeedVocabularies, TnmItemsTakeTheirHeadingsGroupsAndNameOnlyWhatTheSeedHas)
{
    const QString heading = QStringLiteral("1\tH\t\tРаздел\t||I=T1/N0/M0; IV=*/*/M1\n");
    const QList<TVmSrSeedVocNode> nodes = ZVmSrReadSeedTnmTree(
        QStringLiteral("t.tsv"), heading
                                     + QStringLiteral("2\tC61\tH\tПростата\tC61||\n"
                                                      "3\tC50\tH\tЖелеза\tC50||I=T1/N0/M0; IV=*/*/M1\n"));
    ASSERT_EQ(nodes.size(), 3);
    EXPECT_TRUE(nodes[0].VL.isEmpty());
    // topographies C61 (6100); no morphologies; two groups of 16 bytes
    const QByteArray prostate = nodes[1].VL;
    EXPECT_EQ(prostate.left(12), QByteArray("\x08\0\0\0\x01\0\0\0\xD4\x17\0\0", 12));
    EXPECT_EQ(prostate.size(), 12 + 8 + 4 + 4 + 2 * (2 + 16));
    EXPECT_EQ(prostate.mid(12), nodes[2].VL.mid(nodes[2].VL.size() - prostate.size() + 12));
    // the breast's category C50 with its nine subcategories
    EXPECT_EQ(nodes[2].VL.left(8), QByteArray("\x2C\0\0\0\x0A\0\0\0", 8));

    const struct
    {
        const char *Name;
        const char *Data;
    } refused[] = {
        {"unknown topography", "C99.9||"},      {"unknown morphology", "C61|9999/9|"},
        {"unknown stage", "C61||V=T1/N0/M0"},   {"unknown category", "C61||I=T9/N0/M0"},
        {"empty category", "C61||I=T1,/N0/M0"}, {"two axes only", "C61||I=T1/N0"},
        {"no groups anywhere", "C61||"},        {"two parts", "C61|I=T1/N0/M0"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.Name);
        const QString line = QStringLiteral("1\tC61\t\tПростата\t") + QString::fromUtf8(r.Data) + QStringLiteral("\n");
        try {
            ZVmSrReadSeedTnmTree(QStringLiteral("t.tsv"), line);
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("t.tsv, пункт \"C61\""))) << e.Message().toStdString();
        }
    }
}

TEST(SeedVocabularies, TreeStringStepsUpToEachNodesParent)
{
    // A (A1, A2 (A21)), B: levels-up bytes 0, 0, 1, 0, 3; headings are not items.
    const QList<TVmSrSeedVocNode> nodes =
        ZVmSrReadSeedTree(QStringLiteral("t.tsv"),
                          QStringLiteral("1\tA\t\tа\n2\tA1\tA\tб\n3\tA2\tA\tв\n5\tB\t\tд\n4\tA21\tA2\tг\tCЖ[18,75]\n"),
                          TVmSrVocDataKind::Diagnoses);
    ASSERT_EQ(nodes.size(), 5);
    QList<int> levels;
    QList<bool> items;
    for (const TVmSrSeedVocNode &node : nodes) {
        levels << node.Level;
        items << node.MI;
    }
    EXPECT_EQ(levels, (QList<int>{0, 1, 1, 2, 0}));
    EXPECT_EQ(items, (QList<bool>{false, true, false, true, true}));
    EXPECT_EQ(nodes[3].VL, QByteArray("\x02\x02\x12\x4B", 4));
    const QByteArray tree = ZVmSrTreeString(nodes);
    // count, then per node: levels up, Z1 text, code, item flag, Z1 ID, Z2 data
    EXPECT_EQ(tree.left(2), QByteArray("\x05\x00", 2));
    EXPECT_EQ(tree.mid(2, 10), QByteArray("\x00\x01\xE0\x01\x00\x00\x01"
                                          "A\x00\x00",
                                          10));
    QList<quint8> ups;
    for (qsizetype at = 2; at < tree.size();) {
        ups << quint8(tree[at]);
        const int text = quint8(tree[at + 1]);
        const int id = quint8(tree[at + 5 + text]);
        const int vl = quint8(tree[at + 6 + text + id]) | quint8(tree[at + 7 + text + id]) << 8;
        at += 8 + text + id + vl;
    }
    EXPECT_EQ(ups, (QList<quint8>{0, 0, 1, 0, 3}));
}

TEST(SeedVocabularies, DiagnosisDataIsWrittenAsTheDescriptorWritesIt)
{
    const struct
    {
        const char *Text;
        QByteArray VL;
    } cases[] = {
        {"", QByteArray()},
        {"C", QByteArray("\x02", 1)},
        {"CК", QByteArray("\x82", 1)},
        {"IJЖ", QByteArray("\x24\x02", 2)},
        {"CВМ", QByteArray("\x03\x01", 2)},
        {"Н[0,60]", QByteArray("\x10\x00\x00\x3C", 4)},
        {"Д[18,0]", QByteArray("\x08\x00\x12", 3)},
    };
    for (const auto &c : cases) {
        QByteArray vl("junk");
        EXPECT_TRUE(ZVmSrDiagnosisData(QString::fromUtf8(c.Text), vl)) << c.Text;
        EXPECT_EQ(vl, c.VL) << c.Text;
    }
}

// A topography list as the operations' and morphologies' descriptor writes
// it: a count, then each code with its state (0 allowed, 1 unlikely, 2
// impossible) in the order of the IDs; an ID the topography lacks, or one
// given twice, is refused.
TEST(SeedVocabularies, TopographyListsAreWrittenAsTheDescriptorWritesThem)
{
    const QHash<QByteArray, quint16> tops = {{"C18", 1899}, {"C50", 5099}, {"C61", 6100}};
    const struct
    {
        const char *Text;
        bool Ok;
        QByteArray VL;
    } cases[] = {
        {"C61?,C18!,C50", true,
         QByteArray::fromHex("0300"
                             "6B0702"
                             "EB1300"
                             "D41701")},
        {"C50", true,
         QByteArray::fromHex("0100"
                             "EB1300")},
        {"C50,C99", false, {}},
        {"C50,C50?", false, {}},
        {"C50;C61", false, {}},
    };
    for (const auto &c : cases) {
        QByteArray vl;
        EXPECT_EQ(ZVmSrTopographyListData(QString::fromUtf8(c.Text), tops, vl), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(vl.toHex(), c.VL.toHex()) << c.Text;
        }
    }
}

TEST(SeedVocabularies, TopographyHoldsTheWholeNeoplasmsChapter)
{
    const QList<TVmSrSeedVocNode> nodes = SeedTree("diagnoses.tsv");
    const std::map<QString, TVmSrSeedVocNode> byId = ById(nodes);
    // The chapter's three-character categories; C27-C29, C35, C36, C42,
    // C59, C87, C89 and D08 are not in the classification.
    QStringList expected;
    for (const char *range :
         {"C00-C26", "C30-C34", "C37-C41", "C43-C58", "C60-C86", "C88-C88", "C90-C97", "D00-D07", "D09-D48"})
        expected << Categories(QString::fromLatin1(range));
    ASSERT_EQ(expected.size(), 89 + 48);
    for (const QString &category : expected)
        EXPECT_EQ(byId.count(category), 1u) << category.toStdString();

    static const QRegularExpression code(QStringLiteral("^([CD])(\\d\\d)(?:\\.(\\d))?$"));
    QSet<QString> withSubcategories;
    for (const auto &[id, node] : byId)
        if (code.match(id).hasMatch() && id.contains(QLatin1Char('.')))
            withSubcategories << id.left(3);
    for (const TVmSrSeedVocNode &node : nodes) {
        const QRegularExpressionMatch m = code.match(UnicodeFromAnsi(node.ID));
        if (!m.hasMatch())
            continue;
        const QString category = m.captured(1) + m.captured(2);
        SCOPED_TRACE(node.ID.constData());
        EXPECT_TRUE(expected.contains(category));
        // The report lines count a category by the code range nn*100 to
        // nn*100+99 (D: plus 10000).
        const int base = (m.captured(1) == QLatin1String("D") ? 10000 : 0) + m.captured(2).toInt() * 100;
        EXPECT_GE(node.CD, base);
        EXPECT_LE(node.CD, base + 99);
        // A subcategory and a category without subcategories are items.
        EXPECT_EQ(node.MI, !m.captured(3).isEmpty() || !withSubcategories.contains(category));
    }
    // The roots the client copies for the analytic block's site lists.
    EXPECT_EQ(byId.at(QStringLiteral("C")).Level, 0);
    EXPECT_EQ(byId.at(QStringLiteral("D00-D09")).Level, 0);
}

TEST(SeedVocabularies, TopographyItemsCarryTheirGroupSexAndVisualFlags)
{
    const std::map<QString, TVmSrSeedVocNode> byId = ById(SeedTree("diagnoses.tsv"));
    // ID, item data as text (groups, sex, the ages of a pregnancy)
    const std::pair<const char *, const char *> cases[] = {
        {"C16.9", "C"},       {"C00.0", "CВ"},        {"C20", "CВ"},   {"C44.3", "CВ"}, {"C50.4", "CВ"},
        {"C53.9", "CВЖ"},     {"C54.1", "CЖ"},        {"C56", "CЖ"},   {"C61", "CМ"},   {"C62.9", "CВМ"},
        {"C73", "CВ"},        {"C81.1", "CК"},        {"C96.9", "CК"}, {"C97", "C"},    {"D05.1", "I"},
        {"D06.0", "IJЖ"},     {"D07.5", "IМ"},        {"D25.9", "ДЖ"}, {"D29.1", "ДМ"}, {"D36.9", "Д"},
        {"D39.1", "НЖ"},      {"D40.0", "НМ"},        {"D46.9", "Н"},  {"D48.9", "Н"},  {"I20-I25", ""},
        {"C58", "CЖ[10,60]"}, {"D39.2", "НЖ[10,60]"},
    };
    for (const auto &[id, data] : cases) {
        SCOPED_TRACE(id);
        QByteArray vl;
        ASSERT_TRUE(ZVmSrDiagnosisData(QString::fromUtf8(data), vl));
        ASSERT_EQ(byId.count(QString::fromLatin1(id)), 1u);
        EXPECT_EQ(byId.at(QString::fromLatin1(id)).VL, vl);
    }
    // Coded by the site, the figures of the card and the forms read these.
    EXPECT_EQ(byId.at(QStringLiteral("C16.9")).CD, 1609);
    EXPECT_EQ(byId.at(QStringLiteral("C61")).CD, 6100);
    EXPECT_EQ(byId.at(QStringLiteral("C00.0")).CD, 10);
    EXPECT_EQ(byId.at(QStringLiteral("D05.1")).CD, 10501);
    EXPECT_EQ(UnicodeFromAnsi(byId.at(QStringLiteral("C16")).Text),
              QStringLiteral("Злокачественное новообразование желудка"));
}

TEST(SeedVocabularies, MorphologyCodesCarryTheirBehaviour)
{
    const QList<TVmSrSeedVocNode> nodes = SeedTree("morphology.tsv");
    const std::map<QString, TVmSrSeedVocNode> byId = ById(nodes);
    static const QRegularExpression code(QStringLiteral("^(\\d{4})/([01236])$"));
    int items = 0;
    for (const TVmSrSeedVocNode &node : nodes) {
        if (!node.MI)
            continue;
        ++items;
        SCOPED_TRACE(node.ID.constData());
        const QRegularExpressionMatch m = code.match(UnicodeFromAnsi(node.ID));
        ASSERT_TRUE(m.hasMatch());
        EXPECT_EQ(node.CD, (m.captured(1).toInt() - 8000) * 10 + m.captured(2).toInt());
    }
    EXPECT_GT(items, 350);
    // The common kinds of every section a registry codes.
    for (const char *id :
         {"8000/3", "8010/3", "8041/3", "8070/3", "8090/3", "8120/3", "8140/3", "8140/2", "8170/3", "8246/3",
          "8312/3", "8380/3", "8480/3", "8500/3", "8500/2", "8520/3", "8720/3", "8720/2", "8800/3", "8890/3",
          "8936/3", "9061/3", "9071/3", "9100/3", "9180/3", "9260/3", "9440/3", "9500/3", "9530/0", "9650/3",
          "9680/3", "9690/3", "9732/3", "9823/3", "9861/3", "9863/3", "9989/3", "8010/6"})
        EXPECT_EQ(byId.count(QString::fromLatin1(id)), 1u) << id;
}

// The analytic block counts a line of a site list by the topography ranges
// the server wrote for it: a heading its subtree, an item itself, a form
// line the categories of its ICD-10 codes.
TEST(SeedVocabularies, SiteListLinesCountTheirTopographyRanges)
{
    TVmSrTestRegistry registry;
    TVmSrDatabase &db = registry.Db;
    const auto ranges = [&](int listTp, int cd) {
        TVmSrQuery query(db.Handle(), QStringLiteral("SELECT TopFrom, TopTo, Sex FROM ABLOC "
                                                     "WHERE LocTp = ?1 AND CD = ?2 ORDER BY TopFrom"));
        query.Bind(1, listTp).Bind(2, cd);
        QStringList found;
        while (query.Step())
            found << QStringLiteral("%1-%2/%3")
                         .arg(query.Value(0).toInt())
                         .arg(query.Value(1).toInt())
                         .arg(query.Value(2).toInt());
        return found.join(QLatin1Char(' '));
    };
    // C00-C97 list: the root, a block, a heading, a subcategory, a male site.
    EXPECT_EQ(ranges(3, 30000), QStringLiteral("1-9700/0"));
    EXPECT_EQ(ranges(3, 30002), QStringLiteral("1500-2609/0"));
    EXPECT_EQ(ranges(3, 1699), QStringLiteral("1600-1609/0"));
    EXPECT_EQ(ranges(3, 1609), QStringLiteral("1609-1609/0"));
    EXPECT_EQ(ranges(3, 6100), QStringLiteral("6100-6100/1"));
    // D00-D09 list.
    EXPECT_EQ(ranges(4, 30100), QStringLiteral("10000-10909/0"));
    EXPECT_EQ(ranges(4, 10699), QStringLiteral("10600-10609/2"));
    // Form No. 7 lines of each edition.
    for (const int listTp : {1, 2, 5}) {
        EXPECT_EQ(ranges(listTp, 1), QStringLiteral("0-9699/0"));
        EXPECT_EQ(ranges(listTp, 10), QStringLiteral("3300-3399/0 3400-3499/0"));
        EXPECT_EQ(ranges(listTp, 19), QStringLiteral("6100-6199/1"));
    }
}

std::map<QString, TVmSrSeedSVoc> SmallVocabularies()
{
    std::map<QString, TVmSrSeedSVoc> byId;
    const QString name = QString::fromLatin1(ZVmSrSeedSVocFileName);
    for (const TVmSrSeedSVoc &svoc : ZVmSrReadSeedSVocs(name, ZVmSrSeedFileText(name)))
        byId[UnicodeFromAnsi(svoc.ID)] = svoc;
    return byId;
}

QStringList Texts(const TVmSrSeedSVoc &svoc)
{
    QStringList texts;
    for (const TVmSrSeedSVocItem &item : svoc.Items)
        texts << UnicodeFromAnsi(item.Text);
    return texts;
}

TEST(SeedVocabularies, EverySmallVocabularyHoldsTheItemsOfItsField)
{
    const std::map<QString, TVmSrSeedSVoc> svocs = SmallVocabularies();
    // Every list the client creates at start-up.
    QStringList ids = {"11/1",  "11/2",  "11/3",  "11/4",  "01/08",   "01/13",   "01/19",   "01/20", "01/23",
                       "01/27", "02/04", "02/07", "02/08", "02/09_T", "02/09_N", "02/09_M", "02/10", "03/3",
                       "03/4",  "03/5",  "03/6",  "04/3",  "05/3",    "06/3",    "07/1",    "07/2",  "08/3",
                       "09/3",  "09/4",  "09/8",  "09/9",  "10/1",    "10/2",    "12/1",    "12/2",  "13/2",
                       "14/3",  "16/1",  "16/2",  "17/1",  "17/2",    "18/6"};
    for (int i = 11; i <= 19; ++i)
        ids << QStringLiteral("02/%1").arg(i);
    for (int i = 1; i <= 5; ++i)
        ids << QStringLiteral("15/%1").arg(i);
    for (int i = 1; i <= 4; ++i)
        ids << QStringLiteral("18/%1").arg(i);
    EXPECT_EQ(svocs.size(), size_t(ids.size()));
    for (const QString &id : ids)
        EXPECT_EQ(svocs.count(id), 1u) << id.toStdString();

    // Lists whose items are given: the texts the program looks up, and the
    // lists whose fields were offered items of another field.
    const std::pair<const char *, QStringList> contents[] = {
        {"11/1", {"амбулаторно", "стационарно", "неизвестно"}},
        {"11/2", {"при лечении первичной опухоли"}},
        {"11/3", {"мужской", "женский"}},
        {"01/08", {"мужчина", "женщина", "неизвестно"}},
        {"01/13", {"города", "села", "неизвестно"}},
        {"01/19",
         {"при жизни, впервые", "при жизни, повторно", "посмертно, ранее нигде не состоял",
          "посмертно, ранее состоял на учете"}},
        {"01/20",
         {"выехал", "диагноз не подтвержден", "состоял по базалиоме",
          "умер от причин, связанных с основным заболеванием", "умер от осложнений лечения",
          "умер от другого заболевания"}},
        {"02/04", {"впервые", "повторно", "неизвестно"}},
        {"02/10", {"неприменимо"}},
        {"02/15", {"радикальное полное", "радикальное неполное"}},
        {"07/2", {"Ia", "Ib", "II", "III", "IV"}},
        {"08/3", {"без рецидива и метастазов", "ремиссия системного заболевания"}},
        {"12/1",
         {"по форме N7", "по форме N35", "показатели формы N7", "по форме N7 (с 2012 года)",
          "по форме N35 (с 2012 года)", "показатели формы N7 (с 2012 года)", "по форме N7 (с 2016 года)",
          "по форме N35 (с 2016 года)", "показатели формы N7 (с 2016 года)"}},
        {"13/2", {"регион", "отдельные районы"}},
        {"14/3", {"не формировать", "формировать автоматически"}},
        {"15/1", {"химиотерапии", "гормоноиммунотерапии"}},
        {"15/2",
         {"Другие препараты химиотерапии", "Другие препараты гормоноиммунотерапии",
          "Другие препараты, применяемые в лекарственной терапии ЗНО, не внесенные в основной список"}},
        {"15/4",
         {"препарат химиотерапии", "препарат гормоноиммунотерапии",
          "препарат, применяемый в лекарственной терапии ЗНО"}},
        {"16/1", {"1 год", "5 лет"}},
        {"16/2", {"70-", "75-", "80-", "85-", "90-", "95-", "100-"}},
        {"17/1", {"Список пациентов"}},
    };
    for (const auto &[id, texts] : contents) {
        SCOPED_TRACE(id);
        const QStringList have = Texts(svocs.at(QString::fromLatin1(id)));
        for (const QString &text : texts)
            EXPECT_TRUE(have.contains(text)) << text.toStdString();
    }
    // No field of the card is offered the yes/no list.
    for (const auto &[id, svoc] : svocs) {
        const QStringList have = Texts(svoc);
        EXPECT_FALSE(have.contains(QStringLiteral("да")) && have.contains(QStringLiteral("нет"))) << id.toStdString();
    }
    EXPECT_EQ(Texts(svocs.at(QStringLiteral("07/2"))).size(), 5);
}

TEST(SeedVocabularies, CodedListsFollowTheGroupsTheReportsCount)
{
    const std::map<QString, TVmSrSeedSVoc> svocs = SmallVocabularies();
    const auto code = [&](const char *id, const char *text) {
        for (const TVmSrSeedSVocItem &item : svocs.at(QString::fromLatin1(id)).Items)
            if (UnicodeFromAnsi(item.Text) == QString::fromUtf8(text))
                return int(item.OutCD);
        ADD_FAILURE() << id << " " << text;
        return -1;
    };
    // Stage codes by group: 1-4 I, 5-8 II, 9-12 III, 13-16 IV, 17 in situ, 18 not applicable.
    const std::pair<const char *, int> stages[] = {
        {"I", 1},     {"IA", 2},  {"IC", 4},   {"II", 5},           {"IIC", 8},          {"III", 9},
        {"IIIC", 12}, {"IV", 13}, {"IVC", 16}, {"0 (in situ)", 17}, {"неприменимо", 18}, {"неизвестна", 0}};
    for (const auto &[text, expected] : stages)
        EXPECT_EQ(code("02/10", text), expected) << text;
    // Confirmation: 1 and 2 morphological, then the columns of the
    // analytic block's reports 10 and 11.
    const std::pair<const char *, int> methods[] = {
        {"гистологический", 1}, {"цитологический", 2},          {"только клинический", 3}, {"рентгенологический", 4},
        {"эндоскопический", 5}, {"эксплоративная операция", 6}, {"лабораторный", 7},       {"инструментальный", 8}};
    for (const auto &[text, expected] : methods)
        EXPECT_EQ(code("02/12", text), expected) << text;
    // Found actively (1, 3), at a preventive examination (3); the reasons
    // of late detection and of unfinished treatment as the reports' columns.
    EXPECT_EQ(code("02/11", "активно, при профилактическом осмотре"), 3);
    EXPECT_EQ(code("02/14", "ошибка морфологическая"), 6);
    EXPECT_EQ(code("02/16", "выбыл из-под наблюдения"), 4);
    // Primary treatment 1 needs an end date, 2 allows a reason of incompleteness.
    EXPECT_EQ(code("02/15", "радикальное полное"), 1);
    EXPECT_EQ(code("02/15", "радикальное неполное"), 2);
    // Multiple tumours: 2 to 4 are wrong for a first malignant tumour.
    EXPECT_EQ(code("02/08", "нет (одиночная опухоль)"), 1);
    // Treatment in hospital: the bit of each kind of the printed card.
    const std::pair<const char *, int> bits[] = {{"обследование, лечение отсрочено", 0},
                                                 {"обследование, лечение не предусмотрено", 1},
                                                 {"хирургическое лечение", 2},
                                                 {"лучевое лечение", 7},
                                                 {"другое", 11}};
    for (const auto &[text, bit] : bits)
        EXPECT_EQ(code("09/8", text), bit) << text;
}

} // namespace
