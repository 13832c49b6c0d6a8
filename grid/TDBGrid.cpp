/*
 * Shows a query's result in a table while its rows are still being fetched. Data set events reach
 * dataSetChanged(), which updates GridModel, and the model answers the view from the rows it has
 * announced. Cursor moves go through moveCursor(), which fetches the rows a move needs before the
 * target is worked out. The scroll position is topRow_, while the vertical bar stands for the
 * current row, so syncBar() must follow changes to either the row count or the current cell.
 * settingBar_ marks the bar changes the grid makes itself, so they are not taken for the user's.
 */
#include "grid/TDBGrid.h"

#include "db/IBQuery.h"
#include "grid/CellText.h"
#include "rtl/Guard.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace grid {

namespace {

constexpr int kIndicatorWidth = 11;
constexpr int kEmptyColumnWidth = 64;
constexpr int kMargin = 4;
// The column's margin, shared by both sides of its text and its top.
constexpr int kCellInset = kMargin / 2;
// Qt gives wheel angles in eighths of a degree, and a usual notch is 15 degrees.
constexpr int kWheelNotch = 120;

void systemBeep()
{
    QApplication::beep();
}

// The vertical header is the indicator column: no numbers, an arrow at the
// current row while the query is open.
class IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(TDBGrid* grid) : QHeaderView(Qt::Vertical, grid), grid_(grid)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setSectionsClickable(false);
    }
    QSize sizeHint() const override { return {kIndicatorWidth, QHeaderView::sizeHint().height()}; }

protected:
    void paintSection(QPainter* p, const QRect& rect, int section) const override
    {
        p->save();
        p->fillRect(rect, palette().button());
        p->setPen(palette().mid().color());
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        const GridModel* m = grid_->gridModel();
        const QModelIndex current = grid_->currentIndex();
        // Without a current cell the arrow stands at the first row, the same fallback syncBar()
        // and moveCursor() use.
        const int row = current.isValid() ? current.row() : 0;
        if (m->mode() != GridModel::Mode::Closed && section == row) {
            const int cx = rect.left() + rect.width() / 2 - 1;
            const int cy = rect.center().y();
            const QPoint arrow[3] = {{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}};
            p->setPen(Qt::NoPen);
            p->setBrush(palette().buttonText());
            p->drawPolygon(arrow, 3);
        }
        p->restore();
    }

private:
    TDBGrid* grid_;
};

// Draws each cell's whole text on one line, clipped only by the cell's own
// edges, and opens a cell editor that shows the text, lets it be selected
// and copied, and changes nothing.
class ReadOnlyDelegate : public QStyledItemDelegate {
public:
    explicit ReadOnlyDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The highlight is worked out from the grid's focus and current cell instead of the
        // option's state, so a selected cell loses its colour when the grid loses focus.
        const bool highlighted = grid_->gridModel()->mode() == GridModel::Mode::Rows && grid_->hasFocus()
                                 && index == grid_->currentIndex();
        const QPalette& palette = option.palette;
        p->fillRect(option.rect, highlighted ? palette.highlight() : palette.base());
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            return;
        const auto horizontal = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
        p->save();
        p->setClipRect(option.rect, Qt::IntersectClip);
        p->setFont(option.font);
        p->setPen(palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
        // A text wider than its column runs on past the margin: the clip at
        // the cell's edge cuts it, never an ellipsis, and a right-aligned
        // number keeps its last digits.
        p->drawText(option.rect.adjusted(kCellInset, kCellInset, -kCellInset, 0),
                    int(Qt::TextSingleLine | Qt::TextDontClip | Qt::AlignTop | horizontal), text);
        p->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* e = new QLineEdit(parent);
        e->setReadOnly(true);
        e->setFrame(false);
        // The event filter is given the editor but no index, so the column travels with the editor
        // as a property.
        e->setProperty("column", index.column());
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::DisplayRole).toString());
    }
    // Left empty so that committing the editor writes nothing to the model.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

protected:
    // Swallows printable keys typed without Ctrl, Alt or Meta, and beeps if the column's kind
    // would not take the character. Everything else, such as Ctrl+C, Tab or Escape, goes on to the
    // base delegate.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            const bool command = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            if (!command && !k->text().isEmpty() && k->text().at(0).isPrint()) {
                const int column = object->property("column").toInt();
                db::TIBQuery* q = grid_->gridModel()->query();
                // The query may have been closed or replaced since the editor opened, so the
                // stored column is checked against its present fields.
                if (q && column >= 0 && column < int(q->fields().size())
                    && !acceptsChar(q->fields()[column].kind, k->text().at(0),
                                    CellFormats::system().decimalSeparator))
                    TDBGrid::beep();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TDBGrid* grid_;
};

} // namespace

// A static function pointer: assigning it changes the sound for all grids at once.
void (*TDBGrid::beep)() = systemBeep;

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Rereads the query's state from scratch. The mode and the row count change together inside the
// reset, because the view's row and column counts depend on both.
void GridModel::rebuild()
{
    beginResetModel();
    if (!query_ || !query_->Active())
        mode_ = Mode::Closed;
    else if (query_->fields().empty())
        mode_ = Mode::NoFields;
    else
        mode_ = Mode::Rows;
    shownRows_ = mode_ == Mode::Rows ? query_->rowCount() : 0;
    endResetModel();
}

// Announces the rows fetched since the last call. With 0 rows shown and 50 now present, row 0 is
// reported as changed and rows 1 to 49 as inserted, since the view already counts one row for an
// empty result.
void GridModel::rowsAppended()
{
    if (mode_ != Mode::Rows)
        return;
    const int now = query_->rowCount();
    if (now <= shownRows_)
        return;
    if (shownRows_ == 0) {
        // The empty row becomes the first fetched one.
        shownRows_ = 1;
        emit dataChanged(index(0, 0), index(0, columnCount() - 1));
    }
    if (now > shownRows_) {
        beginInsertRows({}, shownRows_, now - 1);
        // The count has to change between the begin and end calls, as Qt's model protocol
        // requires.
        shownRows_ = now;
        endInsertRows();
    }
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Answers from shownRows_ and not from the query, so the view never meets rows that have not
    // been announced. An empty result and the modes without rows still count one row.
    return mode_ == Mode::Rows ? std::max(shownRows_, 1) : 1;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return mode_ == Mode::Rows ? int(query_->fields().size()) : 1;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (mode_ != Mode::Rows || !index.isValid())
        return {};
    const db::Field& f = query_->fields()[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        // The one row of an empty result shows what a NULL shows.
        const db::CellValue v = index.row() < shownRows_ ? query_->rows().value(index.row(), index.column())
                                                         : db::CellValue{};
        return cellText(f, v, CellFormats::system());
    }
    case Qt::TextAlignmentRole:
        // The delegate uses just the horizontal part of this and draws at the cell's top.
        return QVariant::fromValue(Qt::AlignVCenter | (f.rightAligned ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal && mode_ == Mode::Rows && section < int(query_->fields().size()))
        return query_->fields()[section].name;
    return QString();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The single placeholder cell of a closed or fieldless grid cannot be selected or edited.
    if (mode_ != Mode::Rows)
        return Qt::ItemIsEnabled;
    // Editable only in the sense that the read-only cell editor may open.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), model_(new GridModel(this))
{
    setVerticalHeader(new IndicatorHeader(this));
    // setModel() creates the selection model, so the connections to selectionModel() below must
    // come after it. A later setModel() would leave them tied to the old one.
    setModel(model_);
    setItemDelegate(new ReadOnlyDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { verticalHeader()->viewport()->update(); });
    setTabKeyNavigation(true);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(8);
    fitRowsToFont();
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { syncBar(); });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int a) { scrollAction(a); });
    // A value set on the bar from outside, as its menu's "Scroll here" does.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this](int value) {
        // While the slider is held, its moves arrive as SliderMove in scrollAction(), so they are
        // left out here to avoid handling them twice.
        if (!settingBar_ && !verticalScrollBar()->isSliderDown()) {
            barMovedTo(value);
            syncBar();
        }
    });
    // A wheel over the bar moves rows as over the cells, not the bar's value.
    verticalScrollBar()->installEventFilter(this);
    resetColumns();
    syncBar();
}

TDBGrid::~TDBGrid()
{
    // Takes the grid off the data source's list of links, so no event is sent to a destroyed grid.
    // The model is a child object and still exists at this point.
    setDataSource(nullptr);
}

// Leaves the old source before joining the new one, then rebuilds the model on the new query.
// Passing null detaches the grid and shows it closed.
void TDBGrid::setDataSource(TDataSource* ds)
{
    if (dataSource_ == ds)
        return;
    if (dataSource_)
        dataSource_->removeLink(this);
    dataSource_ = ds;
    if (dataSource_)
        dataSource_->addLink(this);
    model_->setQuery(ds ? ds->DataSet() : nullptr);
    model_->rebuild();
    topRow_ = 0;
    resetColumns();
    syncBar();
}

db::TIBQuery* TDBGrid::query() const
{
    return dataSource_ ? dataSource_->DataSet() : nullptr;
}

// Rounds up, so a row cut by the lower edge counts too: an area of 95 pixels with rows of 20 gives
// 5, where fullRows() rounds down to 4. Fetching uses this figure so that no blank strip is left.
int TDBGrid::visibleRowCapacity() const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    const int area = height() - 2 * frameWidth() - horizontalHeader()->sizeHint().height();
    return std::max(1, (area + rowHeight - 1) / rowHeight);
}

// Takes a visual position, which differs from the field's index once the user has moved columns.
bool TDBGrid::isTabStop(int column) const
{
    if (model_->mode() != GridModel::Mode::Rows)
        return false;
    const int logical = horizontalHeader()->logicalIndex(column);
    return logical >= 0 && !model_->query()->fields()[logical].readOnly;
}

void TDBGrid::dataSetChanged(db::DataSetObserver::Event e)
{
    using E = db::DataSetObserver::Event;
    // The data source may have been given another query since the last event, so the model is
    // pointed at the present one before anything reads it.
    model_->setQuery(query());
    switch (e) {
    case E::Closed:
    case E::Destroyed:
        model_->rebuild();
        topRow_ = 0;
        resetColumns();
        break;
    case E::Opened:
        model_->rebuild();
        topRow_ = 0;
        resetColumns();
        // The model must be rebuilt before a cell can be made current. Then enough rows are
        // fetched to fill the grid.
        setCurrentIndex(model_->index(0, 0));
        if (model_->mode() == GridModel::Mode::Rows)
            fetchTo(visibleRowCapacity());
        break;
    case E::RowsAppended:
        model_->rowsAppended();
        break;
    }
    syncBar();
    verticalHeader()->viewport()->update();
}

void TDBGrid::resetColumns()
{
    QHeaderView* h = horizontalHeader();
    // A new result starts with its own widths and order.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        // Puts the sections back from left to right. From the order 2, 0, 1, section 0 moves to
        // the front, giving 0, 2, 1, and then section 1 moves to the second place, giving 0, 1, 2.
        if (logical != visual)
            h->moveSection(h->visualIndex(visual), visual);
    }
    if (model_->mode() != GridModel::Mode::Rows) {
        h->resizeSection(0, kEmptyColumnWidth);
        return;
    }
    const QFontMetrics cells(font());
    const QFontMetrics titles(h->font());
    const int digit = cells.horizontalAdvance(QLatin1Char('0'));
    const auto& fields = model_->query()->fields();
    for (int i = 0; i < int(fields.size()); ++i) {
        const int byWidth = fields[i].displayWidth * digit + kMargin;
        const int byTitle = titles.horizontalAdvance(fields[i].name) + kMargin;
        // The wider of the data and the title wins: 10 characters at 7 pixels need 74 with the
        // margin, but a title 90 pixels wide makes the column 94.
        h->resizeSection(i, std::max(byWidth, byTitle));
    }
}

namespace {

// Runs `f` and then `after`, also when `f` raises: a fetch that fails may
// still have reached the end.
template <typename F, typename A>
void thenAlways(F&& f, A&& after)
{
    try {
        f();
    } catch (...) {
        after();
        throw;
    }
    after();
}

} // namespace

// `rows` is the total wanted from the start of the result, not a number to add, so callers pass
// row + 2 to reach the row after `row`. Does nothing once the end is known. A failed fetch still
// raises to the caller after the bar is updated.
void TDBGrid::fetchTo(int rows)
{
    db::TIBQuery* q = query();
    if (!q || !q->Active() || q->endOfResult())
        return;
    // The end may be learnt with no row appended, so no event tells of it.
    thenAlways([&] { q->fetchTo(rows); }, [this] { syncBar(); });
}

void TDBGrid::fetchAll()
{
    db::TIBQuery* q = query();
    if (!q || !q->Active() || q->endOfResult())
        return;
    thenAlways([&] { q->fetchAll(); }, [this] { syncBar(); });
}

// True when the bar can use real row numbers: the end of the result has been reached, or there are
// no rows to speak of. Otherwise the total is unknown and the bar works in stops.
bool TDBGrid::barCoversRows() const
{
    const db::TIBQuery* q = model_->query();
    return model_->mode() != GridModel::Mode::Rows || !q || q->endOfResult();
}

// Rows that fit whole, rounded down but at least 1, so that scrolling by this number never divides
// or clamps to nothing in a very low grid.
int TDBGrid::fullRows() const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    return std::max(1, viewport()->height() / rowHeight);
}

void TDBGrid::setTopRow(int row)
{
    // The last allowed top row keeps the final page full: 100 rows with 20 fitting give 80. With
    // fewer rows than fit, the top stays at 0.
    const int last = std::max(0, model_->rowCount() - fullRows());
    topRow_ = std::clamp(row, 0, last);
    QHeaderView* v = verticalHeader();
    const int before = v->offset();
    v->setOffsetToSectionPosition(topRow_);
    // Repaints and moves an open cell editor along with its cell, but just when the rows have
    // really shifted.
    if (v->offset() != before) {
        viewport()->update();
        updateEditorGeometries();
    }
}

void TDBGrid::syncBar()
{
    // Setting the range or the value emits valueChanged, which the constructor's handler would
    // read as a user's move. The rollback restores the former flag, so nested calls keep it set.
    const QScopedValueRollback<bool> own(settingBar_, true);
    QScrollBar* bar = verticalScrollBar();
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    if (barCoversRows()) {
        const int rows = model_->mode() == GridModel::Mode::Rows ? model_->rowCount() : 1;
        bar->setTracking(true);
        // The value is the current row's number: 1000 rows give a range of 0 to 999.
        bar->setRange(0, rows - 1);
        bar->setPageStep(fullRows());
        bar->setValue(row);
        return;
    }
    // No row count yet: five stops, the thumb at the top on the first row and
    // in the middle elsewhere. It acts where it is dropped, not while dragged.
    bar->setTracking(false);
    bar->setRange(BarFirst, BarLast);
    bar->setPageStep(0);
    // A thumb the user is holding is left alone, so that a fetch in the meantime does not pull it
    // away.
    if (!bar->isSliderDown())
        bar->setValue(row == 0 ? BarFirst : BarMiddle);
}

void TDBGrid::moveTo(const QModelIndex& index)
{
    if (index.isValid() && index != currentIndex())
        setCurrentIndex(index);
}

// Qt emits actionTriggered before the slider takes its new position as its value, so the bar can
// still be corrected here by the final syncBar().
void TDBGrid::scrollAction(int action)
{
    if (model_->mode() == GridModel::Mode::Rows) {
        using S = QAbstractSlider;
        const bool covers = barCoversRows();
        switch (action) {
        case S::SliderSingleStepAdd:
            // With the total unknown, an arrow click on the bar moves a page instead of one row.
            moveBy(covers ? MoveDown : MovePageDown);
            break;
        case S::SliderSingleStepSub:
            moveBy(covers ? MoveUp : MovePageUp);
            break;
        case S::SliderPageStepAdd:
            moveBy(MovePageDown);
            break;
        case S::SliderPageStepSub:
            moveBy(MovePageUp);
            break;
        case S::SliderToMinimum:
            moveBy(MoveHome);
            break;
        case S::SliderToMaximum:
            moveBy(MoveEnd);
            break;
        case S::SliderMove:
            barMovedTo(verticalScrollBar()->sliderPosition());
            break;
        default:
            break;
        }
    }
    // The thumb goes where the current row now is, not where it was taken.
    syncBar();
}

// With all rows known, the position is a row number and the current column is kept. Otherwise the
// first and last stops mean the ends of the result, those beside the middle mean one page up or
// down, and the middle itself moves nothing.
void TDBGrid::barMovedTo(int position)
{
    if (model_->mode() != GridModel::Mode::Rows)
        return;
    if (barCoversRows()) {
        const QModelIndex current = currentIndex();
        moveTo(model_->index(position, current.isValid() ? current.column() : 0));
    } else if (position <= BarFirst) {
        moveBy(MoveHome);
    } else if (position >= BarLast) {
        moveBy(MoveEnd);
    } else if (position != BarMiddle) {
        moveBy(position < BarMiddle ? MovePageUp : MovePageDown);
    }
}

void TDBGrid::moveBy(CursorAction move)
{
    // Home and End with Ctrl: the first and the last row of the result.
    const Qt::KeyboardModifiers m = move == MoveHome || move == MoveEnd ? Qt::ControlModifier : Qt::NoModifier;
    // Going through moveCursor() gives bar moves the same fetching as the keys.
    moveTo(moveCursor(move, m));
}

void TDBGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    // The columns scroll as the toolkit scrolls them; the rows by topRow_.
    {
        // The base class also sets the vertical bar for its own row scrolling. The flag keeps that
        // from moving the current row, and syncBar() puts the bar right at the end.
        const QScopedValueRollback<bool> own(settingBar_, true);
        QTableView::scrollTo(index, hint);
    }
    const int row = index.row();
    const int fit = fullRows();
    int top = topRow_;
    switch (hint) {
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - fit + 1;
        break;
    case PositionAtCenter:
        top = row - fit / 2;
        break;
    case EnsureVisible:
        // Scrolls as little as possible: with top row 0 and 10 rows fitting, row 12 gives 12 - 10
        // + 1 = 3, so rows 3 to 12 show. A row already in view leaves the top as it is.
        if (row < top)
            top = row;
        else if (row >= top + fit)
            top = row - fit + 1;
        break;
    }
    setTopRow(top);
    syncBar();
}

void TDBGrid::scrollContentsBy(int dx, int /*dy*/)
{
    // The vertical bar's value is no scroll position here: rows scroll by setTopRow().
    if (dx)
        QTableView::scrollContentsBy(dx, 0);
}

void TDBGrid::updateGeometries()
{
    {
        const QScopedValueRollback<bool> own(settingBar_, true);
        QTableView::updateGeometries();
    }
    // A new viewport height changes how many rows fit, so the top row is clamped again before the
    // bar takes its page step from the same figure.
    setTopRow(topRow_);
    syncBar();
}

void TDBGrid::doItemsLayout()
{
    {
        const QScopedValueRollback<bool> own(settingBar_, true);
        QTableView::doItemsLayout();
    }
    // Applies topRow_ again after the base layout, since the bar's value must not decide where the
    // rows stand.
    setTopRow(topRow_);
    syncBar();
}

void TDBGrid::wheelEvent(QWheelEvent* e)
{
    const QPoint delta = e->angleDelta();
    // A mainly sideways turn is left to the base class, which scrolls the columns.
    if (delta.y() == 0 || std::abs(delta.x()) > std::abs(delta.y())) {
        QTableView::wheelEvent(e);
        return;
    }
    e->accept();
    if (model_->mode() != GridModel::Mode::Rows)
        return;
    // Each notch moves the current row as that many presses of Up or Down.
    wheelDelta_ += delta.y();
    const int notches = wheelDelta_ / kWheelNotch;
    // The rest is carried over for wheels that send small steps: three turns of 50 add up to 150,
    // which is one notch with 30 left. Division towards zero makes it work the same downwards.
    wheelDelta_ -= notches * kWheelNotch;
    const int presses = std::abs(notches) * QApplication::wheelScrollLines();
    // The target is worked out anew for each press, because a step down may fetch the next row
    // first.
    for (int i = 0; i < presses; ++i)
        moveTo(moveCursor(notches > 0 ? MoveUp : MoveDown, Qt::NoModifier));
    verticalHeader()->viewport()->update();
}

bool TDBGrid::eventFilter(QObject* object, QEvent* event)
{
    if (object == verticalScrollBar() && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QTableView::eventFilter(object, event);
}

void TDBGrid::fitRowsToFont()
{
    // With a font height of 16 the rows are 20 pixels high, leaving the text 2 above and 2 below.
    // The default section size set here is the row height that fullRows() and visibleRowCapacity()
    // divide by.
    const int height = fontMetrics().height() + kMargin;
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

void TDBGrid::changeEvent(QEvent* e)
{
    QTableView::changeEvent(e);
    // The window's font reaches the grid when it is polished, after it was built.
    if (e->type() == QEvent::FontChange)
        fitRowsToFont();
}

void TDBGrid::focusInEvent(QFocusEvent* e)
{
    QTableView::focusInEvent(e);
    // The current cell's highlight depends on the focus, so the cells are redrawn when it comes or
    // goes.
    viewport()->update();
}

void TDBGrid::focusOutEvent(QFocusEvent* e)
{
    QTableView::focusOutEvent(e);
    viewport()->update();
}

// Fetches ahead and then lets the base class work out the target, since that can land just on rows
// the model already has. Changes no current cell itself: the caller does that with the index
// returned.
QModelIndex TDBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (model_->mode() != GridModel::Mode::Rows)
        return currentIndex();
    db::TIBQuery* q = query();
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    // Tab from the cell editor arrives here: it skips the same columns.
    if (action == MoveNext || action == MovePrevious)
        return tabTarget(action == MoveNext);
    rtl::guard([&] {
        switch (action) {
        case MoveDown:
            // On row 9 of 10 fetched rows this asks for 11 in all, so that row 10 exists when the
            // base class steps down.
            if (row + 1 >= q->rowCount())
                fetchTo(row + 2);
            break;
        case MovePageDown:
            // From row 9 with a capacity of 20 this asks for 30 rows, a full page below the
            // current one.
            fetchTo(row + 1 + visibleRowCapacity());
            break;
        case MoveEnd:
            // End alone goes to the last column, which needs no fetch. With Ctrl, or with a single
            // column, it means the last row, so the whole result must be read.
            if ((modifiers & Qt::ControlModifier) || model_->columnCount() == 1)
                fetchAll();
            break;
        default:
            break;
        }
    });
    // The row count is read after the fetch, so this is the last row now known, in the column the
    // cursor was in.
    if (action == MoveEnd && ((modifiers & Qt::ControlModifier) || model_->columnCount() == 1))
        return model_->index(model_->rowCount() - 1, current.isValid() ? current.column() : 0);
    return QTableView::moveCursor(action, modifiers);
}

bool TDBGrid::focusNextPrevChild(bool next)
{
    // Tab belongs to the grid: it moves between cells and never leaves.
    if (model_->mode() == GridModel::Mode::Rows && state() != EditingState)
        moveByTab(next);
    return true;
}

void TDBGrid::moveByTab(bool forward)
{
    const QModelIndex next = tabTarget(forward);
    if (next != currentIndex())
        setCurrentIndex(next);
}

// Walks the columns in the order shown, wrapping to the next or previous row at the edges and
// passing over read-only fields. Returns the current index if there is nowhere to go.
QModelIndex TDBGrid::tabTarget(bool forward)
{
    const int columns = model_->columnCount();
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : 0;
    // Without a current cell the walk starts before the first column, so a forward Tab tries
    // column 0 of row 0.
    int visual = current.isValid() ? horizontalHeader()->visualIndex(current.column()) : -1;
    // The limit ends the walk when no column is a tab stop: 3 read-only columns give up after 8
    // steps instead of running through the whole result.
    for (int steps = 0; steps < columns * 2 + 2; ++steps) {
        visual += forward ? 1 : -1;
        if (visual >= columns) {
            if (row + 1 >= model_->rowCount()) {
                bool more = false;
                rtl::guard([&] {
                    fetchTo(row + 2);
                    // Judged by the model's count after the fetch, because a fetch may reach the
                    // end without adding a row.
                    more = row + 1 < model_->rowCount();
                });
                if (!more)
                    return current;  // the last row of the result: stay
            }
            ++row;
            visual = 0;
        } else if (visual < 0) {
            if (row == 0)
                return current;
            --row;
            visual = columns - 1;
        }
        if (isTabStop(visual))
            return model_->index(row, horizontalHeader()->logicalIndex(visual));
    }
    return current;
}

void TDBGrid::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // Insert and Ctrl+Delete are accepted without doing anything, so they reach neither the base
    // class nor a parent widget.
    if (e->key() == Qt::Key_Insert || (e->key() == Qt::Key_Delete && ctrl)) {
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        // Goes forward for a plain Tab and backward for Backtab or Shift+Tab.
        focusNextPrevChild(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
        e->accept();
        return;
    }
    // Without rows the remaining keys are consumed, as there is no cell for them to act on.
    if (model_->mode() != GridModel::Mode::Rows) {
        e->accept();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != EditingState) {
        edit(currentIndex());
        e->accept();
        return;
    }
    // The base class turns arrows and page keys into moveCursor() calls, so these keys fetch as
    // well.
    QTableView::keyPressEvent(e);
    verticalHeader()->viewport()->update();
}

void TDBGrid::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    // A taller grid shows more rows, so the missing ones are fetched at once. When enough of the
    // result is already known to have ended, fetchTo() returns without asking.
    if (model_->mode() == GridModel::Mode::Rows)
        rtl::guard([this] { fetchTo(visibleRowCapacity()); });
}

} // namespace grid
