#pragma once
// The data grid of every form: a read-only table view over a dataset's
// table model that always shows its vertical scroll bar, remembers the
// widths its columns were designed with, and can stretch one column so
// that the columns fill the grid, never cutting its caption.
#include "foundation/ZWhenShown.h"
#include "foundation/ZWinUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QVector>
#include <functional>

class TDBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);

    // Over a dataset's table model the grid's current row follows the
    // dataset's cursor, and choosing a row moves the cursor.
    void setModel(QAbstractItemModel *model) override;
    TClientDataSet *DataSet() const { return FDataSet; }

    int ColumnCount() const;
    // A column's title as the model gives it.
    QString ColumnTitle(int column) const;
    // A column's cells are drawn in its alignment (left, vertically centred
    // until one is set) and weight.
    bool HasColumnAlignment(int column) const;
    Qt::Alignment ColumnAlignment(int column) const;
    void SetColumnAlignment(int column, Qt::Alignment alignment);
    bool ColumnBold(int column) const;
    void SetColumnBold(int column, bool bold);

    // Takes the design-width snapshot; done by itself at the first showing
    // when the form has not called it.
    void Loaded();
    qint32 ZGetIniColWidths(int AIndex) const;
    // No caller in this program; kept as part of the unit's named interface.
    const QVector<qint32> &ZIniColWidths() const { return FIniColWidths; }

    // Widens or narrows a column (-1: the last) so that the columns fill the
    // grid's client width; an index below -1 or past the columns does nothing.
    void ZSetFullColWidth(int AIndex, bool AOnlyVisible);
    void ZSetFullColWidth_Last(bool AOnlyVisible) { ZSetFullColWidth(-1, AOnlyVisible); }
    // A column's width, never narrower than its caption needs (a grid not
    // yet laid out, or a small window, would cut the caption).
    void ZSetColWidth(int AColumn, int AWidth);
    // Widens every shown column but the last to its texts and caption; the
    // last one, stretched, takes the rest of the width.
    void ZFitColumnsToContents();
    // Lays the grid out again after its header's columns were hidden,
    // resized or moved with the header's signals blocked.
    void ZColumnsChanged();
    // Runs ASetup (which hides, sizes or moves columns) now and after every
    // reset of the model, which forgets all of that; a hidden grid runs it
    // when it shows.
    void SetColumnSetup(std::function<void()> ASetup);

protected:
    void showEvent(QShowEvent *event) override;
    void updateGeometries() override;

private:
    void FollowCursor();
    void FollowCursorNow();
    void ColumnsReset();
    void MoveCursor(const QModelIndex &current);

    QPointer<TClientDataSet> FDataSet;
    bool FSyncing = false;
    QVector<qint32> FIniColWidths;
    QVector<Qt::Alignment> FAlignments; // none where a column has no alignment of its own
    QSet<int> FBoldColumns;
    bool FLoaded = false;
    bool FGeometriesPending = false;
    TZWhenShown *FCursorFollow = nullptr;
    TZWhenShown *FColumnSetup = nullptr;
};

// The designed column widths of grids and list views, one entry per control
// in the order given; any other control gives an empty entry.
TZArrayOfIntegerDynArray ZColumnWidthsOfControls(const QList<QWidget *> &controls);
