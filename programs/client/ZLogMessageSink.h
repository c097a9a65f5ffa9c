#pragma once
// Message boxes of an unattended run (environment variable
// VELMORA_UNATTENDED set): each box is written to the error output as one
// line, "СООБЩЕНИЕ <title>: <text>", and answered with its first button
// (Ok, or Yes) without waiting for anyone.
#include "foundation/ZDialogs.h"

class TZLogMessageSink : public IZMessageSink
{
public:
    int Show(const TZMessageRequest &request) override;
};

// Installs the sink for the program's run when the environment asks for it.
void ZInstallUnattendedSink();
