/*
 * Shows prepared pages in a dialog: one TZPreviewPage widget per page, stacked in a vertical
 * layout inside a scroll area, each drawing its page through ZRenderPage at the current zoom.
 * SetPreparedPages must be called first, and again after the pages change, because Rebuild creates
 * the widgets from the page count at that moment and each widget keeps a reference to the page
 * set. Paging, zooming and searching all end in ScrollToPage, which moves the scroll bar to the
 * current page's widget. Tool bar actions run inside RunGuarded, so a failing print or PDF export
 * shows a message instead of throwing out of the slot. The file and printer dialogs can be
 * replaced through static hooks.
 */
#include "platform/report/ReportPreview.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/UserFolders.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ZSaveFileName.h"
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Zoom is clamped to 0.25..4. Each step multiplies or divides by 1.25, so from 1.0 six steps in
// reach about 3.81 and the seventh is clamped to 4.0.
constexpr double MinZoom = 0.25;
constexpr double MaxZoom = 4.0;
constexpr double ZoomStep = 1.25;
// Pixel spacing between page widgets; ScrollToPage also uses it so that the gap above the current
// page stays visible.
constexpr int PageGap = 10;

// A function-local static holds the hook. While it is empty, the real save dialog is used.
TZReportPreview::TFileNameHook &PdfFileNameHook()
{
    static TZReportPreview::TFileNameHook hook;
    return hook;
}

TZReportPreview::TPrintDialogHook &PrintDialogHook()
{
    static TZReportPreview::TPrintDialogHook hook;
    return hook;
}

QString PdfFilter()
{
    return QStringLiteral("Файлы PDF (*.pdf)");
}

// Returns the hook's answer when a hook is set, otherwise asks through the save dialog in the
// documents folder; an empty result means the user cancelled.
QString AskPdfFileName(QWidget *parent)
{
    if (PdfFileNameHook())
        return PdfFileNameHook()(parent);
    return ZAskSaveFileName(parent, QStringLiteral("Экспорт в PDF"), ZDocumentsDir(), PdfFilter(),
                            QStringLiteral("pdf"));
}

// The hook gets the same printer, so it can set the range, the output file and the copies before
// answering whether to print.
bool AskPrinter(QPrinter &printer, QWidget *parent)
{
    if (PrintDialogHook())
        return PrintDialogHook()(printer, parent);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

// One page of the viewer, drawn from the page model at the zoom. It keeps
// the page's number, not the page, so pages prepared anew never dangle.
class TZPreviewPage : public QWidget
{
public:
    TZPreviewPage(const TZPreparedPages &pages, int index, QWidget *parent)
        : QWidget(parent), FPages(pages), FIndex(index)
    {}

    // The fixed size is the page size in template pixels times Scale(). For example, a page 800
    // pixels wide at zoom 1 on a 144 dpi screen becomes 1200 widget pixels.
    void SetZoom(double zoom)
    {
        FZoom = zoom;
        // The page set may have fewer pages than when this widget was made, up to the next
        // Rebuild. In that case the size is left unchanged.
        if (FIndex < FPages.Count())
            setFixedSize((FPages.Page(FIndex).SizePixels() * Scale()).toSize());
        update();
    }

    void SetMark(const QRectF &rect)
    {
        FMark = rect;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (FIndex >= FPages.Count())
            return;
        ZRenderPage(painter, FPages.Page(FIndex), Scale());
        // ZRenderPage restores the painter, so the rectangle of the found item, given in template
        // pixels, is scaled here again before the translucent highlight is drawn.
        if (!FMark.isNull()) {
            painter.scale(Scale(), Scale());
            painter.fillRect(FMark, QColor(255, 200, 0, 90));
        }
    }

private:
    // Combines the user's zoom with the screen's logical dpi, so zoom 1 shows the page at its
    // physical size on any screen.
    double Scale() const { return FZoom * logicalDpiX() / ZReportDpi; }

    const TZPreparedPages &FPages;
    int FIndex;
    double FZoom = 1.0;
    QRectF FMark;
};

TZReportPreview::TZReportPreview(QWidget *parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    resize(900, 700);
    // Fills the image list up to index SpareButtonImage with null icons, so ApplyToolImages always
    // finds that index.
    for (int i = 0; i <= SpareButtonImage; ++i)
        FImages.append(QIcon());

    FToolBar = new QToolBar(this);
    // Creates each tool bar action with its tooltip and optional shortcut. Its slot runs inside
    // RunGuarded, so an exception from printing or export becomes a message box.
    auto addAction = [this](const QString &text, const QKeySequence &key, auto slot) {
        QAction *action = FToolBar->addAction(text);
        action->setToolTip(text);
        if (!key.isEmpty())
            action->setShortcut(key);
        connect(action, &QAction::triggered, this, [this, slot] { RunGuarded([this, slot] { (this->*slot)(); }); });
        return action;
    };
    addAction(QStringLiteral("Печать"), QKeySequence::Print, &TZReportPreview::Print);
    addAction(QStringLiteral("PDF"), QKeySequence(), &TZReportPreview::ExportToPdf);
    // The spare button stays hidden through its action until a derived preview shows it.
    FSpareButton = new QToolButton(FToolBar);
    FSpareButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FSpareAction = FToolBar->addWidget(FSpareButton);
    FSpareAction->setVisible(false);
    FToolBar->addSeparator();
    addAction(QStringLiteral("Увеличить"), QKeySequence::ZoomIn, &TZReportPreview::ZoomIn);
    addAction(QStringLiteral("Уменьшить"), QKeySequence::ZoomOut, &TZReportPreview::ZoomOut);
    FToolBar->addSeparator();
    addAction(QStringLiteral("Первая"), QKeySequence(), &TZReportPreview::First);
    addAction(QStringLiteral("Предыдущая"), QKeySequence(), &TZReportPreview::Prior);
    FPageLabel = new QLabel(FToolBar);
    FToolBar->addWidget(FPageLabel);
    addAction(QStringLiteral("Следующая"), QKeySequence(), &TZReportPreview::Next);
    addAction(QStringLiteral("Последняя"), QKeySequence(), &TZReportPreview::Last);
    FToolBar->addSeparator();
    FSearchEdit = new QLineEdit(FToolBar);
    FSearchEdit->setPlaceholderText(QStringLiteral("Поиск"));
    FSearchEdit->setMaximumWidth(200);
    FToolBar->addWidget(FSearchEdit);
    // Enter in the search box searches again. Repeating the same text continues after the last
    // place found.
    connect(FSearchEdit, &QLineEdit::returnPressed, this, [this] { Find(FSearchEdit->text()); });

    FViewer = new QScrollArea(this);
    FViewer->setBackgroundRole(QPalette::Dark);
    FViewer->setAlignment(Qt::AlignHCenter);
    FSheet = new QWidget(FViewer);
    FSheetLayout = new QVBoxLayout(FSheet);
    FSheetLayout->setSpacing(PageGap);
    FSheetLayout->setAlignment(Qt::AlignHCenter);
    FViewer->setWidget(FSheet);
    // A resizable sheet lets the layout center narrow pages horizontally within the viewport.
    FViewer->setWidgetResizable(true);

    FStatusBar = new QStatusBar(this);
    FStatusBar->setSizeGripEnabled(false);
    // Panel 0 has a width of its own, panel 1 takes the rest of the bar.
    FPanels[0] = new QLabel(FStatusBar);
    FPanels[0]->setFixedWidth(300);
    FStatusBar->addWidget(FPanels[0]);
    FPanels[1] = new QLabel(FStatusBar);
    FStatusBar->addWidget(FPanels[1], 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FToolBar);
    layout->addWidget(FViewer, 1);
    layout->addWidget(FStatusBar);
    // Shows " 0 из 0 " until pages are set.
    UpdatePageLabel();
}

TZReportPreview::~TZReportPreview() = default;

TZReportPreview::TFileNameHook TZReportPreview::SetPdfFileNameHook(TFileNameHook hook)
{
    // Returns the previous hook, so a caller can put it back when done.
    return std::exchange(PdfFileNameHook(), std::move(hook));
}

TZReportPreview::TPrintDialogHook TZReportPreview::SetPrintDialogHook(TPrintDialogHook hook)
{
    return std::exchange(PrintDialogHook(), std::move(hook));
}

// The old found position belongs to the old pages, so it is dropped before the widgets are
// rebuilt. The current page is reset to 1, or to 0 without pages; the view does not scroll.
void TZReportPreview::SetPreparedPages(const TZPreparedPages *pages)
{
    FPages = pages;
    FFound = {};
    Rebuild();
    FPageNo = PageCount() > 0 ? 1 : 0;
    UpdatePageLabel();
}

int TZReportPreview::PageCount() const
{
    return FPages ? FPages->Count() : 0;
}

void TZReportPreview::Rebuild()
{
    // Deleting the old widgets also removes them from the sheet layout, so the new pages take
    // their places in order.
    qDeleteAll(FPageWidgets);
    FPageWidgets.clear();
    for (int i = 0; i < PageCount(); ++i) {
        auto *page = new TZPreviewPage(*FPages, i, FSheet);
        page->SetZoom(FZoom);
        FSheetLayout->addWidget(page, 0, Qt::AlignHCenter);
        FPageWidgets.append(page);
    }
}

// Out-of-range numbers are clamped, so Prior on page 1 stays on page 1 and Next on the last page
// stays there.
void TZReportPreview::SetPageNo(int pageNo)
{
    if (PageCount() == 0)
        return;
    FPageNo = qBound(1, pageNo, PageCount());
    UpdatePageLabel();
    ScrollToPage();
}

void TZReportPreview::First()
{
    SetPageNo(1);
}

void TZReportPreview::Prior()
{
    SetPageNo(FPageNo - 1);
}

void TZReportPreview::Next()
{
    SetPageNo(FPageNo + 1);
}

void TZReportPreview::Last()
{
    SetPageNo(PageCount());
}

void TZReportPreview::SetZoom(double zoom)
{
    FZoom = qBound(MinZoom, zoom, MaxZoom);
    for (TZPreviewPage *page : FPageWidgets)
        page->SetZoom(FZoom);
    ScrollToPage();
}

void TZReportPreview::ZoomIn()
{
    SetZoom(FZoom * ZoomStep);
}

void TZReportPreview::ZoomOut()
{
    SetZoom(FZoom / ZoomStep);
}

// adjustSize makes the layout place the widgets first, so y() reflects the current zoom before the
// scroll bar is set.
void TZReportPreview::ScrollToPage()
{
    if (FPageNo < 1 || FPageNo > FPageWidgets.size())
        return;
    FSheet->adjustSize();
    FViewer->verticalScrollBar()->setValue(FPageWidgets[FPageNo - 1]->y() - PageGap);
}

void TZReportPreview::UpdatePageLabel()
{
    FPageLabel->setText(QStringLiteral(" %1 из %2 ").arg(FPageNo).arg(PageCount()));
}

// Continues from the last hit only when the text matches the previous search, ignoring case; new
// text starts at the beginning. If nothing is found after the last hit, the search runs once more
// from the start, which gives a wrap-around.
bool TZReportPreview::Find(const QString &text)
{
    if (!FPages)
        return false;
    const TZPagePosition after = text.compare(FFoundText, Qt::CaseInsensitive) == 0 ? FFound : TZPagePosition{};
    TZPagePosition found = FPages->Find(text, after);
    if (!found.Valid() && after.Valid())
        found = FPages->Find(text);
    // Clears the previous highlight before FFound is replaced, so only one mark is ever shown.
    if (FFound.Valid() && FFound.Page < FPageWidgets.size())
        FPageWidgets[FFound.Page]->SetMark({});
    FFound = found;
    FFoundText = text;
    if (!found.Valid() || found.Page >= FPageWidgets.size()) {
        FFound = {};
        FStatusBar->showMessage(QStringLiteral("Текст не найден"), 3000);
        return false;
    }
    // found.Page is zero-based while SetPageNo takes a 1-based number.
    FPageWidgets[found.Page]->SetMark(FPages->Page(found.Page).Items.at(found.Item).Rect);
    SetPageNo(found.Page + 1);
    return true;
}

void TZReportPreview::Print()
{
    if (PageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // Offers the whole document as the range in the dialog.
    printer.setFromTo(1, PageCount());
    if (!AskPrinter(printer, this))
        return;
    // Printing to a file writes a PDF file under a name that says so.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        const QString fileName = ZSaveFileNameWithSuffix(this, QStringLiteral("Печать в файл"),
                                                         printer.outputFileName(), PdfFilter(), QStringLiteral("pdf"));
        if (fileName.isEmpty())
            return;
        printer.setOutputFileName(fileName);
    }
    // When the user chose all pages or a selection instead of a page range, every page is printed.
    const bool range = printer.printRange() == QPrinter::PageRange;
    PrintTo(printer, range ? printer.fromPage() : 1, range ? printer.toPage() : PageCount());
}

// Zero or negative bounds mean the first and last pages. The 1-based numbers are turned into
// zero-based ones for ZPrintPages, which also clamps them.
void TZReportPreview::PrintTo(QPrinter &printer, int fromPage, int toPage)
{
    if (PageCount() == 0)
        return;
    if (fromPage <= 0)
        fromPage = 1;
    if (toPage <= 0)
        toPage = PageCount();
    ZPrintPages(printer, *FPages, fromPage - 1, toPage - 1);
}

void TZReportPreview::ExportToPdf()
{
    if (PageCount() == 0)
        return;
    const QString fileName = AskPdfFileName(this);
    if (fileName.isEmpty())
        return;
    // The wait cursor is restored by the guard when the function is left, which also happens when
    // ZExportToPdf throws into RunGuarded.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = ZFinally([] { QApplication::restoreOverrideCursor(); });
    ZExportToPdf(*FPages, fileName);
}

void TZReportPreview::ApplyToolImages()
{
    FSpareButton->setIcon(FImages.value(SpareButtonImage));
}

// Any index other than 0 or 1 gives nullptr.
QLabel *TZReportPreview::StatusPanel(int index) const
{
    return (index == 0 || index == 1) ? FPanels[index] : nullptr;
}

void TZReportPreview::ShowError(const std::exception &error)
{
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(error.what()));
}

void TZReportPreview::RunGuarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &error) {
        ShowError(error);
    }
}

// The logical dpi may only be right once the dialog is on its screen. Calling SetZoom again
// resizes the pages for that screen and scrolls to the current page.
void TZReportPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    SetZoom(FZoom);
}

// Handled keys are accepted. Any other key, other than the find shortcut, goes to QDialog, so
// Escape still closes the preview.
void TZReportPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        Next();
        break;
    case Qt::Key_PageUp:
        Prior();
        break;
    case Qt::Key_Home:
        // Home and End only page with Ctrl held. Without Ctrl the event is still accepted, so the
        // dialog does not get it.
        if (event->modifiers() & Qt::ControlModifier)
            First();
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier)
            Last();
        break;
    default:
        if (event->matches(QKeySequence::Find)) {
            FSearchEdit->setFocus();
            FSearchEdit->selectAll();
            break;
        }
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
}
