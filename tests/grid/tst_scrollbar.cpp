// The grid's vertical scroll bar, used with the mouse as a user uses it.
// Until the end of the result is known it only takes the grid to the first
// row, a page back or forward, or the last row, and its thumb claims no
// place in the result; once the end is known it covers the fetched rows and
// its thumb stands at the current row. Fetches are counted in the test
// client library's record.

#include "support/Session.h"
#include "Pixels.h"

#include "Fetches.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <functional>

using gridtest::selectFetches;
using tests::Session;

namespace {

// Must equal the number of rows that initTestCase inserts into `big`; the SQL there spells the
// number out, so change both together. Row indexes run from 0 to 4999.
constexpr int kRows = 5000;

// QScrollBar keeps its own initStyleOption protected, so the option is rebuilt here from the bar's
// public state. The geometry in part() is right only while these fields match what the bar draws
// with.
QStyleOptionSlider barOption(const QScrollBar* bar)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    // The style places the thumb by sliderPosition, which can differ from value while the thumb is
    // held.
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    return opt;
}

// Worked out anew at each call, because a change of range or value moves the thumb. Do not keep
// the rectangle across an action.
QRect part(const QScrollBar* bar, QStyle::SubControl sc)
{
    const QStyleOptionSlider opt = barOption(bar);
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, bar);
}

// The part needs some extent to be hit: with the thumb at the top there is no trough above it. The
// test tables therefore start such clicks away from that end.
void clickPart(QScrollBar* bar, QStyle::SubControl sc)
{
    QTest::mouseClick(bar, Qt::LeftButton, {}, part(bar, sc).center());
    QCoreApplication::processEvents();
}

// The thumb taken with the mouse, moved by `dy` pixels and dropped there;
// `whileHeld` runs before the drop.
void dragThumb(QScrollBar* bar, int dy, const std::function<void()>& whileHeld = {})
{
    const QPoint from = part(bar, QStyle::SC_ScrollBarSlider).center();
    const QPoint to = from + QPoint(0, dy);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    // Half the way first, then the target: a `dy` of 41 moves to 20 and then to 41. With a `dy` of
    // 0 both moves stay on the press point, so the thumb is taken and dropped unmoved.
    QTest::mouseMove(bar, from + QPoint(0, dy / 2));
    QTest::mouseMove(bar, to);
    // The button is still down here. Calling an empty std::function would throw, hence the test.
    if (whileHeld)
        whileHeld();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    QCoreApplication::processEvents();
}

// Pixels the thumb must move to stand at `value`.
int pixelsTo(const QScrollBar* bar, int value)
{
    const QRect groove = part(bar, QStyle::SC_ScrollBarGroove);
    const QRect thumb = part(bar, QStyle::SC_ScrollBarSlider);
    // The free travel of the thumb's top edge, not the whole groove. With a groove of 200 pixels
    // from y = 16 and a thumb of 40, the span is 160; in a range of 0 to 4, value 1 then lies at
    // 16 + 40 = 56. A thumb now at 96 (value 2) gives -40, a move upwards.
    const int span = groove.height() - thumb.height();
    return groove.top() + QStyle::sliderPositionFromValue(bar->minimum(), bar->maximum(), value, span) - thumb.top();
}

// One notch of the mouse wheel towards the user, over `w`.
void wheelDown(QWidget* w)
{
    const QPointF at = QRectF(w->rect()).center();
    // The pixel delta is left null, so the angle alone tells how far to scroll; its negative y
    // means down.
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    // sendEvent delivers before it returns and takes no ownership, so the event may live on the
    // stack.
    QApplication::sendEvent(w, &e);
    QCoreApplication::processEvents();
}

} // namespace

// The table tests make the same move twice, with keys() and then with act(), and compare where the
// grid ends up and what it fetched. Expected rows thus follow from the real height of the window
// instead of being written down. One Session serves the whole run, so a test begins with open() to
// get a fresh result.
class ScrollBarTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Session> s;

    QScrollBar* bar() const { return s->grid()->verticalScrollBar(); }

    bool currentInView() const
    {
        const QRect r = s->grid()->visualRect(s->grid()->currentIndex());
        // The current cell must lie wholly inside the viewport; a row cut off at the bottom edge
        // does not count. An invalid current index gives an empty rectangle and so false.
        return !r.isEmpty() && s->grid()->viewport()->rect().contains(r);
    }

    // The select run anew, then `presses` of Page Down.
    void open(const QString& sql, int presses)
    {
        s->run(sql);
        QVERIFY(s->boxes.take().isEmpty());
        s->grid()->setFocus();
        for (int i = 0; i < presses; ++i)
            s->key(Qt::Key_PageDown);
    }

    // What a user does to the bar, by the names of the tables below.
    void act(const QString& action, const std::function<void()>& whileHeld = {})
    {
        // `whileHeld` reaches the thumb drags alone; clicks, wheel and direct moves ignore it.
        QScrollBar* b = bar();
        // The names must match the tables letter for letter, or the last branch fails the test.
        // Drags to an end use the bar's full height, more than the thumb can travel, and rely on
        // the bar to stop at its limit. triggerAction and setValue are both tried because the
        // first also emits actionTriggered, while the second changes the value alone.
        if (action == QLatin1String("arrow down"))
            clickPart(b, QStyle::SC_ScrollBarAddLine);
        else if (action == QLatin1String("arrow up"))
            clickPart(b, QStyle::SC_ScrollBarSubLine);
        else if (action == QLatin1String("trough below the thumb"))
            clickPart(b, QStyle::SC_ScrollBarAddPage);
        else if (action == QLatin1String("trough above the thumb"))
            clickPart(b, QStyle::SC_ScrollBarSubPage);
        else if (action == QLatin1String("thumb dropped at the bottom end"))
            dragThumb(b, b->height(), whileHeld);
        else if (action == QLatin1String("thumb dropped at the top end"))
            dragThumb(b, -b->height(), whileHeld);
        else if (action == QLatin1String("thumb dropped a stop lower"))
            dragThumb(b, pixelsTo(b, b->value() + 1), whileHeld);
        else if (action == QLatin1String("thumb dropped a stop higher"))
            dragThumb(b, pixelsTo(b, b->value() - 1), whileHeld);
        else if (action == QLatin1String("thumb dropped where it was taken"))
            dragThumb(b, 0, whileHeld);
        else if (action == QLatin1String("thumb dropped at the middle"))
            dragThumb(b, pixelsTo(b, (b->maximum() + 1) / 2), whileHeld);
        else if (action == QLatin1String("the bar's move to its maximum"))
            b->triggerAction(QAbstractSlider::SliderToMaximum);  // its menu's "Bottom"
        else if (action == QLatin1String("the bar's move to its minimum"))
            b->triggerAction(QAbstractSlider::SliderToMinimum);
        else if (action == QLatin1String("the bar set to its maximum"))
            b->setValue(b->maximum());  // as its menu's "Scroll here" sets it
        else if (action == QLatin1String("the bar set to its minimum"))
            b->setValue(b->minimum());
        else if (action == QLatin1String("wheel over the cells"))
            wheelDown(s->grid()->viewport());
        else if (action == QLatin1String("wheel over the bar"))
            wheelDown(b);
        else
            QFAIL(qPrintable(QStringLiteral("no action ") + action));
        // The branches that call triggerAction or setValue have not run the event loop yet;
        // without this their queued work could still be pending when the caller checks.
        QCoreApplication::processEvents();
    }

    // The same move made with the keys.
    void keys(const QString& equivalent)
    {
        // The wheel follows the platform's setting: with 3 lines a notch, it equals three presses
        // of Down. The final comparison passes for "nothing" and fails, showing the word, for a
        // name not known here.
        if (equivalent == QLatin1String("Page Down"))
            s->key(Qt::Key_PageDown);
        else if (equivalent == QLatin1String("Page Up"))
            s->key(Qt::Key_PageUp);
        else if (equivalent == QLatin1String("Ctrl+Home"))
            s->key(Qt::Key_Home, Qt::ControlModifier);
        else if (equivalent == QLatin1String("Ctrl+End"))
            s->key(Qt::Key_End, Qt::ControlModifier);
        else if (equivalent == QLatin1String("Down"))
            s->key(Qt::Key_Down);
        else if (equivalent == QLatin1String("Up"))
            s->key(Qt::Key_Up);
        else if (equivalent == QLatin1String("wheel lines"))
            for (int i = 0; i < QApplication::wheelScrollLines(); ++i)
                s->key(Qt::Key_Down);
        else
            QCOMPARE(equivalent, QStringLiteral("nothing"));
    }

    // Needs at least two rows: with one, the first row is also the last and the two thumb checks
    // contradict each other. A failed check returns from this method only, so a caller that goes
    // on must ask currentTestFailed().
    void verifyCoversRows(int rows)
    {
        QVERIFY(s->w->IBQuery1->endOfResult());
        QCOMPARE(bar()->minimum(), 0);
        // The range counts row indexes: 5000 rows give 4999, three rows give 2.
        QCOMPARE(bar()->maximum(), rows - 1);
        QCOMPARE(bar()->value(), s->currentRow());
        QCOMPARE(bar()->sliderPosition(), s->currentRow());
        QVERIFY(currentInView());
        // The thumb is drawn at the ends on the first and the last row.
        const auto [above, below] = gridtest::drawnThumb(bar());
        // Checked first, since a negative distance would pass the "<= 2" tests below.
        QVERIFY2(above >= 0 && below >= 0, "a thumb is drawn");
        // Two pixels of slack at the near end; the far end must show more, so a thumb that fills
        // the whole bar fails.
        if (s->currentRow() == 0)
            QVERIFY2(above <= 2 && below > 2, qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));
        if (s->currentRow() == rows - 1)
            QVERIFY2(below <= 2 && above > 2, qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));
    }

private slots:
    void initTestCase()
    {
        const std::string file = fbtest::uniqueName("scrollbar");
        fbtest::createDatabase(file, 3,
                               "create table big (id integer not null, name varchar(10));\n"
                               "create table three (id integer);\n"
                               "insert into three values (1);\n"
                               "insert into three values (2);\n"
                               "insert into three values (3);\n"
                               "set term ^;\n"
                               "execute block as declare i integer = 1; begin"
                               " while (i <= 5000) do begin insert into big values (:i, 'r' || :i); i = i + 1;"
                               " end end^\n"
                               "set term ;^\n");
        s = std::make_unique<Session>();
        // Has to follow the creation of the Session, whose window loads the client library.
        QVERIFY2(Shim::available(), "the scroll bar tests need the test client library");
        s->connect(file);
        QCOMPARE(s->boxes.take(), QString());
    }

    void cleanupTestCase() { s.reset(); }

    void beforeTheEnd_data()
    {
        QTest::addColumn<QString>("action");
        // Presses of Page Down before the action. Moves upwards need them: on the first row the
        // thumb is at the top and there is nowhere to go.
        QTest::addColumn<int>("pagesFirst");
        QTest::addColumn<QString>("equivalent");
        // The arrows too move by a page: the bar knows no place to step to.
        QTest::newRow("arrow down") << "arrow down" << 0 << "Page Down";
        QTest::newRow("arrow up") << "arrow up" << 2 << "Page Up";
        QTest::newRow("trough below the thumb") << "trough below the thumb" << 0 << "Page Down";
        QTest::newRow("trough above the thumb") << "trough above the thumb" << 2 << "Page Up";
        QTest::newRow("thumb dropped at the top end") << "thumb dropped at the top end" << 2 << "Ctrl+Home";
        QTest::newRow("thumb dropped at the bottom end") << "thumb dropped at the bottom end" << 0 << "Ctrl+End";
        // From the middle stop 2 to stop 3, short of the end: a drop between the ends counts as
        // one page, whatever the distance.
        QTest::newRow("thumb dropped a stop lower") << "thumb dropped a stop lower" << 1 << "Page Down";
        QTest::newRow("thumb dropped a stop higher") << "thumb dropped a stop higher" << 2 << "Page Up";
        QTest::newRow("thumb dropped where it was taken") << "thumb dropped where it was taken" << 1 << "nothing";
        QTest::newRow("the bar's move to its maximum") << "the bar's move to its maximum" << 1 << "Ctrl+End";
        QTest::newRow("the bar's move to its minimum") << "the bar's move to its minimum" << 2 << "Ctrl+Home";
        // Unlike the move above, this reaches the grid as a plain change of value, with no slider
        // action before it.
        QTest::newRow("the bar set to its maximum") << "the bar set to its maximum" << 1 << "Ctrl+End";
        QTest::newRow("wheel over the cells") << "wheel over the cells" << 0 << "wheel lines";
        QTest::newRow("wheel over the bar") << "wheel over the bar" << 1 << "wheel lines";
    }
    void beforeTheEnd()
    {
        QFETCH(QString, action);
        QFETCH(int, pagesFirst);
        QFETCH(QString, equivalent);
        const QString sql = QStringLiteral("select id, name from big order by id");

        // Where the keys take the grid, and what they fetch.
        Shim::reset();
        open(sql, pagesFirst);
        keys(equivalent);
        // The outcome of the keys, kept as the expected values for the mouse run below.
        const int row = s->currentRow();
        const int rows = s->rows();
        const int fetches = selectFetches();
        QCOMPARE(s->boxes.count(), 0);

        // Starts the count at zero again, so that the second run's fetches can be compared with
        // the first's.
        Shim::reset();
        open(sql, pagesFirst);
        const int startRow = s->currentRow();
        const int startRows = s->rows();
        QVERIFY(!s->w->IBQuery1->endOfResult());
        // Five stops; the thumb at the top on the first row, in the middle elsewhere.
        QCOMPARE(bar()->minimum(), 0);
        QCOMPARE(bar()->maximum(), 4);
        QCOMPARE(bar()->value(), startRow == 0 ? 0 : 2);
        const auto [above, below] = gridtest::drawnThumb(bar());
        if (startRow == 0)
            QVERIFY2(above <= 2 && below > 2, qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));
        else
            QVERIFY2(std::abs(above - below) <= 2, qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));

        // A thumb held anywhere fetches and moves nothing until it is dropped.
        act(action, [&] {
            QCOMPARE(s->currentRow(), startRow);
            QCOMPARE(s->rows(), startRows);
            // With the end not yet reached, fetches and rows are equal; one more fetch would show
            // that the held thumb had asked for data.
            QCOMPARE(selectFetches(), startRows);
        });
        // A failed QCOMPARE or QFAIL inside act() or its callback leaves just that function, so
        // the test has to stop itself here.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(s->boxes.count(), 0);
        QCOMPARE(s->currentRow(), row);
        QCOMPARE(s->rows(), rows);
        QCOMPARE(selectFetches(), fetches);
        QVERIFY(currentInView());

        if (equivalent == QLatin1String("Ctrl+End")) {
            // Every row fetched, the last one current, the view and the thumb at it.
            QCOMPARE(s->rows(), kRows);
            QCOMPARE(selectFetches(), kRows + 1);  // the last one reports the end
            QCOMPARE(s->currentRow(), kRows - 1);
            verifyCoversRows(kRows);
        } else {
            // One fetch per row, and none for rows beyond a screen past the current one.
            QCOMPARE(selectFetches(), s->rows());
            // With room for 20 rows and row 40 current, at most 61 may have been fetched. The
            // maximum with `startRows` covers moves upwards, which keep the rows already there.
            QVERIFY(s->rows() <= std::max(startRows, s->currentRow() + 1 + s->grid()->visibleRowCapacity()));
            QCOMPARE(bar()->maximum(), 4);
            // The thumb springs back after the move: dropped at stop 3, it returns to 2, or to 0
            // if the first row is current.
            QCOMPARE(bar()->value(), row == 0 ? 0 : 2);
            QCOMPARE(bar()->sliderPosition(), bar()->value());
        }
    }

    void onceTheEndIsKnown_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("equivalent");
        const QString big = QStringLiteral("select id, name from big order by id");
        const QString three = QStringLiteral("select id from three order by id");
        const int last = kRows - 1;
        QTest::newRow("arrow up") << big << last << "arrow up" << "Up";
        // One row short of the end, so that the step down has a row to go to.
        QTest::newRow("arrow down") << big << last - 1 << "arrow down" << "Down";
        QTest::newRow("trough above the thumb") << big << last << "trough above the thumb" << "Page Up";
        QTest::newRow("thumb dropped at the top end") << big << last << "thumb dropped at the top end" << "Ctrl+Home";
        QTest::newRow("thumb dropped at the bottom end") << big << 0 << "thumb dropped at the bottom end" << "Ctrl+End";
        QTest::newRow("wheel over the cells") << big << 10 << "wheel over the cells" << "wheel lines";
        QTest::newRow("the bar set to its minimum") << big << last << "the bar set to its minimum" << "Ctrl+Home";
        // A result that fits: the bar covers its three rows from the start.
        QTest::newRow("three rows: arrow down") << three << 0 << "arrow down" << "Down";
        QTest::newRow("three rows: trough below the thumb") << three << 0 << "trough below the thumb" << "Page Down";
        QTest::newRow("three rows: thumb dropped at the bottom end")
            << three << 0 << "thumb dropped at the bottom end" << "Ctrl+End";
    }
    void onceTheEndIsKnown()
    {
        QFETCH(QString, sql);
        QFETCH(int, startRow);
        QFETCH(QString, action);
        QFETCH(QString, equivalent);
        Shim::reset();
        open(sql, 0);
        // Fetches whatever is left, so that the end is known for `big` too; `rows` is then 5000 or
        // 3.
        s->key(Qt::Key_End, Qt::ControlModifier);
        const int rows = s->rows();
        QVERIFY(s->w->IBQuery1->endOfResult());
        s->grid()->setCurrentIndex(s->model()->index(startRow, 0));
        QCOMPARE(s->currentRow(), startRow);
        verifyCoversRows(rows);
        if (QTest::currentTestFailed())
            return;
        keys(equivalent);
        const int row = s->currentRow();

        // Back to the start without running the select again: all rows are already held, and
        // moving the current index is enough to undo the keys.
        s->grid()->setCurrentIndex(s->model()->index(startRow, 0));
        // Read after the keys and before the mouse; the equal count below shows that the action
        // was served from the rows held.
        const int fetches = selectFetches();
        act(action);
        QCOMPARE(s->boxes.count(), 0);
        QCOMPARE(s->currentRow(), row);
        QCOMPARE(selectFetches(), fetches);
        verifyCoversRows(rows);
    }

    // Dragged over the fetched rows, the thumb takes the current row along.
    void thumbDraggedOverTheRows()
    {
        open(QStringLiteral("select id, name from big order by id"), 0);
        s->key(Qt::Key_End, Qt::ControlModifier);
        s->grid()->setCurrentIndex(s->model()->index(0, 0));
        verifyCoversRows(kRows);
        if (QTest::currentTestFailed())
            return;
        // Stays -1 if the callback never runs, which the range check below then reports.
        int whileHeld = -1;
        act(QStringLiteral("thumb dropped at the middle"), [&] { whileHeld = s->currentRow(); });
        // The drag aims at row (4999 + 1) / 2 = 2500, but one pixel stands for many rows, so any
        // row from 1251 to 3749 is accepted.
        QVERIFY2(whileHeld > kRows / 4 && whileHeld < kRows * 3 / 4, qPrintable(QString::number(whileHeld)));
        // The drop itself must not move the current row again.
        QCOMPARE(s->currentRow(), whileHeld);
        verifyCoversRows(kRows);
    }
};

TARVEL_TEST_MAIN(ScrollBarTest)
#include "tst_scrollbar.moc"
