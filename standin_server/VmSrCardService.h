#pragma once
// The patient card calls: opening a patient (with the edit lock, held per
// session and freed when the session ends), closing and deleting it, the
// key and the automatic card number of a new patient, and saving a card or
// its identification, all packets of one save in one transaction.
class TVmSrDispatcher;

void ZVmSrRegisterCardService(TVmSrDispatcher &dispatcher);
