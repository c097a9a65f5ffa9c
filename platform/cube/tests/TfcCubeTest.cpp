/*
 * Tests that an opened cube takes its fields, captions and base fields from the dataset, and that
 * Open raises while the dataset is missing or closed.
 */
#include "platform/cube/TfcCube.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include <gtest/gtest.h>

TEST(TfcCubeTest, FieldsTakeCaptionsAndBaseFieldsOfTheOpenDataSet)
{
    TClientDataSet cds;
    cds.AddField("Sex", ftInteger);
    TField *caption = cds.AddField("Z_Sex", ftString, 10, fkCalculated);
    caption->SetDisplayLabel("Пол");
    cds.CreateDataSet();

    TfcCube cube;
    cube.SetDataSet(&cds);
    cube.SetBaseField("z_sex", "Sex"); // before opening, in any letter case
    cube.Open();
    ASSERT_EQ(cube.Fields().size(), 2);
    // A field without a display label is expected to take its name as its caption.
    EXPECT_EQ(cube.Fields()[0].Caption, "Sex");
    EXPECT_TRUE(cube.Fields()[0].BaseField.isEmpty());
    const TfcCubeField *z = cube.FieldByName("Z_SEX");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->Caption, "Пол");
    EXPECT_EQ(z->BaseField, "Sex");

    cube.Close();
    EXPECT_FALSE(cube.Active());
    EXPECT_TRUE(cube.Fields().isEmpty());
}

TEST(TfcCubeTest, OpeningWithoutAnOpenDataSetRaises)
{
    TfcCube cube;
    EXPECT_THROW(cube.Open(), EDatabaseError);
    TClientDataSet cds;
    // A dataset that was never created is inactive, so Open still raises.
    cube.SetDataSet(&cds);
    EXPECT_THROW(cube.Open(), EDatabaseError);
    EXPECT_FALSE(cube.Active());
}
