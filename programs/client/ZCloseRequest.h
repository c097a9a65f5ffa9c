#pragma once
// A request to end the program from outside (SIGTERM, SIGHUP as at a
// desktop logout, SIGINT) closes the program as the user's "Выход" would:
// the open windows close top first, each as its "Выход" or "Отмена" leaves
// it (nothing unsaved is stored), no question is shown since no one is
// there to answer it, and then the main form closes, so that its close step
// runs and the program ends with its own exit code.
class QWidget;

// Installs the handlers for the life of the main form; once it is gone the
// signals end the program as before.
void ZCloseOnTermSignal(QWidget *AMainForm);

// After a fatal error, once its message has been shown, the program closes
// the same way, top window first and nothing unsaved stored, and ends with 1:
// the main form's close step, which releases the card group, runs only after
// the windows that use it have closed.
void ZCloseOnFatalError(QWidget *AMainForm);
