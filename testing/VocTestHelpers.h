#pragma once
// Small builders shared by the vocabulary tests.
#include "foundation/IZVocHost.h"
#include "foundation/TZLVoc.h"
#include "foundation/TZSVoc.h"
#include "foundation/TZVocTree.h"
#include "platform/core/AnsiText.h"
#include <QByteArray>
#include <QStringList>
#include <functional>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline TZVocNode *addItem(TZVocTree &tree, TZVocNode *parent, quint16 cd, const char *text, const char *id = "",
                          bool mi = true, const QByteArray &vl = QByteArray())
{
    TZVocNode *node = tree.AddChild(parent);
    node->Data()->CD = cd;
    node->Data()->Text = text;
    node->Data()->ID = id;
    node->Data()->MI = mi;
    node->Data()->VL = vl;
    return node;
}

// The tree as indented "Text:CD" lines, for comparing shapes.
inline QString shapeOf(const TZVocTree &tree)
{
    QStringList lines;
    for (TZVocNode *n : tree.Nodes())
        lines.append(QString(n->Level() * 2, QLatin1Char(' ')) + UnicodeFromAnsi(n->Data()->Text) + QLatin1Char(':')
                     + QString::number(n->Data()->CD));
    return lines.join(QLatin1Char('\n'));
}

inline QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

struct TLine
{
    const char *text;
    const char *id;
    quint16 outCD;
    bool radio = false;
};

// A small-vocabulary string written by the sub-vocabulary list; the items
// get the codes 1, 2, 3, ...
inline QByteArray svocString(const QList<TLine> &lines, const char *caption = "")
{
    TZLVocRefCB list;
    list.ZAddMode = amLast;
    for (const TLine &line : lines) {
        TZLVocItem *item = list.ZAdd();
        item->Data()->Text = AnsiFromUnicode(QString::fromUtf8(line.text));
        item->Data()->ID = line.id;
        ZRefCBInfo(item->Data())->SetOutCD(line.outCD);
        ZRefCBInfo(item->Data())->SetRadioItem(line.radio);
    }
    list.ZCaption = AnsiFromUnicode(QString::fromUtf8(caption));
    list.LoadToString();
    return list.DataVL();
}

// Fills a small vocabulary with items of code and text, each identified by
// its code, and makes their texts without identifiers.
inline void loadSVoc(TZSVoc &voc, std::initializer_list<std::pair<quint16, const char *>> items)
{
    QList<TZVocItemDataAsRec> records;
    for (const auto &[cd, text] : items) {
        TZVocItemDataAsRec rec;
        rec.Load(cd, QString::fromUtf8(text), QString::number(cd));
        records << rec;
    }
    voc.LoadFromArrOfVocItemDataAsRec(records);
    voc.LoadItems(tvNone);
}

// A host that records how it was activated and answers with a set result.
class TFakeVocHost : public IZVocHost
{
public:
    TModalResult ZActivate(TZVocTree &voc, TZVocMode mode) override
    {
        Calls.append(QStringLiteral("activate %1").arg(int(mode)));
        if (OnActivate)
            OnActivate(voc);
        return Result;
    }
    TModalResult ZActivateExt(TZVocTree &voc, quint32 suppInfo) override
    {
        Calls.append(QStringLiteral("activateExt %1").arg(suppInfo, 8, 16, QLatin1Char('0')));
        if (OnActivate)
            OnActivate(voc);
        return Result;
    }
    void ZCheckedChanged(TZVocTree &) override { ++CheckedChanges; }

    TModalResult Result = mrOk;
    QStringList Calls;
    int CheckedChanges = 0;
    std::function<void(TZVocTree &)> OnActivate;
};
