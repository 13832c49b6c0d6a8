#pragma once
// The data grid: a title row, an indicator column with an arrow at the
// current row, one column per field; rows fetched only as the user moves
// to them, never editable. Its vertical bar stands for the current row:
// over the fetched rows once the end is known, before that a bar of five
// stops that only goes to the first row, a page back or forward, or the
// last row.

#include "db/DataSet.h"
#include "grid/TDataSource.h"

#include <QAbstractTableModel>
#include <QTableView>

namespace db {
class TIBQuery;
}

namespace grid {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Mode { Closed, NoFields, Rows };

    explicit GridModel(QObject* parent = nullptr);
    void setQuery(db::TIBQuery* q) { query_ = q; }
    db::TIBQuery* query() const { return query_; }
    Mode mode() const { return mode_; }
    // Rows that stand for fetched rows (none while the result is empty).
    int fetchedRows() const { return shownRows_; }

    void rebuild();
    void rowsAppended();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    db::TIBQuery* query_ = nullptr;
    Mode mode_ = Mode::Closed;
    int shownRows_ = 0;
};

class TDBGrid : public QTableView, public DataLink {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const { return dataSource_; }
    void setDataSource(TDataSource* ds);

    GridModel* gridModel() const { return model_; }
    // How many data rows fill the grid's visible area.
    int visibleRowCapacity() const;
    bool isTabStop(int column) const;

    void dataSetChanged(db::DataSetObserver::Event e) override;

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;

    // The system beep, replaceable so that a test can hear it.
    static void (*beep)();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // Until the end of the result is known the vertical bar only offers the
    // first row, a page back or forward and the last row: these positions.
    enum BarStop { BarFirst = 0, BarPageBack = 1, BarMiddle = 2, BarPageForward = 3, BarLast = 4 };
    // Whether the bar is the ordinary one over the fetched rows.
    bool barCoversRows() const;

    void resetColumns();
    // Each row one line of the grid's font high.
    void fitRowsToFont();
    void fetchTo(int rows);
    void fetchAll();
    // The bar's action, done as the matching key would do it.
    void scrollAction(int action);
    // The thumb dropped, or the bar set, at `position`.
    void barMovedTo(int position);
    void moveBy(CursorAction move);
    void moveTo(const QModelIndex& index);
    // Rows wholly inside the visible area.
    int fullRows() const;
    void setTopRow(int row);
    void syncBar();
    void moveByTab(bool forward);
    // The next or previous Tab stop, or the current cell when there is none.
    QModelIndex tabTarget(bool forward);
    db::TIBQuery* query() const;

    TDataSource* dataSource_ = nullptr;
    GridModel* model_ = nullptr;
    // The first row shown; the bar stands for the current row, not for it.
    int topRow_ = 0;
    int wheelDelta_ = 0;
    // Set while the bar is set by this grid or by the toolkit's own view.
    bool settingBar_ = false;
};

} // namespace grid
