#include "grid/TDBGrid.h"

#include "db/IBQuery.h"
#include "grid/CellText.h"
#include "rtl/Guard.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace grid {

namespace {

constexpr int kIndicatorWidth = 11;
constexpr int kEmptyColumnWidth = 64;
constexpr int kMargin = 4;
// The column's margin, shared by both sides of its text and its top.
constexpr int kCellInset = kMargin / 2;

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
        e->setProperty("column", index.column());
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::DisplayRole).toString());
    }
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            const bool command = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            if (!command && !k->text().isEmpty() && k->text().at(0).isPrint()) {
                const int column = object->property("column").toInt();
                db::TIBQuery* q = grid_->gridModel()->query();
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

void (*TDBGrid::beep)() = systemBeep;

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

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
        shownRows_ = now;
        endInsertRows();
    }
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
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
    if (mode_ != Mode::Rows)
        return Qt::ItemIsEnabled;
    // Editable only in the sense that the read-only cell editor may open.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), model_(new GridModel(this))
{
    setVerticalHeader(new IndicatorHeader(this));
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
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int a) { scrollAction(a); });
    connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
        if (verticalScrollBar()->value() >= verticalScrollBar()->maximum())
            rtl::guard([this] { fetchAll(); });
    });
    resetColumns();
}

TDBGrid::~TDBGrid()
{
    setDataSource(nullptr);
}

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
    resetColumns();
}

db::TIBQuery* TDBGrid::query() const
{
    return dataSource_ ? dataSource_->DataSet() : nullptr;
}

int TDBGrid::visibleRowCapacity() const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    const int area = height() - 2 * frameWidth() - horizontalHeader()->sizeHint().height();
    return std::max(1, (area + rowHeight - 1) / rowHeight);
}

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
    model_->setQuery(query());
    switch (e) {
    case E::Closed:
    case E::Destroyed:
        model_->rebuild();
        resetColumns();
        break;
    case E::Opened:
        model_->rebuild();
        resetColumns();
        setCurrentIndex(model_->index(0, 0));
        if (model_->mode() == GridModel::Mode::Rows)
            fetchTo(visibleRowCapacity());
        break;
    case E::RowsAppended:
        model_->rowsAppended();
        break;
    }
    verticalHeader()->viewport()->update();
}

void TDBGrid::resetColumns()
{
    QHeaderView* h = horizontalHeader();
    // A new result starts with its own widths and order.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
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
        h->resizeSection(i, std::max(byWidth, byTitle));
    }
}

void TDBGrid::fetchTo(int rows)
{
    db::TIBQuery* q = query();
    if (!q || !q->Active() || q->endOfResult())
        return;
    q->fetchTo(rows);
}

void TDBGrid::fetchAll()
{
    db::TIBQuery* q = query();
    if (!q || !q->Active() || q->endOfResult())
        return;
    q->fetchAll();
}

void TDBGrid::scrollAction(int action)
{
    db::TIBQuery* q = query();
    if (!q || !q->Active() || q->endOfResult() || model_->mode() != GridModel::Mode::Rows)
        return;
    QScrollBar* bar = verticalScrollBar();
    if (action == QAbstractSlider::SliderToMaximum) {
        rtl::guard([this] { fetchAll(); });
        return;
    }
    const bool forward = action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderPageStepAdd
                         || (action == QAbstractSlider::SliderMove && !bar->isSliderDown());
    if (forward && bar->sliderPosition() >= bar->maximum())
        rtl::guard([this, q] { fetchTo(q->rowCount() + visibleRowCapacity()); });
}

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
            if (row + 1 >= q->rowCount())
                fetchTo(row + 2);
            break;
        case MovePageDown:
            fetchTo(row + 1 + visibleRowCapacity());
            break;
        case MoveEnd:
            if ((modifiers & Qt::ControlModifier) || model_->columnCount() == 1)
                fetchAll();
            break;
        default:
            break;
        }
    });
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

QModelIndex TDBGrid::tabTarget(bool forward)
{
    const int columns = model_->columnCount();
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : 0;
    int visual = current.isValid() ? horizontalHeader()->visualIndex(current.column()) : -1;
    for (int steps = 0; steps < columns * 2 + 2; ++steps) {
        visual += forward ? 1 : -1;
        if (visual >= columns) {
            if (row + 1 >= model_->rowCount()) {
                bool more = false;
                rtl::guard([&] {
                    fetchTo(row + 2);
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
    if (e->key() == Qt::Key_Insert || (e->key() == Qt::Key_Delete && ctrl)) {
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        focusNextPrevChild(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
        e->accept();
        return;
    }
    if (model_->mode() != GridModel::Mode::Rows) {
        e->accept();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != EditingState) {
        edit(currentIndex());
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
    verticalHeader()->viewport()->update();
}

void TDBGrid::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    if (model_->mode() == GridModel::Mode::Rows)
        rtl::guard([this] { fetchTo(visibleRowCapacity()); });
}

void TDBGrid::fitRowsToFont()
{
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
    viewport()->update();
}

void TDBGrid::focusOutEvent(QFocusEvent* e)
{
    QTableView::focusOutEvent(e);
    viewport()->update();
}

} // namespace grid
