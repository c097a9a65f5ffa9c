#pragma once
// A request to end the program from outside (SIGTERM, SIGINT) closes the
// main form as the user's "Выход" would, so that the close step runs and
// the program ends with its own exit code.
class QWidget;

// Installs the handlers; the signals then close the window. Once only.
void ZCloseOnTermSignal(QWidget *AMainForm);
