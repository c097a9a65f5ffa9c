#pragma once
// Small services between the program and its desktop: focus moves, the
// refusal beep, the temporary folder, starting programs, panels and modal
// forms, file and path routines, and the build's feature switches.
#include "platform/core/TZResult.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QBuffer;
class QDialog;
class QFont;
class QKeyEvent;
class QTabWidget;
class QWidget;

// Dynamic array of dynamic arrays of 32-bit integers (designed column widths).
using TZArrayOfIntegerDynArray = QList<QList<qint32>>;

// Feature switches of this build. ZIsSysVocEdit is further limited to an
// administrator's login where it is used.
inline constexpr bool ZIsFederalLevel = false;
inline constexpr bool ZIsSysVocEdit = false;
inline constexpr bool ZIsExpert = false;
inline constexpr bool ZIsWebQueries = false;
inline constexpr bool ZIsPatientsQueries = false;
inline constexpr bool ZIsQL_Ext = !ZIsFederalLevel;
inline constexpr bool ZIsObsDoc = true;
inline constexpr bool ZIsAreaClinic = false;
inline constexpr bool ZIsOkrug = false;
inline constexpr bool ZIsLocDBMenu = true;
inline constexpr bool ZIsSysPopChoice = true;
inline constexpr bool ZIsExtCD = true;
inline constexpr bool ZIsRPG = false;
inline constexpr bool ZIsDeathList = false;
inline constexpr bool ZIsClientFlag = true;
inline constexpr bool ZIsAutoUpdateRight = true;
inline constexpr bool ZIsSysInfoSupp = false;
inline constexpr bool ZIsF7_2016 = true;
inline constexpr bool ZIsSuppInfoRK = true;
inline constexpr bool ZIsIGX = true;
inline constexpr bool ZIsZDoc = false;
inline constexpr bool ZIsRepObsOrg = false;
inline constexpr bool ZIsZAdd1 = false;

// Focus and input: a Tab (Shift+Tab) key press and release delivered to the
// focused widget, which moves the focus as a typed key would.
void ZSendTab();
void ZSendShiftTab();
// Focuses the first control of the page control's active page when the
// page control is assigned, not hidden and enabled.
void ZTabIntoPageControl(QTabWidget *pageControl);
// Ctrl alone (no Shift, Alt or Meta) with a Latin letter key (Qt::Key_A
// to Qt::Key_Z), matched by the physical key: in the Russian layout the
// same key gives the Cyrillic letter, which counts as well. Another key
// matches only itself.
bool ZIsCtrlLetterKey(const QKeyEvent *event, int latinKey);
// The default beep for a refused character of code 32 or above.
void ZBeepOnChar(QChar key);
// Widgets always paint double-buffered here; the routines keep the
// program's calls and change nothing.
// No caller in this program; these are kept as part of the unit's named interface.
void ZSetDoubleBuffered(QWidget *control, bool value);
void ZSetDoubleBufferedDeep(QWidget *control, const QStringList &classNames, bool recurse, bool value);

// Programs
void ZGetTempPath(QString &path);
// Starts the program with the parameters as separate arguments (nothing is
// cut); the show-window value has no meaning on this desktop. Waits without
// a limit when asked. Raises EZRuntimeError "Ошибка при запуске приложения "
// + path, and on the next line why, when it cannot start.
bool ZRunProgram(const QString &path, const QStringList &params, int showWindow, bool wait);

// Panels and forms; a panel counts as visible when it is not hidden itself.
qint32 ZSumValuesOfPanels(const QList<qint32> &values, const QList<QWidget *> &panels, bool visible);
// mode 1 visible panels, 0 hidden ones, -1 all.
qint32 ZSumHeightsOfPanels(const QList<QWidget *> &panels, int mode);
void ZSetPanelsProp(const QList<QWidget *> &panels, const char *propName, const QVariant &value);
// Hides the form while showChild runs (a child form shown modally) and
// shows it again, also when the child raises. A dialog in QDialog's own
// modal loop would leave that loop when hidden, so such a dialog stays
// shown; dialogs run by ZExecModal are hidden. A form not shown stays so.
void ZRunHidingParent(QWidget *form, const std::function<void()> &showChild);
// The same for one modal form; returns its modal result.
int ZShowModalHidingParent(QWidget *form, QDialog *modalForm);
// Brings a window placed partly off its screen (a place kept from a larger
// screen) whole onto it, smaller where it must be; a maximised one stays.
void ZKeepOnScreen(QWidget *form);
// The least width of a window whose title bar shows the whole title: the
// title in the bold title font and the room the window system takes for the
// icon and the close, minimise and maximise buttons.
int ZTitleBarWidth(const QString &title, const QFont &font);
// Runs the dialog modally like QDialog::exec, in a loop that the hiding
// above does not end; any other hiding ends it.
int ZExecModal(QDialog *dialog);
void ZSetControlsVisible(const QList<QWidget *> &controls, bool visible);

// Files
bool ZOpenFileDialog(const QString &title, const QString &filter, const QString &initialDir, QString &fileName);
// Joins two path parts with exactly one delimiter; an empty part gives the
// other; with trailing, a non-empty result ends with the delimiter.
void ZJoinPath(const QString &first, const QString &second, bool trailing, QString &path,
               QChar delimiter = QLatin1Char('/'));
// The parent folder of a folder, as a full path without a trailing delimiter.
void ZExtractParentDir(const QString &dir, QString &parent);
// Two existing files are the same when their canonical paths are equal.
bool ZIsSamePath(const QString &first, const QString &second);
// The name of the folder's child folder spelt as the name without regard to
// case (an installation copied from a case-blind file system may spell it
// otherwise); the name itself when there is none, or no folder is given.
QString ZChildDirNameIgnoringCase(const QString &dir, const QString &name);
// Creates the file empty, with its folder and any missing parents; a failure
// is refused with its reason, or raised with it when asked to.
TZResult ZCreateFileWithDir(const QString &fileName, bool raise);
// A buffer holding the bytes, at position 0; nullptr when the value holds
// no bytes.
std::unique_ptr<QBuffer> ZVariantToMemoryStream(const QVariant &bytes);
