#pragma once
// Editors that follow their owner's window size: maximising the owner
// maximises them, restoring it restores them.
class QWidget;

// AFollower takes AMaster's maximised state whenever that state changes;
// the link ends with whichever of the two goes first.
void ZMaximiseWith(QWidget *AMaster, QWidget *AFollower);
