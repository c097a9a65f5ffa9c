#pragma once
// Editors that follow their owner's window size: maximising the owner
// maximises them, restoring it restores them.
class QWidget;

// AFollower takes AMaster's maximised state whenever that state changes;
// the link ends with AFollower.
void ZMaximiseWith(QWidget *AMaster, QWidget *AFollower);
