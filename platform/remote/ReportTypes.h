#pragma once
// The report types: the number by which a report object, the reports library
// and the server's report calls name a report. The analytic-block reports
// (8 to 28) are also what the server's block calculation is asked for.
#include <QtGlobal>

enum TZRepTp : qint32 {
    rtF7 = 1,
    rtF35 = 2,
    rtRT = 3,
    rtF35_Cell = 4, // the patients of one cell of form No. 35
    rtEI = 5,
    rtQL = 6,
    rtAB_1_1 = 8,
    rtAB_1_2 = 9,
    rtAB_1_3 = 10,
    rtAB_1_4 = 11,
    rtAB_1_5 = 12,
    rtAB_1_6 = 13,
    rtAB_2_1 = 14,
    rtAB_3_1 = 18,
    rtAB_3_2 = 19,
    rtAB_3_3 = 20,
    rtAB_5_1 = 23,
    rtAB_5_2 = 24,
    rtAB_5_3 = 25,
    rtAB_6_1 = 26,
    rtAB_6_2 = 27,
    rtAB_6_3 = 28,
    rtPrep_1 = 29,
    rtPrep_2 = 30,
    rtOW = 32,
    rtRK = 33,
    rtF7_Cell = 34, // the patients of one cell of form No. 7
    rtF7_2016 = 35,
    rtF7_2016_Cell = 36, // the patients of one cell of form No. 7 of 2016
};
