#include "foundation/ZWinUtils.h"
#include "codec/ZSystem.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/UserFolders.h"
#include "platform/win/WinUtils.h"
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>

namespace {

void SendKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    if (QWidget *now = QApplication::focusWidget()) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(now, &release);
    }
}

bool IsShown(const QWidget *w)
{
    return w && !w->isHidden();
}

} // namespace

void ZSendTab()
{
    SendKey(Qt::Key_Tab, Qt::NoModifier);
}

void ZSendShiftTab()
{
    SendKey(Qt::Key_Backtab, Qt::ShiftModifier);
}

void ZTabIntoPageControl(QTabWidget *pageControl)
{
    if (!pageControl || pageControl->isHidden() || !pageControl->isEnabled())
        return;
    pageControl->setFocus(Qt::OtherFocusReason);
    QWidget *page = pageControl->currentWidget();
    if (!page)
        return;
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w))
            break;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool ZIsCtrlLetterKey(const QKeyEvent *event, int latinKey)
{
    // The Russian layout's letters on the keys of A to Z.
    static constexpr char16_t russianOnLatin[] = u"ФИСВУАПРШОЛДЬТЩЗЙКЫЕГМЦЧНЯ";
    const Qt::KeyboardModifiers shiftState =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (shiftState != Qt::ControlModifier)
        return false;
    if (event->key() == latinKey)
        return true;
    return latinKey >= Qt::Key_A && latinKey <= Qt::Key_Z && event->key() == int(russianOnLatin[latinKey - Qt::Key_A]);
}

void ZBeepOnChar(QChar key)
{
    if (key.unicode() >= 32)
        QApplication::beep();
}

void ZSetDoubleBuffered(QWidget *, bool) {}

void ZSetDoubleBufferedDeep(QWidget *, const QStringList &, bool, bool) {}

void ZGetTempPath(QString &path)
{
    path = ZWinTempPath();
}

bool ZRunProgram(const QString &path, const QStringList &params, int, bool wait)
{
    QString error;
    if (!ZWinStartProgram(path, params, wait, error))
        throw EZRuntimeError(QStringLiteral("Ошибка при запуске приложения ") + path + QStringLiteral("\r\n") + error);
    return true;
}

qint32 ZSumValuesOfPanels(const QList<qint32> &values, const QList<QWidget *> &panels, bool visible)
{
    qint32 sum = 0;
    for (int i = 0; i < values.size() && i < panels.size(); ++i)
        if (panels[i] && IsShown(panels[i]) == visible)
            sum += values[i];
    return sum;
}

qint32 ZSumHeightsOfPanels(const QList<QWidget *> &panels, int mode)
{
    qint32 sum = 0;
    for (QWidget *panel : panels) {
        if (!panel)
            continue;
        if (mode == -1 || (mode == 1) == IsShown(panel))
            sum += panel->height();
    }
    return sum;
}

void ZSetPanelsProp(const QList<QWidget *> &panels, const char *propName, const QVariant &value)
{
    for (QWidget *panel : panels)
        if (panel)
            panel->setProperty(propName, value);
}

namespace {
// Set on a dialog while ZExecModal runs it, and on a form while a child is
// shown in its place.
const char *const HidingKeepsLoop = "zHidingKeepsLoop";
const char *const HiddenForChild = "zHiddenForChild";
const char *const FittedToScreen = "zFittedToScreen";
// Room for the window frame that the window system adds.
const QSize WindowFrame(16, 40);

bool HidingEndsItsLoop(QWidget *form)
{
    auto *dialog = qobject_cast<QDialog *>(form);
    return dialog && dialog->testAttribute(Qt::WA_ShowModal) && !dialog->property(HidingKeepsLoop).toBool();
}

// Ends a modal loop when its dialog is hidden other than for a child (a
// minimised window gets only spontaneous hide events and stays running).
class TEndLoopOnHide : public QObject
{
public:
    explicit TEndLoopOnHide(QEventLoop &loop) : FLoop(loop) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && !event->spontaneous() && !watched->property(HiddenForChild).toBool())
            FLoop.quit();
        return false;
    }

private:
    QEventLoop &FLoop;
};

// A hidden form is laid out only when it shows: its layouts, the nested
// ones too, take the form's size at once, parents first, so that its scroll
// areas have their own.
void LayOutNow(QWidget *form)
{
    QList<QWidget *> widgets{form};
    widgets += form->findChildren<QWidget *>();
    for (QWidget *widget : widgets)
        if (widget->layout() && (widget == form || !widget->isWindow())) {
            widget->layout()->activate();
            widget->layout()->setGeometry(widget->contentsRect());
        }
}

// Once per form: grows it to show its whole content, within the screen's
// work area, and centres it there. A maximised form stays as it is.
void ZFitToScreen(QWidget *form)
{
    if (form->property(FittedToScreen).toBool() || form->isMaximized())
        return;
    form->setProperty(FittedToScreen, true);
    const QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    form->ensurePolished();
    if (form->layout())
        form->layout()->activate();
    const QSize limit = area.size() - WindowFrame;
    const auto fit = [&](const QSize &wanted) {
        form->resize(wanted.boundedTo(limit).expandedTo(form->minimumSize().boundedTo(area.size())));
        LayOutNow(form);
    };
    fit(form->size().expandedTo(form->sizeHint()).expandedTo(form->minimumSizeHint()));
    // A scrolled page shows whole as far as the screen allows. The viewport
    // of a form not shown yet is not laid out: the page's room is the
    // scroll area's own, within its frame.
    QSize more(0, 0);
    for (const QScrollArea *scroll : form->findChildren<QScrollArea *>())
        if (scroll->widget() && scroll->isVisibleTo(form))
            more = more.expandedTo(scroll->widget()->sizeHint() - scroll->maximumViewportSize());
    fit(form->size() + more.expandedTo(QSize(0, 0)));
    const QSize size = form->size();
    form->move(area.left() + (area.width() - size.width() - WindowFrame.width()) / 2,
               area.top() + (area.height() - size.height() - WindowFrame.height()) / 2);
}

} // namespace

void ZKeepOnScreen(QWidget *form)
{
    if (form->isMaximized() || form->isFullScreen())
        return;
    const QScreen *screen = QGuiApplication::screenAt(form->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The window's frame: its title bar above it, its borders around it.
    const QRect room =
        screen->availableGeometry().adjusted(WindowFrame.width() / 2, WindowFrame.height() - WindowFrame.width() / 2,
                                             -WindowFrame.width() / 2, -WindowFrame.width() / 2);
    const QSize size = form->size().boundedTo(room.size());
    const int x = qBound(room.left(), form->x(), room.right() + 1 - size.width());
    const int y = qBound(room.top(), form->y(), room.bottom() + 1 - size.height());
    form->setGeometry(QRect(QPoint(x, y), size));
}

int ZTitleBarWidth(const QString &title, const QFont &font)
{
    constexpr int windowButtons = 140;
    QFont bold = font;
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + windowButtons;
}

void ZRunHidingParent(QWidget *form, const std::function<void()> &showChild)
{
    // A form not shown (an editor opened over a card not yet shown) is
    // neither hidden nor shown afterwards: shown, it would be an ordinary
    // window when it is run modally later.
    if (!form || !form->isVisible() || HidingEndsItsLoop(form)) {
        showChild();
        return;
    }
    const QPointer<QWidget> guard(form);
    form->setProperty(HiddenForChild, true);
    form->hide();
    const auto showAgain = ZFinally([&guard] {
        if (!guard)
            return;
        guard->show();
        guard->setProperty(HiddenForChild, QVariant());
    });
    showChild();
}

int ZShowModalHidingParent(QWidget *form, QDialog *modalForm)
{
    int result = QDialog::Rejected;
    ZRunHidingParent(form, [&] { result = modalForm->exec(); });
    return result;
}

// At its first showing the dialog is fitted to the screen.
int ZExecModal(QDialog *dialog)
{
    const QPointer<QDialog> guard(dialog);
    const bool wasShowModal = dialog->testAttribute(Qt::WA_ShowModal);
    dialog->setAttribute(Qt::WA_ShowModal, true);
    dialog->setResult(QDialog::Rejected);
    QEventLoop loop;
    TEndLoopOnHide endOnHide(loop);
    dialog->installEventFilter(&endOnHide);
    QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog->setProperty(HidingKeepsLoop, true);
    ZFitToScreen(dialog);
    dialog->show();
    if (dialog->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!guard)
        return QDialog::Rejected;
    dialog->removeEventFilter(&endOnHide);
    dialog->setProperty(HidingKeepsLoop, QVariant());
    dialog->setAttribute(Qt::WA_ShowModal, wasShowModal);
    return dialog->result();
}

void ZSetControlsVisible(const QList<QWidget *> &controls, bool visible)
{
    for (QWidget *control : controls)
        if (control)
            control->setVisible(visible);
}

bool ZOpenFileDialog(const QString &title, const QString &filter, const QString &initialDir, QString &fileName)
{
    // A folder the user cannot have (a drive letter of another system) gives
    // his documents.
    const QString dir = !initialDir.isEmpty() && QDir(initialDir).exists() ? initialDir : ZDocumentsDir();
    QFileDialog dialog(QApplication::activeWindow(), title, dir, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().first();
    return true;
}

void ZJoinPath(const QString &first, const QString &second, bool trailing, QString &path, QChar delimiter)
{
    if (first.isEmpty())
        path = second;
    else if (second.isEmpty())
        path = first;
    else {
        const bool endsWith = first.endsWith(delimiter);
        const bool startsWith = second.startsWith(delimiter);
        if (endsWith && startsWith)
            path = first + second.mid(1);
        else if (endsWith || startsWith)
            path = first + second;
        else
            path = first + delimiter + second;
    }
    if (trailing && !path.isEmpty() && !path.endsWith(delimiter))
        path += delimiter;
}

void ZExtractParentDir(const QString &dir, QString &parent)
{
    QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    parent = QFileInfo(path).absolutePath();
}

bool ZIsSamePath(const QString &first, const QString &second)
{
    if (first.isEmpty() || second.isEmpty())
        return first.isEmpty() && second.isEmpty();
    const QString a = QFileInfo(first).canonicalFilePath();
    const QString b = QFileInfo(second).canonicalFilePath();
    return !a.isEmpty() && a == b;
}

QString ZChildDirNameIgnoringCase(const QString &dir, const QString &name)
{
    if (dir.isEmpty())
        return name;
    const QStringList children = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &child : children)
        if (child.compare(name, Qt::CaseInsensitive) == 0)
            return child;
    return name;
}

TZResult ZCreateFileWithDir(const QString &fileName, bool raise)
{
    QString error;
    const QString dir = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(dir))
        error = QStringLiteral("Ошибка при создании директории ") + dir;
    else {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            error =
                QStringLiteral("Ошибка при создании файла ") + fileName + QStringLiteral("\r\n") + file.errorString();
    }
    if (error.isEmpty())
        return {};
    if (raise)
        throw EZRuntimeError(error);
    return TZResult::Refused(error);
}

std::unique_ptr<QBuffer> ZVariantToMemoryStream(const QVariant &bytes)
{
    if (bytes.typeId() != QMetaType::QByteArray)
        return nullptr;
    auto stream = std::make_unique<QBuffer>();
    stream->setData(bytes.toByteArray());
    if (!stream->open(QIODevice::ReadWrite))
        return nullptr;
    stream->seek(0);
    return stream;
}
