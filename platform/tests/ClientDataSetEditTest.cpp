// Editing, the change log, the change packet, controls and the grid model.
#include "platform/dataset/DataSetTableModel.h"
#include "testing/DataSetFixtures.h"
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class DataSetEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds.SetData(DiagnosisPacket().Encode());
        cd = ds.FieldByName("CD");
        top = ds.FieldByName("Top");
    }

    int CurrentCd() { return cd->AsInteger(); }

    void SetTop(const QString &value)
    {
        ds.Edit();
        top->SetAsString(value);
        ds.Post();
    }

    TDeltaPacket Delta() { return TDeltaPacket::Decode(ds.Delta()); }

    TClientDataSet ds;
    TField *cd = nullptr;
    TField *top = nullptr;
};

} // namespace

TEST_F(DataSetEdit, PostWithoutChangeLogsNothing)
{
    ds.Edit();
    EXPECT_EQ(ds.State(), dsEdit);
    // Every field written with the value it has, one changed and changed back.
    for (int i = 0; i < ds.FieldCount(); ++i)
        ds.Fields(i)->SetValue(ds.Fields(i)->Value());
    top->SetAsString("X");
    top->SetAsString("C50.1");
    ds.Post();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(ds.UpdateStatus(), usUnmodified);

    SetTop("C50.2");
    EXPECT_EQ(ds.ChangeCount(), 1);
    EXPECT_EQ(ds.UpdateStatus(), usModified);
    // A later post back to the fetched value is a change of its own.
    SetTop("C50.1");
    EXPECT_EQ(ds.ChangeCount(), 2);
    EXPECT_TRUE(Delta().Changes.isEmpty()); // with no net change
}

TEST_F(DataSetEdit, EditingStates)
{
    ds.Edit();
    top->SetAsString("Z");
    ds.Cancel();
    EXPECT_EQ(top->AsString(), "C50.1");
    EXPECT_EQ(ds.ChangeCount(), 0);

    // Moving the cursor posts the pending edit.
    ds.Edit();
    top->SetAsString("Z");
    ds.Next();
    EXPECT_EQ(ds.ChangeCount(), 1);
    ds.First();
    EXPECT_EQ(top->AsString(), "Z");

    // Insert puts the row before the current one, Append at the end.
    ds.SetRecNo(2);
    ds.Insert();
    EXPECT_EQ(ds.UpdateStatus(), usInserted);
    cd->SetAsInteger(20);
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Append();
    cd->SetAsInteger(21);
    ds.Post();
    ds.InsertRecord({1, 22, 4}); // the rest stays null
    EXPECT_TRUE(top->IsNull());
    EXPECT_EQ(Column(ds, "CD"), (QVariantList{10, 20, 11, 12, 13, 22, 21}));
    EXPECT_EQ(ds.ChangeCount(), 4);

    // A failed insert leaves nothing behind.
    EXPECT_FALSE(ErrorOf([&] { ds.InsertRecord({1, QString("много")}); }).isEmpty());
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 7);

    TClientDataSet empty;
    empty.AddField("CD", ftInteger);
    empty.CreateDataSet();
    EXPECT_EQ(ErrorOf([&] { empty.Edit(); }), "Операция невозможна на пустом наборе данных");
    EXPECT_EQ(ErrorOf([&] { empty.Delete(); }), "Операция невозможна на пустом наборе данных");
    EXPECT_EQ(ErrorOf([&] { empty.Post(); }), "Набор данных не в режиме правки или вставки");
}

TEST_F(DataSetEdit, UndoTakesBackOneChangeAtATime)
{
    ds.SetRecNo(2);
    SetTop("A");                 // 1: edit row 11
    SetTop("B");                 // 2: edit it again
    ds.InsertRecord({3, 30, 1}); // 3: insert before row 11
    ds.Locate("CD", 12);
    ds.Delete(); // 4: delete row 12
    ds.First();
    EXPECT_EQ(ds.ChangeCount(), 4);
    // The values as fetched: an edited row's before its first edit, an
    // inserted row's none.
    ds.Locate("CD", 30);
    EXPECT_EQ(top->OldValue(), QVariant());
    ds.Locate("CD", 11);
    EXPECT_EQ(top->AsString(), "B");
    EXPECT_EQ(top->OldValue().toString(), "C18.0");
    ds.Locate("CD", 13);
    EXPECT_EQ(top->OldValue().toString(), "D05.1");
    ds.First();
    EXPECT_EQ(CurrentCd(), 10);

    EXPECT_TRUE(ds.UndoLastChange(true)); // the deleted row is back, the cursor on it
    EXPECT_EQ(CurrentCd(), 12);
    EXPECT_EQ(ds.RecordCount(), 5);

    EXPECT_TRUE(ds.UndoLastChange(true)); // the inserted row is gone
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_FALSE(ds.Locate("CD", 30));
    EXPECT_EQ(CurrentCd(), 11); // the row that took its place

    ds.First();
    EXPECT_TRUE(ds.UndoLastChange(true)); // the second edit: the first one stays
    EXPECT_EQ(CurrentCd(), 11);
    EXPECT_EQ(top->AsString(), "A");
    EXPECT_EQ(ds.UpdateStatus(), usModified);

    EXPECT_TRUE(ds.UndoLastChange(false));
    EXPECT_EQ(CurrentCd(), 11); // without following, the cursor stays where it was
    EXPECT_EQ(top->AsString(), "C18.0");
    EXPECT_EQ(ds.UpdateStatus(), usUnmodified);
    EXPECT_FALSE(ds.UndoLastChange(true));
    EXPECT_EQ(ds.ChangeCount(), 0);
}

TEST_F(DataSetEdit, CancelUpdatesRestoresTheFetchedRows)
{
    SetTop("A");
    ds.Append();
    cd->SetAsInteger(99);
    ds.Post();
    ds.First();
    ds.Delete();
    ds.CancelUpdates();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(Column(ds, "CD"), (QVariantList{10, 11, 12, 13}));
    EXPECT_EQ(Column(ds, "Top"), (QVariantList{"C50.1", "C18.0", "C34.9", "D05.1"}));
}

TEST_F(DataSetEdit, DeltaHoldsTheNetChangeOfEachRecord)
{
    // Row 10 gets a new key, row 11 is edited then deleted, row 12 edited,
    // a new row is inserted and another inserted and deleted again.
    ds.Edit();
    cd->SetAsInteger(100);
    ds.Post();
    ds.Locate("CD", 11);
    SetTop("X");
    ds.Delete();
    ds.InsertRecord({3, 40, 1, QString("C61")});
    ds.InsertRecord({3, 41, 1});
    ds.Delete();
    ds.Locate("CD", 12);
    ds.Edit();
    ds.FieldByName("DsSDate")->SetAsInteger(150);
    ds.Post();
    EXPECT_EQ(ds.ChangeCount(), 7);

    const TDeltaPacket delta = Delta();
    ASSERT_EQ(delta.Fields.size(), 5);
    EXPECT_EQ(delta.Fields[1], (TPacketField{"CD", ftInteger, 0, pfaKey}));
    const QVariant n;
    const QList<TDeltaChange> expected = {
        {dkModify, {1, 10, 1, "C50.1", 300}, {false, true, false, false, false}, {1, 100, 1, "C50.1", 300}},
        {dkDelete, {1, 11, 2, "C18.0", 100}, {}, {}}, // the values as fetched
        {dkInsert, {}, {true, true, true, true, true}, {3, 40, 1, "C61", n}},
        {dkModify, {2, 12, 1, "C34.9", n}, {false, false, false, false, true}, {2, 12, 1, "C34.9", 150}},
    };
    EXPECT_EQ(delta.Changes, expected);

    // Calculated and internal fields never travel.
    TClientDataSet withCalc;
    withCalc.AddField("CD", ftInteger);
    withCalc.AddField("Z_Text", ftString, 10, fkCalculated);
    withCalc.AddField("Sort", ftInteger, 0, fkInternalCalc);
    withCalc.CreateDataSet();
    withCalc.InsertRecord({7});
    const TDeltaPacket created = TDeltaPacket::Decode(withCalc.Delta());
    ASSERT_EQ(created.Fields.size(), 1);
    EXPECT_EQ(created.Changes[0].Cur, (QVariantList{7}));
}

TEST_F(DataSetEdit, ControlsAndNotifications)
{
    QSignalSpy data(&ds, &TClientDataSet::DataSetChanged);
    QSignalSpy scroll(&ds, &TClientDataSet::Scrolled);
    ds.Next();
    EXPECT_EQ(scroll.count(), 1);

    ds.DisableControls();
    ds.DisableControls();
    EXPECT_TRUE(ds.ControlsDisabled());
    ds.Next();
    SetTop("Q");
    ds.SetIndexFieldNames("Top");
    ds.EnableControls();
    EXPECT_EQ(scroll.count(), 1);
    EXPECT_EQ(data.count(), 0);
    ds.EnableControls();
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_EQ(scroll.count(), 2);
    EXPECT_EQ(data.count(), 1);
    ds.EnableControls(); // one too many does no harm
    EXPECT_EQ(data.count(), 1);
}

TEST_F(DataSetEdit, TableModelReadsRowsWithoutMovingTheCursor)
{
    ds.FieldByName("DBCD")->SetVisible(false);
    top->SetDisplayLabel("Топография");
    TDataSetTableModel model(&ds);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Топография");
    ds.SetRecNo(2);
    EXPECT_EQ(model.data(model.index(3, 2)).toString(), "D05.1");
    EXPECT_EQ(model.data(model.index(2, 3)).toString(), ""); // null date
    EXPECT_EQ(model.data(model.index(0, 0), Qt::EditRole), QVariant(10));
    EXPECT_EQ(ds.RecNo(), 2);

    ds.SetFilter("DsCD=1");
    ds.SetFiltered(true);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "12");
    ds.Close();
    EXPECT_EQ(model.rowCount(), 0);
}
