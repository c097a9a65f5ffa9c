/*
 * Shows the program's HTML help pages in a separate top-level window built around a QTextBrowser,
 * with back, forward, contents and close buttons. ZOpenHelpPage turns a topic into a page URL and
 * checks that the file exists. ZShowHelpWindow then reuses or creates a help window and calls
 * ShowPage. Every page the browser loads emits sourceChanged, which updates the window title and
 * runs FitPictures. FitPictures puts each picture in a centred block of its own and shrinks it to
 * the viewport width. The event filter runs FitPictures again whenever the viewport is resized.
 */
#include "session/ZHelpWindow.h"
#include "foundation/ZDialogs.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

const QString IndexPage = QStringLiteral("index.html");

QPushButton *AddButton(QHBoxLayout *ARow, const QString &ACaption)
{
    auto *button = new QPushButton(ACaption);
    button->setAutoDefault(false);
    ARow->addWidget(button);
    return button;
}

} // namespace

// Qt::Window makes this a separate top-level window even when an owner is given; the owner is
// still its parent widget.
TZHelpWindow::TZHelpWindow(QWidget *AOwner) : QWidget(AOwner, Qt::Window)
{
    setObjectName(QStringLiteral("ZHelpWindow"));
    // Closing the window destroys it, so a later request builds a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Помощь"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    QPushButton *back = AddButton(row, QStringLiteral("Назад"));
    QPushButton *forward = AddButton(row, QStringLiteral("Вперед"));
    QPushButton *contents = AddButton(row, QStringLiteral("Содержание"));
    row->addStretch();
    QPushButton *close = AddButton(row, QStringLiteral("Закрыть"));
    layout->addLayout(row);
    FBrowser = new QTextBrowser;
    // Pages of the guide open here; addresses outside it go to the desktop.
    FBrowser->setOpenExternalLinks(true);
    layout->addWidget(FBrowser);
    // The viewport is watched rather than the browser because the viewport's width is what
    // FitPictures fits pictures to.
    FBrowser->viewport()->installEventFilter(this);
    // The buttons start disabled; after that, the backwardAvailable and forwardAvailable signals
    // keep them in step with the browser's history.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(FBrowser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(FBrowser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    connect(back, &QPushButton::clicked, FBrowser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, FBrowser, &QTextBrowser::forward);
    connect(contents, &QPushButton::clicked, this, [this] { ShowPage(Page().resolved(QUrl(IndexPage))); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // sourceChanged also fires for link clicks and for back and forward, so those pages get their
    // title and fitted pictures too, not only pages opened through ShowPage.
    connect(FBrowser, &QTextBrowser::sourceChanged, this, [this] {
        ShowTitle();
        FitPictures();
    });
    resize(900, 640);
}

void TZHelpWindow::ShowPage(const QUrl &APage)
{
    FBrowser->setSource(APage);
    ShowTitle();
    // Raising and activating the window brings a reused window to the front when the request comes
    // from another window.
    show();
    raise();
    activateWindow();
    FBrowser->setFocus();
}

QUrl TZHelpWindow::Page() const
{
    return FBrowser->source();
}

void TZHelpWindow::ShowTitle()
{
    const QString title = FBrowser->documentTitle();
    // A page without a title leaves the plain caption; any other page gives "Помощь: " followed by
    // its title.
    setWindowTitle(title.isEmpty() ? QStringLiteral("Помощь") : QStringLiteral("Помощь: ") + title);
}

namespace {

// The natural size of a picture the page shows; empty when it is missing.
QSize PictureSize(QTextDocument &ADocument, const QString &AName)
{
    // The resource can come back either as an image or as raw bytes. The bytes are decoded on the
    // fallback line. A missing or undecodable picture gives a null image, whose size is empty.
    const QVariant picture = ADocument.resource(QTextDocument::ImageResource, QUrl(AName));
    if (picture.canConvert<QImage>() && !picture.value<QImage>().isNull())
        return picture.value<QImage>().size();
    return QImage::fromData(picture.toByteArray()).size();
}

// The positions of the page's pictures, last first.
QList<int> PicturePositions(const QTextDocument &ADocument)
{
    QList<int> positions;
    // A single image fragment can hold several adjacent pictures that share one format, one
    // character each, so every position in the fragment is listed. Prepending puts the last
    // picture first. Splitting blocks around a later picture then leaves the positions of the
    // earlier pictures unchanged. For pictures at 10 and 20, handling 20 first keeps 10 valid;
    // handling 10 first would move the other picture past 20.
    for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int k = 0; k < it.fragment().length(); ++k)
                    positions.prepend(it.fragment().position() + k);
    return positions;
}

} // namespace

void TZHelpWindow::FitPictures()
{
    QTextDocument &page = *FBrowser->document();
    // Available width is the viewport width less the document margin on both sides and 8 more
    // pixels. With an 880-pixel viewport and a margin of 4, that is 880 - 8 - 8 = 864.
    const qreal room = FBrowser->viewport()->width() - 2 * page.documentMargin() - 8;
    QTextCursor edit(&page);
    // All the block splits and format changes go into one edit block, so they form a single undo
    // step.
    edit.beginEditBlock();
    for (const int at : PicturePositions(page)) {
        QTextCursor cursor(&page);
        // The split after the picture is made first, while the picture is still at `at`. The split
        // before it then moves the cursor past the new separator, onto the picture. A picture
        // already alone in its block causes no insertion, so running this again on resize changes
        // only the sizes.
        cursor.setPosition(at + 1);
        if (!cursor.atBlockEnd())
            cursor.insertBlock();
        cursor.setPosition(at);
        if (!cursor.atBlockStart())
            cursor.insertBlock();
        QTextBlockFormat centred = cursor.blockFormat();
        centred.setAlignment(Qt::AlignHCenter);
        cursor.setBlockFormat(centred);
        // Selecting the one picture character does two jobs. It makes charFormat read the
        // picture's format, and it limits setCharFormat to that character.
        cursor.setPosition(cursor.position() + 1, QTextCursor::KeepAnchor);
        QTextImageFormat picture = cursor.charFormat().toImageFormat();
        const QSize natural = PictureSize(page, picture.name());
        // A picture whose size cannot be read stays centred but unscaled.
        if (natural.isEmpty())
            continue;
        // The scale is capped at 1, so pictures are only shrunk, and it always starts from the
        // natural size, so widening the window grows them back. With 864 pixels of room, a
        // 1200x600 picture gets 0.72 and becomes 864x432, while a 400-pixel-wide picture keeps its
        // size.
        const qreal scale = qMin<qreal>(1.0, room / natural.width());
        picture.setWidth(natural.width() * scale);
        picture.setHeight(natural.height() * scale);
        cursor.setCharFormat(picture);
    }
    edit.endEditBlock();
}

bool TZHelpWindow::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == FBrowser->viewport() && AEvent->type() == QEvent::Resize)
        FitPictures();
    // The event is always passed on, so the viewport still handles its own resize.
    return QWidget::eventFilter(AWatched, AEvent);
}

void TZHelpWindow::keyPressEvent(QKeyEvent *AEvent)
{
    // Only Esc with no modifiers closes the window; every other key, including Esc with a
    // modifier, goes to the base handler.
    if (AEvent->key() == Qt::Key_Escape && AEvent->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

TZHelpWindow *ZShowHelpWindow(const QUrl &APage)
{
    // A window over a modal one belongs to it: only there does it take input.
    QWidget *owner = QApplication::activeModalWidget();
    // The first help window whose parent is the current modal widget (or that has no parent when
    // nothing is modal) is kept. Every other help window is closed, so after this call at most one
    // help window remains.
    TZHelpWindow *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *open = qobject_cast<TZHelpWindow *>(w);
        if (!open || open == window)
            continue;
        if (!window && open->parentWidget() == owner)
            window = open;
        else
            open->close();
    }
    if (!window)
        window = new TZHelpWindow(owner);
    window->ShowPage(APage);
    return window;
}

void ZOpenHelpPage(qint32 ATopic, const QString &AFolder)
{
    const QUrl url = ZHelpUrl(ATopic, AFolder);
    // Only a local file is checked. When it is missing, the message names the folder with native
    // separators and the page's file name, and no window opens.
    if (!QFileInfo::exists(url.toLocalFile())) {
        ZShowInfo(QStringLiteral("Не найдено руководство пользователя: в папке ") + QDir::toNativeSeparators(AFolder)
                  + QStringLiteral(" нет страницы ") + url.fileName() + QStringLiteral("."));
        return;
    }
    ZShowHelpWindow(url);
}
