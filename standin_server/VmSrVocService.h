#pragma once
// Vocabulary data: the tree string of each vocabulary, kept in the form in
// which the client stores it, read (24) and written (25) whole, and the
// edit bracket of the user references (37, 38) that one session at a time
// may hold per reference, with the references changed since a session
// read them or was last told (41, VmSrRefService.h).
#include <memory>

class TVmSrDispatcher;
class TVmSrEditBrackets;

void ZVmSrRegisterVocService(TVmSrDispatcher &dispatcher, const std::shared_ptr<TVmSrEditBrackets> &brackets);
