// References over datasets in memory: loading with sorting, filters and
// system-data packets, the treating doctors' open and close, per-type
// numbers and code texts, the first free code, template data strings and
// the codes of pending inserts and deletes.
#include "patient_card/RefUser.h"
#include "codec/ZSystem.h"
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZNumberTexts.h"
#include "platform/core/AnsiText.h"
#include "platform/core/TZVarArray.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/IAppServer.h"
#include "testing/ScriptedServer.h"
#include <QHash>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Fills a data packet with the given columns and rows and returns its encoded bytes; every
// provider answer and system-data reply in these tests is built this way.
QByteArray Packet(const QList<TPacketField> &fields, const QList<QVariantList> &rows)
{
    TDataPacket packet;
    packet.Fields = fields;
    packet.Rows = rows;
    return packet.Encode();
}

// Columns of a template row; DataVL is a blob, so a template's data can be compared byte for byte.
const QList<TPacketField> QltFields = {{"CD", ftSmallint}, {"Name", ftString, 50},   {"ID", ftString, 8},
                                       {"Tp", ftSmallint}, {"IdNumber", ftSmallint}, {"DataVL", ftBlob}};

// Rows of CD, Tp and IdNumber; the name and ID follow from the code.
QByteArray QltPacket(const QList<QList<int>> &rows)
{
    // Each row is {CD, Tp, IdNumber}: the name is "Шаблон " plus the code, the ID is the IdNumber
    // as text and DataVL is one byte equal to the code. For example, {4, 1, 4} gives name "Шаблон
    // 4", ID "4", Tp 1 and a DataVL of the single byte 4.
    QList<QVariantList> values;
    for (const QList<int> &row : rows)
        values.append({row[0], QStringLiteral("Шаблон %1").arg(row[0]), QString::number(row[2]), row[1], row[2],
                       QByteArray(1, char(row[0]))});
    return Packet(QltFields, values);
}

// Columns of a plain user reference: database code, code, name, ID, the two system dates and the
// two user codes.
const QList<TPacketField> RuFields = {{"DBCD", ftInteger},    {"CD", ftSmallint},       {"Name", ftString, 50},
                                      {"ID", ftString, 8},    {"SDate", ftSmallint},    {"AddSDate", ftSmallint},
                                      {"UserCd", ftSmallint}, {"AddUserCd", ftSmallint}};

QByteArray RuPacket(const QList<QPair<int, QString>> &rows)
{
    QList<QVariantList> values;
    // Every row gets DBCD 1, an ID that is the code as text, 24000 in both date columns and 1 in
    // both user columns, so only the code and the name differ between rows.
    for (const auto &row : rows)
        values.append({1, row.first, row.second, QString::number(row.first), 24000, 24000, 1, 1});
    return Packet(RuFields, values);
}

class RefUserTest : public ::testing::Test
{
protected:
    // The handlers read and answer the arguments as the references pass them.
    RefUserTest() { server.PadArguments = false; }

    // Every reference made here sits over the fixture's one cds, so the tests can inspect the
    // dataset the reference loads, opens and filters. The entry's fields are declared on cds
    // before the reference is created over it.
    std::unique_ptr<TZRefUser> Make(qint32 number, bool isZRef = false, qint16 locDBCD = 0)
    {
        const TZRefUserEntry *entry = ZFindRefUserEntry(number, isZRef);
        EXPECT_NE(entry, nullptr);
        ZDeclareRefUserFields(&cds, entry->DataSet);
        return ZCreateRefUser(*entry, &cds, &server, 0, locDBCD);
    }
    // Despite the name, this gives each item's CD as a decimal string, in the reference's own
    // order, so the tests compare the order of codes.
    static QStringList Texts(const TZSVoc &voc)
    {
        QStringList texts;
        for (int i = 0; i < voc.ItemCount(); ++i)
            texts.append(QString::number(voc.Item(i)->CD));
        return texts;
    }

    // Answers provider reads from Packets by provider name, runs OnCall for dispatched calls and
    // records both in Reads and Calls.
    TScriptedServer server;
    TZClientDataSet cds;
    TZRecordingMessageSink sink;
};

TEST_F(RefUserTest, LoadReadsEveryRowAndLeavesTheDatasetAsItWas)
{
    // The rows arrive in neither code order nor name order, so the item order can only come from
    // the reference's own sort.
    server.Packets["Provider_SurgDoc"] = RuPacket({{3, "Морозов"}, {1, "Соколов"}, {2, "Кузнецова"}});
    auto ref = Make(6);
    // An index set before the load has to survive it; the load must not leave its own sort behind
    // on the dataset.
    cds.SetIndexFieldNames("CD");
    // A system-data number of -1 reads the provider; the system-data test below passes 2 instead.
    ref->Load(false, QString(), -1);
    EXPECT_FALSE(cds.Active());
    EXPECT_EQ(cds.IndexFieldNames(), "CD");
    // Rows are read in name order, the reference being sorted by text.
    EXPECT_EQ(Texts(*ref), (QStringList{"2", "3", "1"}));
    ref->LoadItems(tvNone);
    EXPECT_EQ(ref->GetItemCaption(1, false), "Соколов");
    EXPECT_EQ(ref->GetItemID(3), "3");
    // Code 1 sits third in name order, so its index is 2.
    EXPECT_EQ(ref->CdToIndex(1), 2);

    // An empty packet reloads to no items and still leaves the dataset closed with its index as
    // before.
    server.Packets["Provider_SurgDoc"] = RuPacket({});
    ref->Load(false, QString(), -1);
    EXPECT_EQ(ref->ItemCount(), 0);
    EXPECT_FALSE(cds.Active());
    EXPECT_EQ(cds.IndexFieldNames(), "CD");
}

TEST_F(RefUserTest, FilterHoldsOnlyWhileOpenAndNotWithoutTheServer)
{
    // Codes 1 and 2 are of type 1 and code 3 is of type 2.
    server.Packets["Provider_QLT"] = QltPacket({{1, 1, 1}, {2, 1, 2}, {3, 2, 1}});
    auto ref = Make(15);
    ref->Load(false, "TP=2", -1);
    EXPECT_EQ(Texts(*ref), QStringList{"3"});
    EXPECT_FALSE(cds.Filtered());
    EXPECT_TRUE(cds.Filter().isEmpty());

    // Open(false) puts the filter back, so only the one row of type 2 is visible.
    ref->Open(false);
    EXPECT_EQ(cds.RecordCount(), 1);
    // Close comes before the next Open, so that each Open starts from a closed dataset.
    ref->Close();
    ref->Open(true); // the rows as the provider has them
    EXPECT_EQ(cds.RecordCount(), 3);
    ref->Close();
}

TEST_F(RefUserTest, QueryTestTemplatesComeFromSystemDataPacketTwo)
{
    // Only a system-data call is allowed. The reply echoes the packet number and carries the
    // packet, an error code of 0 and an empty message; a packet is given only for number 2.
    server.OnCall = [](qint32 dispId, QVariantList &args) {
        ASSERT_EQ(dispId, ZDisp::SysData_Get);
        args = {args.at(0), args.at(0).toInt() == 2 ? QltPacket({{1, 1, 1}, {2, 3, 1}, {3, 1, 2}}) : QByteArray(), 0,
                QString()};
    };
    auto ref = Make(13);
    // Of the types 1, 3 and 1, the filter TP=1 keeps codes 1 and 3.
    ref->Load(false, "TP=1", 2);
    EXPECT_EQ(Texts(*ref), (QStringList{"1", "3"}));
    // A system-data load reads nothing from a provider and makes the single SysData_Get call.
    EXPECT_TRUE(server.Reads.isEmpty());
    EXPECT_EQ(server.Calls, QList<qint32>{ZDisp::SysData_Get});

    // A call that brings no packet is an error, not an empty reference.
    server.OnCall = [](qint32, QVariantList &args) {
        // The call is answered with a null packet, an error code of 16385 and a server message;
        // the message becomes the second line of the error.
        args = {args.at(0), QVariant(), 16385, QStringLiteral("Нет данных")};
    };
    try {
        ref->Load(false, "TP=1", 2);
        ADD_FAILURE();
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), "Не получены системные данные 2 с сервера\r\nНет данных");
    }
    // Garbage in place of a packet is refused and nothing stays open.
    server.OnCall = [](qint32, QVariantList &args) { args = {args.at(0), QByteArray("ZDP1garbage"), 0, QString()}; };
    // The reply has the look of a packet but cannot be decoded. The load raises a database error
    // and the reference ends with no items and with its dataset closed and unfiltered.
    EXPECT_THROW(ref->Load(false, "TP=1", 2), EDatabaseError);
    EXPECT_EQ(ref->ItemCount(), 0);
    EXPECT_FALSE(cds.Active());
    EXPECT_FALSE(cds.Filtered());
}

TEST_F(RefUserTest, TreatingDoctorsAreOpenedAndClosedOnTheServer)
{
    // One working row with LocDBCD 2 and code 7.
    server.Packets["ZDSP_Work"] = Packet({{"DBCD", ftInteger},
                                          {"RefCD", ftSmallint},
                                          {"LocDBCD", ftSmallint},
                                          {"CD", ftSmallint},
                                          {"Name", ftString, 100},
                                          {"ID", ftString, 32},
                                          {"ParentCD", ftSmallint},
                                          {"SuppData", ftInteger},
                                          {"SDate", ftSmallint},
                                          {"AddSDate", ftSmallint},
                                          {"UserCd", ftSmallint},
                                          {"AddUserCd", ftSmallint}},
                                         {{1, 1, 2, 7, "Белова", "7", 0, 0, 1, 1, 1, 1}});
    // A queue of (code, text) replies, taken in call order: the first for the open call, the
    // second for the close call.
    QList<QPair<qint32, QString>> answers; // code and text of 348, then 349
    QList<QVariantList> sent;
    // Records the arguments each call arrives with, then appends the next queued code and text to
    // them as the reply.
    server.OnCall = [&](qint32 dispId, QVariantList &args) {
        sent.append(args);
        const auto answer = answers.takeFirst();
        args.append(answer.first);
        args.append(answer.second);
        Q_UNUSED(dispId);
    };
    // Entry 1 is taken from the ZREF part of the catalogue, with local database code 3.
    auto ref = Make(1, true, 3);
    auto *zref = dynamic_cast<TZRefUser_ZREF *>(ref.get());
    ASSERT_NE(zref, nullptr);
    EXPECT_EQ(zref->ID_RU(), 1);
    EXPECT_EQ(zref->LocDBCD(), 3);

    // Both the open and the close succeed, so the load completes.
    answers = {{0, ""}, {0, ""}};
    ref->Load(false, QString(), -1);
    // The load wraps its read in an open call and a close call on the server.
    EXPECT_EQ(server.Calls, (QList<qint32>{ZDisp::RefUserZRef_Open, ZDisp::RefUserZRef_Close}));
    // The open call receives only the reference number, 1.
    EXPECT_EQ(sent.at(0), QVariantList{1});
    // Item 0's ParentOutCD is 2, the row's LocDBCD value.
    EXPECT_EQ(ref->IndexToCd_ZData(0).ParentOutCD, 2);
    ref->Open(true); // without the server: neither call is made
    ref->Close();
    // The count is still two, so the Open and Close without the server dispatched nothing.
    EXPECT_EQ(server.Calls.size(), 2);

    // The first case is an open refused with a message. The second is a nonzero code with empty
    // text, which gives the first line only. The third is an open that succeeds followed by a
    // close refused with a message, which gives the unload error.
    const struct
    {
        QList<QPair<qint32, QString>> Answers;
        QString Message;
    } failures[] = {
        {{{16385, "Справочник занят"}}, "Ошибка при загрузке ZREF-справочника\r\nСправочник занят"},
        {{{3, ""}}, "Ошибка при загрузке ZREF-справочника"},
        {{{0, ""}, {16385, "Нет сеанса"}}, "Ошибка при выгрузке ZREF-справочника\r\nНет сеанса"},
    };
    // Each failure has to raise the error with its exact message and leave the dataset closed.
    for (const auto &failure : failures) {
        answers = failure.Answers;
        try {
            ref->Load(false, QString(), -1);
            ADD_FAILURE() << failure.Message.toStdString();
        } catch (const EZRuntimeError &e) {
            EXPECT_EQ(e.Message(), failure.Message);
        }
        EXPECT_FALSE(cds.Active());
    }
}

TEST_F(RefUserTest, NextNumberPerTypeAndCodeTexts)
{
    // Drugs of type 1 numbered 1, 2, 4; of type 2 numbered 1, 2, 3; none of type 3.
    const QList<TPacketField> fields = {{"DBCD", ftInteger},      {"CD", ftSmallint},       {"Name", ftString, 50},
                                        {"ID", ftString, 8},      {"TP", ftSmallint},       {"IdNumber", ftSmallint},
                                        {"SDate", ftSmallint},    {"AddSDate", ftSmallint}, {"UserCd", ftSmallint},
                                        {"AddUserCd", ftSmallint}};
    QList<QVariantList> rows;
    int cd = 0;
    // Six rows with codes 1 to 6, alternating between the types, so each type's numbers arrive out
    // of order. The IDs are left empty.
    for (const auto &[tp, number] : QList<QPair<int, int>>{{1, 4}, {2, 3}, {1, 1}, {2, 1}, {1, 2}, {2, 2}})
        rows.append({1, ++cd, QStringLiteral("П%1").arg(cd), QString(), tp, number, 0, 0, 0, 0});
    server.Packets["Provider_UserPrep"] = Packet(fields, rows);

    // A stand-alone reference with no dataset or server, filled only from string lists; it
    // supplies the drug type names.
    TZRefUser typesSource(0, "", "", "", "", "", nullptr, nullptr, "", false, taLeftJustify, false, zstNone, 0, nullptr,
                          false);
    typesSource.LoadFromStringList({"Химиопрепараты", "Гормоны", "Прочие"}, {1, 2, 3}, false, false);
    TZRefUser prefixes(0, "", "", "", "", "", nullptr, nullptr, "", false, taLeftJustify, false, zstNone, 0, nullptr,
                       false);
    // Prefixes for the type codes 1, 2 and 3, used by GetNewIdOfTp and GetId.
    prefixes.LoadFromStringList({"Х", "Г", "П"}, {1, 2, 3}, false, false);

    auto ref = Make(9);
    auto *ext = dynamic_cast<TZRefUserExt *>(ref.get());
    ASSERT_NE(ext, nullptr);
    ext->Load_ZSVoc_TpAndId(&typesSource, &prefixes);
    // The dataset is opened and moved to its last row, so that where the walk over the rows leaves
    // the cursor can be checked.
    ext->Open(false);
    cds.Last();
    const int recNo = cds.RecNo();
    ext->Load_NewIdNumbers();
    // The first free number above zero for each type. Type 1 has 1, 2 and 4, so it gets 3. Type 2
    // has 1, 2 and 3, so it gets 4. Type 3 has none, so it gets 1.
    EXPECT_EQ(ext->GetNewIdNumberOfTp(1), 3);
    EXPECT_EQ(ext->GetNewIdNumberOfTp(2), 4);
    EXPECT_EQ(ext->GetNewIdNumberOfTp(3), 1);
    // Type 2's prefix is followed by its next number, 4, padded to three digits.
    EXPECT_EQ(ext->GetNewIdOfTp(2), "Г004");
    EXPECT_FALSE(cds.Filtered());
    EXPECT_EQ(cds.RecNo(), 1); // the walk ends on the first row
    EXPECT_NE(recNo, 1);
    ext->Close();

    EXPECT_EQ(ext->GetId(1, 5), "Х005");
    // A number with more than three digits is kept whole, not cut.
    EXPECT_EQ(ext->GetId(1, 1234), "Х1234");
    // A type with no prefix still gets the three-digit padding.
    EXPECT_EQ(ext->GetId(9, 12), "012"); // a type without a prefix
    // Without a prefix reference, GetId gives the bare number, unpadded.
    ext->Load_ZSVoc_TpAndId(&typesSource, nullptr);
    EXPECT_EQ(ext->GetId(1, 5), "5");
}

TEST_F(RefUserTest, FirstFreeCodeNeverGivesATakenOne)
{
    const struct
    {
        QList<int> Codes;
        qint32 Start;
        qint32 Free;
    } cases[] = {
        {{1, 2, 3, 5}, 0, 4}, {{2, 3}, 0, 1}, {{}, 0, 1}, {{5, 6}, 5, 7}, {{0, 1, 2}, 0, 3}, // a code below the start
        {{1, 1, 2}, 1, 3},                                                                   // a code met twice
    };
    for (const auto &c : cases) {
        TClientDataSet dataSet;
        dataSet.AddField("CD", ftSmallint);
        dataSet.CreateDataSet();
        for (int code : c.Codes)
            dataSet.InsertRecord({code});
        // The number of codes is printed with a failure, to tell the cases apart.
        EXPECT_EQ(ZFirstFreeFieldValue(&dataSet, c.Start, "CD", false), c.Free) << c.Codes.size();
    }

    // Hidden rows count unless the filter is kept; the view is put back.
    TClientDataSet dataSet;
    dataSet.AddField("CD", ftSmallint);
    dataSet.AddField("LocDBCD", ftSmallint);
    dataSet.CreateDataSet();
    for (const auto &[code, loc] : QList<QPair<int, int>>{{1, 1}, {2, 2}, {3, 1}})
        dataSet.InsertRecord({code, loc});
    // Both an index and a filter are set, so the call has to put both back. Only codes 1 and 3
    // have LocDBCD 1.
    dataSet.SetIndexFieldNames("LocDBCD");
    dataSet.SetFilter("LocDBCD=1");
    dataSet.SetFiltered(true);
    // Last, under the filter, is the row of code 3, the second visible row.
    dataSet.Last();
    const qint32 current = dataSet.FieldByName("CD")->AsInteger();
    // Without keeping the filter, the hidden code 2 counts as taken, so the next free code is 4.
    EXPECT_EQ(ZFirstFreeFieldValue(&dataSet, 0, "CD", false), 4);
    // With the filter kept, only codes 1 and 3 count, so 2 is free.
    EXPECT_EQ(ZFirstFreeFieldValue(&dataSet, 0, "CD", true), 2);
    // The filter, the index, the record number, the current row and the enabled state of the
    // controls are all as they were before the call.
    EXPECT_TRUE(dataSet.Filtered());
    EXPECT_EQ(dataSet.IndexFieldNames(), "LocDBCD");
    EXPECT_EQ(dataSet.RecNo(), 2);
    EXPECT_EQ(dataSet.FieldByName("CD")->AsInteger(), current);
    EXPECT_FALSE(dataSet.ControlsDisabled());
}

TEST_F(RefUserTest, TemplatesKeepTheirDataAndTheNextNumberOfTheirKind)
{
    // Four templates: codes 1, 2 and 4 are of type 1 with IdNumbers 1, 2 and 4, and code 3 is of
    // type 2.
    server.Packets["Provider_QLT"] = QltPacket({{1, 1, 1}, {2, 1, 2}, {3, 2, 1}, {4, 1, 4}});
    auto ref = Make(11);
    auto *templates = dynamic_cast<TZRefUserExtWithData *>(ref.get());
    ASSERT_NE(templates, nullptr);
    ref->Load(false, "TP=1", -1);
    // Template 4's data is the single byte 4 that QltPacket put into its DataVL.
    EXPECT_EQ(templates->Get_DataVL(4), QByteArray(1, 4));
    EXPECT_TRUE(templates->Get_DataVL(3).isEmpty()); // a formula, not of this kind
    // Replaces template 2's data with "new". Find_DataVL then looks a template up by its data and
    // returns its ID and text.
    templates->Load_DataVL(2, "new");
    QString id, text;
    ASSERT_TRUE(templates->Find_DataVL("new", id, text));
    EXPECT_EQ(text, "Шаблон 2");
    EXPECT_FALSE(templates->Find_DataVL("none", id, text));

    TZCheckedVocTree tree;
    // With an explicit list of codes and true, only templates 2 and 4 enter the tree, each with
    // its data in VL.
    templates->LoadToZVoc(tree, tvNone, {2, 4}, true);
    ASSERT_EQ(tree.Count(), 2);
    EXPECT_EQ(tree.FirstNode()->Data()->CD, 2);
    EXPECT_EQ(tree.FirstNode()->Data()->VL, "new");
    EXPECT_EQ(tree.LastNode()->Data()->VL, QByteArray(1, 4));
    // An empty code list takes every template of the kind, placed under a new root whose text is
    // stored as ANSI.
    templates->LoadToZVocAndAddRoot(tree, tvNone, {}, "Все шаблоны", "0");
    ASSERT_EQ(tree.Count(), 4); // the root and the three templates of the kind
    EXPECT_EQ(tree.FirstNode()->Data()->Text, AnsiFromUnicode("Все шаблоны"));
    EXPECT_EQ(tree.FirstNode()->Count(), 3);

    ref->Open(false);
    // Under the open filter TP=1, the IdNumbers are 1, 2 and 4, so the next one is 3.
    templates->Load_NewIdNumber();
    EXPECT_EQ(templates->ZNewIdNumber(), 3);
    ref->Close();

    const struct
    {
        qint32 Number;
        TZRUDataTp Kind;
        qint16 Tp;
    } kinds[] = {{11, rudtNone, 1}, {15, rudtQLT_Supp, 2}, {18, rudtQLT_FS, 3}, {19, rudtQLT_Slice, 4}};
    for (const auto &kind : kinds) {
        // A separate dataset is used for each entry, so the fixture's cds is left alone.
        TZClientDataSet other;
        const TZRefUserEntry *entry = ZFindRefUserEntry(kind.Number);
        ZDeclareRefUserFields(&other, entry->DataSet);
        auto made = ZCreateRefUser(*entry, &other, &server, 0);
        EXPECT_EQ(made->ZRUDataTp(), kind.Kind);
        EXPECT_EQ(made->ZField_Tp(), kind.Tp);
        EXPECT_EQ(entry->Filter, QStringLiteral("TP=%1").arg(kind.Tp));
    }
}

TEST_F(RefUserTest, FormulaDataString)
{
    // An empty formula gives empty data even when SQL is given.
    EXPECT_TRUE(ZFormulaToDataVL(QString(), "SELECT 1").isEmpty());
    const QByteArray formulaOnly = ZFormulaToDataVL("А+Б", QByteArray());
    // A two-byte length, low byte first, equal to 3, followed by the three bytes of the formula.
    EXPECT_EQ(formulaOnly, QByteArray("\x03\x00\xC0+\xC1", 5));
    const QByteArray withSql = ZFormulaToDataVL("А+Б", "A.CD>0");
    // The SQL is appended after the formula as a second piece of the same shape: length 6, then
    // the six characters "A.CD>0".
    EXPECT_EQ(withSql, formulaOnly
                           + QByteArray("\x06\x00"
                                        "A.CD>0",
                                        8));
    // Only the formula's bytes are read back; the SQL piece after them is not part of the result.
    EXPECT_EQ(ZFormulaOfDataVL(withSql), QByteArray("\xC0+\xC1"));
    EXPECT_TRUE(ZFormulaOfDataVL(QByteArray()).isEmpty());
    // The length prefix announces 9 bytes, but only 2 follow, so reading raises an error.
    EXPECT_THROW(ZFormulaOfDataVL(QByteArray("\x09\x00"
                                             "AB",
                                             4)),
                 EZRuntimeError);
}

TEST_F(RefUserTest, CodesOfPendingInsertsAndDeletes)
{
    server.Packets["Provider_MedOrg"] = RuPacket({{1, "ОКБ"}, {2, "ЦРБ"}});
    auto ref = Make(5);
    ref->Open(false);
    QVariant inserts = "untouched";
    QVariant deletes = "untouched";
    // With nothing changed, neither output is written, so both keep their "untouched" value.
    ref->Load_CorrectionInfo(inserts, deletes);
    EXPECT_EQ(inserts, QVariant("untouched"));

    // Two new rows, with codes 7 and 9, are given as DBCD, CD, name and ID.
    cds.InsertRecord({1, 7, "Новая", "7"});
    cds.InsertRecord({1, 9, "Другая", "9"});
    ref->Load_CorrectionInfo(inserts, deletes);
    // The inserts come as a variant array of the new codes in insert order, with bounds 0 to 1 in
    // one dimension. The deletes are still not written, since nothing was deleted.
    EXPECT_EQ(ZVariantArrayToList(inserts), (QList<qint32>{7, 9}));
    EXPECT_EQ(inserts.value<TZVarArray>().Bounds, (QList<QPair<qint32, qint32>>{{0, 1}}));
    EXPECT_EQ(deletes, QVariant("untouched"));

    // Deleting the row of code 2 adds that code to the deletes.
    ASSERT_TRUE(cds.Locate("CD", 2));
    cds.Delete();
    ref->Load_CorrectionInfo(inserts, deletes);
    EXPECT_EQ(ZVariantArrayToList(deletes), QList<qint32>{2});
    ref->Close();
}

TEST_F(RefUserTest, ListsAndDistrictCodesByRegistry)
{
    TZRefUser plain(0, "", "", "", "", "", nullptr, nullptr, "", false, taLeftJustify, false, zstNone, 0, nullptr,
                    false);
    // With both flags true, the codes are shown as numbers padded to the width of the largest
    // code. Because the largest here is 100, code 1 becomes "001. один".
    plain.LoadFromStringList({"один", "двенадцать", "сто"}, {1, 12, 100}, true, true);
    plain.LoadItems(tvBegin);
    EXPECT_EQ(plain.Strings(), (QStringList{"001. один", "012. двенадцать", "100. сто"}));
    // With a single one-digit code, the width is one, so no zero is added.
    plain.LoadFromStringList({"один"}, {1}, true, true); // one digit: no padding
    EXPECT_EQ(plain.GetItemID(1), "1");

    const QList<TPacketField> fields = RuFields + QList<TPacketField>{{"LocDBCD", ftSmallint}};
    QList<QVariantList> rows;
    // Districts 1, 2 and 3 belong to registry 1, and district 7 belongs to registry 2.
    for (const auto &[code, loc] : QList<QPair<int, int>>{{1, 1}, {2, 1}, {7, 2}, {3, 1}})
        rows.append({1, code, QStringLiteral("Район %1").arg(code), QString::number(code), 0, 0, 0, 0, loc});
    server.Packets["Provider_Area"] = Packet(fields, rows);
    auto ref = Make(2);
    auto *districts = dynamic_cast<TZRefUserWithInfo *>(ref.get());
    ASSERT_NE(districts, nullptr);
    ref->Load(false, QString(), -1);
    ref->LoadItems(tvNone);
    // The codes of the districts whose LocDBCD is 1, joined by commas. A registry with no
    // districts gives an empty string.
    EXPECT_EQ(districts->Get_Codes_Comma_Delimiter(1), "1,2,3");
    EXPECT_EQ(districts->Get_Codes_Comma_Delimiter(5), "");

    // Keeps only registry 2's district and, like Load, leaves no filter on the dataset.
    districts->Load_Only(2);
    EXPECT_EQ(Texts(*districts), QStringList{"7"});
    EXPECT_FALSE(cds.Filtered());
}

TEST_F(RefUserTest, DistrictRegistriesShowTheDistrictsOfTheCurrentOne)
{
    server.Packets["Provider_RU"] = RuPacket({{1, "Областной"}, {2, "Северный"}});
    const QList<TPacketField> fields = RuFields + QList<TPacketField>{{"LocDBCD", ftSmallint}};
    QList<QVariantList> rows;
    for (const auto &[code, loc] : QList<QPair<int, int>>{{1, 1}, {2, 1}, {7, 2}})
        rows.append({1, code, QStringLiteral("Район %1").arg(code), QString::number(code), 0, 0, 0, 0, loc});
    server.Packets["Provider_Area"] = Packet(fields, rows);
    // A separate dataset for the districts. The registry reference drives it, and on creation sets
    // its index to Name;ID.
    TZClientDataSet areas;
    ZDeclareRefUserFields(&areas, rdsZArea);
    const TZRefUserEntry *entry = ZFindRefUserEntry(12);
    ZDeclareRefUserFields(&cds, entry->DataSet);
    // Local database code 1 and the districts dataset are handed to the registry reference.
    auto ref = ZCreateRefUser(*entry, &cds, &server, 0, 1, &areas);
    auto *registries = dynamic_cast<TZRefUserLocDB *>(ref.get());
    ASSERT_NE(registries, nullptr);
    EXPECT_EQ(areas.IndexFieldNames(), "Name;ID");

    // Opening the registries opens the districts too.
    registries->Open(false);
    EXPECT_TRUE(areas.Active());
    registries->Activate_AreaFilter();
    // On registry 2, Load_AreaFilter narrows the districts to its one district, 7. On registry 1,
    // it widens them to districts 1 and 2.
    ASSERT_TRUE(cds.Locate("CD", 2));
    registries->Load_AreaFilter();
    EXPECT_EQ(areas.RecordCount(), 1);
    ASSERT_TRUE(cds.Locate("CD", 1));
    registries->Load_AreaFilter();
    EXPECT_EQ(areas.RecordCount(), 2);
    // Closing the registries closes the districts and removes their filter completely.
    registries->Close();
    EXPECT_FALSE(areas.Active());
    EXPECT_FALSE(areas.Filtered());
    EXPECT_TRUE(areas.Filter().isEmpty());
}

TEST_F(RefUserTest, EveryCatalogueReferenceFindsItsColumns)
{
    for (const TZRefUserEntry &entry : ZRefUserCatalogue()) {
        TZClientDataSet dataSet;
        TZClientDataSet areas;
        ZDeclareRefUserFields(&dataSet, entry.DataSet);
        ZDeclareRefUserFields(&areas, rdsZArea);
        // Every entry is created with the same arguments, with a districts dataset always at hand.
        auto ref = ZCreateRefUser(entry, &dataSet, &server, 7, 1, &areas);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(ref->ID_RU(), entry.Number);
        EXPECT_EQ(ref->ZIsZRef(), entry.Class == rucZRef);
        // A reference reports extra information exactly when it has an SDate field. The entry
        // number is printed if this fails.
        EXPECT_EQ(ref->IsSuppInfo(), ref->Field_SDate() != nullptr) << entry.Number;
        EXPECT_EQ(ref->ZIsSortID(), entry.SortType == zstID);
        EXPECT_EQ(ref->ZCaption, AnsiFromUnicode(entry.ZCaption));
    }
}

} // namespace
