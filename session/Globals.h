#pragma once
// The class-less routines every editor shares, the session's global data
// they read and the small vocabularies of the session, each declared by
// concern in the headers included here.
#include "session/TZCDSInfo.h"
#include "session/ZControls.h"
#include "session/ZDataProc.h"
#include "session/ZInputChecks.h"
#include "session/ZKeyFilters.h"
#include "session/ZNumText.h"
#include "session/ZSVocs.h"
#include "session/ZSessionData.h"
#include "session/ZVocServer.h"
