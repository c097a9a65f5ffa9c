#pragma once
// Enabling the controls of list forms and editors by the mode, and the
// small moves of focus, scrolling and default buttons they share.
#include "foundation/ZEditModes.h"
#include <QList>

class QAbstractButton;
class QRadioButton;
class QScrollArea;
class QWidget;
class TZSession;

void ZEnableByMode(TZMode AMode, QWidget *AAdd, QWidget *AEdit, QWidget *AView, QWidget *ADelete, QWidget *AGrid,
                   bool AHasRows, QWidget *AFurther = nullptr);
void ZEnableByMode_Arrays(TZMode AMode, QWidget *AAdd, const QList<QWidget *> &AEditControls,
                          const QList<QWidget *> &AViewControls, QWidget *AEditControl, QWidget *AViewControl,
                          bool AHasRows);
void ZSetEnabled(QWidget *AControl, bool AEnabled);
void ZSetEnabledArray(const QList<QWidget *> &AControls, bool AEnabled);
// No caller in this program; kept as part of the unit's named interface.
void ZUncheckRadioButtons(const QList<QRadioButton *> &ARadioButtons);
// No caller in this program; kept as part of the unit's named interface.
void ZScrollToActiveControl(QScrollArea *AScrollBox, QWidget *AForm);
bool ZIsComboDroppedDown(QWidget *AForm);
// Enter or double click in a list: Edit when the user edits by default and
// Edit is enabled, else View. Tool buttons are buttons too.
void ZClickDefaultBtn(const TZSession &ASession, QAbstractButton *AEditBtn, QAbstractButton *AViewBtn);
void ZClickDefaultToolBtn(const TZSession &ASession, QAbstractButton *AEditBtn, QAbstractButton *AViewBtn);
// No caller in this program; kept as part of the unit's named interface.
void ZResetActiveControl(QWidget *AForm);
