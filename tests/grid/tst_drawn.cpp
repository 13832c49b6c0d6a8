// What the grid draws: each cell's whole text on one line, clipped only at
// the cell's edges, and the current cell highlighted only while the grid has
// the keyboard focus. Read from the grabbed grid's pixels.

#include "support/Session.h"
#include "Pixels.h"


using tests::Session;

namespace {

// Ordered by i: values wider than their column, short values, values of
// their column's display width.
const char* const kSetup =
    "create table w (c char(10), i integer, n numeric(4,1), v varchar(20));\n"
    "insert into w values ('a', 1, 1, 'b');\n"
    "insert into w values ('0000000000', 2147483647, -123.4, 'ab' || ascii_char(10) || 'cd');\n"
    "insert into w values ('WWWWWWWWWW', -2147483648, -999.9, 'WWWWWWWWWWWWWWWWWWWW');\n";

constexpr int kWide = 0;
constexpr int kShort = 1;
constexpr int kFull = 2;

} // namespace

class DrawnTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Session> s;

    // Whether the cell looks as expectedCell() draws `text`; saves both
    // images where it does not.
    bool cellLooks(const QImage& shot, int row, int column, const QString& text, bool highlighted)
    {
        const QRect r = gridtest::cellRect(s->grid(), row, column);
        const auto align = Qt::Alignment(s->model()->index(row, column).data(Qt::TextAlignmentRole).toInt());
        const QImage expected =
            gridtest::expectedCell(s->grid(), r.size(), text, align & Qt::AlignHorizontal_Mask, highlighted);
        const QImage drawn = shot.copy(r);
        if (drawn == expected)
            return true;
        drawn.save(QStringLiteral("drawn-%1-%2.png").arg(row).arg(column));
        expected.save(QStringLiteral("expected-%1-%2.png").arg(row).arg(column));
        qWarning().noquote() << QStringLiteral("cell %1,%2 \"%3\": %4")
                                    .arg(row)
                                    .arg(column)
                                    .arg(text, gridtest::difference(drawn, expected));
        return false;
    }

    // The row's band of the viewport right of its last column.
    QImage pastTheLastColumn(const QImage& shot, int row)
    {
        const QRect last = gridtest::cellRect(s->grid(), row, s->columns() - 1);
        const QRect viewport(s->grid()->viewport()->mapTo(s->grid(), QPoint(0, 0)), s->grid()->viewport()->size());
        return shot.copy(QRect(QPoint(last.right() + 2, last.top()), QPoint(viewport.right(), last.bottom())));
    }

private slots:
    void initTestCase()
    {
        const std::string file = fbtest::uniqueName("drawn");
        fbtest::createDatabase(file, 3, kSetup);
        s = std::make_unique<Session>();
        s->connect(file);
        QCOMPARE(s->boxes.take(), QString());
        s->run(QStringLiteral("select c, i, n, v from w order by i"));
        QCOMPARE(s->boxes.take(), QString());
        QCOMPARE(s->rows(), 3);
        QCOMPARE(s->cell(kShort, 1), QStringLiteral("1"));
    }

    void cleanupTestCase() { s.reset(); }

    void cellsDrawnWhole_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("texts");
        // INTEGER 2147483647 fills its ten digits, NUMERIC(4,1) -123.4 its
        // five, CHAR(10) its ten; a line break leaves one line, the rest of
        // the text still drawn.
        QTest::newRow("values of their column's width") << kFull << QStringList({"0000000000", "2147483647", "-123.4",
                                                                                  "ab cd"});
        // Text runs on to the right edge and a number keeps its last digits;
        // neither reaches into the cell beside it.
        QTest::newRow("values wider than their column")
            << kWide << QStringList({"WWWWWWWWWW", "-2147483648", "-999.9", "WWWWWWWWWWWWWWWWWWWW"});
    }
    void cellsDrawnWhole()
    {
        QFETCH(int, row);
        QFETCH(QStringList, texts);
        s->w->SQL->setFocus();
        s->grid()->setCurrentIndex(s->model()->index(kShort, 0));
        const QImage shot = gridtest::shot(s->grid());
        for (int c = 0; c < s->columns(); ++c)
            QVERIFY(cellLooks(shot, row, c, texts[c], false));
        QCOMPARE(pastTheLastColumn(shot, row), pastTheLastColumn(shot, kShort));
    }

    void currentCellHighlightedOnlyWithFocus()
    {
        s->grid()->setCurrentIndex(s->model()->index(kShort, 1));
        s->w->SQL->setFocus();
        QVERIFY(!s->grid()->hasFocus());
        QVERIFY(cellLooks(gridtest::shot(s->grid()), kShort, 1, QStringLiteral("1"), false));

        s->grid()->setFocus();
        QVERIFY(s->grid()->hasFocus());
        QImage shot = gridtest::shot(s->grid());
        QVERIFY(cellLooks(shot, kShort, 1, QStringLiteral("1"), true));
        QVERIFY(cellLooks(shot, kShort, 2, QStringLiteral("1"), false));

        // The highlight moves with the current cell and leaves with the focus.
        s->key(Qt::Key_Right);
        shot = gridtest::shot(s->grid());
        QVERIFY(cellLooks(shot, kShort, 1, QStringLiteral("1"), false));
        QVERIFY(cellLooks(shot, kShort, 2, QStringLiteral("1"), true));
        s->w->CAMINHO->setFocus();
        QVERIFY(cellLooks(gridtest::shot(s->grid()), kShort, 2, QStringLiteral("1"), false));
    }
};

TARVEL_TEST_MAIN(DrawnTest)
#include "tst_drawn.moc"
