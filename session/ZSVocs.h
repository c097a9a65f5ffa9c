#pragma once
// The small vocabularies of the session by the ID of their node in the
// system vocabulary ("01/08"), registered by the start-up loader, and the
// one of the regions, which is filled from the regions vocabulary.
#include <QByteArray>
#include <QString>

class TZSVoc;
class TZSession;

void ZSetSVoc(const QByteArray &AID, TZSVoc *ASVoc);
TZSVoc *ZSVoc(const QByteArray &AID);
void ZClearSVocs();
// Every small vocabulary makes its item texts again with the user's code
// visibility; a few always hide their codes.
void ZReloadSVocItems(const TZSession &ASession);
// The name of the system data's region.
QString ZGetRegionName(const TZSession &ASession);
