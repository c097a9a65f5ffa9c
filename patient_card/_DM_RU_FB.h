#pragma once
// The data module of the user references: one client dataset per kind of
// reference rows, with the calculated columns their grids show. The
// references are given these datasets; the provider and the connection are
// set by the reference before each opening.
#include "patient_card/RefUser.h"
#include <QObject>

class TZClientDataSet;
class TZRefUsers;
class TZSession;

// What the column "Совместим" of the cross-table templates asks of the
// field-choice window of the analytic tables, while that window exists.
class IZFieldChoiceWindow
{
public:
    virtual ~IZFieldChoiceWindow() = default;
    // Whether a stored slice fits the fields chosen in the window.
    virtual bool ZCheck_Compatable_SelInfo(const QByteArray &ASelInfo) = 0;
    // The code of the template the window was opened with.
    virtual qint32 ZTmp_CD() const = 0;
};

class T_dmRU : public QObject
{
    Q_OBJECT
public:
    // The session gives the small vocabularies the calculated columns show,
    // its references the district registries' texts of the districts.
    T_dmRU(const TZSession &ASession, const TZRefUsers &ARefUsers, QObject *parent = nullptr);

    // The dataset that holds the rows of a kind of reference.
    TZClientDataSet *ZDataSet(TZRefUserDataSet AKind) const;

    // The field-choice window while it exists (nullptr: none); the
    // template columns show nothing without it.
    void SetFieldChoiceWindow(IZFieldChoiceWindow *AWindow) { FFieldChoiceWindow = AWindow; }

    TZClientDataSet *CDS_RU;
    TZClientDataSet *CDS_RUExt;
    TZClientDataSet *CDS_QLT;
    TZClientDataSet *CDS_QLT_Test;
    TZClientDataSet *CDS_Work_Sys;
    TZClientDataSet *CDS_QLT_WEB;
    TZClientDataSet *CDS_ZRef;
    TZClientDataSet *CDS_ZTMPS;
    TZClientDataSet *CDS_ZArea;
    TZClientDataSet *CDS_ZTMPS_EXT;

private:
    TZClientDataSet *NewDataSet(const QString &AName);
    void CDS_RUExtCalcFields(TClientDataSet *ADataSet);
    void CDS_ZTMPSCalcFields(TClientDataSet *ADataSet);
    void CDS_ZTMPS_EXTCalcFields(TClientDataSet *ADataSet);
    void CDS_ZAreaCalcFields(TClientDataSet *ADataSet);

    const TZSession &FSession;
    const TZRefUsers &FRefUsers;
    IZFieldChoiceWindow *FFieldChoiceWindow = nullptr;
};
