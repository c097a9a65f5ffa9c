#pragma once
// The field choice "Выбор полей и показателей аналитической таблицы" ("Выбор
// полей" for the query list with field choice): the field tree on the
// left, the chosen fields on the right, the rate types below. The choice
// itself lives in TZOLAP_FieldChoice; it survives between uses, "Отмена"
// returns to the state the form was opened with.
#include "olap/ZOLAP_FieldChoice.h"
#include <QDialog>
#include <QMap>
#include <functional>
#include <memory>

class IZFieldChoiceWindow;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TZVocabulary;

class TfrmOLAP_FS : public QDialog
{
    Q_OBJECT

public:
    // The tree is built once, for the query type of the creation.
    TfrmOLAP_FS(quint8 AQT_Type, const TZOLAP_ChoiceRights &ARights, QWidget *parent = nullptr);
    ~TfrmOLAP_FS() override;

    // Opens a use for a query type: caption, rate group, state for Cancel.
    void Load(quint8 AQT_Type);

    TZOLAP_FieldChoice &Choice() const { return *FChoice; }
    TZOLAP_RateTp ZRateTp() const { return FChoice->ZRateTp(); }
    QList<int> Chosen() const { return FChoice->Chosen(); }
    TZOLAP_FS_SET ChosenSet() const { return FChoice->ChosenSet(); }
    // The window as the user references' templates ask it.
    IZFieldChoiceWindow *ChoiceWindow() const { return FChoiceWindow.get(); }

    // "Шаблоны": the stored field lists; bound by the program.
    std::function<void()> ShowTemplates;

    TZVocabulary *ZVoc_Src = nullptr;
    TZVocabulary *ZVoc_Dst = nullptr;
    QGroupBox *GroupBox_Rate = nullptr;
    QPushButton *Button_Default = nullptr;
    QPushButton *Button_Clear = nullptr;
    QPushButton *Button_Tmps = nullptr;
    QPushButton *Button_Ok = nullptr;
    QPushButton *Button_Cancel = nullptr;
    QRadioButton *RateButton(TZOLAP_RateTp ARateTp) const { return FRates.value(ARateTp); }

public slots:
    void accept() override;
    void reject() override;

private:
    void BuildControls();
    QGroupBox *BuildRates();
    // The rate buttons follow the choice's rate type.
    void ShowRate();

    std::unique_ptr<TZOLAP_FieldChoice> FChoice;
    QMap<int, QRadioButton *> FRates;
    std::unique_ptr<IZFieldChoiceWindow> FChoiceWindow;
};
