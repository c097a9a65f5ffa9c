#pragma once
// The binding to the reports library. Every printed report loads the
// library for itself from the program's own folder, tells it that folder,
// calls the library's export for the report type with the application
// window and the report object, and unloads the library again however the
// export ends; nothing of the library stays loaded between reports.
//
// The library drives the report object through the slots of its mirror
// class (reports_library/ZRepIntf.h); the client's report objects derive
// from the bases below, which add the program's own operations after those
// slots.
#include "platform/remote/ReportTypes.h"
#include "reports_library/ZRepIntf.h"
#include <QString>

class QWidget;

// --- report-object bases ----------------------------------------------------

// A report object of one transfer object. Load follows the protocol every
// report object keeps towards the library: it remembers the transfer
// object, writes the report's title fields into it (LoadTitle) and starts
// the rows again through the object's own RepInitialize. The transfer object
// belongs to the library and is only used from inside the object's
// operations while the export runs; operations the library calls before
// Load work on the object's parameters alone.
template <class TMirror, class TQROBJ>
class TZRep_Custom : public TMirror
{
public:
    // The caller creates and frees report objects; the library never does.
    virtual ~TZRep_Custom() = default;

    void Load(TQROBJ *AQROBJ) override
    {
        FQROBJ = AQROBJ;
        LoadTitle();
        this->RepInitialize();
    }

protected:
    TZRep_Custom() = default;
    // Writes the report's title fields into FQROBJ.
    virtual void LoadTitle() {}

    TQROBJ *FQROBJ = nullptr;
};

// The extract: Load takes the library's rich-text control as well.
class TZRep_Custom_EI : public ZRepIntf::TZRep_EI
{
public:
    virtual ~TZRep_Custom_EI() = default;

    void Load(QTextEdit *ARichEdit, TZQROBJ_EI *AQROBJ) override
    {
        FRichEdit = ARichEdit;
        FQROBJ = AQROBJ;
        LoadTitle();
        RepInitialize();
    }

protected:
    TZRep_Custom_EI() = default;
    virtual void LoadTitle() {}

    QTextEdit *FRichEdit = nullptr;
    TZQROBJ_EI *FQROBJ = nullptr;
};

// Analytic-block reports also tell the binding how their rows run: 1 by
// territory, 2 by form No. 7 line; reports 5_2, 5_3, 6_2 and 6_3 have one
// export per row type.
class TZRep_Custom_AB : public TZRep_Custom<ZRepIntf::TZRep_AB, TZQROBJ_AB>
{
public:
    virtual qint32 GetRowTp() const = 0;
};

// --- the binding ------------------------------------------------------------

// True for the types whose export depends on the row type (24, 25, 27, 28).
bool ZRepExportNeedsRowTp(qint32 ARepTp);
// The name of the export for a report type and, where it matters, the row
// type; empty when there is none. Type 28 with row type 1 raises
// EZInputError "Нереализованная функция!".
QString ZRepExportName(qint32 ARepTp, qint32 ARowTp = 0);

// The library's file in the program's folder: "libVmRep6JD.so".
QString ZRepDLLFileName();
// The folder the library is loaded from and handed to, ending in "/": the
// program's own folder. Never the current folder or a search path.
QString ZRepDLLFolder();
// Replaces the folder (tests place a library elsewhere); an empty folder
// brings back the program's own.
void ZSetRepDLLFolder(const QString &AFolder);

// Shows one report. AZRep is the report object of the type's class (see
// TZRepTp; for type 35 the form No. 7 object or nullptr); AZRep_F35 and
// ASuppInfo are given for type 35 only. Raises EZRuntimeError "Ошибка при
// загрузке билиотеки ..." when the library cannot be loaded or unloaded,
// "GetProcAddress Fail. ..." when an export is missing or the type has
// none, EZInputError "Нереализованная функция!" for type 28 with rows by
// territory, and passes on what the report object or the library raised;
// an exception raised inside the library reaches the caller as the
// program's own, with its class, text and code.
void ShowModal_RepDLL(qint32 ARepTp, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *AZRep_F35 = nullptr,
                      ZRepIntf::TZRep_SuppInfo_SysInfo *ASuppInfo = nullptr);
