#pragma once
// Query criteria. A criterion is one condition on one database column,
// attached to one leaf of the query-template tree: it holds its value, knows
// whether it is ticked in the template and whether its condition is "no
// value entered", writes and reads its part of a stored template string,
// gives its display text and its WHERE fragment, and opens the form that
// edits it. This unit has the common protocol and the code-list kinds; the
// value and interval kinds are in TZID_QT_CustomInterval.h.
//
// Stored part of a criterion (little-endian):
//   byte 1  1: ticked (an unticked criterion writes nothing at all)
//   byte 2  the no-value flag
//   body    only for a criterion that is not empty; code lists: count:2,
//           then code:2 per code in list order (no body without codes)
// A part that ends inside its head or body raises EZRuntimeError and leaves
// the criterion as it was; bytes behind the body are ignored.
//
// SQL comes out as text for the Firebird database behind the server. Typed
// texts only ever reach it through ZSQLString.
#include "foundation/TZVocItemData.h"
#include "platform/core/Controls.h"
#include "platform/core/TZResult.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

class IZVocHost;
class TZCheckedVocTree;
class TZCustomTmp;
class TZSVoc;
class TZVocNode;
class TZVocabulary;
class TZVoc_RU_ZRef;

// ---- SQL over two stored-date columns --------------------------------------
// X is the earlier date (a birth date), Y the later one; both are SQL
// expressions of day counts from 15.04.1960, -32767 standing for no date.

// Completed years at Y of someone born at X; -32767 when X is after Y.
QString GetSQL_Age(const QString &X, const QString &Y);
// Days from X to Y; -32767 unless X is before Y.
QString GetSQL_Days(const QString &X, const QString &Y);
// Whole weeks from X to Y as (days - 1) div 7; -32767 unless X is before Y.
QString GetSQL_Weeks(const QString &X, const QString &Y);
// The five-year age group 1..18 of that age, capped at 18 (a negative age
// stays negative).
QString GetSQL_AgeGroup(const QString &X, const QString &Y);

// A Firebird string literal of a text: single quotes doubled, so no text can
// end the literal early.
QString ZSQLString(const QString &text);

// ---- reading stored parts ----------------------------------------------------

// Reads a stored template string or a criterion's part: 1-based position,
// every read checked against what remains.
class TZQTReader
{
public:
    TZQTReader(const QByteArray &bytes, const char *routine);

    quint32 Read(int n);
    qint32 ReadSigned(int n);
    QByteArray ReadRaw(int n);
    QByteArray ReadZ1();
    bool AtEnd() const { return FPosition > FBytes.size(); }
    int Position() const { return FPosition; }

    [[noreturn]] void RaiseBroken() const;

private:
    const QByteArray &FBytes;
    const char *FRoutine;
    int FPosition = 1;
};

// ---- text lines of a template ----------------------------------------------

// One line of a template text. Style 0: a new line in regular style, 1: a
// new line in bold, 2: appended to the last line in regular style.
struct TZQT_TextLine
{
    QString Text;
    int Style = 0;

    bool operator==(const TZQT_TextLine &) const = default;
};

class TZQT_TextAsStringList : public QList<TZQT_TextLine>
{
public:
    void Add(const QString &text, int style) { append({text, style}); }
};

// ---- criteria ----------------------------------------------------------------

// The kind the value editor shows.
enum TZID_QT_Type {
    idtqNone,
    idtqSVoc,
    idtqVocabulary,
    idtqSDate,
    idtqSDateLong,
    idtqFloat,
    idtqNumber,
    idtqAge,
    idtqAge_1,
    idtqBoolean,
    idtqString,
    idtqMapNumberAuto,
    idtqDuration,
    idtqYear,
    idtqSeveralYears,
    idtqSDateUntil,
    idtqStreet_And_House,
};

class TZID_QT;

// The value editor: loads itself for a criterion with the activation word
// (TZID_QT_SuppInfo), shows itself modally and, on OK, writes the new values
// and flags through the criterion's Load.
class IZID_QT_Editor
{
public:
    virtual ~IZID_QT_Editor() = default;
    virtual TModalResult ZActivate(TZID_QT &criterion, quint32 suppInfo) = 0;
};

class TZID_QT : public TZVocItemInfo
{
public:
    TZID_QT(TZCustomTmp *customTmp, const QString &fieldName, IZID_QT_Editor *form, const QVariant &nullValue);
    ~TZID_QT() override;
    TZID_QT(const TZID_QT &) = delete;
    TZID_QT &operator=(const TZID_QT &) = delete;

    // Resets the value and both flags.
    virtual void Clear();
    // Opens the form that edits the value; the modal result (mrOk = 1).
    virtual TModalResult DoActivate(bool allowEditChecked, bool allowEditNotValue);
    // Replaces the criterion by its stored part; a broken part raises
    // EZRuntimeError and changes nothing.
    void LoadFromString(const QByteArray &text);
    // Raises as LoadFromString would, changing nothing.
    void CheckString(const QByteArray &text);
    // The criterion's part of a stored template string.
    QByteArray GetDataAsString() const;
    // The display text; empty for an empty criterion unless showEmpty.
    virtual QString GetDataText(bool showEmpty);
    virtual bool IsEmpty() const;
    // The WHERE fragment of a criterion that is not empty; empty when the
    // criterion gives no condition.
    virtual QString GetSQL_WHERE() = 0;
    // The fragment with the column's table alias replaced.
    QString GetSQL_WHERE_OfAlias(const QString &alias);

    bool IsChecked() const { return FZIsChecked; }
    bool NotValue() const { return FZNotValue; }
    // No caller in this program; kept as part of the unit's named interface.
    bool ZNotValue() const { return FZNotValue; }
    bool ZValuesModified() const { return FZValuesModified; }
    const QVariant &ZNullValue() const { return FZNullValue; }
    const QString &ZFieldName() const { return FZFieldName; }
    quint32 SuppInfo() const { return FSuppInfo; }
    TZCustomTmp *ZCustomTmp() const { return FZCustomTmp; }

    // Cleared and ticked.
    void EmptyAndChecked();
    // Done when the criterion is not empty; otherwise refused with "Не
    // заполнена графа" and the text of the node nodeId of the tree (the
    // window then selects the node and focuses the tree).
    TZResult CheckData(const QByteArray &nodeId, const TZVocabulary &voc) const;

protected:
    // The body of a criterion that is not empty.
    virtual void WriteBody(QByteArray &text) const = 0;
    // Reads the body; only with apply does it change the criterion (a read
    // without apply proves the part readable first).
    virtual void ReadBody(TZQTReader &reader, bool apply) = 0;
    // Rebuilds the template's text after an edit.
    void ReloadText(bool showEmpty);
    void MarkModified(bool changed) { FZValuesModified = FZValuesModified || changed; }
    // The flags an editor or host form hands back.
    void LoadFlags(bool isChecked, bool notValue);
    QString NullValueText() const;

    TZCustomTmp *FZCustomTmp;
    IZID_QT_Editor *FForm;
    QString FZFieldName;
    bool FZIsChecked = false;
    bool FZNotValue = false;
    bool FZValuesModified = false;
    quint32 FSuppInfo = 0;
    QVariant FZNullValue;

private:
    void ReadString(const QByteArray &text, bool apply);
};

// ---- code lists ----------------------------------------------------------------

// A list of item codes of a vocabulary, edited in a vocabulary host form.
class TZID_QT_CustomVoc : public TZID_QT
{
public:
    TZID_QT_CustomVoc(TZCustomTmp *customTmp, const QString &fieldName, IZVocHost *form, const QVariant &nullValue,
                      bool allowSelectAll, TZVocMode vocMode, TZSortType sortTypeOfSelected);

    void Clear() override;
    QString GetDataText(bool showEmpty) override;
    bool IsEmpty() const override;
    QString GetSQL_WHERE() override;

    const QList<qint32> &Codes() const { return FCodes; }
    // Clears, takes the codes in their order, ticks and rebuilds the text.
    void LoadFromCodes(const QList<qint32> &codes);

    // Reads the chosen codes back from the vocabulary after the host closed with OK.
    virtual void LoadCodesFromVoc() = 0;
    // The multi-line display text of the codes.
    virtual QString GetTextOfCodes() = 0;
    // The codes as a 0-based array of 32-bit integers; Null without codes.
    virtual QVariant GetDataAsOleVariant() const;

    TZVocMode ZVocMode() const { return FZVocMode; }

protected:
    void WriteBody(QByteArray &text) const override;
    void ReadBody(TZQTReader &reader, bool apply) override;
    // Shows the host with the criterion's activation word and reads the
    // codes and flags back on OK; the tree is left unticked.
    TModalResult ActivateHost(TZCheckedVocTree &voc, bool allowEditChecked, bool allowEditNotValue);
    // The no-value form ((F=N)OR(F IS NULL)).
    QString NotValueSQL() const;
    // (F=c) or (F IN(c1,c2,...)).
    QString CodesSQL(const QList<qint32> &codes) const;
    void SortCodes();

    QList<qint32> FCodes;
    IZVocHost *FVocHost;
    TZVocMode FZVocMode;
    bool FZAllowSelectAll;
    TZSortType FSortTypeOfSelected;
};

// Codes of a small vocabulary, chosen in the shared flat choice tree.
class TZID_QT_TZSVoc : public TZID_QT_CustomVoc
{
public:
    TZID_QT_TZSVoc(TZCustomTmp *customTmp, const QString &fieldName, IZVocHost *form, TZSVoc *svoc,
                   const QVariant &nullValue, TZCheckedVocTree *vocSTVoc, bool isReturn, bool allowSelectAll,
                   TZVocMode vocMode, TZSortType sortTypeOfSelected);

    TModalResult DoActivate(bool allowEditChecked, bool allowEditNotValue) override;
    void LoadCodesFromVoc() override;
    QString GetTextOfCodes() override;
    // Null also when every item of the small vocabulary is chosen.
    virtual QVariant GetDataAsOleVariant_AllAsNull() const;

    TZSVoc *SVoc() const { return FSVoc; }
    TZCheckedVocTree *ZVocSTVoc() const { return FZVocSTVoc; }

protected:
    TZSVoc *FSVoc;
    TZCheckedVocTree *FZVocSTVoc;
    bool FIsReturn;
};

// Codes of a small vocabulary kept as a bit set in one column: true when
// every chosen option's bit is set.
class TZID_QT_TZSTVoc : public TZID_QT_TZSVoc
{
public:
    using TZID_QT_TZSVoc::TZID_QT_TZSVoc;

    QString GetSQL_WHERE() override;
    // The template text of the codes: one bold line per item, every one
    // but the last followed by " и". Without codes a rich edit shows the
    // line "...", a string list gets nothing.
    void AddTextLines(TZQT_TextAsStringList &lines, bool forRichEdit) const;
};

// A small-vocabulary list with a one-line text for report titles.
class TZID_QT_TZSVoc_Ext : public TZID_QT_TZSVoc
{
public:
    using TZID_QT_TZSVoc::TZID_QT_TZSVoc;

    virtual QString GetTextOfData();
};

// Five-year age groups 1..18 (0-4, 5-9, ..., 85 and over).
class TZID_QT_TZSVoc_Age : public TZID_QT_TZSVoc
{
public:
    using TZID_QT_TZSVoc::TZID_QT_TZSVoc;

    QString GetTextOfCodes() override;
    virtual QString GetTextOfData();

private:
    QString AgeText() const;
};

// Codes of a tree vocabulary; a chosen node with children stands for its
// leaves in SQL.
class TZID_QT_TZVocabulary : public TZID_QT_CustomVoc
{
public:
    TZID_QT_TZVocabulary(TZCustomTmp *customTmp, const QString &fieldName, IZVocHost *form, TZCheckedVocTree *voc,
                         const QVariant &nullValue, bool allowSelectAll, TZVocMode vocMode,
                         TZSortType sortTypeOfSelected);

    TModalResult DoActivate(bool allowEditChecked, bool allowEditNotValue) override;
    QString GetSQL_WHERE() override;
    void LoadCodesFromVoc() override;
    QString GetTextOfCodes() override;

    // Unticks every item of the vocabulary, then clears.
    void ClearChecked();
    // Drops every code whose node has an ancestor whose code is also in the
    // list; true when any was dropped.
    bool ClearSelectedChildren();

    bool ZIsDefaultZVocMode() const { return FZIsDefaultZVocMode; }
    // True forces vmFullChoiceNoChildren, false restores the mode given at creation.
    void SetZIsDefaultZVocMode(bool value);

    TZCheckedVocTree *Voc() const { return FVoc; }

protected:
    TZCheckedVocTree *FVoc;
    TZVocMode FZVocMode_Basic;
    bool FZIsDefaultZVocMode = false;
};

// A tree list with item accessors and a one-line text for report titles.
class TZID_QT_TZVocabulary_Ext : public TZID_QT_TZVocabulary
{
public:
    using TZID_QT_TZVocabulary::TZID_QT_TZVocabulary;

    virtual QString GetTextOfData();
    virtual QString GetTextOfItem(int itemIndex) const;
    // No caller in this program; kept as part of the unit's named interface.
    virtual QString GetDataTextOfItem(int itemIndex) const;
    virtual QString GetDataTextExtOfItem(int itemIndex) const;
    TZVocNode *GetNodeOfItem(int itemIndex) const;
};

// Territories; "весь регион и все районы" when every node is chosen.
class TZID_QT_TZVocabulary_Terr : public TZID_QT_TZVocabulary_Ext
{
public:
    TZID_QT_TZVocabulary_Terr(TZCustomTmp *customTmp, const QString &fieldName, IZVocHost *form, TZCheckedVocTree *voc,
                              const QVariant &nullValue, bool allowSelectAll, TZVocMode vocMode,
                              TZSortType sortTypeOfSelected, bool isUserArea);

    QString GetTextOfCodes() override;
    QString GetTextOfData() override;

private:
    bool FIsUserArea;
};

// Rows (localisations) of statistical form No. 7, shown with their item data.
class TZID_QT_TZVocabulary_F7 : public TZID_QT_TZVocabulary_Ext
{
public:
    using TZID_QT_TZVocabulary_Ext::TZID_QT_TZVocabulary_Ext;

    QString GetTextOfCodes() override;
    QString GetTextOfData() override;

protected:
    virtual bool UseDataText() const { return true; }
    bool AllChosen() const;
};

// A set of diagnosis code ranges: as form No. 7 rows, without item data.
class TZID_QT_TZVocabulary_SickSet : public TZID_QT_TZVocabulary_F7
{
public:
    using TZID_QT_TZVocabulary_F7::TZID_QT_TZVocabulary_F7;

protected:
    bool UseDataText() const override { return false; }
};

// Codes of an extended user reference kept in the Z-data table; read for
// each patient through a sub-select, -1 for a patient without a value.
class TZID_QT_TZVoc_RU_ZRef : public TZID_QT_TZVocabulary
{
public:
    TZID_QT_TZVoc_RU_ZRef(TZCustomTmp *customTmp, const QString &fieldName, IZVocHost *form, TZVoc_RU_ZRef *voc,
                          const QVariant &nullValue, bool allowSelectAll, TZVocMode vocMode,
                          TZSortType sortTypeOfSelected);

    QString GetSQL_WHERE() override;

private:
    TZVoc_RU_ZRef *FRUVoc;
};
