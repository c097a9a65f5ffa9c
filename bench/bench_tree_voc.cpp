// Loading a vocabulary of 20,000 items from its tree string, with node
// captions and the code index, against parsing the same items from a JSON
// text with QJsonDocument in the same run. The program ends with the ratio
// of the two median rates (items per second).
#include "bench/RateReporter.h"
#include "foundation/TZVocTree.h"
#include "platform/core/AnsiText.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// 200 groups, each with itself and 99 items, give 200 × 100 = 20,000 nodes.
constexpr int GroupCount = 200;
constexpr int ItemsPerGroup = 99; // with the groups: 20,000 items

// A diagnosis-like vocabulary: groups with coded items carrying 4 bytes of data.
TZVocTree &Source()
{
    static TZVocTree tree;
    // The tree is built only on the first call; later calls return it as it is.
    if (tree.IsEmpty()) {
        // One counter runs across groups and items, so codes are 1 to 20,000 with no repeats.
        // Group g gets code g × 100 + 1; for example, group 1 gets 101, and its items get 102 to
        // 200.
        quint16 cd = 0;
        for (int g = 0; g < GroupCount; ++g) {
            TZVocNode *group = tree.AddChild(nullptr);
            group->Data()->CD = ++cd;
            group->Data()->Text = AnsiFromUnicode(QStringLiteral("Злокачественные новообразования группы %1").arg(g));
            group->Data()->ID = "C" + QByteArray::number(g);
            for (int i = 0; i < ItemsPerGroup; ++i) {
                TZVocNode *item = tree.AddChild(group);
                item->Data()->CD = ++cd;
                item->Data()->Text = AnsiFromUnicode(QStringLiteral("Новообразование, локализация %1").arg(i));
                item->Data()->ID = "C" + QByteArray::number(g) + "." + QByteArray::number(i);
                item->Data()->MI = true;
                // The explicit length keeps all 4 bytes, in case any of them is zero.
                item->Data()->VL = QByteArray("\x02\x02\x12\x4B", 4);
            }
        }
    }
    return tree;
}

// Recurses into the children. VL is written as Base64 because JSON cannot hold raw bytes, and
// "children" is added only when the node has any.
QJsonObject ItemAsJson(const TZVocNode *node)
{
    const TZVocItemData *item = node->Data();
    QJsonObject object{{QStringLiteral("text"), UnicodeFromAnsi(item->Text)},
                       {QStringLiteral("cd"), int(item->CD)},
                       {QStringLiteral("mi"), item->MI},
                       {QStringLiteral("id"), UnicodeFromAnsi(item->ID)},
                       {QStringLiteral("vl"), QString::fromLatin1(item->VL.toBase64())}};
    QJsonArray children;
    for (int i = 0; i < node->Count(); ++i)
        children.append(ItemAsJson(node->Child(i)));
    if (!children.isEmpty())
        object.insert(QStringLiteral("children"), children);
    return object;
}

QByteArray JsonText()
{
    QJsonArray roots;
    for (int i = 0; i < Source().RootCount(); ++i)
        roots.append(ItemAsJson(Source().Root(i)));
    return QJsonDocument(roots).toJson(QJsonDocument::Compact);
}

// Reads every field of every item, as a loader would.
qint64 WalkJson(const QJsonArray &items)
{
    qint64 sum = 0;
    for (const QJsonValue &value : items) {
        const QJsonObject object = value.toObject();
        sum += object.value(QLatin1String("text")).toString().size() + object.value(QLatin1String("cd")).toInt()
               + object.value(QLatin1String("mi")).toBool() + object.value(QLatin1String("id")).toString().size()
               + QByteArray::fromBase64(object.value(QLatin1String("vl")).toString().toLatin1()).size();
        // A missing "children" key gives an empty array, so leaves end the recursion. The +1 per
        // item makes the sum also depend on how many items there are.
        sum += WalkJson(object.value(QLatin1String("children")).toArray()) + 1;
    }
    return sum;
}

// The tree string is written once, outside the timing, and each iteration reloads the same tree
// object from it.
void BM_TreeStringLoad(benchmark::State &state)
{
    const QByteArray data = Source().WriteTreeString(nullptr);
    TZVocTree tree;
    tree.SetZTypeVisibleId(tvBegin);
    for (auto _ : state) {
        tree.SetDataVL(data);
        tree.LoadFromString();
        // When the tree has 20,000 nodes, this looks up the highest code, 20,000, through the code
        // index, so the index has to be built.
        benchmark::DoNotOptimize(tree.GetNodeOfCd(tree.Count()));
    }
    // Checked after the loop. The node count must match the source, and the code index must hold
    // one entry more than that.
    if (tree.Count() != Source().Count() || tree.QuickItemsCount() != Source().Count() + 1)
        state.SkipWithError("the tree did not load");
    // Rates are nodes loaded per second.
    state.SetItemsProcessed(state.iterations() * tree.Count());
}
BENCHMARK(BM_TreeStringLoad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_QJsonDocumentParse(benchmark::State &state)
{
    const QByteArray json = JsonText();
    qint64 items = 0;
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(json);
        items = WalkJson(document.array());
        benchmark::DoNotOptimize(items);
    }
    // Counts the same 20,000 nodes, so the two rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * Source().Count());
}
BENCHMARK(BM_QJsonDocumentParse)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // Both values are rates, so a ratio above 1 means the tree string loads faster than JSON
    // parsing.
    return ZRunRatio(argc, argv, "BM_TreeStringLoad", "BM_QJsonDocumentParse", [](double ours, double reference) {
        std::printf("Tree string load with code index: %.0f items/s against QJsonDocument %.0f items/s "
                    "(medians), ratio %.2f\n",
                    ours, reference, ours / reference);
    });
}
