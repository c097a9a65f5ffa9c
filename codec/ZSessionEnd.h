#pragma once
// The server's end of the session is no failure of the step that meets it.

// Called first in a catch that handles a failure itself (a box of its own,
// a refusal, going on): the session's end (EZRuntimeError_VmSrTerminate)
// passes on, and the step stops, to the program's handler, which tells it
// once and ends the program. Other exceptions stay caught. Only inside a
// catch.
void ZPassSessionEnd();
