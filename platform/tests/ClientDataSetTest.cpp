/*
 * Tests of TClientDataSet opening, fields, navigation, values, calculated fields and refresh. Each
 * test builds its data from DiagnosisPacket, either served by a TFakeAppServer keyed by provider
 * name or loaded straight from an encoded packet through SetData. The fake server records each
 * request, so the tests can count fetches and check the provider, MaxRecords and encryption flag
 * that were sent. Declared fields are bound to packet columns by name with case ignored; with no
 * declared data fields, fields are made from the packet. Errors are checked through the text
 * ErrorOf returns, compared word for word where it matters.
 */
#include "testing/DataSetFixtures.h"
#include <gtest/gtest.h>

TEST(ClientDataSet, OpensFromTheProviderWithDeclaredFields)
{
    TFakeAppServer server;
    server.Packets["Provider_Ds"] = DiagnosisPacket();
    TClientDataSet ds;
    ds.SetRemoteServer(&server);
    ds.SetProviderName("Provider_Ds");
    // Declared in another case and order; the packet's DsSDate is not declared.
    TField *top = ds.AddField("TOP", ftString, 8);
    TField *cd = ds.AddField("cd", ftInteger);
    TField *dbcd = ds.AddField("DBCD", ftLargeint); // a wider integer reads fine
    ds.Open();

    ASSERT_EQ(server.Requests.size(), 1);
    EXPECT_EQ(server.Requests[0].Provider, "Provider_Ds");
    // MaxRecords -1 is what a full Open sends; the metadata-only fetch in MetadataOnlyFetch sends
    // 0.
    EXPECT_EQ(server.Requests[0].MaxRecords, -1);
    EXPECT_FALSE(server.Requests[0].Encrypted);
    // Only the three declared fields exist: when fields are declared, the packet's other columns
    // get no field.
    EXPECT_EQ(ds.FieldCount(), 3);
    EXPECT_EQ(ds.RecordCount(), 4);
    // Open leaves the cursor on the first row.
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(top->AsString(), "C50.1");
    // FieldByName ignores case and returns the very object AddField gave.
    EXPECT_EQ(ds.FieldByName("Cd"), cd);
    EXPECT_EQ(dbcd->AsLargeInt(), 1);
    // FindField returns null for an unknown name, where FieldByName raises.
    EXPECT_EQ(ds.FindField("DsSDate"), nullptr);
    EXPECT_EQ(ErrorOf([&] { ds.FieldByName("DsSDate"); }), "Поле 'DsSDate' не найдено");

    // Field objects survive close and open; opening twice fetches once.
    ds.Open();
    EXPECT_EQ(server.Requests.size(), 1);
    ds.Close();
    EXPECT_EQ(ds.State(), dsInactive);
    // Closing clears the values, so a TField pointer kept across Close reads null rather than the
    // last row's data.
    EXPECT_TRUE(top->IsNull());
    ds.Open();
    // The same TField object is bound again on reopening, found here by a name in yet another
    // case.
    EXPECT_EQ(ds.FieldByName("top"), top);
}

TEST(ClientDataSet, OpenErrors)
{
    TFakeAppServer server;
    server.Packets["P"] = DiagnosisPacket();
    TClientDataSet ds;
    // With neither a remote server and provider nor a packet, Open raises before any fetch.
    EXPECT_EQ(ErrorOf([&] { ds.Open(); }), "Не задан поставщик данных или пакет данных");

    ds.SetRemoteServer(&server);
    ds.SetProviderName("P");
    ds.AddField("CD", ftInteger);
    ds.AddField("Missing", ftInteger);
    // A declared field that the packet lacks aborts Open, and the dataset stays inactive.
    EXPECT_EQ(ErrorOf([&] { ds.Open(); }), "Поле 'Missing' не найдено");
    EXPECT_FALSE(ds.Active());

    ds.RemoveAllFields();
    ds.AddField("Top", ftInteger); // a text column cannot feed a number
    // Only that an error is raised is checked here, not its text.
    EXPECT_FALSE(ErrorOf([&] { ds.Open(); }).isEmpty());
    EXPECT_FALSE(ds.Active());

    ds.RemoveAllFields();
    ds.AddField("DsCD", ftSmallint);
    // Duplicate names are refused by AddField itself, with case ignored, before any open.
    EXPECT_EQ(ErrorOf([&] { ds.AddField("dscd", ftInteger); }), "Поле 'dscd' уже есть в наборе данных");
    ds.Open();
    // Fields can be added only while the dataset is closed.
    EXPECT_EQ(ErrorOf([&] { ds.AddField("X", ftInteger); }), "Операция невозможна на открытом наборе данных");
}

TEST(ClientDataSet, DynamicFieldsFollowThePacket)
{
    TClientDataSet ds;
    TField *calc = ds.AddField("Z_Number", ftInteger, 0, fkCalculated);
    // The handler writes the row number into the calculated field each time a row's fields are
    // calculated.
    ds.OnCalcFields = [&](TClientDataSet *self) { calc->SetAsInteger(self->RecNo()); };
    ds.SetData(DiagnosisPacket().Encode());

    // One field per column in packet order, in front of the calculated field.
    ASSERT_EQ(ds.FieldCount(), 6);
    EXPECT_EQ(ds.Fields(0)->FieldName(), "DBCD");
    EXPECT_EQ(ds.Fields(3)->DataType(), ftString);
    EXPECT_EQ(ds.Fields(3)->Size(), 8);
    // The declared calculated field stays last, after the five fields made from the packet.
    EXPECT_EQ(ds.Fields(5), calc);
    EXPECT_EQ(ds.Fields(1)->AsInteger(), 10);
    // FieldDefs lists only the packet's columns: 5, against a FieldCount of 6.
    EXPECT_EQ(ds.FieldDefs().size(), 5);
    EXPECT_EQ(ds.FieldDefs()[0].Attrs, pfaKey);

    // The packet was loaded from memory: no provider is named.
    EXPECT_TRUE(ds.ProviderName().isEmpty());
    ds.Close();
    // Closing drops the fields made from the packet and keeps only the declared one.
    EXPECT_EQ(ds.FieldCount(), 1);

    // A packet whose fields differ from the last one's only after their
    // start is read for its own fields.
    TDataPacket wider = DiagnosisPacket();
    // Top's size 8 becomes 9, and the field read from this packet has size 9, not the earlier
    // packet's 8.
    wider.Fields[3].Size += 1;
    ds.SetData(wider.Encode());
    ASSERT_EQ(ds.FieldCount(), 6);
    EXPECT_EQ(ds.Fields(3)->Size(), 9);
}

TEST(ClientDataSet, MetadataOnlyFetch)
{
    TFakeAppServer server;
    server.Packets["DSP_OLAP"] = DiagnosisPacket();
    TClientDataSet ds;
    ds.SetRemoteServer(&server);
    ds.SetProviderName("DSP_OLAP");
    // UpdateFieldDefs asks the provider with MaxRecords 0 and fills FieldDefs without opening the
    // dataset.
    ds.UpdateFieldDefs();
    ASSERT_EQ(server.Requests.size(), 1);
    EXPECT_EQ(server.Requests[0].MaxRecords, 0);
    EXPECT_FALSE(ds.Active());
    ASSERT_EQ(ds.FieldDefs().size(), 5);
    // TPacketField compares name, type, size and attributes; Top carries no attribute flags,
    // unlike DBCD at position 0.
    EXPECT_EQ(ds.FieldDefs()[3], (TPacketField{"Top", ftString, 8, 0}));
}

TEST(ClientDataSet, NavigationAndBookmarks)
{
    TClientDataSet ds;
    ds.SetData(DiagnosisPacket().Encode());
    // Once the column has been read, Eof is set and RecNo is 4, so reading a column leaves the
    // cursor on the last row.
    EXPECT_EQ(Column(ds, "CD"), (QVariantList{10, 11, 12, 13}));
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 4);

    ds.First();
    EXPECT_TRUE(ds.Bof());
    // Prior at the first row keeps RecNo 1 and Bof set.
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("CD")->AsInteger(), 13);
    ds.Prior();
    // Moving off the last row clears Eof.
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 3);

    // The bookmark is taken on row 3, which holds CD 12.
    const TBookmark mark = ds.GetBookmark();
    ds.First();
    EXPECT_TRUE(ds.GotoBookmark(mark));
    EXPECT_EQ(ds.FieldByName("CD")->AsInteger(), 12);
    // SetRecNo counts from 1 in the current order.
    ds.SetRecNo(2);
    EXPECT_EQ(ds.FieldByName("CD")->AsInteger(), 11);

    // A bookmark of a deleted row, or of an earlier opening, leads nowhere.
    ds.GotoBookmark(mark);
    // Deleting CD 12 moves the cursor to the row after it, CD 13.
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("CD")->AsInteger(), 13);
    // A failed GotoBookmark returns false and leaves the cursor where it was.
    EXPECT_FALSE(ds.GotoBookmark(mark));
    EXPECT_EQ(ds.FieldByName("CD")->AsInteger(), 13);
    const TBookmark last = ds.GetBookmark();
    ds.Close();
    ds.SetData(DiagnosisPacket().Encode());
    // Loading the same rows again through SetData still makes bookmarks from the earlier data
    // fail.
    EXPECT_FALSE(ds.GotoBookmark(last));

    TClientDataSet empty;
    TDataPacket none = DiagnosisPacket();
    none.Rows.clear();
    empty.SetData(none.Encode());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.Eof());
    EXPECT_TRUE(empty.Bof());
    // An empty dataset is at both Bof and Eof, with RecNo 0 and a zero bookmark, and its fields
    // read null.
    EXPECT_EQ(empty.RecNo(), 0);
    EXPECT_TRUE(empty.FieldByName("CD")->IsNull());
    EXPECT_EQ(empty.GetBookmark(), TBookmark(0));
}

TEST(ClientDataSet, FieldValues)
{
    TClientDataSet ds;
    TField *s = ds.AddField("S", ftSmallint);
    TField *l = ds.AddField("L", ftLargeint);
    TField *b = ds.AddField("B", ftBoolean);
    TField *f = ds.AddField("F", ftFloat);
    TField *t = ds.AddField("T", ftString, 5);
    TField *blob = ds.AddField("Blob", ftBlob);
    TField *at = ds.AddField("At", ftDateTime);
    ds.CreateDataSet();
    // Setting a value outside Edit or Insert raises.
    EXPECT_EQ(ErrorOf([&] { s->SetAsInteger(1); }), "Набор данных не в режиме правки или вставки");

    ds.Append();
    // Text is converted to the field's integer type.
    s->SetAsString("-12");
    l->SetAsLargeInt(Q_INT64_C(1) << 40);
    b->SetAsBoolean(true);
    f->SetAsFloat(0.1);
    t->SetAsString("Щукина-Ёлкина");
    blob->SetAsString("Адрес");
    at->SetValue(QDateTime(QDate(2024, 2, 29), QTime(8, 5, 7)));
    // 70000 does not fit a smallint, so the setter raises; the -12 already set survives to Post.
    EXPECT_FALSE(ErrorOf([&] { s->SetAsInteger(70000); }).isEmpty());
    // Text that is not a number cannot be set on an integer field.
    EXPECT_FALSE(ErrorOf([&] { l->SetValue("много"); }).isEmpty());
    ds.Post();

    const struct
    {
        TField *field;
        QString text;
    } texts[] = {
        {s, "-12"},      {l, "1099511627776"},       {b, "True"}, {f, "0.1"}, {t, "Щукин"},
        {blob, "Адрес"}, {at, "29.02.2024 8:05:07"},
    };
    // T, of size 5, keeps only the first five characters of what was assigned; the Boolean reads
    // True; the datetime reads day.month.year with an hour that has no leading zero.
    for (const auto &c : texts)
        EXPECT_EQ(c.field->AsString(), c.text) << c.field->FieldName().toStdString();
    EXPECT_EQ(blob->AsBytes(), QByteArray("\xC0\xE4\xF0\xE5\xF1")); // Windows-1251
    // A smallint value comes back as a QVariant of type Int.
    EXPECT_EQ(s->Value().typeId(), QMetaType::Int);

    ds.Edit();
    // A whole-number day value carries no time part, so after Post the string shows the date
    // alone.
    at->SetAsDateTime(45351.0);
    s->Clear();
    EXPECT_TRUE(s->IsNull());
    // A null reads as 0 and as empty text.
    EXPECT_EQ(s->AsInteger(), 0);
    EXPECT_EQ(s->AsString(), "");
    ds.Post();
    EXPECT_EQ(at->AsString(), "29.02.2024");
}

TEST(ClientDataSet, CalculatedFieldsSeeTheirOwnRow)
{
    TClientDataSet ds;
    TField *number = ds.AddField("Z_Number", ftInteger, 0, fkCalculated);
    TField *label = ds.AddField("Z_Label", ftString, 20, fkCalculated);
    int calls = 0;
    ds.OnCalcFields = [&](TClientDataSet *self) {
        ++calls;
        // While the handler runs, the state is dsCalcFields, the only state in which calculated
        // fields accept values.
        EXPECT_EQ(self->State(), dsCalcFields);
        number->SetAsInteger(self->RecNo());
        label->SetValue(self->FieldByName("Top")->AsString() + "/" + self->FieldByName("CD")->AsString());
    };
    ds.SetData(DiagnosisPacket().Encode());
    // With the rows ordered by Top, RecNo inside the handler follows that order.
    ds.SetIndexFieldNames("Top");

    EXPECT_EQ(Column(ds, "Z_Number"), (QVariantList{1, 2, 3, 4}));
    EXPECT_EQ(Column(ds, "Z_Label"),
              (QVariantList{QString("C18.0/11"), QString("C34.9/12"), QString("C50.1/10"), QString("D05.1/13")}));
    // Another row's value, read without moving the cursor.
    ds.First();
    // RecordValue reads a row by its number in the current order, calculated fields included,
    // without moving the cursor.
    EXPECT_EQ(ds.RecordValue(3, number), QVariant(3));
    EXPECT_EQ(ds.RecordValue(4, ds.FieldByName("CD")), QVariant(13));
    EXPECT_EQ(ds.RecNo(), 1);
    // Outside calculation, a calculated field refuses assignment.
    EXPECT_EQ(ErrorOf([&] { number->SetAsInteger(5); }),
              "Вычисляемое поле 'Z_Number' можно задать только при расчете полей");

    // Switched off, the handler is not called and the values are null.
    ds.SetAutoCalcFields(false);
    const int before = calls;
    // Reading the field after switching calculation off does not invoke the handler.
    EXPECT_TRUE(number->IsNull());
    EXPECT_EQ(calls, before);
}

TEST(ClientDataSet, InternalCalculatedFieldsAreStoredButNotLogged)
{
    TClientDataSet ds;
    ds.AddField("CD", ftInteger);
    // An fkInternalCalc field keeps a value per row and is edited like a data field, yet its edits
    // never enter the change log.
    TField *name = ds.AddField("PrepName", ftString, 20, fkInternalCalc);
    ds.SetData(DiagnosisPacket().Encode());
    const QStringList names = {"Б", "А", "Б", "В"};
    int i = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        name->SetAsString(names[i++]);
        ds.Post();
    }
    // Four posts, yet ChangeCount stays 0.
    EXPECT_EQ(ds.ChangeCount(), 0);
    ds.SetIndexFieldNames("PrepName;CD");
    // Names Б, А, Б, В on CD 10 to 13: ordered by PrepName and then by CD, this gives А (11), Б
    // (10), Б (12), В (13).
    EXPECT_EQ(Column(ds, "CD"), (QVariantList{11, 10, 12, 13}));
    // Posting moves the row to its place in the index; the cursor follows.
    ds.First();
    ds.Edit();
    name->SetAsString("Я");
    ds.Post();
    // Я sorts after В, so CD 11 moves from row 1 to row 4.
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(ds.FieldByName("CD")->AsInteger(), 11);
    // The change packet is that of the same rows never touched.
    TClientDataSet untouched;
    untouched.AddField("CD", ftInteger);
    untouched.AddField("PrepName", ftString, 20, fkInternalCalc);
    untouched.SetData(DiagnosisPacket().Encode());
    // The change packet's bytes equal those of a dataset that was never edited.
    EXPECT_EQ(ds.Delta(), untouched.Delta());
    EXPECT_EQ(TDeltaPacket::Decode(ds.Delta()).Changes.size(), 0);
}

TEST(ClientDataSet, RefreshReturnsToTheSameKey)
{
    TFakeAppServer server;
    server.Packets["P"] = DiagnosisPacket();
    TClientDataSet ds;
    ds.SetRemoteServer(&server);
    ds.SetProviderName("P");
    ds.Open();
    ds.Locate("CD", 12);

    // Another user removed the first row meanwhile.
    server.Packets["P"].Rows.removeFirst();
    // Refresh fetches again and returns to the key it was on: with row 10 gone, 3 rows remain and
    // the cursor is back on CD 12.
    ds.Refresh();
    EXPECT_EQ(server.Requests.size(), 2);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldByName("CD")->AsInteger(), 12);

    ds.Edit();
    ds.FieldByName("Top")->SetAsString("C00.0");
    ds.Post();
    // Refresh raises while changes are logged, and the unchanged request count shows no fetch was
    // made.
    EXPECT_EQ(ErrorOf([&] { ds.Refresh(); }), "Перед обновлением данных нужно сохранить или отменить изменения");
    EXPECT_EQ(server.Requests.size(), 2);
}
