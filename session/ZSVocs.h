#pragma once
// What the session's small vocabularies (TZSession::SVoc) and the one of
// the regions, filled from the regions vocabulary, show.
#include <QString>

class TZSession;

// Every small vocabulary makes its item texts again with the user's code
// visibility; a few always hide their codes.
void ZReloadSVocItems(const TZSession &ASession);
// The name of the system data's region.
QString ZGetRegionName(const TZSession &ASession);
