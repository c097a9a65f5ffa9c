#pragma once
// The help topics of the client's windows by class: F1 in a window opens
// the guide's page of its class unless the window set a topic of its own.

void ZLoadWindowHelpTopics();
