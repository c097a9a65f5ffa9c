#pragma once
// The example layouts of analytic tables: where each puts its fields and
// how its chart is drawn.
#include <QList>
#include <QString>
#include <QStringList>

enum class TZChartSeries { Bar, Line, HorizontalBar };

struct TZOLAP_Tmp
{
    QString Name;  // the menu item's name
    QString Group; // the submenu
    QString Caption;
    QStringList PageFields;
    QStringList ColumnFields; // X
    QStringList RowFields;    // Y
    bool CategoriesOnColumns; // the categories axis: columns, else rows
    TZChartSeries Series;
    int SeriesFieldCount;
    int CategoriesFieldCount;
};

const QList<TZOLAP_Tmp> &ZOLAP_Tmps();
const TZOLAP_Tmp *ZFind_OLAP_Tmp(const QString &name);
