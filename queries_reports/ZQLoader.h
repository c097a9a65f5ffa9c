#pragma once
// The query item catalogue: one criterion for every item of the main query
// tree, over its database column, with its kind, the vocabulary its codes
// come from and its value for "no value". Built once at start-up; its
// criteria are the shared criteria of the program-wide query template.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class IZID_QT_Editor;
class IZVocHost;
class TZCheckedVocTree;
class TZID_QT;
class TZQueryTmp;
class TZSVoc;
class TZVoc_RU_ZRef;

// Adds the attending doctor B.20 (code 112) to the main tree and its copy.
void Load_SpecialNodes_ZDoc(TZCheckedVocTree &main, TZCheckedVocTree &copy);
// Adds the pathomorphology section L (118) with L.1 to L.4 (119 to 122).
void Load_SpecialNodes_RPG(TZCheckedVocTree &main, TZCheckedVocTree &copy);

// What the catalogue takes from the vocabularies loaded before it.
struct TZQLoaderSources
{
    // The resident vocabulary form, the supplementary one, the value editor.
    IZVocHost *FormVoc = nullptr;
    IZVocHost *FormVocSupp = nullptr;
    IZID_QT_Editor *FormID_QT = nullptr;
    // The shared flat choice list of small vocabularies.
    TZCheckedVocTree *ZVocSTVoc = nullptr;
    // A global small vocabulary by its identifier ("01/08").
    std::function<TZSVoc *(const QByteArray &id)> SVoc;
    // A user reference by its provider name.
    std::function<TZSVoc *(const QString &providerName)> RefUser;
    // The built-in pathomorphology vocabularies, counted from 1.
    std::function<TZSVoc *(int number)> IGXVoc;
    // A tree vocabulary of a vocabulary form by its component name ("ZVocArea").
    std::function<TZCheckedVocTree *(const QString &name)> Tree;
    // The attending doctors, kept in the Z-data table.
    TZVoc_RU_ZRef *ZVocObsDoc = nullptr;
    // The database uses extended patient codes (district in the top byte).
    bool IsExtCD = false;
};

class TZQLoader
{
public:
    TZQLoader();
    ~TZQLoader();
    TZQLoader(const TZQLoader &) = delete;
    TZQLoader &operator=(const TZQLoader &) = delete;

    // Creates every criterion of the catalogue and attaches each to its item
    // of the template's main tree, in item order. A missing vocabulary or
    // item raises EZRuntimeError; the criteria made so far are freed.
    void Load(TZQueryTmp *qt, const TZQLoaderSources &sources);
    // Takes the criteria back from the template's items and frees them; the
    // template must still exist.
    void Clear();

    int Count() const { return int(FItems.size()); }
    // The criteria in item order.
    TZID_QT *Item(int index) const { return FItems[size_t(index)].get(); }
    // The criterion of an item ID ("C.03"); nullptr when there is none.
    TZID_QT *ItemOfId(const QByteArray &id) const;
    // The name under which the catalogue keeps an item's criterion
    // ("FZID_QT_ZVocabulary_ZVocSick"); empty for an unknown ID.
    static QString FieldNameOfId(const QByteArray &id);
    // Every item ID in item order.
    static QList<QByteArray> ItemIds();

private:
    TZQueryTmp *FQT = nullptr;
    std::vector<std::unique_ptr<TZID_QT>> FItems;
    QList<QByteArray> FIds;
};
