#pragma once
// Steps of the patients and card roads that several suites take: the
// patients list from the menu, a patient found by the search, the card
// opened from the list, a choice from a tree vocabulary, a district chosen
// and another user who changes the districts meanwhile.
#include "foundation/ZEncryptComp.h"
#include "patient_card/RefUser.h"
#include "platform/remote/TSocketConnection.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZLoginService.h"
#include "session/T_dmCON.h"
#include "session/ZCommProc.h"
#include "testing/Acceptance.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QProcess>
#include <QToolButton>

inline const QString kPatients = QStringLiteral("ПАЦИЕНТЫ");
inline const QString kFind = QStringLiteral("ПОИСК ПАЦИЕНТА");
inline const QString kCard = QStringLiteral("РЕГИСТРАЦИОННАЯ КАРТА");
inline const QString kDs = QStringLiteral("ДИАГНОЗ И ЛЕЧЕНИЕ");
inline const QString kNewId = QStringLiteral("ИДЕНТИФИКАЦИОННЫЕ ДАННЫЕ И ГРУППА ДОСТУПА (новый пациент)");
inline const QString kDistrict = QStringLiteral("4. Район:");
inline const QString kLookAlikes = QStringLiteral("Проверьте! Нет ли регистрируемого пациента в следующем списке:");

// Days of a date from the registry's base date, as the registry stores it.
inline qint64 RegistryDay(const QDate &date)
{
    return QDate(1960, 4, 15).daysTo(date);
}

inline QString RegistryDateText(qint64 day)
{
    return QDate(1960, 4, 15).addDays(day).toString(QStringLiteral("dd.MM.yyyy"));
}

// The administrator at work in a program of his own beside the user's: his
// session changes the districts through the server as his districts window
// does, over the stored rows it read: a new district takes the first free
// code, so that a deleted district's code comes back.
class TAdministratorElsewhere
{
public:
    TAdministratorElsewhere(quint16 port, const QString &password)
    {
        TSocketConnection &socket = FCon.SocketConnection();
        socket.SetHost(QStringLiteral("127.0.0.1"));
        socket.SetPort(port);
        ZConnectServer(FSession, socket);
        EXPECT_EQ(TZLoginService(*FSession.AppServer, FSession).Login(QStringLiteral("ADMIN"), password).Code, lcOk);
        Bind(FAreas, QStringLiteral("Provider_Area"));
    }
    ~TAdministratorElsewhere() { ZDisconnectServer(FSession); }
    TAdministratorElsewhere(const TAdministratorElsewhere &) = delete;
    TAdministratorElsewhere &operator=(const TAdministratorElsewhere &) = delete;

    // A district of the own local registry; its code.
    qint32 AddDistrict(qint32 dbcd, const QString &name)
    {
        const qint32 cd = AppendRow(FAreas, dbcd, name);
        FAreas.FieldByName(QStringLiteral("LocDBCD"))->SetAsInteger(1);
        FAreas.Post();
        Apply();
        return cd;
    }
    void RenameDistrict(qint32 cd, const QString &name)
    {
        ASSERT_TRUE(FAreas.Locate(QStringLiteral("CD"), cd));
        FAreas.Edit();
        FAreas.FieldByName(QStringLiteral("Name"))->SetAsString(name);
        FAreas.Post();
        Apply();
    }
    // A row of another reference (its number and provider) renamed.
    void RenameRow(qint32 refNumber, const QString &provider, qint32 cd, const QString &name)
    {
        TZClientDataSet rows;
        Bind(rows, provider);
        ASSERT_TRUE(rows.Locate(QStringLiteral("CD"), cd));
        rows.Edit();
        rows.FieldByName(QStringLiteral("Name"))->SetAsString(name);
        rows.Post();
        Apply(rows, refNumber);
    }
    // A row of another reference (its number and provider) added with the
    // first free code; its code.
    qint32 AddRow(qint32 refNumber, const QString &provider, qint32 dbcd, const QString &name)
    {
        TZClientDataSet rows;
        Bind(rows, provider);
        const qint32 cd = AppendRow(rows, dbcd, name);
        rows.Post();
        Apply(rows, refNumber);
        return cd;
    }
    // The district deleted in the delete mode, which is then switched off.
    void DeleteDistrict(qint32 cd)
    {
        InDeleteMode([&] {
            ASSERT_TRUE(FAreas.Locate(QStringLiteral("CD"), cd));
            FAreas.Delete();
            Apply();
        });
    }
    // The same for a row of another reference.
    void DeleteRow(qint32 refNumber, const QString &provider, qint32 cd)
    {
        TZClientDataSet rows;
        Bind(rows, provider);
        InDeleteMode([&] {
            ASSERT_TRUE(rows.Locate(QStringLiteral("CD"), cd));
            rows.Delete();
            Apply(rows, refNumber);
        });
    }

private:
    IVmServer6JDDisp Server() const { return IVmServer6JDDisp(FSession.AppServer); }
    // A row appended with the first free code, in edit; its code.
    static qint32 AppendRow(TZClientDataSet &rows, qint32 dbcd, const QString &name)
    {
        const qint32 cd = ZFirstFreeFieldValue(&rows, 0, QStringLiteral("CD"), false);
        rows.Append();
        rows.FieldByName(QStringLiteral("DBCD"))->SetAsInteger(dbcd);
        rows.FieldByName(QStringLiteral("CD"))->SetAsInteger(cd);
        rows.FieldByName(QStringLiteral("Name"))->SetAsString(name);
        rows.FieldByName(QStringLiteral("ID"))->SetAsString(QString::number(cd));
        return cd;
    }
    void InDeleteMode(const std::function<void()> &steps)
    {
        QVariantList none;
        EXPECT_EQ(Server().InvokeForCode(ZDisp::DeleteMode_On, none), 0);
        steps();
        none.clear();
        EXPECT_EQ(Server().InvokeForCode(ZDisp::DeleteMode_Off, none), 0);
    }
    // The stored rows of a reference, read through its provider.
    void Bind(TZClientDataSet &rows, const QString &provider)
    {
        rows.Load_ZEncrypt(&FSession.Cipher, FSession.IsDataEncryption);
        rows.SetRemoteServer(FSession.AppServer);
        rows.SetProviderName(provider);
        rows.Open();
    }
    // The window's changes sent, and the stored rows read again.
    void Apply(TZClientDataSet &rows, qint32 refNumber)
    {
        QVariantList args{refNumber, ZGetEncryptedDelta_CDS(&rows)};
        Server().Invoke(ZDisp::RefUser_Apply, args);
        EXPECT_EQ(IVmServer6JDDisp::ResultCode(ZDisp::RefUser_Apply, args), 0)
            << IVmServer6JDDisp::ResultText(ZDisp::RefUser_Apply, args).toStdString();
        rows.Close();
        rows.Open();
    }
    void Apply() { Apply(FAreas, 2); }

    TZSession FSession;
    T_dmCON FCon{FSession};
    TZClientDataSet FAreas;
};

class CardRoads : public AcceptanceTest
{
protected:
    // Enough patients for living ones with two tumours among them.
    int DemoPatients() const override { return 150; }

    QPointer<QWidget> OpenPatients()
    {
        OpenMenu({QStringLiteral("Регистр"), QStringLiteral("Пациенты")});
        return WaitWindow(kPatients);
    }

    // "Загрузить всех" of the patients list; whether every patient came.
    bool LoadAllPatients(QWidget *patients)
    {
        PressTool(patients, QStringLiteral("Загрузить всех ..."));
        ChooseFromMenu({QStringLiteral("Загрузить всех")});
        return WaitFor([&] { return ReadGrid(Grids(patients).value(0)).Rows.size() == DemoPatients(); },
                       QStringLiteral("every patient in the list"));
    }

    // The search by family and birth date; the found patient is chosen into
    // the list. The search window's grid as it showed the result.
    TGridText FindPatient(QWidget *patients, const QString &family, const QString &birthDate)
    {
        Press(patients, QStringLiteral("Поиск"));
        const QPointer<QWidget> find = WaitWindow(kFind);
        if (!find)
            return {};
        if (!family.isEmpty())
            TypeInto(find, QStringLiteral("Фамилия:"), family);
        TypeInto(find, QStringLiteral("Дата рождения:"), birthDate);
        Press(find, QStringLiteral("Найти"));
        const QPointer<QAbstractButton> choose = Button(find, QStringLiteral("Выбрать"));
        if (!choose || !WaitFor([&] { return choose->isEnabled(); }, QStringLiteral("the search result")))
            return {};
        const TGridText found = ReadGrid(Grids(find).value(0));
        EXPECT_EQ(StatusText(find), QStringLiteral("Найдено пациентов: %1").arg(found.Rows.size()));
        Press(find, QStringLiteral("Выбрать"));
        WaitClosed(kFind);
        return found;
    }

    // "Новый" of the patients list and the new patient's names, birth date
    // and sex typed into the identification window, which stays open.
    QPointer<QWidget> TypeNewPatient(QWidget *patients, const QStringList &names, const QString &birthDate,
                                     const QString &sex)
    {
        const QPointer<QWidget> id = OpenNewPatientForm(patients);
        if (!id)
            return id;
        TypeInto(id, QStringLiteral("4. Фамилия:"), names.value(0));
        TypeInto(id, QStringLiteral("Имя:"), names.value(1));
        TypeInto(id, QStringLiteral("Отчество:"), names.value(2));
        TypeInto(id, QStringLiteral("5. Дата рождения:"), birthDate);
        Choose(id, QStringLiteral("6. Пол:"), sex);
        return id;
    }

    // The card's registration as a living patient's: the first type of
    // "14. Взят на учет в ООД" that is not posthumous.
    void ChooseRegisteredInLife(QWidget *card)
    {
        const QStringList regTypes = FieldItems(card, QStringLiteral("14. Взят на учет в ООД:"));
        const auto alive = std::find_if(regTypes.begin(), regTypes.end(),
                                        [](const QString &type) { return !type.contains(QStringLiteral("посмерт")); });
        ASSERT_NE(alive, regTypes.end()) << regTypes.join(", ").toStdString();
        Choose(card, QStringLiteral("14. Взят на учет в ООД:"), *alive);
    }

    // The new patient's card completed: the first district and residence,
    // the registration date and a registration of a living patient.
    void CompleteNewCardAlive(QWidget *card, const QString &regDate)
    {
        Choose(card, QStringLiteral("4. Район:"), FieldItems(card, QStringLiteral("4. Район:")).value(0));
        Choose(card, QStringLiteral("8. Житель:"), FieldItems(card, QStringLiteral("8. Житель:")).value(0));
        TypeInto(card, QStringLiteral("13. Дата взятия на учет в ООД:"), regDate);
        ChooseRegisteredInLife(card);
    }

    // The new patient's card, once open, completed and saved.
    void SaveNewCardAlive()
    {
        const QPointer<QWidget> card = WaitWindow(kCard);
        ASSERT_TRUE(card);
        CompleteNewCardAlive(card, QStringLiteral("01.03.24"));
        Press(card, QStringLiteral("Ok"));
        ASSERT_TRUE(WaitClosed(kCard));
    }

    // A new patient typed into the identification window and taken by its
    // Ok, the duplicate check passed: his card, open.
    QPointer<QWidget> OpenNewCard(QWidget *patients, const QStringList &names, const QString &birthDate)
    {
        const QPointer<QWidget> id = TypeNewPatient(patients, names, birthDate, QStringLiteral("мужской"));
        return id ? TakeNewPatient(id) : id;
    }

    // The identification window's Ok, the duplicate check passed: the new
    // patient's card, open.
    QPointer<QWidget> TakeNewPatient(QWidget *id)
    {
        Press(id, QStringLiteral("Ok"));
        // The duplicate check shows only when the registry holds look-alikes.
        QString next;
        WaitFor(
            [&] {
                const QWidget *top = QApplication::activeModalWidget();
                next = top ? top->windowTitle() : QString();
                return next == kLookAlikes || next.startsWith(kCard);
            },
            QStringLiteral("the duplicate check or the card"));
        if (next == kLookAlikes)
            Press(WaitWindow(kLookAlikes), QStringLiteral("Ok"));
        return WaitWindow(kCard);
    }

    // Chooses the district by its name as the list shows it, after its code
    // when the user's options show codes.
    void ChooseDistrict(QWidget *card, const QString &name)
    {
        const QStringList items = FieldItems(card, kDistrict);
        const auto item = std::find_if(items.begin(), items.end(), [&](const QString &shown) {
            return shown == name || shown.endsWith(QStringLiteral(". ") + name);
        });
        ASSERT_NE(item, items.end()) << items.join(QStringLiteral(", ")).toStdString();
        Choose(card, kDistrict, *item);
    }

    // A living patient of a district of this registry's own local registry.
    qint64 PatientOfOwnRegistry()
    {
        return SqlValue("SELECT P.CD FROM Patient P JOIN AREA A ON A.CD = P.AreaCD JOIN Id I ON I.DBCD = P.DBCD "
                        "AND I.CD = P.CD WHERE A.LocDBCD = 1 AND COALESCE(P.DeathSDate, -32767) = -32767 "
                        "AND COALESCE(P.UnRegSDate, -32767) = -32767 AND COALESCE(I.GAccess, 0) = 0 "
                        "ORDER BY P.CD LIMIT 1")
            .toLongLong();
    }

    // A new patient registered from the list, the duplicate check passed.
    void RegisterPatient(QWidget *patients, const QStringList &names, const QString &birthDate)
    {
        ASSERT_TRUE(OpenNewCard(patients, names, birthDate));
        SaveNewCardAlive();
    }

    // The patient of the registry by his code: family and birth date.
    std::pair<QString, QString> PatientOf(qint64 cd)
    {
        const QList<QVariantList> rows = Sql("SELECT Family, BirthSDate FROM Id WHERE CD = ?", {cd});
        if (rows.isEmpty())
            return {};
        return {rows[0][0].toString(), RegistryDateText(rows[0][1].toLongLong())};
    }

    // A living demo patient with exactly two diagnoses, the first of a site
    // whose category holds other sites of the registry's (C54.1 and C54.9,
    // not C64 alone), so that another site of its category can be chosen.
    qint64 PatientWithTwoDiagnoses()
    {
        return SqlValue("SELECT D.PatientCD FROM Ds D JOIN Patient P ON P.DBCD = D.DBCD AND P.CD = D.PatientCD "
                        "WHERE (P.DeathSDate IS NULL OR P.DeathSDate = -32767) AND EXISTS (SELECT 1 FROM Ds F "
                        "JOIN Ds O ON O.Top / 100 = F.Top / 100 AND O.Top <> F.Top WHERE F.DBCD = D.DBCD AND "
                        "F.PatientCD = D.PatientCD AND F.DsCD = (SELECT MIN(M.DsCD) FROM Ds M WHERE M.DBCD = D.DBCD "
                        "AND M.PatientCD = D.PatientCD)) "
                        "GROUP BY D.DBCD, D.PatientCD HAVING COUNT(*) = 2 ORDER BY D.PatientCD LIMIT 1")
            .toLongLong();
    }

    // The diagnosis of the card's row, opened by the button of its list.
    QPointer<QWidget> OpenDiagnosis(QWidget *card, int row, const QString &button = QStringLiteral("Правка"))
    {
        ChooseTab(card, QStringLiteral("Диагнозы и лечение"));
        ClickCell(Grids(card).value(0), row, 0);
        Press(card, button);
        return WaitWindow(kDs);
    }

    // An editor opened by a button of a page of the window.
    QPointer<QWidget> OpenFromPage(QWidget *window, const QString &tab, const QString &button, const QString &title)
    {
        ChooseTab(window, tab);
        Press(window, button);
        return WaitWindow(title);
    }

    // The windows a new chemotherapy course of the card's first diagnosis is
    // opened through, from the patients list; each left open.
    struct TCourseRoad
    {
        QPointer<QWidget> Card, Ds, Course;
    };
    TCourseRoad OpenNewChemCourse(qint64 cd)
    {
        TCourseRoad road;
        road.Card = OpenCard(OpenPatients(), cd);
        if (road.Card)
            road.Ds = OpenDiagnosis(road.Card, 0);
        if (road.Ds)
            road.Course = OpenFromPage(road.Ds, QStringLiteral("Химиотерапия"), QStringLiteral("Новый"),
                                       QStringLiteral("КУРС ХИМИОТЕРАПИИ"));
        return road;
    }

    // A check of what was chosen may ask; the clerk goes on with its first
    // answer.
    void GoOnIfAsked(QWidget *editor)
    {
        if (const QPointer<QWidget> box = ModalWindow(); box && box != editor)
            AnswerMessage(WaitMessage().Buttons.value(0));
    }

    // A new observation of the card on the date, with the first general
    // state; left open.
    QPointer<QWidget> TypeObservation(QWidget *card, const QString &date)
    {
        const QPointer<QWidget> obs =
            OpenFromPage(card, QStringLiteral("Наблюдение"), QStringLiteral("Новое"), QStringLiteral("НАБЛЮДЕНИЕ"));
        if (!obs)
            return obs;
        TypeInto(obs, QStringLiteral("1. Дата наблюдения:"), date);
        const QString state = QStringLiteral("2. Общее состояние пациента:");
        Choose(obs, state, FieldItems(obs, state).value(0));
        return obs;
    }

    // Answers the message box on top by "OK"; its text, once the box is
    // gone and the program's loop has turned again, so that the step that
    // showed the box has ended.
    QString AnswerOk()
    {
        const TMessageText message = WaitMessage();
        const QPointer<QWidget> box = ModalWindow();
        Press(box, QStringLiteral("OK"));
        WaitFor([&] { return box.isNull(); }, QStringLiteral("the message box to go"));
        Gui([] {});
        return message.Text;
    }

    // Clicks the icon tool button of the window that carries this hint.
    void PressTool(QWidget *window, const QString &hint)
    {
        const QPointer<QWidget> tool = Gui([&] {
            for (QToolButton *b : window->findChildren<QToolButton *>())
                if (b->isVisible() && b->toolTip() == hint)
                    return QPointer<QWidget>(b);
            return QPointer<QWidget>();
        });
        if (!tool) {
            ADD_FAILURE() << "no tool \"" << hint.toStdString() << "\" in \"" << Title(window).toStdString() << "\"";
            return;
        }
        Click(tool);
    }

    // The report preview on top; it is titled after its report.
    QPointer<QWidget> WaitPreview()
    {
        QPointer<QWidget> window;
        if (!WaitFor(
                [&] {
                    window = ModalWindow();
                    return window && Button(window, QStringLiteral("PDF"));
                },
                QStringLiteral("the report preview")))
            return {};
        return window;
    }

    // The report dialog's "Территория:" set to the item that ends with the
    // given text (the items carry their codes in front).
    void ChooseTerritory(QWidget *dialog, const QString &territory)
    {
        const QStringList items = FieldItems(dialog, QStringLiteral("Территория:"));
        const auto item =
            std::find_if(items.begin(), items.end(), [&](const QString &text) { return text.endsWith(territory); });
        ASSERT_NE(item, items.end()) << items.join(QLatin1Char('|')).toStdString();
        Choose(dialog, QStringLiteral("Территория:"), *item);
    }

    // The items ticked by a click and Space in the choice window that the
    // dialog's button opens, and the window closed by "Ok".
    void TickInChoice(QWidget *dialog, const QString &button, const QString &title, const QStringList &items)
    {
        Press(dialog, button);
        const QPointer<QWidget> choice = WaitWindow(title);
        ASSERT_TRUE(choice);
        const QPointer<QAbstractItemView> list = Grids(choice).value(0);
        const TGridText shown = ReadGrid(list);
        for (const QString &item : items) {
            const auto row = std::find_if(shown.Rows.begin(), shown.Rows.end(),
                                          [&](const QStringList &r) { return r.value(0) == item; });
            ASSERT_NE(row, shown.Rows.end()) << "no " << item.toStdString() << " among " << title.toStdString();
            ClickCell(list, int(row - shown.Rows.begin()), 0);
            Key(Qt::Key_Space);
        }
        Press(choice, QStringLiteral("Ok"));
        WaitClosed(title);
    }

    // The preview's "PDF" button pressed and the file typed into the file
    // dialog, which closes; false when the dialog did not open.
    bool TypePdfFileOf(QWidget *preview, const QString &file)
    {
        Press(preview, QStringLiteral("PDF"));
        const QString dialog = QStringLiteral("Экспорт в PDF");
        if (!WaitWindow(dialog))
            return false;
        Type(file);
        Key(Qt::Key_Return);
        // A completion list open under the name takes the first Enter.
        if (!WaitClosed(dialog, 2000))
            Key(Qt::Key_Return);
        return WaitClosed(dialog);
    }

    // The report preview on top exported by its "PDF" button into the file
    // typed into the file dialog, and closed; the text of the PDF.
    QString ExportPreviewToPdf(const QString &file)
    {
        const QPointer<QWidget> window = WaitPreview();
        if (!window || !TypePdfFileOf(window, file))
            return {};
        WaitFor([&] { return QFileInfo(file).size() > 0; }, QStringLiteral("the PDF file"));
        CloseBox(window);
        WaitFor([&] { return window.isNull() || !window->isVisible(); }, QStringLiteral("the preview to close"));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        if (!text.waitForFinished(30000))
            ADD_FAILURE() << "pdftotext did not end";
        return QString::fromUtf8(text.readAllStandardOutput());
    }

    // Puts the focus on the combo beside the caption: a click drops its
    // list down, Esc closes the list and leaves the focus there.
    void FocusCombo(QWidget *window, const QString &caption)
    {
        Click(Field(window, caption));
        WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, QStringLiteral("the list dropped down"));
        Key(Qt::Key_Escape);
        WaitFor([] { return QApplication::activePopupWidget() == nullptr; }, QStringLiteral("the list closed"));
    }

    // The card of the patient, opened for editing from the list.
    QPointer<QWidget> OpenCard(QWidget *patients, qint64 cd)
    {
        const auto [family, birth] = PatientOf(cd);
        FindPatient(patients, family, birth);
        Press(patients, QStringLiteral("Правка"));
        return WaitWindow(kCard);
    }

    // The first item of the tree, breadth-first over the whole tree (it may
    // sit deep), that `wanted` takes; invalid when none.
    QPersistentModelIndex FindInTree(QAbstractItemView *tree, const std::function<bool(const QModelIndex &)> &wanted)
    {
        return Gui([&] {
            QAbstractItemModel *model = tree->model();
            QList<QModelIndex> queue{QModelIndex()};
            while (!queue.isEmpty()) {
                const QModelIndex parent = queue.takeFirst();
                for (int r = 0; r < model->rowCount(parent); ++r) {
                    const QModelIndex child = model->index(r, 0, parent);
                    if (wanted(child))
                        return QPersistentModelIndex(child);
                    queue << child;
                }
            }
            return QPersistentModelIndex();
        });
    }

    // Clicks the item of the tree on its text, or double-clicks it.
    void ClickItem(QAbstractItemView *tree, const QPersistentModelIndex &index, bool doubleClick)
    {
        const QRect rect = Gui([&] {
            tree->scrollTo(index);
            return tree->visualRect(index);
        });
        const QPointer<QWidget> viewport = Gui([&] { return QPointer<QWidget>(tree->viewport()); });
        const QPoint at(rect.left() + qMin(rect.width() / 2, 60), rect.center().y());
        Click(viewport, at);
        if (doubleClick)
            Click(viewport, at, true);
    }

    // The new-patient form opened from the patients list.
    QPointer<QWidget> OpenNewPatientForm(QWidget *patients)
    {
        Press(patients, QStringLiteral("Новый"));
        return WaitWindow(kNewId);
    }

    // Presses the field's button, and in the vocabulary window finds the
    // first item without sub-items whose text starts with `item` and is not
    // `except`; `how` chooses it: "click" (a click and Ok), "double" (a
    // double click) or "check" (a click, Space to mark it, and Ok). The
    // text of the chosen item.
    QString ChooseFromVocabulary(QWidget *editor, const QString &button, const QString &item, const QString &how,
                                 const QString &except = {})
    {
        QString chosen;
        ChooseFromVocabularyInto(editor, button, item, how, except, chosen);
        return chosen;
    }

    void ChooseFromVocabularyInto(QWidget *editor, const QString &button, const QString &item, const QString &how,
                                  const QString &except, QString &chosen)
    {
        const QPointer<QWidget> before = ModalWindow();
        Press(editor, button);
        if (!WaitFor([&] { return ModalWindow() != before && ModalWindow(); }, QStringLiteral("the vocabulary")))
            return;
        const QPointer<QWidget> voc = ModalWindow();
        const QList<QPointer<QAbstractItemView>> trees = Grids(voc);
        ASSERT_FALSE(trees.isEmpty()) << "no tree in the vocabulary window";
        const QPointer<QAbstractItemView> tree = trees.first();
        const QPersistentModelIndex index = FindInTree(tree, [&](const QModelIndex &child) {
            const QString text = child.data().toString();
            return child.model()->rowCount(child) == 0 && text.startsWith(item) && text != except;
        });
        ASSERT_TRUE(index.isValid()) << "no item " << item.toStdString() << " in the vocabulary";
        chosen = Gui([&] { return index.data().toString(); });
        ClickItem(tree, index, how == QLatin1String("double"));
        if (how != QLatin1String("double")) {
            if (how != QLatin1String("click"))
                Key(Qt::Key_Space);
            Press(voc, QStringLiteral("Ok"));
        }
        WaitFor([&] { return voc.isNull() || !voc->isVisible(); }, QStringLiteral("the vocabulary to close"));
    }
};
