// The binding to the reports library: export names by report type, and real
// loads of the built library from a temporary program folder, which must
// leave nothing of the library loaded however the report ends and lend it
// the program's exception handler, message sink and document opener.
#include "queries_reports/ZDLLF.h"
#include "codec/ZSystem.h"
#include "foundation/ZDesktopOpen.h"
#include "foundation/ZDialogs.h"
#include "platform/core/AnsiText.h"
#include "reports_library/DLLF_EXP.h"
#include "testing/TestWait.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// --- client report objects ------------------------------------------------

class TFakeF35 : public TZRep_Custom<ZRepIntf::TZRep_F35, TZQROBJ_F35>
{
public:
    // Counts RepInitialize calls, so a test can tell how often the library's Load reached this
    // object; two shows that each call Load give 2.
    int Initialized = 0;
    // When set, Load_NextPart throws a server-terminate error with code 8, so a test can check
    // that a client exception crosses the library's code unchanged.
    bool RaiseInNextPart = false;

    void RepInitialize() override { ++Initialized; }
    // Reports no data on the first call, so any data loop that drives this object ends at once.
    void QuickRepNeedData(bool &MoreData, bool &, bool &, bool &, qint32 &, bool &) override { MoreData = false; }
    void T_BeforePrint(bool &, bool &, qint32) override {}
    void PH_BeforePrint(bool &, qint32) override {}
    void Load_NextPart() override
    {
        if (RaiseInNextPart)
            throw EZRuntimeError_VmSrTerminate(QStringLiteral("Сеанс завершен сервером"), 8);
    }
    qint32 GetPartNumber() override { return 1; }
    bool IsForm_2012() override { return true; }
    void Get_SuppInfo(qint32 &, QString &) override {}
    bool Get_IsForm_2016() override { return true; }
    void Load_RTmp_From_Prepare(qint16) override {}
    // Fills only the option set and the year; the 2016 form test reads them back through the
    // pointer the library passes, to show it received this very object.
    void Get_Params(TZRepOptSet &ARepOptSet, QString &AYear, QString &, QString &) override
    {
        ARepOptSet = TZRepOptSet(rosOnlyF35);
        AYear = QStringLiteral("2025");
    }
    void Get_RepState(TZRepStateSet) override {}
    // Tells whether the base's FQROBJ pointer is non-null; the 2016 form test expects it still
    // null after two shows.
    bool HasTransferObject() const { return FQROBJ != nullptr; }
};

// Fills the organisation name and the OKPO code and leaves the middle argument as it was; the 2016
// form test compares both after the library passes the object on.
class TFakeSuppInfo : public ZRepIntf::TZRep_SuppInfo_SysInfo
{
public:
    void Get_Params(QString &AF7_OrgName, QString &, QString &AF7_KodOKPO) override
    {
        AF7_OrgName = QStringLiteral("Областной онкологический диспансер");
        AF7_KodOKPO = QStringLiteral("01234567");
    }
};

// Analytic-block report whose row type is fixed when it is built, so a test can steer the export
// chosen for types that depend on the row type.
class TFakeAB : public TZRep_Custom_AB
{
public:
    explicit TFakeAB(qint32 ARowTp) : FRowTp(ARowTp) {}
    qint32 GetRowTp() const override { return FRowTp; }
    void RepInitialize() override {}
    void QuickRepNeedData(bool &MoreData, bool &, bool &) override { MoreData = false; }

private:
    qint32 FRowTp;
};

// --- the library in a program folder ------------------------------------------

bool IsLoaded(const QString &APath)
{
    // RTLD_NOLOAD gives a handle only when the library is already mapped and never loads it; that
    // handle still adds a reference, so it is closed at once to leave the count as it was.
    void *handle = dlopen(QFile::encodeName(APath).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Each test gets a fresh temporary root with a Bin folder that the binding is told to load from.
// TearDown clears that setting and drops any reference that Hold left, so a test that stops on a
// failed assertion still gives back its own reference.
class ZDLLF : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        ASSERT_TRUE(QDir(FRoot.path()).mkpath(QStringLiteral("Bin")));
        // The trailing slash is kept because tests compare the library's program path with FFolder
        // exactly.
        FFolder = FRoot.filePath(QStringLiteral("Bin")) + QLatin1Char('/');
        // Installed copies get the file name the binding itself asks for, so its load finds them
        // in this folder.
        FPath = FFolder + ZRepDLLFileName();
        ZSetRepDLLFolder(FFolder);
    }
    void TearDown() override
    {
        ZSetRepDLLFolder(QString());
        if (FHeld)
            dlclose(FHeld);
    }

    // QFile::copy does not overwrite an existing file, so each test installs only once into its
    // fresh folder.
    void Install(const char *ASource) { ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(ASource), FPath)); }

    // Keeps the library mapped over a call, as the tests reach the
    // library's own hooks through it; the binding's load then only adds a
    // reference that it must give back.
    void Hold()
    {
        // With RTLD_LOCAL the library's symbols stay out of the global namespace, which is why
        // Entry looks them up through this handle.
        FHeld = dlopen(QFile::encodeName(FPath).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(FHeld, nullptr) << dlerror();
    }
    void Release()
    {
        // Drops the test's reference; once the binding has given back its own, IsLoaded must
        // report false.
        dlclose(FHeld);
        FHeld = nullptr;
    }
    template <class TFn>
    TFn Entry(const char *AMangledName)
    {
        // The entries are found by their mangled C++ names; a missing symbol is a non-fatal
        // failure, and the caller then gets a null function pointer.
        void *entry = dlsym(FHeld, AMangledName);
        EXPECT_NE(entry, nullptr) << AMangledName;
        return reinterpret_cast<TFn>(entry);
    }
    // Sets, inside the library, the body that runs when the 2016 form 7 is shown; tests pass an
    // empty function before Release, while the library is still mapped, because their lambdas
    // capture locals that go out of scope.
    void SetF7_2016Body(TZShowModal_F7_2016 ABody)
    {
        Entry<decltype(&ZSetShowModal_F7_2016)>(
            "_Z21ZSetShowModal_F7_2016St8functionIFvP7QWidgetPN8ZRepIntf8TZRep_F7EPNS2_9TZRep_F35EPNS2_"
            "22TZRep_SuppInfo_SysInfoEEE")(std::move(ABody));
    }
    // Calls the library's own copy of ZProgramPath, so a test can see which folder the binding
    // handed to the library.
    QString LibraryProgramPath() { return Entry<decltype(&ZProgramPath)>("_Z12ZProgramPathv")(); }

    QTemporaryDir FRoot;
    QString FFolder;
    QString FPath;
    void *FHeld = nullptr;
};

// --- export names -----------------------------------------------------------

TEST(ZDLLFNames, ReportTypesChooseTheirExports)
{
    struct TCase
    {
        qint32 RepTp;
        qint32 RowTp;
        const char *Name;
    };
    // Types 24, 25, 27 and 28 choose a _T export for row type 1 and an _L export for row type 2;
    // other row types give an empty name, except type 28 with row type 1, which throws as checked
    // below.
    const TCase cases[] = {
        {1, 0, "ShowModal_Rep_FR_F7"},
        {2, 0, "ShowModal_Rep_FR_F35"},
        {3, 0, "ShowModal_Rep_FR_RT"},
        {5, 0, "ShowModal_Rep_FR_EI"},
        {6, 0, "ShowModal_Rep_FR_QL"},
        {8, 0, "ShowModal_Rep_FR_AB_1_1"},
        {13, 0, "ShowModal_Rep_FR_AB_1_6"},
        {18, 0, "ShowModal_Rep_FR_AB_3_1"},
        {20, 0, "ShowModal_Rep_FR_AB_3_3"},
        {23, 0, "ShowModal_Rep_FR_AB_5_1"},
        {24, 1, "ShowModal_Rep_FR_AB_5_2_T"},
        {24, 2, "ShowModal_Rep_FR_AB_5_2_L"},
        {24, 3, ""},
        {25, 1, "ShowModal_Rep_FR_AB_5_3_T"},
        {25, 2, "ShowModal_Rep_FR_AB_5_3_L"},
        {25, 0, ""},
        {26, 0, "ShowModal_Rep_FR_AB_6_1"},
        {27, 1, "ShowModal_Rep_FR_AB_6_2_T"},
        {27, 2, "ShowModal_Rep_FR_AB_6_2_L"},
        {28, 2, "ShowModal_Rep_FR_AB_6_3_L"},
        {28, 3, ""},
        {29, 0, "ShowModal_Rep_FR_PREP_1"},
        {30, 0, "ShowModal_Rep_FR_PREP_2"},
        {32, 0, "ShowModal_Rep_FR_OW"},
        {33, 0, "ShowModal_Rep_FR_RK"},
        {35, 0, "ShowModal_Rep_FR_F7_2016"},
        // No export: analytic block 2_1, the cell lists, the gaps.
        {0, 0, ""},
        {4, 0, ""},
        {7, 0, ""},
        {14, 0, ""},
        {17, 0, ""},
        {21, 0, ""},
        {31, 0, ""},
        {34, 0, ""},
        {36, 0, ""},
        {-1, 0, ""},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ZRepExportName(c.RepTp, c.RowTp), QLatin1String(c.Name)) << c.RepTp << "/" << c.RowTp;

    // Over types 0 to 40, only 24, 25, 27 and 28 may report that their export depends on the row
    // type.
    for (qint32 repTp = 0; repTp <= 40; ++repTp)
        EXPECT_EQ(ZRepExportNeedsRowTp(repTp), repTp == 24 || repTp == 25 || repTp == 27 || repTp == 28) << repTp;
    // Naming type 28 with row type 1 raises an input error with code 0 instead of giving an empty
    // name.
    try {
        ZRepExportName(28, 1);
        FAIL() << "type 28 by territory has no report";
    } catch (const EZInputError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Нереализованная функция!"));
        EXPECT_EQ(e.ErrorCode(), 0);
    }
}

TEST(ZDLLFNames, LibraryFileIsTheSharedObjectOfTheEdition)
{
    // The built library's path must end in the same file name the binding loads, or the loading
    // tests would exercise a differently named build.
    EXPECT_EQ(ZRepDLLFileName(), QStringLiteral("libVmRep6JD.so"));
    EXPECT_EQ(QFileInfo(QStringLiteral(VM_REPS_LIBRARY_FILE)).fileName(), ZRepDLLFileName());
}

// --- loading ------------------------------------------------------------------

TEST_F(ZDLLF, EveryNamedExportExistsInTheBuiltLibraryBut5_3ByTerritory)
{
    Install(VM_REPS_LIBRARY_FILE);
    Hold();
    // Each non-empty export name is looked up in the built library, and only the 5_3 by-territory
    // name is expected to be missing; type 28 with row type 1 is skipped because naming it throws.
    for (qint32 repTp = 0; repTp <= 40; ++repTp)
        for (qint32 rowTp : {1, 2}) {
            if (repTp == rtAB_6_3 && rowTp == 1)
                continue;
            // Types that ignore the row type are asked with 0, so such a type is looked up twice
            // under the same name.
            const QString name = ZRepExportName(repTp, ZRepExportNeedsRowTp(repTp) ? rowTp : 0);
            if (name.isEmpty())
                continue;
            const bool expected = name != QLatin1String("ShowModal_Rep_FR_AB_5_3_T");
            EXPECT_EQ(dlsym(FHeld, name.toLatin1().constData()) != nullptr, expected) << name.toStdString();
        }
}

// With nothing installed the load itself fails: a runtime error with code 0 whose text begins with
// the load-failure message, no box shown, and nothing left mapped.
TEST_F(ZDLLF, MissingLibraryIsALoadErrorAndNothingIsShown)
{
    TZRecordingMessageSink sink;
    TFakeAB report(2);
    try {
        ShowModal_RepDLL(rtAB_1_1, &report);
        FAIL() << "no library in the program folder";
    } catch (const EZRuntimeError &e) {
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("Ошибка при загрузке билиотеки libVmRep6JD.so!\r\nGetLastError reports: ")))
            << e.Message().toStdString();
        EXPECT_EQ(e.ErrorCode(), 0);
    }
    EXPECT_TRUE(sink.Shown().isEmpty());
    EXPECT_FALSE(IsLoaded(FPath));
}

// The stub build loads, but the lookup fails with the procedure-lookup message; the binding must
// still unload it and show nothing.
TEST_F(ZDLLF, LibraryWithoutFolderEntryFailsTheLookupAndIsUnloaded)
{
    Install(VM_REPS_STUB_FILE);
    TZRecordingMessageSink sink;
    TFakeF35 report;
    try {
        ShowModal_RepDLL(rtF7, &report);
        FAIL() << "the library has no folder entry";
    } catch (const EZRuntimeError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("GetProcAddress Fail.\r\nGetLastError reports: ")))
            << e.Message().toStdString();
        EXPECT_EQ(e.ErrorCode(), 0);
    }
    EXPECT_TRUE(sink.Shown().isEmpty());
    EXPECT_FALSE(IsLoaded(FPath));
}

TEST_F(ZDLLF, TypesWithoutExportFailAfterTheFolderWasGivenAndUnload)
{
    Install(VM_REPS_LIBRARY_FILE);
    struct TCase
    {
        qint32 RepTp;
        qint32 RowTp;
        QString Text;
        bool Input;
    };
    const QString procFail = QStringLiteral("GetProcAddress Fail.\r\nGetLastError reports: ");
    // Four cases have no export for that type and row type and give the lookup failure; 6_3 with
    // row type 1 throws the input error from naming, which the dynamic_cast check below tells
    // apart.
    const TCase cases[] = {
        {rtAB_2_1, 2, procFail, false},
        {99, 2, procFail, false},
        {rtAB_5_2, 3, procFail, false},
        {rtAB_5_3, 1, procFail, false},
        {rtAB_6_3, 1, QStringLiteral("Нереализованная функция!"), true},
    };
    for (const TCase &c : cases) {
        // Held each round so LibraryProgramPath can still reach the library after the failed show,
        // proving the folder was handed over even when no export was found.
        Hold();
        TFakeAB report(c.RowTp);
        try {
            ShowModal_RepDLL(c.RepTp, &report);
            ADD_FAILURE() << c.RepTp << " has no export";
        } catch (const EZRuntimeError &e) {
            EXPECT_TRUE(e.Message().startsWith(c.Text)) << c.RepTp << ": " << e.Message().toStdString();
            EXPECT_EQ(dynamic_cast<const EZInputError *>(&e) != nullptr, c.Input) << c.RepTp;
            EXPECT_EQ(e.ErrorCode(), 0);
        }
        EXPECT_EQ(LibraryProgramPath(), FFolder) << c.RepTp;
        Release();
        // After Release the binding must not keep a reference of its own, whichever error ended
        // the show.
        EXPECT_FALSE(IsLoaded(FPath)) << c.RepTp;
    }
}

TEST_F(ZDLLF, Form7Of2016ReceivesTheObjectsInTheirPlacesTwiceOver)
{
    Install(VM_REPS_LIBRARY_FILE);
    Hold();
    struct TSeen
    {
        // Starts at a non-null marker, so the null check below proves the body was really passed a
        // null form 7 object.
        ZRepIntf::TZRep_F7 *F7 = reinterpret_cast<ZRepIntf::TZRep_F7 *>(1);
        ZRepIntf::TZRep_F35 *F35 = nullptr;
        TZRepOptSet Options;
        QString Year;
        QString OrgName;
        QString Okpo;
    };
    int calls = 0;
    TSeen seen;
    SetF7_2016Body(
        [&](QWidget *, ZRepIntf::TZRep_F7 *AF7, ZRepIntf::TZRep_F35 *AF35, ZRepIntf::TZRep_SuppInfo_SysInfo *ASupp) {
            ++calls;
            seen.F7 = AF7;
            seen.F35 = AF35;
            QString beg, end, address;
            // Reading through the passed pointers shows that the client's own F35 and
            // supplementary objects reached the body.
            AF35->Get_Params(seen.Options, seen.Year, beg, end);
            ASupp->Get_Params(seen.OrgName, address, seen.Okpo);
            // Each of the two shows calls Load once, which is how Initialized reaches 2.
            AF35->Load(nullptr);
        });

    TFakeF35 f35;
    TFakeSuppInfo supp;
    // A second show after the first one's unload must behave the same, which the count of 2
    // confirms.
    ShowModal_RepDLL(rtF7_2016, nullptr, &f35, &supp);
    ShowModal_RepDLL(rtF7_2016, nullptr, &f35, &supp);

    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen.F7, nullptr);
    EXPECT_EQ(seen.F35, static_cast<ZRepIntf::TZRep_F35 *>(&f35));
    EXPECT_EQ(seen.Options, TZRepOptSet(rosOnlyF35));
    EXPECT_EQ(seen.Year, QStringLiteral("2025"));
    EXPECT_EQ(seen.OrgName, QStringLiteral("Областной онкологический диспансер"));
    EXPECT_EQ(seen.Okpo, QStringLiteral("01234567"));
    // Load went through the client's base to its RepInitialize.
    EXPECT_EQ(f35.Initialized, 2);
    EXPECT_FALSE(f35.HasTransferObject());
    EXPECT_EQ(LibraryProgramPath(), FFolder);

    SetF7_2016Body({});
    Release();
    EXPECT_FALSE(IsLoaded(FPath));
}

TEST_F(ZDLLF, ExceptionOfTheReportObjectPassesUnchangedAndTheLibraryIsUnloaded)
{
    Install(VM_REPS_LIBRARY_FILE);
    Hold();
    SetF7_2016Body([](QWidget *, ZRepIntf::TZRep_F7 *, ZRepIntf::TZRep_F35 *AF35, ZRepIntf::TZRep_SuppInfo_SysInfo *) {
        // The body calls the client object's Load_NextPart, which throws, so the exception leaves
        // through the library's frames.
        AF35->Load_NextPart();
    });
    TFakeF35 f35;
    f35.RaiseInNextPart = true;
    TFakeSuppInfo supp;
    try {
        ShowModal_RepDLL(rtF7_2016, nullptr, &f35, &supp);
        FAIL() << "the report object raised";
    } catch (const EZRuntimeError_VmSrTerminate &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Сеанс завершен сервером"));
        EXPECT_EQ(e.ErrorCode(), 8);
    }
    SetF7_2016Body({});
    Release();
    EXPECT_FALSE(IsLoaded(FPath));
}

// A report converts texts to and from the stored code page in the library's
// own code; nothing of that may keep the library mapped once it is freed.
TEST_F(ZDLLF, TextConversionInTheLibraryLeavesItUnloadable)
{
    Install(VM_REPS_LIBRARY_FILE);
    Hold();
    const auto toAnsi = Entry<decltype(&AnsiFromUnicode)>("_Z15AnsiFromUnicodeRK7QString");
    const auto fromAnsi = Entry<decltype(&UnicodeFromAnsi)>("_Z15UnicodeFromAnsiRK10QByteArray");
    QString converted;
    SetF7_2016Body([&](QWidget *, ZRepIntf::TZRep_F7 *, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *) {
        // The conversions run in the library's own copies of the functions, so whatever they set
        // up belongs to the library's image.
        converted = fromAnsi(toAnsi(QStringLiteral("Форма №7")));
    });
    TFakeF35 f35;
    TFakeSuppInfo supp;
    ShowModal_RepDLL(rtF7_2016, nullptr, &f35, &supp);
    EXPECT_EQ(converted, QStringLiteral("Форма №7"));
    SetF7_2016Body({});
    Release();
    EXPECT_FALSE(IsLoaded(FPath));
}

TEST_F(ZDLLF, ExceptionOfTheLibraryOutlivesTheLibrary)
{
    Install(VM_REPS_LIBRARY_FILE);
    Hold();
    // The library's width measuring raises with a text of its own image.
    const auto loadCharWidths =
        Entry<decltype(&ZLoad_CharWidths)>("_Z16ZLoad_CharWidthsRK7QStringibbRSt5arrayIiLm256EERiS5_");
    SetF7_2016Body(
        [loadCharWidths](QWidget *, ZRepIntf::TZRep_F7 *, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *) {
            TZCharWidths widths{};
            qint32 maxWidth = 0, dpi = 0;
            // The library's own loader is called, so the exception object is made by library code.
            loadCharWidths(QStringLiteral("Arial"), 0, false, false, widths, maxWidth, dpi);
        });
    TFakeF35 f35;
    TFakeSuppInfo supp;
    // catch (...) with an exception_ptr keeps the exception alive, whatever its type, past the
    // unload that follows.
    std::exception_ptr raised;
    try {
        ShowModal_RepDLL(rtF7_2016, nullptr, &f35, &supp);
    } catch (...) {
        raised = std::current_exception();
    }
    ASSERT_TRUE(raised);
    SetF7_2016Body({});
    Release();
    ASSERT_FALSE(IsLoaded(FPath));

    // Only now is the library's image gone: the exception must not need it.
    try {
        std::rethrow_exception(raised);
    } catch (const Exception &e) {
        // The message is read only after the unload, so its text must live outside the library's
        // unmapped image.
        EXPECT_EQ(ZExceptionMessage(e), QStringLiteral("Ошибка при выполнении процедуры ZLoad_CharWidths!"));
    }
}

TEST_F(ZDLLF, TheLibrarysFailuresBoxesAndDocumentsReachTheProgramsOwn)
{
    Install(VM_REPS_LIBRARY_FILE);
    Hold();
    // The library's own copies of the routines, as its preview and loads call them.
    const auto handleException = Entry<decltype(&ZHandleException)>("_Z16ZHandleExceptionRKSt9exception");
    const auto showErrorBox = Entry<decltype(&ZShowErrorBox)>("_Z13ZShowErrorBoxRK7QString");
    const auto openDocument = Entry<decltype(&ZOpenDocument)>("_Z13ZOpenDocumentRK7QString");
    SetF7_2016Body([&](QWidget *, ZRepIntf::TZRep_F7 *, ZRepIntf::TZRep_F35 *, ZRepIntf::TZRep_SuppInfo_SysInfo *) {
        handleException(EZOutputError(QStringLiteral("Не удалось создать файл PDF /нет/f7.pdf")));
        openDocument(QStringLiteral("/tmp/f7.xlsx"));
        showErrorBox(QStringLiteral("Неверный код территории!"));
    });
    QStringList handled;
    QStringList opened;
    // The previous handler and opener are saved so they can be put back once the show returns.
    const TZExceptionHandler previousHandler =
        ZSetExceptionHandler([&](const std::exception &e) { handled << ZExceptionMessage(e); });
    const TZDocumentOpener previousOpener = ZSetDocumentOpener([&](const QString &AFile) {
        opened << AFile;
        return true;
    });
    TZRecordingMessageSink sink;
    // A box of a sink of the library's own would wait for a click: closed,
    // the test fails instead of hanging.
    QTimer unanswered;
    unanswered.setSingleShot(true);
    QObject::connect(&unanswered, &QTimer::timeout, &VmTest::RejectOpenModals);
    // After ten seconds RejectOpenModals closes any box still open, so a box the library raised on
    // its own ends the wait instead of hanging the test.
    unanswered.start(10000);

    TFakeF35 f35;
    TFakeSuppInfo supp;
    ShowModal_RepDLL(rtF7_2016, nullptr, &f35, &supp);
    // Both are restored before any assertion, so a failing expectation cannot leave later tests
    // with this test's capturing lambdas.
    ZSetExceptionHandler(previousHandler);
    ZSetDocumentOpener(previousOpener);

    EXPECT_EQ(handled, QStringList{QStringLiteral("Не удалось создать файл PDF /нет/f7.pdf")});
    EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/f7.xlsx")});
    // Exactly one box reached the program's recording sink, and it carries the error box text.
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text, QStringLiteral("Неверный код территории!"));
    SetF7_2016Body({});
    Release();
    EXPECT_FALSE(IsLoaded(FPath));
}

} // namespace
