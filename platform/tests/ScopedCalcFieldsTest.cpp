#include "platform/dataset/ScopedCalcFields.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// A handler that tells which one of them the dataset called.
TScopedCalcFields::THandler Naming(QString &called, const QString &name)
{
    return [&called, name](TClientDataSet *) { called = name; };
}

// Which handler the dataset calls now; empty when none.
QString Current(TClientDataSet &dataSet, QString &called)
{
    called.clear();
    if (dataSet.OnCalcFields)
        dataSet.OnCalcFields(&dataSet);
    return called;
}

} // namespace

TEST(ScopedCalcFieldsTest, GivesBackTheHandlerItFoundAndLeavesAFreedDataSetAlone)
{
    QString called;
    TClientDataSet dataSet;
    dataSet.OnCalcFields = Naming(called, QStringLiteral("owner"));
    {
        TScopedCalcFields table(&dataSet, Naming(called, QStringLiteral("table")));
        EXPECT_EQ(Current(dataSet, called), "table");
        {
            TScopedCalcFields list(&dataSet, Naming(called, QStringLiteral("list")));
            EXPECT_EQ(Current(dataSet, called), "list");
        }
        EXPECT_EQ(Current(dataSet, called), "table");
    }
    EXPECT_EQ(Current(dataSet, called), "owner");

    // A dataset without a handler gets none back.
    dataSet.OnCalcFields = nullptr;
    {
        TScopedCalcFields table(&dataSet, Naming(called, QStringLiteral("table")));
    }
    EXPECT_EQ(Current(dataSet, called), "");

    // A dataset freed while borrowed is not written to afterwards.
    auto freed = std::make_unique<TClientDataSet>();
    auto borrowed = std::make_unique<TScopedCalcFields>(freed.get(), Naming(called, QStringLiteral("table")));
    freed.reset();
    borrowed.reset();
}
