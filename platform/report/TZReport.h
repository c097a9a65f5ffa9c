#pragma once
// The band report engine: holds one template at a time, finds its objects
// by name and prepares pages from it. Several templates can be loaded one
// after another and prepared into one set of pages (appending), so one
// preview shows them all with running page numbers.
//
// Preparing a template page:
//   - a new prepared page; the report title (with its child chain) first,
//     then the page header, which repeats at the top of every further page;
//   - every data band prints once per record of its data set (or RowCount
//     times without one), each time followed by its child chain;
//   - the report summary and its child chain at the end.
// Every band passes the report's OnBeforePrint hook and its own, then is
// laid out when visible; a hidden band takes no space, but the chain goes on
// to its child. A band that does not fit below the last one starts a new
// page. Stretching memos grow to their text and stretching bands to their
// tallest object; objects marked stretch-to-band follow the band's bottom.
#include "platform/report/PreparedPages.h"
#include "platform/report/ReportObjects.h"
#include "platform/report/ReportTemplate.h"
#include <QHash>
#include <functional>

// A data set driven by the report while it prepares: First before the first
// record, Next after each printed record, Eof asked before each record.
class IZReportDataSource
{
public:
    virtual ~IZReportDataSource();
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() = 0;
};

// A data set whose records come from callbacks of the report class.
class TZUserDataSet : public IZReportDataSource
{
public:
    QString UserName;
    std::function<void()> OnFirst;
    std::function<void()> OnNext;
    std::function<void()> OnPrior;
    std::function<bool()> OnCheckEOF;

    void First() override;
    void Next() override;
    bool Eof() override;
};

class TZReport
{
public:
    TZReport();
    ~TZReport();
    TZReport(const TZReport &) = delete;
    TZReport &operator=(const TZReport &) = delete;

    // Replaces the template; the prepared pages stay. Raises EReportError
    // for a file that cannot be read or is not a valid template.
    void LoadFromFile(const QString &path);
    void LoadFromXml(const QByteArray &xml, const QString &source);
    QString FileName() const { return FFileName; }

    TZReportComponent *FindObject(const QString &name) const;
    TZBand *FindBand(const QString &name) const;
    TZMemo *FindMemo(const QString &name) const;
    TZLine *FindLine(const QString &name) const;
    TZRichText *FindRichText(const QString &name) const;
    TZReportPage *FindPage(const QString &name) const;
    const std::vector<std::unique_ptr<TZReportPage>> &Pages() const { return FPages; }

    // The data set of a data band; not owned.
    void SetDataSet(TZBand *band, IZReportDataSource *dataSet);
    IZReportDataSource *DataSet(const TZBand *band) const;

    // Called before every band is laid out (the report classes fill their
    // memos here), before the band's own hook.
    std::function<void(TZBand &)> OnBeforePrint;

    // Prepares the template: as a new set of pages, or appended to the
    // pages prepared before, numbering on from them.
    void PrepareReport(bool clearLastReport = true);
    TZPreparedPages &PreparedPages() { return FPrepared; }
    const TZPreparedPages &PreparedPages() const { return FPrepared; }

private:
    std::vector<std::unique_ptr<TZReportPage>> FPages;
    QHash<const TZBand *, IZReportDataSource *> FDataSets;
    TZPreparedPages FPrepared;
    QString FFileName;
};
