// The card as a clerk works it from the keyboard: a value chosen anew in
// every kind of vocabulary window by arrows and Enter, by Space and Ok and by
// a double click; every editor walked field by field with Tab and with
// Enter; Esc leaving the new-patient form; and what the card shows of its
// stored data.
#include "foundation/TZVocTreeItemModel.h"
#include "testing/acceptance/CardRoads.h"
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <algorithm>

namespace {

// How the clerk takes the item he pointed at.
enum class TWay { ArrowsAndEnter, SpaceAndOk, DoubleClick };

QString WayName(TWay way)
{
    switch (way) {
    case TWay::ArrowsAndEnter:
        return QStringLiteral("arrows and Enter");
    case TWay::SpaceAndOk:
        return QStringLiteral("Space and Ok");
    case TWay::DoubleClick:
        return QStringLiteral("a double click");
    }
    return {};
}

// A field the user fills: what Tab and Enter must reach. A button whose
// caption is the field's caption opens the field's vocabulary.
bool IsField(const QWidget *w)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return !edit->isReadOnly() && !qobject_cast<const QComboBox *>(w->parentWidget());
    if (const auto *text = qobject_cast<const QPlainTextEdit *>(w))
        return !text->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->isReadOnly();
    if (const auto *button = qobject_cast<const QPushButton *>(w))
        return button->text().endsWith(QLatin1Char(':'));
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QCheckBox *>(w)
           || qobject_cast<const QRadioButton *>(w);
}

// What names a field in a failure: its caption, else its label's, else its
// kind and place.
QString FieldName(const QWidget *w)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty())
        return button->text();
    for (const QLabel *label : w->window()->findChildren<QLabel *>())
        if (label->buddy() == w)
            return label->text();
    const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    QString text =
        QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" at %1,%2").arg(at.x()).arg(at.y());
    // The nearest label to the left on the same line.
    int best = INT_MAX;
    for (const QLabel *label : w->window()->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QRect r(label->mapTo(w->window(), QPoint(0, 0)), label->size());
        const int centre = at.y() + w->height() / 2;
        if (r.top() <= centre && r.bottom() >= centre && r.right() <= at.x() && at.x() - r.right() < best) {
            best = at.x() - r.right();
            text = label->text();
        }
    }
    return text;
}

// The fields of the window's shown page as the eye reads them: line by
// line from the top, each line from the left.
QList<QPointer<QWidget>> FieldsInScreenOrder(QWidget *window)
{
    struct TPlaced
    {
        QWidget *W;
        QRect R;
    };
    QList<TPlaced> fields;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && IsField(w))
            fields.append({w, QRect(w->mapTo(window, QPoint(0, 0)), w->size())});
    std::sort(fields.begin(), fields.end(),
              [](const TPlaced &a, const TPlaced &b) { return a.R.center().y() < b.R.center().y(); });
    QList<QList<TPlaced>> lines;
    for (const TPlaced &f : fields) {
        if (lines.isEmpty() || f.R.center().y() - lines.last().first().R.center().y() > 8)
            lines.append(QList<TPlaced>());
        lines.last().append(f);
    }
    QList<QPointer<QWidget>> ordered;
    for (QList<TPlaced> &line : lines) {
        std::sort(line.begin(), line.end(), [](const TPlaced &a, const TPlaced &b) { return a.R.x() < b.R.x(); });
        for (const TPlaced &f : line)
            ordered << f.W;
    }
    return ordered;
}

class AcceptanceKeyboard : public CardRoads
{
protected:
    // An item the clerk may take instead of `current`: a leaf, and one of
    // `codes` when they are given.
    static bool Acceptable(const QModelIndex &index, const QStringList &avoid, const QSet<int> &codes)
    {
        return index.isValid() && index.model()->rowCount(index) == 0 && !avoid.contains(index.data().toString())
               && (codes.isEmpty() || codes.contains(index.data(TZVocTreeItemModel::CodeRole).toInt()));
    }

    // Presses the field's button and, in the vocabulary window, which opens
    // on the field's `current` value if it has one, takes another item (none
    // of `avoid`, one of `codes` when given) in the given way; the text of
    // the item taken.
    QString ChooseAnother(QWidget *editor, const QString &button, const QString &current, TWay way,
                          const QSet<int> &codes = {}, QStringList avoid = {})
    {
        avoid << current;
        const QPointer<QWidget> before = ModalWindow();
        Press(editor, button);
        if (!WaitFor([&] { return ModalWindow() && ModalWindow() != before; }, QStringLiteral("the vocabulary")))
            return {};
        const QPointer<QWidget> voc = ModalWindow();
        const QPointer<QAbstractItemView> tree = Grids(voc).value(0);
        if (!tree) {
            ADD_FAILURE() << "no tree in the vocabulary";
            return {};
        }
        const auto currentText = [&] { return Gui([&] { return tree->currentIndex().data().toString(); }); };
        // The window opens on the current value.
        EXPECT_TRUE(current.isEmpty() || currentText() == current)
            << "opened on " << currentText().toStdString() << ", not on " << current.toStdString();
        if (!current.isEmpty()) {
            // ... with a mark on it that the other items have not.
            const auto [marked, plain] = Gui([&] {
                const auto mark = [](const QModelIndex &index) {
                    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
                    return icon.isNull() ? qint64(0) : icon.cacheKey();
                };
                const QModelIndex at = tree->currentIndex();
                const QModelIndex other = at.siblingAtRow(at.row() > 0 ? at.row() - 1 : at.row() + 1);
                return std::pair{mark(at), mark(other)};
            });
            EXPECT_TRUE(marked != 0 && marked != plain) << "no mark on " << current.toStdString();
        }
        QString pointed;
        if (way == TWay::DoubleClick) {
            pointed = ClickAnother(tree, avoid, codes);
        } else {
            // The keys go to the tree, on its current item: down (up from
            // the last item), into a branch by Right.
            Gui([&] { tree->setFocus(); });
            Qt::Key move = Qt::Key_Down;
            for (int step = 0; step < 400 && pointed.isEmpty(); ++step) {
                const auto [was, branch] = Gui([&] {
                    const QModelIndex index = tree->currentIndex();
                    return std::pair{QPersistentModelIndex(index), tree->model()->rowCount(index) > 0};
                });
                Key(branch ? Qt::Key_Right : move);
                const QPersistentModelIndex now = Gui([&] { return QPersistentModelIndex(tree->currentIndex()); });
                if (now == was && !branch)
                    move = Qt::Key_Up;
                else if (Gui([&] { return Acceptable(now, avoid, codes); }))
                    pointed = Gui([&] { return now.data().toString(); });
            }
            if (way == TWay::ArrowsAndEnter) {
                Key(Qt::Key_Return);
            } else {
                Key(Qt::Key_Space);
                // The mark moves to the item; Ok takes it.
                Press(voc, QStringLiteral("Ok"));
            }
        }
        EXPECT_FALSE(pointed.isEmpty()) << "no other item in the vocabulary";
        WaitFor([&] { return voc.isNull() || !voc->isVisible(); }, QStringLiteral("the vocabulary to close"));
        return pointed;
    }

    // Double-clicks the first item of the tree the clerk may take.
    QString ClickAnother(QAbstractItemView *tree, const QStringList &avoid, const QSet<int> &codes)
    {
        const QPersistentModelIndex index =
            FindInTree(tree, [&](const QModelIndex &child) { return Acceptable(child, avoid, codes); });
        if (!index.isValid())
            return {};
        ClickItem(tree, index, true);
        return Gui([&] { return index.data().toString(); });
    }

    // A drug of `chemDrugs` taken into the course's list in the way: the
    // list gains that drug alone.
    void AddDrug(QWidget *course, TWay way, const QSet<int> &chemDrugs, QStringList &taken)
    {
        const auto names = [&] {
            QStringList shown;
            for (const QStringList &row : ReadGrid(Grids(course).value(0)).Rows)
                shown << row.value(0).trimmed();
            return shown;
        };
        const QStringList before = names();
        const QString drug = ChooseAnother(course, QStringLiteral("Д"), QString(), way, chemDrugs, taken);
        GoOnIfAsked(course);
        QStringList added = names();
        for (const QString &name : before)
            added.removeOne(name);
        ASSERT_EQ(added.size(), 1) << WayName(way).toStdString();
        EXPECT_TRUE(drug.contains(added[0])) << WayName(way).toStdString() << ": " << drug.toStdString();
        taken << drug;
    }

    // Walks the fields of the window's shown page from the first by the key;
    // the fields in the order the focus reached them, and those expected. A
    // field that a rule turns off or on during the walk (the diagnosis's
    // registration after its date) is left out of both.
    std::pair<QStringList, QStringList> Walk(QWidget *window, Qt::Key key)
    {
        const QList<QPointer<QWidget>> fields = Gui([&] { return FieldsInScreenOrder(window); });
        if (fields.isEmpty())
            return {};
        QSet<int> unstable;
        const auto noteTurnedOff = [&] {
            Gui([&] {
                for (int i = 0; i < fields.size(); ++i)
                    if (!fields[i] || !fields[i]->isEnabled())
                        unstable << i;
            });
        };
        // The walk starts in the first field.
        Gui([&] {
            fields.first()->activateWindow();
            fields.first()->setFocus(Qt::TabFocusReason);
        });
        QList<int> reached{0};
        for (int press = 0; press < 2 * fields.size() && reached.size() < fields.size(); ++press) {
            Key(key);
            noteTurnedOff();
            const QPointer<QWidget> focus = FocusWidget();
            const int at = int(fields.indexOf(focus));
            // Back at the first field: the round is over.
            if (at == 0)
                break;
            if (at > 0 && reached.last() != at)
                reached << at;
            if (focus && Gui([&] { return focus->window() != window; }))
                break;
        }
        QStringList reachedNames, expected;
        for (int i = 0; i < fields.size(); ++i)
            if (!unstable.contains(i))
                expected << Gui([&] { return FieldName(fields[i]); });
        for (const int i : reached)
            if (!unstable.contains(i))
                reachedNames << Gui([&] { return FieldName(fields[i]); });
        return {reachedNames, expected};
    }
};

// A value already chosen is replaced by the item the user points at in each
// way, in the window of the general vocabularies (the social group) and in
// the settlements' list.
TEST_F(AcceptanceKeyboard, AnotherVocabularyItemReplacesTheChosenValueInEveryWay)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    const QString prof = QStringLiteral("9. Соц.-проф. группа:");
    const QString settlement = QStringLiteral("5. Населенный пункт:");
    QMap<QString, QString> last;

    RunLoggedIn([&] {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        for (const QString &field : {prof, settlement}) {
            // A value to start from.
            if (FieldText(card, field).isEmpty())
                ChooseAnother(card, field, QString(), TWay::DoubleClick);
            for (const TWay way : {TWay::ArrowsAndEnter, TWay::SpaceAndOk, TWay::DoubleClick}) {
                const QString current = FieldText(card, field);
                ASSERT_FALSE(current.isEmpty()) << field.toStdString();
                const QString pointed = ChooseAnother(card, field, current, way);
                EXPECT_EQ(FieldText(card, field), pointed)
                    << field.toStdString() << " by " << WayName(way).toStdString();
            }
            last[field] = FieldText(card, field);
        }
        Press(card, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kCard));
    });

    const QList<QVariantList> stored = Sql("SELECT ProfGroupCD, SubAreaCD FROM Patient WHERE CD = ?", {cd});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_GT(stored[0][0].toInt(), 0);
    EXPECT_GT(stored[0][1].toInt(), 0);
}

// The drug list takes the drug pointed at in each way, one drug a time.
TEST_F(AcceptanceKeyboard, DrugListTakesThePointedDrugInEveryWay)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    const QString chem = QStringLiteral("КУРС ХИМИОТЕРАПИИ");
    // Drugs of the registry's chemotherapy courses: chemotherapy takes them.
    QSet<int> drugs;
    for (const QVariantList &row : Sql("SELECT DISTINCT PrepCD FROM Prep WHERE CourseTP = 3"))
        drugs << row[0].toInt();
    ASSERT_GE(drugs.size(), 2);
    QStringList taken;

    RunLoggedIn([&] {
        const QPointer<QWidget> course = OpenNewChemCourse(cd).Course;
        ASSERT_TRUE(course);
        for (const TWay way : {TWay::ArrowsAndEnter, TWay::SpaceAndOk, TWay::DoubleClick})
            AddDrug(course, way, drugs, taken);
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(chem);
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(kDs);
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(kCard);
    });
    EXPECT_EQ(taken.size(), 3);
}

// Every editor of the card: Tab and Enter reach every field of its first
// page in the order the fields stand on the screen.
TEST_F(AcceptanceKeyboard, TabAndEnterWalkEveryEditorsFieldsInScreenOrder)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    QMap<QString, std::pair<QStringList, QStringList>> walks;
    const auto walkBoth = [&](const QString &name, QWidget *window) {
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return})
            walks[name + (key == Qt::Key_Tab ? QStringLiteral(" by Tab") : QStringLiteral(" by Enter"))] =
                Walk(window, key);
    };
    // An editor opened by a button of a page of its parent, walked and
    // cancelled.
    const auto editor = [&](QWidget *parent, const QString &tab, const QString &button, const QString &title) {
        const QPointer<QWidget> window = OpenFromPage(parent, tab, button, title);
        if (!window)
            return;
        walkBoth(title, window);
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(title);
    };

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> id = OpenNewPatientForm(patients);
        ASSERT_TRUE(id);
        walkBoth(QStringLiteral("НОВЫЙ ПАЦИЕНТ"), id);
        Press(id, QStringLiteral("Отмена"));
        WaitClosed(kNewId);

        const QPointer<QWidget> card = OpenCard(patients, cd);
        ASSERT_TRUE(card);
        walkBoth(kCard, card);
        editor(card, QStringLiteral("Наблюдение"), QStringLiteral("Новое"), QStringLiteral("НАБЛЮДЕНИЕ"));
        editor(card, QStringLiteral("Госпитализация"), QStringLiteral("Новая"), QStringLiteral("ГОСПИТАЛИЗАЦИЯ"));
        const QPointer<QWidget> ds = OpenDiagnosis(card, 0);
        ASSERT_TRUE(ds);
        ChooseTab(ds, QStringLiteral("Диагноз"));
        walkBoth(kDs, ds);
        ChooseTab(ds, QStringLiteral("Спец. лечение"));
        walkBoth(kDs + QStringLiteral(": спец. лечение"), ds);
        editor(ds, QStringLiteral("Операции"), QStringLiteral("Новая"), QStringLiteral("ОПЕРАЦИЯ"));
        editor(ds, QStringLiteral("Лучевое лечение"), QStringLiteral("Новый"), QStringLiteral("КУРС ЛУЧЕВОГО ЛЕЧЕНИЯ"));
        editor(ds, QStringLiteral("Гормоноиммунотерапия"), QStringLiteral("Новый"),
               QStringLiteral("КУРС ГОРМОНОИММУНОТЕРАПИИ"));
        editor(ds, QStringLiteral("Химиотерапия"), QStringLiteral("Новый"), QStringLiteral("КУРС ХИМИОТЕРАПИИ"));
        const QPointer<QWidget> igx = OpenFromPage(ds, QStringLiteral("Патоморфология"), QStringLiteral("Новое"),
                                                   QStringLiteral("ПАТОМОРФОЛОГИЧЕСКОЕ ИССЛЕДОВАНИЕ"));
        ASSERT_TRUE(igx);
        walkBoth(QStringLiteral("ПАТОМОРФОЛОГИЧЕСКОЕ ИССЛЕДОВАНИЕ"), igx);
        Press(igx, QStringLiteral("Д"));
        const QPointer<QWidget> res = WaitWindow(QStringLiteral("РЕЗУЛЬТАТЫ ПАТОМОРФОЛОГИЧЕСКОГО ИССЛЕДОВАНИЯ"));
        ASSERT_TRUE(res);
        walkBoth(QStringLiteral("РЕЗУЛЬТАТЫ ПАТОМОРФОЛОГИЧЕСКОГО ИССЛЕДОВАНИЯ"), res);
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(QStringLiteral("РЕЗУЛЬТАТЫ ПАТОМОРФОЛОГИЧЕСКОГО ИССЛЕДОВАНИЯ"));
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(QStringLiteral("ПАТОМОРФОЛОГИЧЕСКОЕ ИССЛЕДОВАНИЕ"));
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(kDs);
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(kCard);
    });

    EXPECT_EQ(walks.size(), 24);
    for (auto it = walks.begin(); it != walks.end(); ++it) {
        EXPECT_GE(it.value().second.size(), 2) << it.key().toStdString();
        EXPECT_EQ(it.value().first, it.value().second) << it.key().toStdString();
    }
}

// Esc on the new-patient form takes the path of "Ok": a patient with the
// names of a registered one is checked against the look-alikes first. That
// check cancelled, the form stays; Ctrl+Z then closes it, unasked, and
// nothing is stored.
TEST_F(AcceptanceKeyboard, EscOnTheNewPatientFormTakesTheOkPath)
{
    const QList<QVariantList> lookAlike =
        Sql("SELECT Family, Name, Patronymic FROM Id WHERE Sex = 2 ORDER BY CD LIMIT 1");
    ASSERT_EQ(lookAlike.size(), 1);
    const qint64 before = SqlValue("SELECT COUNT(*) FROM Id").toLongLong();
    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const QPointer<QWidget> id = TypeNewPatient(
            patients, {lookAlike[0][0].toString(), lookAlike[0][1].toString(), lookAlike[0][2].toString()},
            QStringLiteral("17.04.65"), QStringLiteral("женский"));
        ASSERT_TRUE(id);
        Key(Qt::Key_Escape);
        const QPointer<QWidget> check = WaitWindow(kLookAlikes);
        ASSERT_TRUE(check);
        Press(check, QStringLiteral("Отмена"));
        ASSERT_TRUE(WaitClosed(kLookAlikes));
        EXPECT_EQ(ModalWindow(), id);
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(WaitClosed(kNewId, 5000));
        EXPECT_EQ(Title(ModalWindow()), kPatients);
    });
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM Id").toLongLong(), before);
}

// Enter in the list print's title makes the report, as "Отчет" does.
TEST_F(AcceptanceKeyboard, EnterInTheListTitleMakesTheReport)
{
    const auto [family, birth] = PatientOf(PatientWithTwoDiagnoses());
    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        FindPatient(patients, family, birth);
        PressTool(patients, QStringLiteral("Печать списка"));
        const QString titleDialog = QStringLiteral("Введите название отчета");
        const QPointer<QWidget> title = WaitWindow(titleDialog);
        ASSERT_TRUE(title);
        TypeInto(title, QStringLiteral("Название отчета:"), QStringLiteral("Список для сверки"));
        Key(Qt::Key_Return);
        QPointer<QWidget> preview;
        ASSERT_TRUE(WaitFor(
            [&] {
                preview = ModalWindow();
                return preview && preview != title && Button(preview, QStringLiteral("PDF"));
            },
            QStringLiteral("the report preview")));
        CloseBox(preview);
        WaitFor([&] { return preview.isNull() || !preview->isVisible(); }, QStringLiteral("the preview to close"));
        Press(title, QStringLiteral("Выход"));
        WaitClosed(titleDialog);
    });
}

// The observation page shows the tumour states of the observation chosen
// in its list, under a caption with its date, from the moment it opens.
TEST_F(AcceptanceKeyboard, ObservationPageFollowsTheChosenObservation)
{
    // A patient two of whose observations state his tumours differently.
    const QList<QVariantList> pair =
        Sql("SELECT A.PatientCD, A.ObsCD, B.ObsCD FROM ObsDs A JOIN ObsDs B ON B.PatientCD = A.PatientCD "
            "AND B.ObsDsCD = A.ObsDsCD AND B.ObsCD <> A.ObsCD AND B.ObsDsState <> A.ObsDsState "
            "ORDER BY A.PatientCD LIMIT 1");
    ASSERT_EQ(pair.size(), 1);
    const qint64 cd = pair[0][0].toLongLong();
    const auto statesOf = [&](qint64 obs) {
        QStringList states;
        for (const QVariantList &row :
             Sql("SELECT ObsDsState FROM ObsDs WHERE PatientCD = ? AND ObsCD = ? ORDER BY ObsDsCD", {cd, obs}))
            states << row[0].toString();
        return states;
    };
    const QList<QVariantList> observations =
        Sql("SELECT CD, ObsSDate FROM Obs WHERE PatientCD = ? ORDER BY ObsSDate, CD", {cd});

    // As the page opens, its states are those of the observation its
    // caption names.
    const auto statesAsOpened = [&](QWidget *card) {
        ChooseTab(card, QStringLiteral("Наблюдение"));
        const QString prefix = QStringLiteral("Состояние опухолевых процессов на дату наблюдения ");
        QString caption;
        for (const QString &label : Labels(card))
            if (label.startsWith(prefix))
                caption = label;
        const QString date = caption.mid(prefix.size()).chopped(1);
        const auto row = std::find_if(observations.begin(), observations.end(), [&](const QVariantList &o) {
            return RegistryDateText(o[1].toLongLong()).remove(6, 2) == date;
        });
        ASSERT_NE(row, observations.end()) << caption.toStdString();
        EXPECT_EQ(ReadGrid(Grids(card).value(1)).Rows.size(), statesOf((*row)[0].toLongLong()).size());
    };

    RunLoggedIn([&] {
        const QPointer<QWidget> patients = OpenPatients();
        ASSERT_TRUE(patients);
        const auto [family, birth] = PatientOf(cd);
        FindPatient(patients, family, birth);
        Press(patients, QStringLiteral("Просмотр"));
        const QPointer<QWidget> view = WaitWindow(kCard);
        ASSERT_TRUE(view);
        {
            SCOPED_TRACE("viewed");
            statesAsOpened(view);
        }
        Press(view, QStringLiteral("Выход"));
        ASSERT_TRUE(WaitClosed(kCard));

        const QPointer<QWidget> card = OpenCard(patients, cd);
        ASSERT_TRUE(card);
        {
            SCOPED_TRACE("edited");
            statesAsOpened(card);
        }
        {
            SCOPED_TRACE("after a diagnosis was looked at");
            ASSERT_TRUE(OpenDiagnosis(card, 0));
            Key(Qt::Key_Z, Qt::ControlModifier);
            ASSERT_TRUE(WaitClosed(kDs));
            statesAsOpened(card);
        }
        const QList<QPointer<QAbstractItemView>> grids = Grids(card);
        ASSERT_EQ(grids.size(), 2);
        const TGridText list = ReadGrid(grids[0]);
        ASSERT_EQ(list.Rows.size(), observations.size());
        // An observation looked at first, as a clerk does.
        ClickCell(grids[0], 0, 0);
        Press(card, QStringLiteral("Просмотр"));
        ASSERT_TRUE(WaitWindow(QStringLiteral("НАБЛЮДЕНИЕ")));
        Key(Qt::Key_Escape);
        ASSERT_TRUE(WaitClosed(QStringLiteral("НАБЛЮДЕНИЕ")));
        QStringList shownStates[2];
        for (int i = 0; i < 2; ++i) {
            const qint64 obs = pair[0][1 + i].toLongLong();
            const auto row = std::find_if(observations.begin(), observations.end(),
                                          [&](const QVariantList &o) { return o[0].toLongLong() == obs; });
            ASSERT_NE(row, observations.end());
            const int index = int(row - observations.begin());
            const QString date = QDate(1960, 4, 15).addDays((*row)[1].toLongLong()).toString("dd.MM.yy");
            ClickCell(grids[0], index, 0);
            EXPECT_EQ(list.Rows.value(index).value(0), date);
            EXPECT_TRUE(Labels(card).contains(
                QStringLiteral("Состояние опухолевых процессов на дату наблюдения %1:").arg(date)))
                << Labels(card).join(" | ").toStdString();
            for (const QStringList &state : ReadGrid(grids[1]).Rows)
                shownStates[i] << state.value(2);
            EXPECT_EQ(shownStates[i].size(), statesOf(obs).size());
        }
        EXPECT_NE(shownStates[0], shownStates[1]);
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(kCard);
    });
}

// The pathomorphology shows its stored texts: material and its source in
// the diagnosis's summary, kind and result in a new result's row.
TEST_F(AcceptanceKeyboard, PathomorphologyShowsItsStoredAndNewTexts)
{
    const QList<QVariantList> examined =
        Sql("SELECT G.PatientCD, G.DsCD FROM ZIGX G WHERE G.TestMat IS NOT NULL AND G.TestObj IS NOT NULL "
            "ORDER BY G.PatientCD LIMIT 1");
    ASSERT_EQ(examined.size(), 1);
    const qint64 cd = examined[0][0].toLongLong();
    const int dsRow =
        SqlValue("SELECT COUNT(*) FROM Ds WHERE PatientCD = ? AND DsCD < ?", {cd, examined[0][1]}).toInt();

    RunLoggedIn([&] {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        const QPointer<QWidget> ds = OpenDiagnosis(card, dsRow);
        ASSERT_TRUE(ds);
        ChooseTab(ds, QStringLiteral("Патоморфология"));
        ClickCell(Grids(ds).value(0), 0, 0);
        EXPECT_FALSE(FieldText(ds, QStringLiteral("Материал исследования:")).isEmpty());
        EXPECT_FALSE(FieldText(ds, QStringLiteral("Забор материала из:")).isEmpty());

        Press(ds, QStringLiteral("Новое"));
        const QPointer<QWidget> igx = WaitWindow(QStringLiteral("ПАТОМОРФОЛОГИЧЕСКОЕ ИССЛЕДОВАНИЕ"));
        ASSERT_TRUE(igx);
        Press(igx, QStringLiteral("Д"));
        const QString resTitle = QStringLiteral("РЕЗУЛЬТАТЫ ПАТОМОРФОЛОГИЧЕСКОГО ИССЛЕДОВАНИЯ");
        const QPointer<QWidget> res = WaitWindow(resTitle);
        ASSERT_TRUE(res);
        const QString kindField = QStringLiteral("3. Вид исследования:");
        const QString kind = FieldItems(res, kindField).value(0);
        Choose(res, kindField, kind);
        Press(res, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(resTitle));
        const TGridText results = ReadGrid(Grids(igx).value(0));
        ASSERT_EQ(results.Rows.size(), 1);
        EXPECT_EQ(results.Rows[0].value(results.Column("Вид исследования")).trimmed(), kind);
        Press(igx, QStringLiteral("Отмена"));
        WaitClosed(QStringLiteral("ПАТОМОРФОЛОГИЧЕСКОЕ ИССЛЕДОВАНИЕ"));
        // The examination was cancelled: the diagnosis is unchanged and
        // closes without a question.
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(WaitClosed(kDs));
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(kCard);
    });
}

// The diagnoses' list gives its topography the room the grid has.
TEST_F(AcceptanceKeyboard, DiagnosesListShowsTheWholeTopographyWhileItHasRoom)
{
    const qint64 cd = PatientWithTwoDiagnoses();
    RunLoggedIn([&] {
        const QPointer<QWidget> card = OpenCard(OpenPatients(), cd);
        ASSERT_TRUE(card);
        ChooseTab(card, QStringLiteral("Диагнозы и лечение"));
        const QPointer<QAbstractItemView> grid = Grids(card).value(0);
        ASSERT_TRUE(grid);
        const auto [cut, room] = Gui([&] {
            auto *table = qobject_cast<QTableView *>(grid.data());
            QHeaderView *header = table->horizontalHeader();
            const int column = header->logicalIndex(header->count() - 1);
            int widest = 0;
            for (int row = 0; row < table->model()->rowCount(); ++row)
                widest = qMax(widest, table->fontMetrics().horizontalAdvance(
                                          table->model()->index(row, column).data().toString().trimmed()));
            int used = 0;
            for (int c = 0; c < header->count(); ++c)
                if (!header->isSectionHidden(c))
                    used += header->sectionSize(c);
            return std::pair{header->sectionSize(column) < widest + 8, table->viewport()->width() - used};
        });
        EXPECT_FALSE(cut && room > 0) << "the topography is cut with " << room << " px of the grid unused";
        Key(Qt::Key_Z, Qt::ControlModifier);
        WaitClosed(kCard);
    });
}

} // namespace
