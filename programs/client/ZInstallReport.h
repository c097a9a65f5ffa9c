#pragma once
// Where a run of the client found its installation: the root, the report
// templates, the user guide and whether the installation data fit this
// build. An unattended run writes it to the error output once logged in, so
// that a script can see that an installed client is complete.
#include <QString>

QString ZInstallReport();
