/*
 * Two drug reports on one class: drugs used in treatment (report type 29) and patients with the
 * drugs used for them (type 30). Each subclass gives its template's memo names in column order.
 * TZFR_PREP finds those memos, sizes each column's longest one-line text from its memo width,
 * fills the memos as bands print, and writes the same rows to a workbook with the last column
 * wrapped at blanks.
 */
#include "reports_library/ZFR_PREP.h"
#include "reports_library/TZWorkbook.h"

namespace {

const int FZNum_Title = 1;

// Each report variant is created by its own name.
TZFRRegistrar Registrar1(QStringLiteral("TZFR_PREP_1"), [](QWidget *AAppHandle, const QString &AReportName) {
    return std::make_unique<TZFR_PREP_1>(AAppHandle, AReportName);
});
TZFRRegistrar Registrar2(QStringLiteral("TZFR_PREP_2"), [](QWidget *AAppHandle, const QString &AReportName) {
    return std::make_unique<TZFR_PREP_2>(AAppHandle, AReportName);
});

} // namespace

QStringList TZFR_PREP_1::ValueMemoNames() const
{
    // Column order 1..4 of the first report's table.
    return {QStringLiteral("Memo_PrepId"), QStringLiteral("Memo_PrepName"), QStringLiteral("Memo_PrepInall"),
            QStringLiteral("Memo_PrepUnitId")};
}

QStringList TZFR_PREP_2::ValueMemoNames() const
{
    return {QStringLiteral("Memo_FIO"),       QStringLiteral("Memo_BirthDate"),   QStringLiteral("Memo_Sex"),
            QStringLiteral("Memo_MapNumber"), QStringLiteral("Memo_TopId"),       QStringLiteral("Memo_PrepId"),
            QStringLiteral("Memo_PrepName"),  QStringLiteral("Memo_CourseCount"), QStringLiteral("Memo_PrepDose"),
            QStringLiteral("Memo_PrepUnitId")};
}

TZFR_PREP::TZFR_PREP(QWidget *AAppHandle, const QString &AReportName)
    : TZFR_List<TZQROBJ_PREP>(AAppHandle, AReportName, QStringLiteral("frxUDS_PREP"), 1)
{}

TZFR_PREP::~TZFR_PREP() = default;

void TZFR_PREP::Load(ZRepIntf::TZRep_Prep *AZRep)
{
    TZFR_List<TZQROBJ_PREP>::Load(AZRep);
    const TZMemo *measured = nullptr;
    // Every memo found is set plain, and the first one found gives the font the lengths below are
    // measured by.
    for (TZMemo *memo : FMemo_Value)
        if (memo) {
            SetPlain(memo);
            measured = measured ? measured : memo;
        }
    if (measured) {
        FFont = ZMeasureFont(measured->Font);
        // The width divided by the widest character, plus one. For example, 200 pixels at 10
        // pixels wide gives 21; a text of 21 characters or more is then wrapped in Excel.
        for (int i = 1; i <= MaxCols; ++i)
            if (FMemo_Value[i])
                FMemo_MaxLength[i] = qint32(FMemo_Value[i]->Width) / FFont.MaxWidth + 1;
    }
    FZRep->Load(FQROBJ.get());
    // Clamped to 0..MaxCols: LastCol 3 gives 4 columns, and -1 gives none.
    FColCount = qBound(0, FQROBJ->LastCol + 1, MaxCols);
    switch (FQROBJ->RepTp) {
    case 29:
        FPreviewCaption = QStringLiteral("Препараты, использованные при лечении");
        break;
    case 30:
        FPreviewCaption = QStringLiteral("Список пациентов и использованных при их лечении препаратов");
        break;
    default:
        // Any other report type gets no preview caption.
        FPreviewCaption.clear();
    }
    FMemo_T_Header->Text = FQROBJ->QRLabel_T_Header_Caption;
}

void TZFR_PREP::FindObjects()
{
    const QStringList names = ValueMemoNames();
    static const QStringList typed{QStringLiteral("Memo_MapNumber"), QStringLiteral("Memo_TopId"),
                                   QStringLiteral("Memo_PrepId"), QStringLiteral("Memo_PrepUnitId")};
    // Recomputed on each search so the column set follows the memo names. Columns past the names,
    // or whose memo the template lacks, keep a null memo and are skipped when the memos are
    // filled.
    FTypedColumns.clear();
    for (int i = 1; i <= MaxCols; ++i) {
        FMemo_Value[i] = i <= names.size() ? Report()->FindMemo(names[i - 1]) : nullptr;
        // value() gives an empty name past the list's end, which is never among the typed names.
        if (typed.contains(names.value(i - 1)))
            FTypedColumns.insert(i);
    }
}

void TZFR_PREP::BeforePrint(TZBand &)
{
    for (int i = 1; i <= MaxCols; ++i)
        if (FMemo_Value[i])
            FMemo_Value[i]->Text = FQROBJ->QRLabel_Value_Caption[i];
}

// --- Excel load -------------------------------------------------------------

void TZFR_PREP::LoadToExcel(const QVariant &AExcelApp)
{
    const qint32 repTp = FQROBJ->RepTp;
    // Only types 29 and 30 have a workbook template; any other type is refused as a template not
    // found.
    const QString base = repTp == 29 ? QStringLiteral("PREP_1_") : repTp == 30 ? QStringLiteral("PREP_2_") : QString();
    const std::unique_ptr<TZWorkbook> workbook = base.isEmpty() ? nullptr : ExcelAddWorkbook(base);
    if (!workbook) {
        if (base.isEmpty())
            Refuse(ZTemplateNotFound(QString()));
        return;
    }
    Load(FZRep);
    TZWorksheet &sheet = workbook->WorkSheets(1);
    // The table starts on row 8 of the first workbook and on row 9 of the second. row starts one
    // above, because each record is written below it.
    const int firstRow = repTp == 29 ? 8 : 9;
    sheet.SetCell(FZNum_Title, 1, FQROBJ->QRLabel_T_Header_Caption);
    FFont = ZMeasureCellFont(sheet, firstRow, 1);
    int row = firstRow - 1;
    qint32 lineCount = 0;
    while (NextExcelRecord(lineCount))
        WriteRecord(sheet, row, lineCount);
    // Frames only the columns this report object fills.
    ZFrameTable(sheet, firstRow, row, FColCount);
    ExcelActivate(AExcelApp, *workbook);
}

void TZFR_PREP::WriteRecord(TZWorksheet &ASheet, int &ARow, qint32 ALineCount)
{
    // With no columns, nothing is written and the row stays where it is.
    if (FColCount < 1)
        return;
    QString &last = FQROBJ->QRLabel_Value_Caption[FColCount];
    const TZMemo *lastMemo = FMemo_Value[FColCount];
    QSet<int> textColumns = FTypedColumns;
    // Only the last column is wrapped, once its text reaches the column's one-line length. The
    // wrapped column joins the text columns so its pieces stay parts of one text, and the record
    // grows to the wrapped line count when that is larger.
    if (lastMemo && last.size() >= FMemo_MaxLength[FColCount]) {
        qint32 lines = 1;
        last = ZWrapAtBlanks(last, FFont, qint32(lastMemo->Width) - FFont.WrapMargin, lines);
        ALineCount = qMax(ALineCount, lines);
        textColumns.insert(FColCount);
    }
    QStringList texts;
    for (int i = 1; i <= FColCount; ++i)
        texts << FQROBJ->QRLabel_Value_Caption[i];
    ZWriteRecordLines(ASheet, ARow, texts, ALineCount, true, textColumns);
}
