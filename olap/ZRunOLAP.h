#pragma once
// The analytic-table function: the field choice, then the table of the
// patients a filter selects (every patient from the main form's menu, the
// query list's patients from the query-list form).
#include <QByteArray>
#include <functional>

class QDialog;
class QWidget;

// The filter of every patient of the registry.
QByteArray ZOLAP_AllPatientsFilter();

// Runs the field choice and shows the table modally through showModal;
// an empty result or a failure is shown to the user.
void ZRun_OLAP(QWidget *parent, const QByteArray &filterSql, const std::function<int(QDialog *)> &showModal);
