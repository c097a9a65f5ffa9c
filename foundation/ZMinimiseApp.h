#pragma once
// Windows that take the whole program with them: minimising such a window
// minimises every other shown window of the program, as one application
// button would.
class QWidget;

// Links AWindow for as long as it lives.
void ZMinimiseAppWith(QWidget *AWindow);
