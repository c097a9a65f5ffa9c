#pragma once
// Administration of the user accounts (create, change, delete, districts of
// an account), the list of connected users and the closing of a session,
// and the user's own options and password. Only an administrator may touch
// other accounts or sessions; passwords are kept as salted hashes only.
class TVmSrDispatcher;

void ZVmSrRegisterUserAdminService(TVmSrDispatcher &dispatcher);
