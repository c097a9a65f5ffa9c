/*
 * Builds the About dialog and fills it with the versions of the client, the application server and
 * the database, and with the operating systems of both machines. The constructor creates the
 * widgets first, then fills them, then hides the lower memo panel and fixes the window size.
 * FillVerInfo writes every line of the version text through the two AddLine forms, so each line is
 * a new block. The one-argument form writes a whole line in bold; the two-argument form writes a
 * label in regular weight followed by a bold value. OSLine and ServerOSName turn the raw system
 * details into one readable text.
 */
#include "session/About.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZVerCompare.h"
#include "foundation/ZWinUtils.h"
#include "session/TZSession.h"
#include "session/ZLoad_Path.h"
#include "session/ZVelmoraVerInfo.h"
#include "session/uWinVersion.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used twice: as the memo panel's fixed height, and as the amount the window loses once that panel
// is hidden.
constexpr int MemoPanelHeight = 120;
// The window size with the memo panel shown; the constructor derives the real height from it.
const QSize DesignSize(574, 496);

// A system's name with its build and service pack in brackets, where it
// has them (a Linux system has no service pack).
QString OSLine(const QString &name, const QString &build, const QString &servicePack)
{
    // Only the non-empty parts are bracketed. For example, name N, build B and service pack S give
    // "N (B, S)"; with no service pack the result is "N (B)"; with neither, just "N".
    QStringList details;
    if (!build.isEmpty())
        details << build;
    if (!servicePack.isEmpty())
        details << servicePack;
    return details.isEmpty() ? name
                             : name + QStringLiteral(" (") + details.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The server's system by its own name, else by its product code. An unknown
// code leaves the name empty instead of stopping the box.
QString ServerOSName(const TZServerInfo &server)
{
    // The name the server reports itself is preferred over one derived from its product code.
    if (!server.OSName.isEmpty())
        return server.OSName;
    try {
        // The high 16 bits of Version are passed as the major number and the low 16 bits as the
        // minor one; for example 0x00060001 gives 6 and 1.
        return TOSInfo::ProductName(server.Product, server.Version >> 16, server.Version & 0xFFFF);
    } catch (const ESysInfo &) {
        return QString();
    }
}

} // namespace

TfrmAbout::TfrmAbout(const TZSession &ASession, QWidget *parent, bool isExpert) : QDialog(parent), FSession(ASession)
{
    setWindowTitle(QStringLiteral("О ПРОГРАММЕ \"ВЕЛМОРА\""));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // BuildControls has to run first, because FillVerInfo writes into ProductName and
    // RichEdit_VerInfo, which only exist after it.
    BuildControls();
    FillVerInfo(isExpert);
    // The memo panel stays hidden; the window loses its height less 32.
    Panel_Memos->hide();
    // With the design size this gives a fixed 574 by 408 window: 496 - (120 - 32).
    setFixedSize(DesignSize.width(), DesignSize.height() - (MemoPanelHeight - 32));
    Image_Icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::BuildControls()
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Image_Icon = new QLabel;
    Image_Icon->setFixedSize(32, 32);
    Image_Icon->setScaledContents(true);
    auto *strip = new QVBoxLayout;
    strip->setContentsMargins(8, 8, 8, 8);
    strip->addWidget(Image_Icon);
    strip->addStretch(1);
    outer->addLayout(strip);

    auto *column = new QVBoxLayout;
    outer->addLayout(column, 1);
    ProductName = new QLabel;
    ProductName->setAlignment(Qt::AlignCenter);
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    column->addWidget(ProductName);

    RichEdit_VerInfo = new QTextEdit;
    RichEdit_VerInfo->setReadOnly(true);
    RichEdit_VerInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit_VerInfo->document()->setDocumentMargin(6);
    QPalette palette = RichEdit_VerInfo->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Midlight));
    RichEdit_VerInfo->setPalette(palette);
    column->addWidget(RichEdit_VerInfo, 1);

    Panel_Memos = new QWidget;
    Panel_Memos->setFixedHeight(MemoPanelHeight);
    auto *memos = new QHBoxLayout(Panel_Memos);
    Memo_SysInfo = new QPlainTextEdit;
    Memo_SysInfo->setReadOnly(true);
    // The memo is filled even though the constructor hides its panel, so it already holds text
    // whenever the panel is shown.
    Memo_SysInfo->setPlainText(SystemInfoLines().join(QLatin1Char('\n')));
    Memo_NextVer = new QPlainTextEdit;
    Memo_NextVer->setReadOnly(true);
    memos->addWidget(Memo_SysInfo);
    memos->addWidget(Memo_NextVer);
    column->addWidget(Panel_Memos);

    auto *bar = new QHBoxLayout;
    SpeedButton_Developers = new QToolButton;
    SpeedButton_Developers->setText(QStringLiteral("О разработчиках"));
    SpeedButton_NextVer = new QToolButton;
    SpeedButton_NextVer->setText(QStringLiteral("О следующей версии"));
    // This button is created and hidden, and no handler is connected to it.
    SpeedButton_NextVer->hide();
    Button_Ok = new QPushButton(QStringLiteral("Ок"));
    bar->addWidget(SpeedButton_Developers);
    bar->addWidget(SpeedButton_NextVer);
    bar->addStretch(1);
    bar->addWidget(Button_Ok);
    column->addLayout(bar);

    // Ok closes the dialog with the Accepted result.
    connect(Button_Ok, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(SpeedButton_Developers, &QToolButton::clicked, this, &TfrmAbout::ShowDevelopers);
}

void TfrmAbout::AddLine(const QString &text)
{
    // The cursor is placed at the end of the document. A new block is started only when the
    // document already has text, so the first line has no blank line above it. An empty text adds
    // a blank separator line.
    QTextCursor cursor(RichEdit_VerInfo->document());
    cursor.movePosition(QTextCursor::End);
    if (!RichEdit_VerInfo->document()->isEmpty())
        cursor.insertBlock();
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    cursor.insertText(text, format);
}

void TfrmAbout::AddLine(const QString &label, const QString &value)
{
    QTextCursor cursor(RichEdit_VerInfo->document());
    cursor.movePosition(QTextCursor::End);
    if (!RichEdit_VerInfo->document()->isEmpty())
        cursor.insertBlock();
    // The label is written in regular weight and the value in bold, on the same line.
    QTextCharFormat regular;
    regular.setFontWeight(QFont::Normal);
    cursor.insertText(label, regular);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(value, bold);
}

void TfrmAbout::FillVerInfo(bool isExpert)
{
    const TZValueResult<TZExeVersionInfo> info = ZGetExeVersionInfo();
    // When the executable has no version info, the client fields come out empty instead of
    // stopping the dialog.
    const TZExeVersionInfo version = info.HasValue() ? info.Value() : TZExeVersionInfo();
    const TZServerInfo server = ZGetServerInfo(FSession.AppServer);
    const TZVelmoraVerInfo &ver = VelmoraVerInfo();

    ProductName->setText(QStringLiteral("Велмора ") + ver.VerNumTp()
                         + (isExpert ? QStringLiteral(" (эксперт)") : QString()));

    // Clearing first means a second fill replaces the text instead of adding to it.
    RichEdit_VerInfo->clear();
    AddLine(QStringLiteral("Velmora") + ver.VerNumTp());
    AddLine(QStringLiteral("версия продукта: "), version.ProductVersion);
    AddLine(QStringLiteral("версия файла: "), version.FileVersion);
    AddLine(QStringLiteral("ОС клиента: "),
            OSLine(TOSInfo::ProductName(), TOSInfo::BuildNumber(), TOSInfo::ServicePackString()));
    AddLine(QString());
    AddLine(QStringLiteral("VmSr") + ver.VerNumTp_VmSr());
    AddLine(QStringLiteral("версия продукта: "), server.ProductVersion);
    AddLine(QStringLiteral("версия файла: "), server.FileVersion);
    AddLine(QStringLiteral("версия базы данных: "),
            FSession.DBVer.IsVer() ? FSession.DBVer.FileVersion() : QStringLiteral("значение не задано"));
    // Only the levels that are not zero get a line; each line is its prefix followed by the
    // number, for example "zref-" and 3 give "zref-3".
    const std::pair<const char *, qint32> levels[] = {{"zref-", FSession.DBLevel_ZRef},
                                                      {"zvmrn-", FSession.DBLevel_ZVmRn},
                                                      {"zigx-", FSession.DBLevel_ZIgx},
                                                      {"zdoc-", FSession.DBLevel_ZDoc},
                                                      {"zadd1-", FSession.DBLevel_ZAdd1}};
    for (const auto &[prefix, level] : levels)
        if (level != 0)
            AddLine(QStringLiteral("база данных обновлена до версии: "),
                    QString::fromLatin1(prefix) + QString::number(level));
    // A build of 0 counts as none, so OSLine adds no bracket for it.
    const QString serverBuild =
        server.Build != 0 ? QStringLiteral("сборка ") + QString::number(server.Build) : QString();
    AddLine(QStringLiteral("ОС сервера: "), OSLine(ServerOSName(server), serverBuild, server.ServicePack));
    // The access-control line, and the blank line above it, are added only when UAC is on.
    if (ZIsUACEnabled()) {
        AddLine(QString());
        AddLine(QStringLiteral("Контроль учетных записей (UAC): "), QStringLiteral("включен"));
    }
}

QStringList TfrmAbout::VerInfoLines() const
{
    // toPlainText separates blocks with newlines, so each AddLine gives one entry; the blank
    // separator lines come back as empty strings.
    return RichEdit_VerInfo->toPlainText().split(QLatin1Char('\n'));
}

QStringList TfrmAbout::SystemInfoLines()
{
    return {QStringLiteral("Система: ") + TOSInfo::ProductName(), QStringLiteral("Ядро: ") + TOSInfo::BuildNumber(),
            QStringLiteral("Экран: ") + TOSInfo::ScreenText(), QStringLiteral("Память: ") + TOSInfo::MemoryText()};
}

void TfrmAbout::ShowDevelopers()
{
    // A modal dialog on the stack. The label and the button belong to it through its layout, so
    // they are destroyed when it goes out of scope after exec returns.
    QDialog box(this);
    box.setWindowTitle(QStringLiteral("О разработчиках"));
    auto *layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(QStringLiteral("Велмора — программа популяционного ракового регистра.\n"
                                                "Разработка и сопровождение: группа разработчиков Велмора.")));
    auto *ok = new QPushButton(QStringLiteral("Ок"));
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    box.exec();
}
