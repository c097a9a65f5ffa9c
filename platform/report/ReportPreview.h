#pragma once
// The preview window of a prepared report: pages one below the other in a
// scroll area, paging, zoom, text search, printing and PDF, a tool bar that
// derived previews extend, and a status bar with two panels.
#include "platform/report/PreparedPages.h"
#include <QDialog>
#include <QIcon>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QStatusBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class TZPreviewPage;

class TZReportPreview : public QDialog
{
    Q_OBJECT
public:
    // Tool bar image of the spare button that derived previews put to use.
    static constexpr int SpareButtonImage = 23;

    explicit TZReportPreview(QWidget *parent = nullptr);
    ~TZReportPreview() override;

    // The pages to show; not owned. Call again after the pages changed.
    void SetPreparedPages(const TZPreparedPages *pages);
    const TZPreparedPages *PreparedPages() const { return FPages; }

    int PageCount() const;
    int PageNo() const { return FPageNo; } // 1-based; 0 without pages
    void SetPageNo(int pageNo);
    void First();
    void Prior();
    void Next();
    void Last();

    double Zoom() const { return FZoom; }
    void SetZoom(double zoom);
    void ZoomIn();
    void ZoomOut();

    // Finds the text from the last place found on (ignoring case), shows
    // its page and marks it; at the end it starts over from the first page.
    bool Find(const QString &text);

    // Asks for the printer and prints; PrintTo prints the given pages
    // (1-based, inclusive) without asking.
    void Print();
    void PrintTo(QPrinter &printer, int fromPage = 0, int toPage = 0);
    // Asks for a file name and writes the pages into it as PDF.
    void ExportToPdf();

    // Replace the file and printer dialogs (tests, automation). The file
    // hook returns the chosen name or an empty text; the printer hook sets
    // the printer up and answers whether to print.
    using TFileNameHook = std::function<QString(QWidget *)>;
    using TPrintDialogHook = std::function<bool(QPrinter &, QWidget *)>;
    static TFileNameHook SetPdfFileNameHook(TFileNameHook hook);
    static TPrintDialogHook SetPrintDialogHook(TPrintDialogHook hook);

    QToolBar *ToolBar() const { return FToolBar; }
    // A tool button that the preview itself leaves hidden; its action shows it.
    QToolButton *SpareButton() const { return FSpareButton; }
    QAction *SpareAction() const { return FSpareAction; }
    QList<QIcon> &ToolImages() { return FImages; }
    // Gives each tool button the image its index names.
    void ApplyToolImages();
    QStatusBar *StatusBar() const { return FStatusBar; }
    QLabel *StatusPanel(int index) const;

protected:
    // Shows a failure of a print or PDF export; the preview stays open.
    virtual void ShowError(const std::exception &error);
    void keyPressEvent(QKeyEvent *event) override;
    // Sizes the pages for the screen the preview opens on and shows the
    // current one, as a zoom does.
    void showEvent(QShowEvent *event) override;

private:
    void Rebuild();
    void ScrollToPage();
    void UpdatePageLabel();
    void RunGuarded(const std::function<void()> &action);

    const TZPreparedPages *FPages = nullptr;
    int FPageNo = 0;
    double FZoom = 1.0;
    TZPagePosition FFound;
    QString FFoundText;

    QToolBar *FToolBar = nullptr;
    QToolButton *FSpareButton = nullptr;
    QAction *FSpareAction = nullptr;
    QList<QIcon> FImages;
    QLineEdit *FSearchEdit = nullptr;
    QLabel *FPageLabel = nullptr;
    QScrollArea *FViewer = nullptr;
    QWidget *FSheet = nullptr;
    QVBoxLayout *FSheetLayout = nullptr;
    QList<TZPreviewPage *> FPageWidgets;
    QStatusBar *FStatusBar = nullptr;
    QLabel *FPanels[2] = {nullptr, nullptr};
};
