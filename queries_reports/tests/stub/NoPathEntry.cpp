// A library in the reports library's place that lacks the folder entry.
extern "C" __attribute__((visibility("default"))) void ShowModal_Rep_FR_F7(void *, void *) {}
