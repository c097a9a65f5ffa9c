#pragma once
// The patient extract and the registration-card text. TZExtractInfo copies
// the card that the card model holds into small objects (diagnoses with
// their monitoring and pathomorphology examinations, treatment courses with
// their drugs, observations, hospitalisations) and writes them out through the line routines: the
// extract as text, the registration card as text or, for the printed
// table, as items of the card layout tree.
#include "foundation/CommDX.h"
#include "foundation/ZDataSetFields.h"
#include "patient_card/ZPatient.h"
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QTextDocument;
class QTextEdit;
class TClientDataSet;
class TZHospSuppInfo;
class TZSVoc;
class TZPatientInfo;
class TZVocTree;
class TZExtractInfo;

// What the texts of codes are read from: the tree vocabularies, the user
// references by their number, and the clock of the filling date. Small
// vocabularies come from the session's registry of them. A source left
// unset gives empty texts.
struct TZExtractSources
{
    const TZVocTree *ZVocSick = nullptr;
    const TZVocTree *ZVocMorph = nullptr;
    const TZVocTree *ZVocOper = nullptr;
    const TZVocTree *ZVocComp = nullptr;
    const TZVocTree *ZVocPrep = nullptr;
    const TZVocTree *ZVocRegion = nullptr;
    const TZVocTree *ZVocEthnic = nullptr;
    const TZVocTree *ZVocProf = nullptr;
    // 1 insurance companies, 2 districts, 3 settlements, 4 observing
    // institutions, 5 treating institutions, 7 referring institutions,
    // 8 hospital sections.
    std::function<QString(qint32 ARef, qint32 ACode)> RefText;
    std::function<QDateTime()> Now;
};

// One line of monitoring of a diagnosis.
struct TZEI_Mon
{
    SDate FObsSDate = ZNullSDate;
    qint16 FObsDsState = -1;
    // The date and the state's text in the states vocabulary ("08/3").
    QString GetInfoAsString(const TZSVoc *AStates) const;
};

// One drug of a drug course.
struct TZEI_Prep
{
    const TZExtractInfo *FZEI = nullptr;
    qint32 FCD = 0;
    qint16 FPrepCD = 0;
    double FPrepDose = 0;
    qint16 FPrepUnit = -1;
    void Load(TClientDataSet *ACDS);
    QString GetInfoAsString() const;
};

// One result of a pathomorphology examination.
struct TZEI_IGXRes
{
    qint16 FResKind = -1;
    qint16 FResBasicTp = 0;
    qint16 FResBasic = -1;
    qint16 FResSign = -1;
    qint16 FResGenTp = -1;
    QString FResGenInfo;
    // The value, its clinical significance and, for a mutation, its type
    // and description.
    QString GetInfoAsString() const;
};

// One pathomorphology examination of a diagnosis with its results.
struct TZEI_IGX
{
    qint16 FTestCD = 0;
    SDate FTestSDate = ZNullSDate;
    qint16 FTestLab = -1, FTestMat = -1, FTestObj = -1, FTestRes = -1;
    QString FTestId;
    std::vector<TZEI_IGXRes> FResults;
};

class TZEI_Course
{
public:
    TZEI_Course(TZExtractInfo *AZEI, qint16 ATP) : FTP(ATP), FZEI(AZEI) {}
    virtual ~TZEI_Course() = default;

    // The course in the extract, and in the registration card as the
    // ANumber-th of its kind.
    virtual void LoadToRichEdit(QTextDocument *ARichEdit) = 0;
    virtual void LoadToRichEdit_RK(QTextDocument *ARichEdit, qint32 ANumber, TZRK_Format AFormat) = 0;
    virtual void Load(TClientDataSet *ACDS) = 0;
    virtual SDate StartSDate() const = 0;

    qint16 FTP;
    qint16 FDsCD = 0;
    std::vector<TZEI_Prep> FPreps;

protected:
    QString PrepsText() const;
    TZExtractInfo *FZEI;
};

class TZEI_Ds
{
public:
    explicit TZEI_Ds(TZExtractInfo *AZEI) : FZEI(AZEI) {}
    void Load(TClientDataSet *ACDS, qint32 ANumber);
    void LoadToRichEdit(QTextDocument *ARichEdit) const;
    void LoadToRichEdit_RK(QTextDocument *ARichEdit, qint32 ANumber, TZRK_Format AFormat) const;

    qint16 FDsCD = 0;
    qint32 FNumber = 0;
    qint16 FTop = 0;
    SDate FDsSDate = ZNullSDate;
    bool FMain = false;
    qint16 FMorph = 0;
    qint16 FDsRegTp = -1, FSide = -1, FTNM_T = -1, FTNM_N = -1, FTNM_M = -1, FPlural = -1, FStage = -1,
           FHowDiscover = -1, FMethod = -1, FWhyOld = -1, FLocMet = -1, FPrimaryTreat = -1, FWhyIncomplete = -1;
    SDate FBegSpecTreatSDate = ZNullSDate;
    SDate FEndSpecTreatSDate = ZNullSDate;
    qint16 FLateComp = -1;
    qint16 FResAutopsy = -1;
    qint32 FDetectedDoc = 0;
    bool FC00_C96 = false;
    std::vector<TZEI_Mon> FMons;
    // In the order of their dates.
    std::vector<TZEI_IGX> FIGXs;

private:
    void SpecialTreatmentToRK(QTextDocument *ARichEdit, TZRK_Format AFormat) const;
    void CoursesToRK(QTextDocument *ARichEdit, TZRK_Format AFormat) const;
    void PathomorphologyToRK(QTextDocument *ARichEdit, TZRK_Format AFormat) const;
    void MonitoringToRK(QTextDocument *ARichEdit, TZRK_Format AFormat) const;
    TZExtractInfo *FZEI;
};

struct TZEI_Obs
{
    qint16 FCD = 0;
    SDate FObsSDate = ZNullSDate;
    qint16 FObsState = -1;
};

struct TZEI_Hosp
{
    SDate FBegSDate = ZNullSDate;
    SDate FEndSDate = ZNullSDate;
    qint16 FPrimary = -1, FAim = -1, FSendOrg = -1, FSendOrgDs = -1, FSection = -1, FState = -1;
    quint16 FTreatment = 0;
    QString FSingularity;
};

class TZExtractInfo
{
public:
    // The layout tree is not owned: it belongs to the program (the start-up
    // loader keeps it) and outlives the extract.
    TZExtractInfo(TZPatientInfo *API, TZHospSuppInfo *AHSI, TZVocRK *AZVocRK);
    ~TZExtractInfo();

    void Clear();
    // Rebuilds the copy from the card the card model holds.
    void Load();
    // The extract; replaces the document's text.
    void LoadToRichEdit(QTextDocument *ARichEdit);
    // The registration card; with foTable into the layout tree, the
    // document then holding only empty lines.
    void LoadToRichEdit_RK(QTextDocument *ARichEdit, TZRK_Format AFormat);

    void SetSources(const TZExtractSources &ASources) { FSources = ASources; }
    const TZExtractSources &Sources() const { return FSources; }
    TZPatientInfo *PI() const { return FPI; }
    TZVocRK *ZVocRK() const { return FZVocRK; }
    const std::vector<std::unique_ptr<TZEI_Course>> &Courses() const { return FCourses; }

    // A small vocabulary of the card's session; null when not registered.
    const TZSVoc *SVoc(const char *AID) const;
    // Texts of codes as both writers show them.
    QString SVocText(const char *AID, qint32 ACode) const;
    QString SVocBitsText(const char *AID, qint32 ABits, TZTypeVisibleId AVisibleId) const;
    QString TreeText(const TZVocTree *AVoc, qint32 ACode, TZTypeVisibleId AVisibleId) const;
    QString TreeTextOwn(const TZVocTree *AVoc, qint32 ACode) const;
    QString RefText(qint32 ARef, qint32 ACode) const;

private:
    void LoadDss();
    void LoadIGXs();
    void LoadCourses();
    void LoadObssAndHosps();
    void IdentificationToRK(QTextDocument *ARichEdit, TZRK_Format AFormat);
    void PatientToRK(QTextDocument *ARichEdit, TZRK_Format AFormat);
    void ObservationsToRK(QTextDocument *ARichEdit, TZRK_Format AFormat);
    void HospitalisationsToRK(QTextDocument *ARichEdit, TZRK_Format AFormat);

    TZPatientInfo *FPI;
    TZHospSuppInfo *FHSI;
    std::vector<std::unique_ptr<TZEI_Ds>> FDss;
    std::vector<std::unique_ptr<TZEI_Course>> FCourses;
    std::vector<TZEI_Obs> FObss;
    std::vector<TZEI_Hosp> FHosps;
    TZVocRK *FZVocRK;
    TZExtractSources FSources;
};

// The text of a dose: "#0.#" with the program's decimal comma, empty for 0.
QString ZDoseText(double ADose);
// Writes the card's fonts: Times New Roman 11, bold by default.
void ZPrepareExtractDocument(QTextDocument *ARichEdit);

// The identification of the card model's patient as the card's summary
// shows it: one labelled line a datum, the value bold.
void ZLoadIdToRichEdit(const TZPatientInfo &API, QTextEdit *ARichEdit);
