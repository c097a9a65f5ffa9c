#pragma once
// Small vocabularies, trees and hosts shared by the query tests.
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZID.h"
#include "foundation/TZSVoc.h"
#include "queries_reports/ZQueries.h"
#include "testing/VocTestHelpers.h"
#include <functional>
#include <vector>

inline QByteArray bytesOf(const char *hex)
{
    return hexBytes(hex);
}

// QList's own comparison hands empty lists' null data to memcmp.
inline std::vector<qint32> vec(const QList<qint32> &list)
{
    return {list.cbegin(), list.cend()};
}

inline QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

// A small vocabulary loaded from its lines (items get the codes 1, 2, ...).
struct TSVocHolder
{
    explicit TSVocHolder(const QList<TLine> &lines) : svoc(false, siPointAndSpace, false, zstNone, false)
    {
        svoc.SetDataVL(svocString(lines));
        svoc.LoadFromDataVL();
        svoc.LoadItems(tvNone);
    }
    TZSVoc svoc;
};

// The eighteen five-year age groups, out codes 1..18.
inline QList<TLine> ageGroupLines()
{
    static const char *texts[] = {"0-4",   "5-9",   "10-14", "15-19", "20-24", "25-29", "30-34", "35-39", "40-44",
                                  "45-49", "50-54", "55-59", "60-64", "65-69", "70-74", "75-79", "80-84", "85+"};
    QList<TLine> lines;
    for (int i = 0; i < 18; ++i)
        lines.append({texts[i], "", quint16(i + 1)});
    return lines;
}

// The shared flat choice tree with its descriptor.
struct TChoiceTree
{
    TChoiceTree() { voc.SetZID(&zid); }
    TZCheckedVocTree voc;
    TZID_STVoc zid;
};

// A vocabulary host that plays the user: on activation it records the word
// and what was ticked, ticks the given codes and closes with a result; it
// hands back the word with the flag bits the user left.
class TScriptedHost : public IZVocHost
{
public:
    TModalResult ZActivate(TZVocTree &, TZVocMode) override { return mrNone; }
    TModalResult ZActivateExt(TZVocTree &voc, quint32 suppInfo) override
    {
        Words.append(suppInfo);
        auto &checked = static_cast<TZCheckedVocTree &>(voc);
        TickedOnOpen.clear();
        for (const TZVocNode *node : checked.CheckedObjects())
            TickedOnOpen.append(TZVocTree::GetCdOfNode(node));
        checked.ClearChecked_();
        for (qint32 cd : std::as_const(Tick))
            checked.AppendChecked(checked.GetNodeOfCd(cd));
        return Result;
    }
    quint32 ZGetSuppInfo(quint32 suppInfo) override { return (suppInfo & ~0x03u) | FlagBits; }

    TModalResult Result = mrOk;
    QList<qint32> Tick;
    quint32 FlagBits = 0x01;
    QList<quint32> Words;
    QList<qint32> TickedOnOpen;
};

// A node whose text is given in UTF-8 and stored as 8-bit text.
inline TZVocNode *addNode(TZVocTree &voc, TZVocNode *parent, quint16 cd, const char *text, const char *id,
                          bool mi = true)
{
    return voc.AddItem(parent, cd, AnsiFromUnicode(QString::fromUtf8(text)), id, mi);
}

// A tree of territories: the region (1) with two districts (2, 3), and a
// city (4) on its own.
inline void fillTerritories(TZCheckedVocTree &voc)
{
    TZVocNode *region = addNode(voc, nullptr, 1, "Регион", "1", false);
    addNode(voc, region, 2, "Район А", "1.1");
    addNode(voc, region, 3, "Район Б", "1.2");
    addNode(voc, nullptr, 4, "Город", "2");
    voc.MakeQuickItems();
}

// The analytic-block report parameters as the registry's template
// vocabulary holds them: A.1 territory, B.1 localisation, C.1 to C.6
// period, age, sex, residence, stage and calculation date.
inline void fillABParamTree(TZCheckedVocTree &main)
{
    TZVocNode *a = addNode(main, nullptr, 100, "Строки", "A", false);
    addNode(main, a, 1, "Территория", "A.1");
    TZVocNode *b = addNode(main, nullptr, 101, "Нозология", "B", false);
    addNode(main, b, 2, "Локализация", "B.1");
    TZVocNode *c = addNode(main, nullptr, 102, "Условия отбора", "C", false);
    const char *items[][2] = {{"Период", "C.1"}, {"Возраст", "C.2"}, {"Пол", "C.3"},
                              {"Житель", "C.4"}, {"Стадия", "C.5"},  {"Расчет на дату", "C.6"}};
    for (int i = 0; i < 6; ++i)
        addNode(main, c, quint16(3 + i), items[i][0], items[i][1]);
    main.MakeQuickItems();
}
