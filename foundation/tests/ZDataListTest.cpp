/*
 * Tests TZDataList, a list of TZData records made through a class factory (ZDataClass<T>) and
 * saved to or loaded from a QIODevice, plus TZVariantArray and TZVariantArray_DS, which fills one
 * from dataset records. TPersonData appends its own integer and boolean after the base record.
 * Saved and Load pass a list through a QBuffer. The tests check the stream form and the byte array
 * returned by SaveToOleVarian, round trips, caption-first records, that failed loads raise
 * EZRuntimeError and empty the list, case-folding key lookup, and copying of dataset records.
 */
#include "foundation/ZDataList.h"
#include "platform/core/TZVarArray.h"
#include "platform/dataset/ClientDataSet.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <random>

namespace {

// A record with its own fields after the caption.
class TPersonData : public TZData
{
public:
    // Code and Active follow the base record in the stream, so the read order in LoadFromStream
    // must match the write order in SaveToStream.
    qint32 Code = 0;
    bool Active = false;
    // Lets a test make saving throw from inside a record, before anything of that record is
    // written.
    bool FailOnSave = false;

    void LoadFromStream(TZTypedReader &reader) override
    {
        // The base record is read first, mirroring SaveToStream, which writes the base before Code
        // and Active.
        TZData::LoadFromStream(reader);
        Code = reader.ReadInteger();
        Active = reader.ReadBoolean();
    }
    void SaveToStream(TZTypedWriter &writer) const override
    {
        if (FailOnSave)
            throw EZRuntimeError(QStringLiteral("сбой"));
        TZData::SaveToStream(writer);
        writer.WriteInteger(Code);
        writer.WriteBoolean(Active);
    }
};

// Writes the list into an in-memory buffer and returns the bytes produced.
QByteArray Saved(const TZDataList &list)
{
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    list.SaveToStream(stream);
    return stream.data();
}

// Reads the list back from the given bytes, starting at their beginning.
void Load(TZDataList &list, const QByteArray &bytes)
{
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    list.LoadFromStream(stream);
}

// Builds a record that the caller passes to TZDataList::Add as a unique_ptr.
std::unique_ptr<TPersonData> Person(const QString &caption, qint32 code, bool active)
{
    auto person = std::make_unique<TPersonData>();
    person->SetCaption(caption);
    person->Code = code;
    person->Active = active;
    return person;
}

} // namespace

TEST(ZDataList, StreamFormAndByteArray)
{
    TZDataList list(ZDataClass<TPersonData>());
    // An empty list still writes its count.
    EXPECT_EQ(Saved(list).toHex(), "0200");

    // On success there are no notes, and the same stream bytes come back as a byte array with
    // bounds 0 to 1, covering its two bytes.
    const TZValueResult<QVariant> data = list.SaveToOleVarian();
    ASSERT_TRUE(data.HasValue());
    EXPECT_TRUE(data.Notes.isEmpty());
    const auto bytes = data.Value().value<TZVarArray>();
    EXPECT_EQ(bytes.ElemType, TZVarArray::varByte);
    EXPECT_EQ(bytes.Bounds, (QList<QPair<qint32, qint32>>{{0, 1}}));
    EXPECT_EQ(bytes.Data.toHex(), "0200");

    list.Add(Person("ab", 300, true));
    EXPECT_EQ(Saved(list).toHex(), "0201"
                                   "06026162"
                                   "032c01"
                                   "09");
}

TEST(ZDataList, RecordsRoundTrip)
{
    std::mt19937 random(2106);
    TZDataList list(ZDataClass<TPersonData>());
    for (int i = 0; i < 50; ++i)
        list.Add(
            Person(QString(int(random() % 40), QChar(random() % 2 ? u'Ю' : u'q')), qint32(random()), random() % 2));
    const QByteArray bytes = Saved(list);

    TZDataList back(ZDataClass<TPersonData>());
    // The record already in the list must be dropped by the load, so the counts match only if
    // loading replaces the contents rather than appending.
    back.Add(Person("old", 1, false));
    Load(back, bytes);
    ASSERT_EQ(back.Count(), list.Count());
    for (qsizetype i = 0; i < list.Count(); ++i) {
        const auto *a = static_cast<TPersonData *>(list.Items(i));
        const auto *b = static_cast<TPersonData *>(back.Items(i));
        EXPECT_EQ(b->Caption(), a->Caption());
        EXPECT_EQ(b->Code, a->Code);
        EXPECT_EQ(b->Active, a->Active);
    }
}

TEST(ZDataList, RecordWithCaption)
{
    TPersonData person;
    person.SetCaption(QStringLiteral("Иванов"));
    person.Code = 7;
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    person.SaveToStreamWithCaption(stream);
    // Only the first five bytes are checked, enough to show that the caption is written ahead of
    // the record's own fields.
    EXPECT_EQ(stream.data().left(5).toHex(), "1206000000"); // the caption leads

    stream.seek(0);
    TPersonData back;
    back.LoadFromStreamWithCaption(stream);
    EXPECT_EQ(back.GetDataAsText(), QStringLiteral("Иванов"));
    EXPECT_EQ(back.Code, 7);
    // Loading consumes exactly the bytes that were written.
    EXPECT_TRUE(stream.atEnd());
    // Clear also empties the caption.
    back.Clear();
    EXPECT_EQ(back.Caption(), QString());
}

TEST(ZDataList, MalformedStreamRaisesAndLeavesTheListEmpty)
{
    const struct
    {
        const char *name;
        const char *hex;
    } cases[] = {
        {"nothing", ""},
        {"negative count", "02ff"},
        {"count beyond the data", "04ffffff7f0600"},
        {"record cut", "0202"
                       "06026162"
                       "0201"
                       "09"
                       "0601"},
        {"wrong tag in a record", "0201"
                                  "06026162"
                                  "0201"
                                  "02"},
    };
    for (const auto &c : cases) {
        TZDataList list(ZDataClass<TPersonData>());
        // The list starts with one record, so a count of 0 after the raise shows that even the
        // previous contents are gone.
        list.Add(Person("old", 1, false));
        EXPECT_THROW(Load(list, QByteArray::fromHex(c.hex)), EZRuntimeError) << c.name;
        EXPECT_EQ(list.Count(), 0) << c.name;
    }
}

TEST(ZDataList, SaveToOleVarianReportsAFailure)
{
    TZDataList list(ZDataClass<TPersonData>());
    auto person = Person("a", 1, true);
    person->FailOnSave = true;
    list.Add(std::move(person));
    // The record's exception is caught, and the result carries no value, only one error note: the
    // procedure name, CR LF, then the exception's message.
    const TZValueResult<QVariant> data = list.SaveToOleVarian();
    EXPECT_FALSE(data);
    EXPECT_FALSE(data.HasValue());
    EXPECT_EQ(data.Notes, (QList<TZNote>{{TZNote::nkError,
                                          QStringLiteral("Ошибка в процедуре TZDataList.SaveToOleVarian\r\nсбой")}}));
}

TEST(ZDataList, RandomAndMutatedStreamsDecodeOrRaise)
{
    std::mt19937 random(3106);
    TZDataList source(ZDataClass<TPersonData>());
    for (int i = 0; i < 4; ++i)
        source.Add(Person(QStringLiteral("Запись"), i * 1000, i % 2));
    const QByteArray valid = Saved(source);
    // One list is reused across rounds, and a failed load must leave it empty whatever an earlier
    // round loaded.
    TZDataList list(ZDataClass<TPersonData>());
    for (int round = 0; round < 3000; ++round) {
        QByteArray input = valid;
        if (round % 2 == 0) {
            // Even rounds decode up to 31 random bytes, mostly small values; odd rounds corrupt
            // and truncate a valid stream.
            input = QByteArray(int(random() % 32), '\0');
            for (char &b : input)
                b = char(random() % 4 ? random() % 24 : random());
        } else {
            for (int i = 0, n = 1 + int(random() % 3); i < n; ++i)
                input[int(random() % input.size())] = char(random());
            input.truncate(int(random() % (input.size() + 1)));
        }
        try {
            Load(list, input);
        } catch (const EZRuntimeError &) {
            EXPECT_EQ(list.Count(), 0);
        }
    }
}

TEST(ZVariantArray, KeysValuesAndErrors)
{
    TZVariantArray upper(4, true);
    // "CODE" folds to the same key as "Code", so it replaces that value in place and the count
    // stays 3.
    upper.AddValues({{"Code", 1}, {"name", "a"}, {"CODE", 2}, {"имя", 3}});
    EXPECT_EQ(upper.Count(), 3);
    EXPECT_EQ(upper.GetValue("code"), QVariant(2)); // replaced, in order
    EXPECT_EQ(upper.GetValue("NAME"), QVariant("a"));
    // Folding touches only ASCII letters, so the Cyrillic key matches only as written.
    EXPECT_EQ(upper.GetValue(QStringLiteral("имя")), QVariant(3)); // only ASCII letters change
    EXPECT_THROW(upper.GetValue(QStringLiteral("ИМЯ")), EZRuntimeError);

    upper.SetValue("Name", "b");
    EXPECT_EQ(upper.GetValue("name"), QVariant("b"));
    // SetValue only replaces a value; it raises on an unknown key and adds nothing.
    EXPECT_THROW(upper.SetValue("absent", 1), EZRuntimeError);
    EXPECT_EQ(upper.Count(), 3);

    // ClearValues keeps the keys but leaves their values invalid; Clear removes the keys as well.
    upper.ClearValues();
    EXPECT_EQ(upper.Count(), 3);
    EXPECT_FALSE(upper.GetValue("CODE").isValid());
    upper.Clear();
    EXPECT_THROW(upper.GetValue("CODE"), EZRuntimeError);

    // With false as the second argument, keys compare exactly, case included.
    TZVariantArray exact(0, false);
    exact.AddValue("Key", 1);
    EXPECT_THROW(exact.GetValue("KEY"), EZRuntimeError);
    EXPECT_EQ(exact.GetValue("Key"), QVariant(1));
}

TEST(ZVariantArray, CopiesDataFieldsOfDatasetRecords)
{
    TClientDataSet ds;
    TField *cd = ds.AddField("CD", ftInteger);
    TField *name = ds.AddField("Name", ftString, 20);
    TField *calc = ds.AddField("Z_Calc", ftInteger, 0, fkCalculated);
    ds.OnCalcFields = [&](TClientDataSet *) { calc->SetAsInteger(cd->AsInteger() * 2); };

    TZVariantArray_DS closed(&ds);
    // Neither call adds anything while the dataset is closed.
    closed.Add_DS_Records();
    closed.Add_DS_Record(4);
    EXPECT_EQ(closed.Count(), 0); // nothing from a closed dataset
    EXPECT_EQ(closed.RecordCount(), 0);

    ds.CreateDataSet();
    for (const auto &[code, text] : {std::pair{10, "Иванов"}, std::pair{20, ""}}) {
        ds.Append();
        cd->SetAsInteger(code);
        // The second record leaves Name unassigned, so its copied value is null.
        if (*text)
            name->SetAsString(QString::fromUtf8(text));
        ds.Post();
    }

    TZVariantArray_DS values(&ds);
    // Add_DS_Records numbers records from 1 and copies data fields only: 2 records × 2 fields = 4
    // entries, without the calculated field.
    values.Add_DS_Records();
    EXPECT_EQ(values.RecordCount(), 2);
    EXPECT_EQ(values.Count(), 4); // the calculated field is left out
    EXPECT_EQ(values.Get_DS_Value(1, "cd"), QVariant(10));
    EXPECT_EQ(values.Get_DS_Value(1, "NAME"), QVariant(QStringLiteral("Иванов")));
    EXPECT_EQ(values.Get_DS_Value(2, "CD"), QVariant(20));
    EXPECT_TRUE(values.Get_DS_Value(2, "Name").isNull());
    EXPECT_THROW(values.Get_DS_Value(1, "Z_Calc"), EZRuntimeError);
    // Copying the records walks the dataset and leaves the cursor at Eof.
    EXPECT_TRUE(ds.Eof());

    ds.First();
    // With no number, the record takes the highest number so far plus one, here 3.
    values.Add_DS_Record(); // numbered on from the highest
    EXPECT_EQ(values.Get_DS_Value(3, "CD"), QVariant(10));
    values.Add_DS_Record(10);
    values.Add_DS_Record(5);
    // Records 1, 2, 3, 10 and 5 are present, yet RecordCount reports 10, the highest number, not
    // the 5 records added.
    EXPECT_EQ(values.RecordCount(), 10);

    // Clear also restarts the numbering, so the next record is 1 again.
    values.Clear();
    EXPECT_EQ(values.Count(), 0);
    values.Add_DS_Record();
    EXPECT_EQ(values.Get_DS_Value(1, "CD"), QVariant(10));
}
