#pragma once
// The patient card calls: opening a patient (with the edit lock, held per
// session and freed when the session ends), closing and deleting it, the
// key and the automatic card number of a new patient, and saving a card or
// its identification, all packets of one save in one transaction. While
// another session holds the references' delete mode no card is opened for
// editing, saved or deleted.
#include <memory>

class TVmSrDeleteMode;
class TVmSrDispatcher;

void ZVmSrRegisterCardService(TVmSrDispatcher &dispatcher, const std::shared_ptr<TVmSrDeleteMode> &deleteMode);
