// The result grid with the window: its states, the rows fetched only as the
// user moves to them, fetch failures, columns that Tab skips, the catalogue
// asked once, column widths and keys that change nothing. Runs over the test
// client library, whose record counts the calls.

#include "support/Session.h"

#include "Fetches.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>

using gridtest::selectFetches;
using tests::Session;

namespace {

// Shared by the whole program, since the hook that raises it is set once for all grids. A test
// that counts beeps must zero it first.
int beeps = 0;
void countBeep()
{
    ++beeps;
}

const char* const kSetup =
    "create table t (id integer not null, name varchar(10), memo blob sub_type text,"
    " bin blob sub_type binary, arr integer[3]);\n"
    "insert into t (id, name, memo, bin) values (1, 'one', 'm', 'b');\n"
    "insert into t (id, name) values (2, 'two');\n"
    "insert into t (id, name) values (3, 'three');\n"
    "create table c (a integer, b computed by (a * 2), z varchar(5));\n"
    "insert into c (a, z) values (1, 'x');\n"
    "insert into c (a, z) values (2, 'y');\n"
    "create table \"low\" (a integer, b computed by (a + 1));\n"
    "insert into \"low\" (a) values (1);\n"
    "insert into \"low\" (a) values (2);\n"
    "create table w (i integer, v varchar(10), c1 char(1), v1000 varchar(1000), n92 numeric(9,2),"
    " n186 numeric(18,6), n184 numeric(18,4), n42 numeric(4,2), n44 numeric(4,4), n99 numeric(9,9),"
    " s smallint, b bigint, d double precision, dt date, tm time, ts timestamp, m blob sub_type text,"
    " bl blob, bo boolean);\n"
    "create table ws (u10 varchar(10) character set utf8, w10 varchar(10) character set win1252,"
    " c3 char(3) character set utf8, o4 varchar(4) character set octets, n4 char(4) character set none);\n"
    "create table big (id integer not null, name varchar(10));\n"
    "set term ^;\n"
    "execute block as declare i integer = 1; begin"
    " while (i <= 5000) do begin insert into big values (:i, 'r' || :i); i = i + 1; end end^\n"
    "create procedure p returns (x integer) as begin x = 7; end^\n"
    "set term ;^\n";

} // namespace

class GridTest : public QObject {
    Q_OBJECT

    std::string file;
    // Holds the same tables as the first file under another path, so that only the path can make
    // the catalogue be asked again.
    std::string other;

    // A box shown while connecting is only printed as a warning. The test goes on, and the printed
    // text then helps to explain the checks that fail after it.
    std::unique_ptr<Session> connected(const std::string& f)
    {
        auto s = std::make_unique<Session>();
        s->connect(f);
        if (!s->boxes.shown.empty())
            qWarning() << s->boxes.lastText();
        return s;
    }

    // A closed grid still has one blank column and one blank row, so the counts alone can't tell
    // it from an open one; the mode and the missing current index do. A failed QCOMPARE returns
    // from this helper only, and the caller runs on.
    static void verifyClosed(Session& s)
    {
        QCOMPARE(s.grid()->gridModel()->mode(), grid::GridModel::Mode::Closed);
        QCOMPARE(s.columns(), 1);
        QCOMPARE(s.rows(), 1);
        QCOMPARE(s.title(0), QString());
        QCOMPARE(s.cell(0, 0), QString());
        QCOMPARE(s.grid()->columnWidth(0), 64);
        // No current row: no arrow.
        QVERIFY(!s.grid()->currentIndex().isValid());
    }

    // visualRect works in viewport coordinates, so the click goes to the viewport and not to the
    // grid itself. The cell must be scrolled into view, or its centre lies outside.
    static void clickCell(Session& s, int row, int column)
    {
        const QRect r = s.grid()->visualRect(s.model()->index(row, column));
        QTest::mouseClick(s.grid()->viewport(), Qt::LeftButton, {}, r.center());
    }

private slots:
    void initTestCase()
    {
        // QTest calls this once before the other slots, so both files exist by the time any test
        // connects.
        file = fbtest::uniqueName("grid");
        other = fbtest::uniqueName("grid-other");
        fbtest::createDatabase(file, 3, kSetup);
        fbtest::createDatabase(other, 3, kSetup);
        // The hook is a static member, so this one assignment serves the grids of all later
        // sessions.
        grid::TDBGrid::beep = countBeep;
        // A window loads the client library; it must be the test one.
        const Session loaded;
        QVERIFY2(Shim::available(), "the grid tests need the test client library");
    }

    void closedState()
    {
        auto s = connected(file);
        verifyClosed(*s);
        // Keys move nothing, and Tab does not leave the grid.
        s->grid()->setFocus();
        for (int k : {int(Qt::Key_Down), int(Qt::Key_End), int(Qt::Key_Tab), int(Qt::Key_Insert)})
            s->key(k);
        s->key(Qt::Key_End, Qt::ControlModifier);
        verifyClosed(*s);
        QCOMPARE(QApplication::focusWidget(), s->grid());

        // A statement that fails before its first fetch leaves it closed.
        s->run(QStringLiteral("select id from t"));
        // A closed grid has one column as well, so it is the title that proves this one open. The
        // failing statement below then has to bring an open grid back to closed.
        QCOMPARE(s->columns(), 1);
        QCOMPARE(s->title(0), QStringLiteral("ID"));
        s->run(QStringLiteral("select nothing from nowhere"));
        // Taking the text also empties the list of boxes, so the take after reconnecting sees only
        // what came later.
        QVERIFY(!s->boxes.take().isEmpty());
        verifyClosed(*s);

        // "Conectar" closes the query first.
        s->run(QStringLiteral("select id, name from t"));
        QCOMPARE(s->rows(), 3);
        s->connect(file);
        QCOMPARE(s->boxes.take(), QString());
        verifyClosed(*s);
    }

    void emptyResult()
    {
        auto s = connected(file);
        s->run(QStringLiteral("select id, name, memo, bin from t where id < 0"));
        QCOMPARE(s->boxes.take(), QString());
        QCOMPARE(s->grid()->gridModel()->mode(), grid::GridModel::Mode::Rows);
        QCOMPARE(s->titles(), QStringList({"ID", "NAME", "MEMO", "BIN"}));
        // An open result without rows still shows one blank row. Code that needs to know whether a
        // record was fetched can't go by rows() here.
        QCOMPARE(s->rows(), 1);
        // The blob columns show their placeholder even with no record, so the text comes from the
        // column's kind and not from a value.
        QCOMPARE(s->rowTexts(0), QStringList({"", "", "(Memo)", "(Blob)"}));
        // The arrow stands in the empty row.
        QCOMPARE(s->grid()->currentIndex(), s->model()->index(0, 0));
        QVERIFY(s->w->IBQuery1->endOfResult());
        s->grid()->setFocus();
        s->key(Qt::Key_Down);
        s->key(Qt::Key_Insert);
        QCOMPARE(s->rows(), 1);
        QCOMPARE(s->currentRow(), 0);
    }

    void otherStatements_data()
    {
        // All three leave the query active yet give the grid no fields. The mode NoFields is what
        // sets this apart from a closed grid, which looks the same but has no current cell.
        QTest::addColumn<QString>("sql");
        // Sets the name to itself, so the shared file keeps the values that other tests compare.
        QTest::newRow("update") << "update t set name = name where id = 1";
        QTest::newRow("select for update") << "select id, name from t for update";
        // The procedure does return a value, 7, but the cell must stay blank.
        QTest::newRow("execute procedure with values") << "execute procedure p";
    }
    void otherStatements()
    {
        QFETCH(QString, sql);
        auto s = connected(file);
        s->run(sql);
        QCOMPARE(s->boxes.take(), QString());
        QVERIFY(s->w->IBQuery1->Active());
        QCOMPARE(s->grid()->gridModel()->mode(), grid::GridModel::Mode::NoFields);
        QCOMPARE(s->columns(), 1);
        QCOMPARE(s->rows(), 1);
        QCOMPARE(s->title(0), QString());
        QCOMPARE(s->cell(0, 0), QString());
        QCOMPARE(s->grid()->columnWidth(0), 64);
        // The arrow in the empty row, and no key moves it.
        QCOMPARE(s->grid()->currentIndex(), s->model()->index(0, 0));
        s->grid()->setFocus();
        for (int k : {int(Qt::Key_Down), int(Qt::Key_Tab), int(Qt::Key_PageDown), int(Qt::Key_Insert)})
            s->key(k);
        s->key(Qt::Key_End, Qt::ControlModifier);
        s->key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(s->grid()->currentIndex(), s->model()->index(0, 0));
        QCOMPARE(QApplication::focusWidget(), s->grid());
        QCOMPARE(s->rows(), 1);
        QVERIFY(!s->editor());
        QCOMPARE(s->boxes.count(), 0);
    }

    void fieldNames()
    {
        auto s = connected(file);
        s->run(QStringLiteral("select -id, -id, -id, id, id, id, id as \"Name\", id as NAME,"
                              " id as IBX_INTERNAL_DBKEY, arr, name from t where id = 1"));
        QCOMPARE(s->boxes.take(), QString());
        // The key column and the ARRAY column get no grid column.
        QCOMPARE(s->titles(), QStringList({"F_1", "F_2", "F_3", "ID", "ID1", "ID2", "Name", "NAME1", "NAME2"}));
        // The last value belongs to the column behind the two left out, so it shows that cells are
        // matched to the right fields and not just counted from the left.
        QCOMPARE(s->rowTexts(0), QStringList({"-1", "-1", "-1", "1", "1", "1", "1", "1", "one"}));
    }

    void columnWidths()
    {
        auto s = connected(file);
        const char* select =
            "select i, v, c1 as \"A LONG TITLE FOR ONE\", v1000, n92, n186, n184, n42, n44, n99, s, b, d, dt, tm,"
            " ts, m, bl, bo from w";
        s->run(QString::fromLatin1(select));
        QCOMPARE(s->boxes.take(), QString());
        // Cells and titles are measured each in its own font, because the header's may differ from
        // the grid's.
        const QFontMetrics cells(s->grid()->font());
        const QFontMetrics titles(s->grid()->horizontalHeader()->font());
        const int digit = cells.horizontalAdvance(QLatin1Char('0'));
        // Display widths in digits, by kind.
        const QList<int> digits{10, 10, 1, 1000, 10, 19, 19, 5, 6, 11, 10, 15, 10, 10, 10, 18, 10, 10, 5};
        QCOMPARE(s->columns(), int(digits.size()));
        QList<int> expected;
        // The wider of content and title wins, with 4 pixels added to either. With a digit 7
        // pixels wide, column i needs 10 * 7 + 4 = 74 unless its title is wider.
        for (int c = 0; c < s->columns(); ++c)
            expected << std::max(digits[c] * digit + 4, titles.horizontalAdvance(s->title(c)) + 4);
        QVERIFY(titles.horizontalAdvance(s->title(2)) > digit);  // the title is the wider there
        QList<int> widths;
        for (int c = 0; c < s->columns(); ++c)
            widths << s->grid()->columnWidth(c);
        QCOMPARE(widths, expected);

        // What the user did to the columns lasts until the query closes.
        QHeaderView* h = s->grid()->horizontalHeader();
        h->resizeSection(0, 300);
        // moveSection takes visual positions while the widths are read by logical column, so
        // column V now stands sixth but is still column 1.
        h->moveSection(1, 5);
        QCOMPARE(h->logicalIndex(5), 1);
        // Running the same select closes the query first, so both the 300 pixels and the moved
        // column must be gone, even though the columns are the same as before.
        s->run(QString::fromLatin1(select));
        widths.clear();
        for (int c = 0; c < s->columns(); ++c) {
            widths << s->grid()->columnWidth(c);
            QCOMPARE(h->visualIndex(c), c);
        }
        QCOMPARE(widths, expected);

        s->connect(file);
        QCOMPARE(s->grid()->columnWidth(0), 64);
    }

    // The connection's set is UTF-8, four bytes a character at most: a
    // column of a set of its own is as wide as its characters, not as the
    // bytes that carry them.
    void textColumnsCountCharacters()
    {
        auto s = connected(file);
        s->run(QStringLiteral("select u10, w10, c3, o4, n4 from ws"));
        QCOMPARE(s->boxes.take(), QString());
        const int digit = QFontMetrics(s->grid()->font()).horizontalAdvance(QLatin1Char('0'));
        const QFontMetrics titles(s->grid()->horizontalHeader()->font());
        QList<int> widths, expected;
        const QList<int> digits{10, 10, 3, 4, 4};
        for (int c = 0; c < s->columns(); ++c) {
            widths << s->grid()->columnWidth(c);
            expected << std::max(digits[c] * digit + 4, titles.horizontalAdvance(s->title(c)) + 4);
        }
        QCOMPARE(widths, expected);
    }

    void fetchesOnlyWhatTheGridShows()
    {
        auto s = connected(file);
        Shim::reset();
        s->run(QStringLiteral("select id, name from big order by id"));
        QCOMPARE(s->boxes.take(), QString());
        QScrollBar* bar = s->grid()->verticalScrollBar();

        // The first screen: one fetch per row, as many rows as fit.
        const int first = selectFetches();
        const int rowHeight = s->grid()->rowHeight(0);
        const int viewport = s->grid()->viewport()->height();
        QCOMPARE(s->rows(), first);
        QVERIFY2(first >= viewport / rowHeight && first <= (viewport + rowHeight - 1) / rowHeight,
                 qPrintable(QStringLiteral("%1 rows for %2 pixels").arg(first).arg(viewport)));
        QVERIFY(!s->w->IBQuery1->endOfResult());
        QCOMPARE(s->rowTexts(0), QStringList({"1", "r1"}));

        // Moving among fetched rows asks nothing; past the last, one row.
        s->grid()->setFocus();
        for (int i = 1; i < first; ++i)
            s->key(Qt::Key_Down);
        QCOMPARE(s->currentRow(), first - 1);
        QCOMPARE(selectFetches(), first);
        s->key(Qt::Key_Down);
        QCOMPARE(s->currentRow(), first);
        QCOMPARE(selectFetches(), first + 1);
        QCOMPARE(s->rows(), first + 1);

        // A retaining commit or rollback keeps the rows and the cursor.
        tests::click(s->w->Button2);
        tests::click(s->w->Button3);
        QCOMPARE(s->boxes.take(), QString());
        QCOMPARE(s->rows(), first + 1);
        s->grid()->setFocus();
        s->key(Qt::Key_Down);
        QCOMPARE(selectFetches(), first + 2);
        QCOMPARE(s->cell(first + 1, 1), QStringLiteral("r%1").arg(first + 2));

        // Ctrl+End: every row, once.
        s->key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(s->boxes.take(), QString());
        QCOMPARE(s->rows(), 5000);
        QCOMPARE(selectFetches(), 5001);  // the last one reports the end
        QVERIFY(s->w->IBQuery1->endOfResult());
        QCOMPARE(s->currentRow(), 4999);
        // Kept in blocks: values on both sides of their edges.
        for (int r : {999, 1000, 1999, 2000, 4999})
            QCOMPARE(s->rowTexts(r), QStringList({QString::number(r + 1), QStringLiteral("r%1").arg(r + 1)}));
        // The scroll bar now covers the 5,000 rows, its thumb at the current one.
        QCOMPARE(bar->maximum(), 4999);
        QCOMPARE(bar->value(), 4999);

        // Down on the last row appends nothing; kept rows are read again.
        s->key(Qt::Key_Down);
        QCOMPARE(s->rows(), 5000);
        QCOMPARE(s->currentRow(), 4999);
        s->key(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(s->currentRow(), 0);
        s->key(Qt::Key_PageDown);
        s->key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(selectFetches(), 5001);
        QCOMPARE(s->rowTexts(0), QStringList({"1", "r1"}));
    }

    void reachingTheEnd_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("all");
        const QString two = QStringLiteral("select id, name from big");
        const QString one = QStringLiteral("select id from big");
        QTest::newRow("Ctrl+End") << two << "ctrl+end" << true;
        QTest::newRow("End, one column") << one << "end" << true;
        QTest::newRow("End, two columns") << two << "end" << false;
        QTest::newRow("Page Down") << two << "page down" << false;
    }
    void reachingTheEnd()
    {
        QFETCH(QString, sql);
        QFETCH(QString, how);
        QFETCH(bool, all);
        auto s = connected(file);
        Shim::reset();
        s->run(sql);
        QCOMPARE(s->boxes.take(), QString());
        const int first = s->rows();
        QCOMPARE(selectFetches(), first);
        s->grid()->setFocus();
        if (how == QLatin1String("ctrl+end"))
            s->key(Qt::Key_End, Qt::ControlModifier);
        else if (how == QLatin1String("end"))
            s->key(Qt::Key_End);
        else if (how == QLatin1String("page down"))
            s->key(Qt::Key_PageDown);
        QCoreApplication::processEvents();
        QCOMPARE(s->boxes.take(), QString());
        if (all) {
            QCOMPARE(s->rows(), 5000);
            QCOMPARE(selectFetches(), 5001);
            QCOMPARE(s->currentRow(), 4999);
        } else {
            QVERIFY(s->rows() < 5000);
            QCOMPARE(selectFetches(), s->rows());
            if (how.startsWith(QLatin1String("page")))
                QVERIFY(s->rows() > first);
            else
                QCOMPARE(s->rows(), first);
        }
    }

    void aResultThatFits()
    {
        auto s = connected(file);
        Shim::reset();
        s->run(QStringLiteral("select id, name from t order by id"));
        QCOMPARE(s->rows(), 3);
        QCOMPARE(selectFetches(), 4);  // the fourth reports the end
        QVERIFY(s->w->IBQuery1->endOfResult());
        // The bar covers the three rows from the start.
        QCOMPARE(s->grid()->verticalScrollBar()->minimum(), 0);
        QCOMPARE(s->grid()->verticalScrollBar()->maximum(), 2);
        QCOMPARE(s->rowTexts(2), QStringList({"3", "three"}));
    }

    void exactlyOneScreen()
    {
        auto s = connected(file);
        s->run(QStringLiteral("select id, name from big order by id"));
        // The number of rows that fit depends on fonts and window, so a first run measures it and
        // the second select asks for exactly that many.
        const int first = s->rows();
        Shim::reset();
        s->run(QStringLiteral("select first %1 id, name from big order by id").arg(first));
        // Full, but the end is not known yet.
        QCOMPARE(selectFetches(), first);
        QVERIFY(!s->w->IBQuery1->endOfResult());
        s->grid()->setFocus();
        for (int i = 1; i < first; ++i)
            s->key(Qt::Key_Down);
        QCOMPARE(selectFetches(), first);
        // Down on the last row asks once, learns the end, and adds no row.
        s->key(Qt::Key_Down);
        QCOMPARE(selectFetches(), first + 1);
        QVERIFY(s->w->IBQuery1->endOfResult());
        QCOMPARE(s->rows(), first);
        QCOMPARE(s->currentRow(), first - 1);
        s->key(Qt::Key_Down);
        s->key(Qt::Key_End, Qt::ControlModifier);
        // The end is remembered: neither Down nor Ctrl+End asks the server again.
        QCOMPARE(selectFetches(), first + 1);
        QCOMPARE(s->boxes.count(), 0);
    }

    void fetchErrorWhileFilling_data()
    {
        // Both codes stop the result at the same fetch and leave the same three rows. They differ
        // in whether the user is told.
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("box");
        QTest::newRow("an error") << 335544321 << true;
        QTest::newRow("the end-of-cursor code") << 335544572 << false;
    }
    void fetchErrorWhileFilling()
    {
        QFETCH(int, code);
        QFETCH(bool, box);
        auto s = connected(file);
        const QString sql = QStringLiteral("select id, name from big order by id");
        // Run once first, so that no catalogue fetch stands among the counted ones.
        s->run(sql);
        Shim::reset();
        // Set after the reset and the first run, so the fourth fetch is the select's own: three
        // succeed and three rows stand.
        Shim::failNth("isc_dsql_fetch", 4, code);
        s->run(sql);
        if (box) {
            QCOMPARE(s->boxes.count(), 1);
            QVERIFY2(s->boxes.take().contains(QStringLiteral("arithmetic exception"), Qt::CaseInsensitive),
                     "the client library's text");
        } else {
            QCOMPARE(s->boxes.take(), QString());
        }
        // A failed fetch ends the result but doesn't close the query, so the rows already read
        // stay on show.
        QVERIFY(s->w->IBQuery1->Active());
        QVERIFY(s->w->IBQuery1->endOfResult());
        if (box)
            QVERIFY(!s->w->IBQuery1->cursorOpen());
        QCOMPARE(s->titles(), QStringList({"ID", "NAME"}));
        QCOMPARE(s->rows(), 3);
        QCOMPARE(s->rowTexts(2), QStringList({"3", "r3"}));
        // Counts all fetches and not just those after the last execution, which works because the
        // first run has already made the catalogue look-up.
        QCOMPARE(Shim::count("isc_dsql_fetch"), 4);

        // Nothing more ever comes from this cursor.
        s->grid()->setFocus();
        // Two presses go from row 0 to row 2, the last; the third and Ctrl+End then have nowhere
        // to go.
        s->key(Qt::Key_Down);
        s->key(Qt::Key_Down);
        QCOMPARE(s->currentRow(), 2);
        s->key(Qt::Key_Down);
        s->key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(s->currentRow(), 2);
        QCOMPARE(s->rows(), 3);
        QCOMPARE(Shim::count("isc_dsql_fetch"), 4);
        QCOMPARE(s->boxes.count(), 0);
    }

    void fetchErrorLater()
    {
        auto s = connected(file);
        const QString sql = QStringLiteral("select id, name from big order by id");
        s->run(sql);
        const int first = s->rows();
        Shim::reset();
        s->run(sql);
        QCOMPARE(s->rows(), first);
        // Set once the screen is full, so 1 means the next fetch, which is the first that Ctrl+End
        // makes.
        Shim::failNth("isc_dsql_fetch", 1, 335544321);
        s->grid()->setFocus();
        s->key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(s->boxes.count(), 1);
        s->boxes.take();
        QCOMPARE(s->rows(), first);
        QVERIFY(s->w->IBQuery1->Active());
        // After the failure the result counts as ended: Ctrl+End now goes to the last row kept,
        // without a fetch and without a second box.
        s->key(Qt::Key_End, Qt::ControlModifier);
        s->key(Qt::Key_Down);
        QCOMPARE(s->rows(), first);
        QCOMPARE(s->currentRow(), first - 1);
        QCOMPARE(s->boxes.count(), 0);
        // One for every row on the screen and the single one that failed.
        QCOMPARE(selectFetches(), first + 1);
    }

    void computedColumns()
    {
        auto s = connected(file);
        Shim::reset();
        const QString sql = QStringLiteral("select c.a, c.b, c.z, t.name from c join t on t.id = c.a order by c.a");
        s->run(sql);
        QCOMPARE(s->boxes.take(), QString());
        QCOMPARE(s->titles(), QStringList({"A", "B", "Z", "NAME"}));
        QCOMPARE(s->rowTexts(0), QStringList({"1", "2", "x", "one"}));
        // One look-up for each of the two tables, then the select itself.
        QCOMPARE(Shim::count("isc_dsql_execute2"), 3);

        const grid::TDBGrid* g = s->grid();
        // Only B is computed, and the grid leaves a read-only field out of the Tab order.
        QVERIFY(g->isTabStop(0) && !g->isTabStop(1) && g->isTabStop(2) && g->isTabStop(3));
        QVERIFY(s->w->IBQuery1->fields()[1].readOnly);
        s->grid()->setFocus();
        // The point holds the row as x and the column as y, so (0, 2) is the third column of the
        // first row.
        auto at = [&] { return QPoint(s->currentRow(), s->currentColumn()); };
        QCOMPARE(at(), QPoint(0, 0));
        // The join gives two rows. Tab passes over column 1 and goes on to the next row; the last
        // point stands twice because Tab in the last cell stays there.
        const QList<QPoint> forward{{0, 2}, {0, 3}, {1, 0}, {1, 2}, {1, 3}, {1, 3}};
        for (const QPoint& p : forward) {
            s->key(Qt::Key_Tab);
            QCOMPARE(at(), p);
        }
        // The same way back, again with the final point repeated: Shift+Tab in the first cell
        // moves nothing and doesn't leave the grid.
        const QList<QPoint> back{{1, 2}, {1, 0}, {0, 3}, {0, 2}, {0, 0}, {0, 0}};
        for (const QPoint& p : back) {
            s->key(Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(at(), p);
        }
        QCOMPARE(QApplication::focusWidget(), s->grid());

        // Tab from the open cell editor skips the column too.
        s->key(Qt::Key_F2);
        QVERIFY(s->editor());
        s->key(Qt::Key_Tab);
        QCOMPARE(at(), QPoint(0, 2));
        s->key(Qt::Key_Escape);

        // A click still makes the computed column current.
        clickCell(*s, 1, 1);
        QCOMPARE(at(), QPoint(1, 1));

        // Tab follows the columns as the user has placed them: B moved first.
        s->grid()->horizontalHeader()->moveSection(1, 0);
        clickCell(*s, 0, 0);
        QCOMPARE(at(), QPoint(0, 0));
        for (const QPoint& p : QList<QPoint>{{0, 2}, {0, 3}, {1, 0}}) {
            s->key(Qt::Key_Tab);
            QCOMPARE(at(), p);
        }
        s->key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(at(), QPoint(0, 3));

        // The same select again, and again after reconnecting to the same path:
        // the catalogue is not asked again.
        Shim::reset();
        s->run(sql);
        // Only the select itself is executed; a look-up for C or T would raise the count.
        QCOMPARE(Shim::count("isc_dsql_execute2"), 1);
        s->connect(file);
        Shim::reset();
        s->run(sql);
        QCOMPARE(s->boxes.take(), QString());
        QCOMPARE(Shim::count("isc_dsql_execute2"), 1);
        QVERIFY(s->w->IBQuery1->fields()[1].readOnly);

        // Another path asks again, and so does the first one after it.
        for (const std::string& f : {other, file}) {
            s->connect(f);
            Shim::reset();
            s->run(sql);
            QCOMPARE(s->boxes.take(), QString());
            QCOMPARE(Shim::count("isc_dsql_execute2"), 3);
            QVERIFY(s->w->IBQuery1->fields()[1].readOnly);
        }
    }

    void oneLookUpForATableTwice()
    {
        auto s = connected(file);
        Shim::reset();
        s->run(QStringLiteral("select x.a, y.b, x.b from c x join c y on y.a = x.a"));
        QCOMPARE(s->boxes.take(), QString());
        // One look-up serves both aliases of c, and the select is the second execution. B is
        // read-only under either alias, so the answer is tied to the table and not to the alias.
        QCOMPARE(Shim::count("isc_dsql_execute2"), 2);
        QVERIFY(!s->w->IBQuery1->fields()[0].readOnly);
        QVERIFY(s->w->IBQuery1->fields()[1].readOnly);
        QVERIFY(s->w->IBQuery1->fields()[2].readOnly);
    }

    void computedColumnOfALowerCaseTable()
    {
        auto s = connected(file);
        // The look-up has to use the table name as stored. Turned into capitals it would match no
        // table, and B would count as a plain column.
        s->run(QStringLiteral("select a, b from \"low\" order by a"));
        QCOMPARE(s->boxes.take(), QString());
        QCOMPARE(s->rowTexts(0), QStringList({"1", "2"}));
        QVERIFY(s->w->IBQuery1->fields()[1].readOnly);
        s->grid()->setFocus();
        s->key(Qt::Key_Tab);
        // B is the last column and is skipped, so a single Tab goes from the first row straight to
        // the second.
        QCOMPARE(QPoint(s->currentRow(), s->currentColumn()), QPoint(1, 0));
    }

    void failedLookUp()
    {
        auto s = connected(file);
        const QString sql = QStringLiteral("select a, b, z from c order by a");
        Shim::reset();
        // Look-ups run before the select, so the first execution is the one for table c. Its
        // failure stops the statement, and the select is never opened.
        Shim::failNth("isc_dsql_execute2", 1, 335544321);
        s->run(sql);
        QCOMPARE(s->boxes.count(), 1);
        s->boxes.take();
        QVERIFY(!s->w->IBQuery1->Active());
        verifyClosed(*s);

        // The table counts as looked up: not asked again, its columns plain.
        Shim::reset();
        s->run(sql);
        QCOMPARE(s->boxes.take(), QString());
        QCOMPARE(Shim::count("isc_dsql_execute2"), 1);
        QCOMPARE(s->rows(), 2);
        QVERIFY(!s->w->IBQuery1->fields()[1].readOnly);
        s->grid()->setFocus();
        s->key(Qt::Key_Tab);
        // With B taken for a plain column, Tab stops on it, unlike in computedColumns().
        QCOMPARE(s->currentColumn(), 1);
    }

    void keysChangeNothing()
    {
        auto s = connected(file);
        s->run(QStringLiteral("select id, name from t order by id"));
        QCOMPARE(s->boxes.take(), QString());
        s->grid()->setFocus();
        // The counter is shared, so beeps from earlier tests must not be counted here.
        beeps = 0;

        // A letter in an integer column: the editor opens over the cell,
        // beeps, and keeps the cell's text.
        s->type('a');
        QVERIFY(s->editor());
        QCOMPARE(beeps, 1);
        QCOMPARE(s->editor()->text(), QStringLiteral("1"));
        QCOMPARE(s->cell(0, 0), QStringLiteral("1"));
        // This letter goes to the editor already open, not to the cell, and must be refused with a
        // beep there too.
        s->type('b');
        QCOMPARE(beeps, 2);
        s->key(Qt::Key_Escape);
        QVERIFY(!s->editor());

        // A digit: dropped without a beep.
        s->type('5');
        QVERIFY(s->editor());
        QCOMPARE(beeps, 2);
        s->type('6');
        // Neither key is a character to be checked, so they are tried apart from the digits: they
        // must not shorten the text, nor beep.
        s->key(Qt::Key_Backspace);
        s->key(Qt::Key_Delete);
        QCOMPARE(s->editor()->text(), QStringLiteral("1"));
        QCOMPARE(beeps, 2);

        // Text there can be selected and copied, but a paste changes nothing.
        s->key(Qt::Key_A, Qt::ControlModifier);
        s->key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1"));
        // The clipboard gets a text other than the cell's. With the copied 1 still in it, a paste
        // that went through could pass unnoticed.
        QApplication::clipboard()->setText(QStringLiteral("99"));
        s->key(Qt::Key_V, Qt::ControlModifier);
        s->key(Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(s->editor()->text(), QStringLiteral("1"));
        // Return is the key that would store an edit, so the cell is read again after the editor
        // has closed.
        s->key(Qt::Key_Return);
        QVERIFY(!s->editor());
        QCOMPARE(s->cell(0, 0), QStringLiteral("1"));

        // A text column takes any character, and still keeps its text.
        s->key(Qt::Key_Right);
        s->type('z');
        // Still the 2 from the integer column: a letter is valid in a text column and is dropped
        // silently, as the digits were.
        QCOMPARE(beeps, 2);
        QCOMPARE(s->editor()->text(), QStringLiteral("one"));
        s->key(Qt::Key_Escape);

        // Insert and Ctrl+Delete: nothing, no box; Down on the last row adds no row.
        s->key(Qt::Key_Insert);
        s->key(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(s->rows(), 3);
        QCOMPARE(s->boxes.count(), 0);
        // Ctrl+End makes row 2 current, so both presses of Down start from the last row.
        s->key(Qt::Key_End, Qt::ControlModifier);
        s->key(Qt::Key_Down);
        s->key(Qt::Key_Down);
        QCOMPARE(s->rows(), 3);
        QCOMPARE(s->currentRow(), 2);
        QCOMPARE(s->rowTexts(0), QStringList({"1", "one"}));
        QCOMPARE(s->rowTexts(2), QStringList({"3", "three"}));
        QCOMPARE(s->boxes.count(), 0);
    }
};

TARVEL_TEST_MAIN(GridTest)
#include "tst_grid.moc"
