// Whole runs of the program, in-process: the start-up block is called as
// main calls it, a scenario (named by the first argument) drives the window
// from inside the loop and ends the run by closing the window or by a stop
// signal; afterwards the exit code, the boxes, the client calls of the
// shut-down (the test client library's record) and what a second
// attachment sees are checked.
//
//   tst_shutdown <scenario> [arguments...]
//
// Exit 0 when every check holds; each failed check is printed.

#include "support/Session.h"

#include "grid/Pixels.h"

#include "CutProxy.h"
#include "FbTestEnv.h"
#include "Shim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

// An address-space limit cannot hold a process whose sanitizer maps
// terabytes of shadow memory.
#if defined(__SANITIZE_ADDRESS__)
#define TARVEL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVEL_UNDER_ASAN 1
#endif
#endif

int TarvelProgram(int argc, char** argv);

namespace {

// ------------------------------------------------------------ checks

int failures = 0;

void expect(bool ok, const QString& what)
{
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "FAILED: %s\n", qPrintable(what));
    }
}

template <class T>
void expectEqual(const T& actual, const T& expected, const QString& what)
{
    if (!(actual == expected)) {
        QString a, e;
        QDebug(&a) << actual;
        QDebug(&e) << expected;
        expect(false, what + QStringLiteral("\n   actual:   ") + a + QStringLiteral("\n   expected: ") + e);
    }
}

// ------------------------------------------------------------ the run

std::string file;       // the scenario's database
QStringList args;       // the scenario's own arguments
// Recorded from before the start-up block to its end: the start-up error
// box comes after the window is gone.
tests::Boxes* boxes = nullptr;
std::unique_ptr<tests::Session> session;  // on the program's window, once it is shown
std::unique_ptr<CutProxy> proxy;

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The calls that reach the server, as "<entry>[ <free option>] -> <result>".
QStringList serverCalls()
{
    QStringList out;
    for (const QString& line : Shim::serverCalls()) {
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        QString shown = name;
        if (name == QLatin1String("isc_dsql_free_statement"))
            shown += QLatin1Char(' ') + line.section(QLatin1Char(' '), 1, 1);
        const qsizetype arrow = line.lastIndexOf(QLatin1String(" -> "));
        if (arrow >= 0)
            shown += line.mid(arrow);
        out << shown;
    }
    return out;
}

QString committedValue(int id)
{
    const std::string out = fbtest::isql(file, "set list on; select v from t where id = " + std::to_string(id) + ";");
    const QString text = q(out);
    const qsizetype at = text.indexOf(QStringLiteral("V "));
    return at < 0 ? QString() : text.mid(at + 1).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// In the loop: what the user does.
void connect(int port = -1)
{
    session->connect(file, port);
    expectEqual(Form1->LBCONECTADO->text(), QStringLiteral("CONECTADO"), QStringLiteral("connected"));
}

void run(const QString& sql)
{
    session->run(sql);
}

void update()
{
    run(QStringLiteral("update t set v = 'new' where id = 1"));
}

// From here on the record holds the shut-down's calls only.
void startRecord()
{
    Shim::reset();
}

void closeWindow()
{
    startRecord();
    Form1->close();
}

void ctrlEnd()
{
    Form1->DBGrid1->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::sendEvent(Form1->DBGrid1, &press);
    QCoreApplication::sendEvent(Form1->DBGrid1, &release);
}

// The process's mapped address space, in bytes.
long long addressSpace()
{
    std::ifstream in("/proc/self/statm");
    long long pages = 0;
    in >> pages;
    return pages * sysconf(_SC_PAGESIZE);
}

// The soft limit only: the hard one stays, so the limit can be lifted again.
void limitAddressSpace(rlim_t bytes)
{
    rlimit l{};
    getrlimit(RLIMIT_AS, &l);
    l.rlim_cur = bytes;
    setrlimit(RLIMIT_AS, &l);
}

constexpr int kSkipped = 77;

// ------------------------------------------------------------ scenarios

struct Scenario {
    // In the loop, after the window is shown: drive it and end the run.
    std::function<void()> steps;
    // After the start-up block has returned.
    std::function<void(int exitCode)> check;
    // Whether the run needs the test client library's record; without it,
    // the library's own memory is the program's alone.
    bool recorded = true;
};

const QString kFree1 = QStringLiteral("isc_dsql_free_statement 1 -> 0");
const QString kFree2 = QStringLiteral("isc_dsql_free_statement 2 -> 0");
const QString kInfo = QStringLiteral("isc_dsql_sql_info -> 0");
const QString kCommit = QStringLiteral("isc_commit_transaction -> 0");
const QString kRollback = QStringLiteral("isc_rollback_transaction -> 0");
const QString kDetach = QStringLiteral("isc_detach_database -> 0");

// A select whose rows stay behind an open cursor, with and without a
// table column (a table column makes the connection prepare a catalogue
// statement of its own).
const QString kSelectPlain = QStringLiteral("select 1 as x, 'a' as y from rdb$database");
const QString kSelectTable = QStringLiteral("select id, v from t order by id");

void expectCleanExit(int code, const QStringList& calls)
{
    expectEqual(code, 0, QStringLiteral("exit code"));
    expectEqual(boxes->count(), 0, QStringLiteral("boxes shown"));
    expectEqual(serverCalls(), calls, QStringLiteral("client calls of the shut-down"));
}

// The start-up error box that ends the shut-down.
void expectStartupBox(int code, const QString& className)
{
    expectEqual(code, 1, QStringLiteral("exit code"));
    expect(boxes->count() == 1, QStringLiteral("one box, got %1").arg(boxes->count()));
    if (boxes->shown.empty())
        return;
    const app::Box& b = boxes->shown.back();
    expect(b.startup, QStringLiteral("the start-up error box"));
    expectEqual(b.caption, QStringLiteral("Application Error"), QStringLiteral("caption"));
    expect(b.text.startsWith(QStringLiteral("Exception ") + className + QStringLiteral(" in module ")),
           QStringLiteral("box names %1: %2").arg(className, b.text));
}

std::map<QString, Scenario> scenarios()
{
    std::map<QString, Scenario> s;

    // ---- What the server receives, by the state in which the window is closed.
    s["never-connected"] = {[] { closeWindow(); }, [](int code) { expectCleanExit(code, {}); }};
    s["connected"] = {[] {
                          connect();
                          closeWindow();
                      },
                      [](int code) { expectCleanExit(code, {kDetach}); }};
    s["failed-prepare"] = {[] {
                               connect();
                               run(QStringLiteral("selec x from t"));
                               expectEqual(boxes->count(), 1, QStringLiteral("the prepare's error box"));
                               boxes->shown.clear();
                               closeWindow();
                           },
                           [](int code) { expectCleanExit(code, {kCommit, kDetach}); }};
    s["empty-statement"] = {[] {
                                connect();
                                run(QStringLiteral(" \r\n"));
                                expectEqual(boxes->count() == 1 ? boxes->shown[0].text : QString(),
                                            QStringLiteral("Empty SQL Statement."), QStringLiteral("box"));
                                boxes->shown.clear();
                                closeWindow();
                            },
                            [](int code) { expectCleanExit(code, {kCommit, kDetach}); }};
    // Also: the update left open is committed.
    s["statement"] = {[] {
                          connect();
                          update();
                          closeWindow();
                      },
                      [](int code) {
                          expectCleanExit(code, {kInfo, kFree2, kCommit, kDetach});
                          expectEqual(committedValue(1), QStringLiteral("new"), QStringLiteral("the update"));
                      }};
    s["rows"] = {[] {
                     connect();
                     run(kSelectPlain);
                     expect(Form1->IBQuery1->cursorOpen(), QStringLiteral("cursor open"));
                     closeWindow();
                 },
                 [](int code) { expectCleanExit(code, {kFree1, kInfo, kFree2, kCommit, kDetach}); }};
    s["rows-own-statement"] = {[] {
                                   connect();
                                   update();
                                   run(kSelectTable);
                                   expect(Form1->IBQuery1->cursorOpen(), QStringLiteral("cursor open"));
                                   closeWindow();
                               },
                               [](int code) {
                                   expectCleanExit(code, {kFree1, kInfo, kFree2, kCommit, kFree2, kDetach});
                                   expectEqual(committedValue(1), QStringLiteral("new"), QStringLiteral("the update"));
                               }};
    s["rollback"] = {[] {
                         connect();
                         update();
                         session->rollback();
                         closeWindow();
                     },
                     [](int code) {
                         expectCleanExit(code, {kInfo, kFree2, kCommit, kDetach});
                         expectEqual(committedValue(1), QStringLiteral("old"), QStringLiteral("undone"));
                     }};

    // ---- Failures that are never shown.
    s["commit-refused"] = {[] {
                               connect();
                               update();
                               closeWindow();
                               Shim::failNth("isc_commit_transaction", 1, 335544345);
                           },
                           [](int code) {
                               expectCleanExit(code, {kInfo, kFree2, QStringLiteral("isc_commit_transaction -> 335544345"),
                                                      kRollback, kDetach});
                               expectEqual(committedValue(1), QStringLiteral("old"), QStringLiteral("rolled back"));
                           }};
    s["detach-refused"] = {[] {
                               connect();
                               update();
                               closeWindow();
                               Shim::failNth("isc_detach_database", 1, 335544375);
                           },
                           [](int code) {
                               expectCleanExit(code, {kInfo, kFree2, kCommit,
                                                      QStringLiteral("isc_detach_database -> 335544375"), kDetach});
                               expectEqual(committedValue(1), QStringLiteral("new"), QStringLiteral("committed"));
                           }};
    // The catalogue statement's release fails: it is given up, one detach.
    s["own-statement-refused"] = {[] {
                                      connect();
                                      run(kSelectTable);
                                      closeWindow();
                                      Shim::failNth("isc_dsql_free_statement", 3, 335544375);
                                  },
                                  [](int code) {
                                      expectCleanExit(code, {kFree1, kInfo, kFree2, kCommit,
                                                             QStringLiteral("isc_dsql_free_statement 2 -> 335544375"),
                                                             kDetach});
                                  }};
    // <code>: closing the cursor fails with a code that is ignored.
    s["cursor-close-ignored"] = {[] {
                                     connect();
                                     run(kSelectPlain);
                                     closeWindow();
                                     Shim::failNth("isc_dsql_free_statement", 1, args.value(0).toLongLong());
                                 },
                                 [](int code) {
                                     expectCleanExit(code, {QStringLiteral("isc_dsql_free_statement 1 -> ") + args.value(0),
                                                            kInfo, kFree2, kCommit, kDetach});
                                 }};
    // <code>: freeing the statement fails with a code that is ignored.
    s["release-ignored"] = {[] {
                                connect();
                                update();
                                closeWindow();
                                Shim::failNth("isc_dsql_free_statement", 1, args.value(0).toLongLong());
                            },
                            [](int code) {
                                expectEqual(code, 0, QStringLiteral("exit code"));
                                expectEqual(boxes->count(), 0, QStringLiteral("boxes shown"));
                                const QStringList calls = serverCalls();
                                expectEqual(calls.mid(0, 3),
                                            QStringList({kInfo, QStringLiteral("isc_dsql_free_statement 2 -> ") + args.value(0),
                                                         kCommit}),
                                            QStringLiteral("client calls"));
                                expectEqual(calls.value(calls.size() - 1), kDetach, QStringLiteral("last call"));
                                expectEqual(committedValue(1), QStringLiteral("new"), QStringLiteral("committed"));
                            }};

    // ---- Failures that end the shut-down: <entry> <nth> <code> <class>.
    // The box names the class; the open work is still committed and the
    // connection detached, without a message, before the box is shown.
    s["ends-shutdown"] = {[] {
                              connect();
                              update();
                              run(kSelectPlain);
                              // Before the box: a session that ends the
                              // process while it waits must not lose the work.
                              boxes->onBox = [](const app::Box&) {
                                  expectEqual(committedValue(1), QStringLiteral("new"),
                                              QStringLiteral("committed while the box is open"));
                              };
                              closeWindow();
                              Shim::failNth(qPrintable(args.value(0)), args.value(1).toInt(), args.value(2).toLongLong());
                          },
                          [](int code) {
                              expectStartupBox(code, args.value(3));
                              const QStringList calls = serverCalls();
                              expect(calls.contains(kCommit) && calls.last() == kDetach,
                                     QStringLiteral("open work ended and detached: ") + calls.join(QLatin1String(", ")));
                              expectEqual(committedValue(1), QStringLiteral("new"), QStringLiteral("committed"));
                          }};

    // <code>: closing the cursor reports a broken link. The statement is
    // given up, the open work ended (the server is still there, so it is
    // committed) and the connection detached; then the box.
    s["cursor-close-lost"] = {[] {
                                  connect();
                                  update();
                                  run(kSelectPlain);
                                  closeWindow();
                                  Shim::failNth("isc_dsql_free_statement", 1, args.value(0).toLongLong());
                              },
                              [](int code) {
                                  expectStartupBox(code, QStringLiteral("EIBInterBaseError"));
                                  expectEqual(serverCalls(),
                                              QStringList({QStringLiteral("isc_dsql_free_statement 1 -> ") + args.value(0),
                                                           kCommit, kDetach}),
                                              QStringLiteral("client calls of the shut-down"));
                                  expectEqual(committedValue(1), QStringLiteral("new"), QStringLiteral("committed"));
                              }};

    // The link is cut while a select's rows are shown. Where the client
    // first notices depends on its protocol (the cursor's close may be
    // deferred); from there the forced end tries each step once, nothing
    // hangs and nothing follows the detach.
    s["cut-rows"] = {[] {
                         proxy = std::make_unique<CutProxy>(fbtest::port());
                         connect(proxy->port());
                         update();
                         run(kSelectTable);
                         expect(Form1->IBQuery1->cursorOpen(), QStringLiteral("cursor open"));
                         expect(proxy->cut(), QStringLiteral("the proxy's listener closed"));
                         closeWindow();
                     },
                     [](int code) {
                         expectStartupBox(code, QStringLiteral("EIBInterBaseError"));
                         const QStringList calls = serverCalls();
                         qsizetype failed = 0;
                         while (failed < calls.size() && calls[failed].endsWith(QLatin1String(" -> 0")))
                             ++failed;
                         const QString code0 = calls.value(failed).section(QLatin1String(" -> "), 1);
                         expect(QStringList({"335544721", "335544726", "335544727", "335544741"}).contains(code0),
                                QStringLiteral("a lost link ends the shut-down: ") + calls.join(QLatin1String(", ")));
                         QStringList names;
                         for (const QString& c : calls.mid(0, failed + 1))
                             names << c.section(QLatin1String(" -> "), 0, 0);
                         const QStringList before = QStringList({QStringLiteral("isc_dsql_free_statement 1"),
                                                                 QStringLiteral("isc_dsql_sql_info")})
                                                        .mid(0, names.size());
                         expectEqual(names.mid(0, 2), before, QStringLiteral("the query's steps"));
                         QStringList after;
                         for (const QString& c : calls.mid(failed + 1))
                             after << c.section(QLatin1Char(' '), 0, 0);
                         expectEqual(after,
                                     QStringList({QStringLiteral("isc_commit_transaction"),
                                                  QStringLiteral("isc_rollback_transaction"),
                                                  QStringLiteral("isc_detach_database")}),
                                     QStringLiteral("the forced end: ") + calls.join(QLatin1String(", ")));
                         // The server dropped the work with the link.
                         expectEqual(committedValue(1), QStringLiteral("old"), QStringLiteral("not committed"));
                     }};

    // ---- Memory runs out while Ctrl+End fetches, under an address-space
    // limit a little above what the process has mapped: a box says how many
    // rows came, they stay on screen, the window goes on working, and the
    // update left open is committed at close. <wide|narrow>: wide rows fill
    // the memory fast; narrow ones leave the grid's own rows (its header's
    // sections) more than the rows themselves.
    s["fetch-out-of-memory"] = {[] {
                                    connect();
                                    update();
                                    const bool wide = args.value(0) == QLatin1String("wide");
                                    run(wide ? QStringLiteral("select a.id, b.id, c.id, cast(a.v as char(2000)) from t a, t b, t c")
                                             : QStringLiteral("select a.id, b.id, c.id, d.id from t a, t b, t c, t d"));
                                    expectEqual(boxes->count(), 0, QStringLiteral("boxes before Ctrl+End"));
                                    limitAddressSpace(rlim_t(addressSpace() + ((wide ? 300LL : 64LL) << 20)));
                                    ctrlEnd();
                                    limitAddressSpace(RLIM_INFINITY);

                                    expectEqual(boxes->count(), 1, QStringLiteral("one box"));
                                    const QString text = boxes->shown.empty() ? QString() : boxes->shown[0].text;
                                    const auto m = QRegularExpression(
                                                       QStringLiteral("^Out of memory: (\\d+) rows were fetched\\.$"))
                                                       .match(text);
                                    expect(m.hasMatch(), QStringLiteral("box text: ") + text);
                                    const int rows = m.captured(1).toInt();
                                    expect(rows > 1000, QStringLiteral("rows fetched: %1").arg(rows));
                                    grid::TDBGrid* g = Form1->DBGrid1;
                                    expectEqual(Form1->IBQuery1->rowCount(), rows, QStringLiteral("rows kept"));
                                    expectEqual(g->gridModel()->fetchedRows(), rows, QStringLiteral("rows in the grid"));
                                    expectEqual(g->currentIndex().row(), rows - 1, QStringLiteral("current row"));
                                    expect(!Form1->IBQuery1->endOfResult(), QStringLiteral("the end is not known"));
                                    // The rows before the current one are drawn whole, with their values.
                                    const QString id = g->model()->index(rows - 2, 1).data().toString();
                                    expect(!id.isEmpty(), QStringLiteral("the row's second value"));
                                    const QRect r = gridtest::cellRect(g, rows - 2, 1);
                                    const QImage drawn = gridtest::shot(g).copy(r);
                                    const QImage wanted = gridtest::expectedCell(g, r.size(), id, Qt::AlignRight);
                                    expect(drawn == wanted,
                                           QStringLiteral("the row's cell: ") + gridtest::difference(drawn, wanted));
                                    boxes->shown.clear();

                                    // No row was lost on the way: the next one, once there is memory
                                    // again, is the one a second attachment sees after the last.
                                    const QString ids = wide ? QStringLiteral("a.id, b.id, c.id from t a, t b, t c")
                                                             : QStringLiteral("a.id, b.id, c.id, d.id from t a, t b, t c, t d");
                                    const QString seen = q(fbtest::isql(
                                        file, "set list on; select " + ids.toStdString() + " rows "
                                                  + std::to_string(rows) + " to " + std::to_string(rows + 1) + ";"));
                                    QStringList expected;
                                    for (const QString& line : seen.split(QLatin1Char('\n')))
                                        if (line.startsWith(QLatin1String("ID")))
                                            expected << line.section(QLatin1Char(' '), -1);
                                    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                                    QCoreApplication::sendEvent(g, &down);
                                    expectEqual(Form1->IBQuery1->rowCount(), rows + 1, QStringLiteral("one more row"));
                                    QStringList shown;
                                    for (int row : {rows - 1, rows})
                                        for (int column = 0; column < (wide ? 3 : 4); ++column)
                                            shown << g->model()->index(row, column).data().toString();
                                    expectEqual(shown, expected, QStringLiteral("the last row and the next"));

                                    run(QStringLiteral("update t set v = 'later' where id = 2"));
                                    expectEqual(boxes->count(), 0, QStringLiteral("boxes after a later statement"));
                                    closeWindow();
                                },
                                [](int code) {
                                    expectEqual(code, 0, QStringLiteral("exit code"));
                                    expectEqual(boxes->count(), 0, QStringLiteral("boxes shown"));
                                    expectEqual(committedValue(1), QStringLiteral("new"), QStringLiteral("the update"));
                                    expectEqual(committedValue(2), QStringLiteral("later"),
                                                QStringLiteral("the later update"));
                                },
                                false};

    // ---- Stop signals: <signal number>. The normal shut-down follows.
    s["signal"] = {[] {
                       connect();
                       update();
                       startRecord();
                       // Process-directed, as from another program or the terminal.
                       kill(getpid(), args.value(0).toInt());
                   },
                   [](int code) {
                       expectCleanExit(code, {kInfo, kFree2, kCommit, kDetach});
                       expectEqual(committedValue(1), QStringLiteral("new"), QStringLiteral("committed"));
                   }};
    // A stop while an error box is open, by a signal or by the session
    // manager's end of session (a quit event to the application, as the
    // toolkit sends it): the run goes on until the box is dismissed, and no
    // shut-down work happens inside it. <signal|session>
    s["stop-in-box"] = {[] {
                              connect();
                              update();
                              boxes->onBox = [](const app::Box&) {
                                  boxes->onBox = nullptr;
                                  startRecord();
                                  if (args.value(0) == QLatin1String("session")) {
                                      QEvent quit(QEvent::Quit);
                                      QCoreApplication::sendEvent(qApp, &quit);
                                  } else {
                                      kill(getpid(), SIGTERM);
                                  }
                                  QElapsedTimer shown;
                                  shown.start();
                                  // A modal box runs a loop of its own.
                                  QEventLoop loop;
                                  QTimer::singleShot(300, &loop, &QEventLoop::quit);
                                  loop.exec();
                                  expect(shown.elapsed() >= 250, QStringLiteral("the box's loop was ended early"));
                                  expect(Form1 && Form1->isVisible(), QStringLiteral("window still shown in the box"));
                                  expect(Shim::serverCalls().isEmpty(),
                                         QStringLiteral("no client call inside the box: ") + Shim::record());
                                  expect(app::Application()->stopRequested(), QStringLiteral("stop requested"));
                              };
                              run(QStringLiteral("selec"));
                              expectEqual(boxes->count(), 1, QStringLiteral("the error box"));
                              boxes->shown.clear();
                          },
                          [](int code) {
                              expectCleanExit(code, {kCommit, kDetach});
                              expectEqual(committedValue(1), QStringLiteral("new"), QStringLiteral("committed"));
                          }};
    return s;
}

Scenario current;

// The query's close is the shut-down's first step, before any client call:
// by then no window may be shown and every control must be gone.
struct FirstStepWatch : db::DataSetObserver {
    bool armed = false;
    bool seen = false;
    bool windowShown = false;
    int controlsLeft = 0;
    int callsBefore = 0;
    QList<QPointer<QWidget>> controls;

    void dataSetEvent(Event e) override
    {
        if (!armed || seen || e != Event::Closed)
            return;
        seen = true;
        windowShown = Form1 && Form1->isVisible();
        for (const QPointer<QWidget>& c : controls)
            controlsLeft += c ? 1 : 0;
        callsBefore = int(serverCalls().size());
    }
} firstStep;

void startScenario()
{
    QTimer::singleShot(0, qApp, [] {
        for (QWidget* c : std::initializer_list<QWidget*>{
                 Form1->LBCONECTADO, Form1->Label1, Form1->Label2, Form1->Label3, Form1->CAMINHO, Form1->USUARIO,
                 Form1->SENHA, Form1->BTCONECTA, Form1->SQL, Form1->Button1, Form1->DBGrid1, Form1->Button2,
                 Form1->Button3})
            firstStep.controls << c;
        Form1->IBQuery1->addObserver(&firstStep);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { firstStep.armed = true; });
        if (current.recorded && !Shim::available())
            expect(false, QStringLiteral("the test client library is not the one loaded"));
        session = std::make_unique<tests::Session>(Form1, *boxes);
        current.steps();
        // A run that a close or a stop signal failed to end is ended here,
        // so that the checks still run and say so.
        QTimer::singleShot(20000, qApp, [] {
            expect(false, QStringLiteral("the run did not end"));
            if (Form1)
                Form1->close();
        });
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <scenario> [arguments...]\n", argv[0]);
        return 2;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    auto all = scenarios();
    if (!all.count(name)) {
        std::fprintf(stderr, "no scenario %s\n", argv[1]);
        return 2;
    }
    current = all[name];
#ifdef TARVEL_UNDER_ASAN
    if (name == QLatin1String("fetch-out-of-memory")) {
        std::fprintf(stderr, "skipped: the address sanitizer's shadow memory defeats an address-space limit\n");
        return kSkipped;
    }
#endif
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    file = fbtest::uniqueName("shutdown");
    fbtest::createDatabase(file, 3,
                           "create table t (id integer not null primary key, v varchar(20));\n"
                           "set term ^;\n"
                           "execute block as declare i integer = 1; begin\n"
                           "  while (i <= 200) do begin insert into t values (:i, 'old'); i = i + 1; end\n"
                           "end^\n"
                           "set term ;^\n");

    tests::Boxes shown;
    boxes = &shown;
    qAddPreRoutine(startScenario);

    char* programArgs[] = {argv[0], nullptr};
    QElapsedTimer clock;
    clock.start();
    const int code = TarvelProgram(1, programArgs);

    if (firstStep.seen) {
        expect(!firstStep.windowShown, QStringLiteral("the window is shown at the shut-down's first step"));
        expectEqual(firstStep.controlsLeft, 0, QStringLiteral("controls left at the shut-down's first step"));
        expectEqual(firstStep.callsBefore, 0, QStringLiteral("client calls before the query's close"));
    }
    session.reset();  // its window is gone
    current.check(code);
    proxy.reset();
    std::fprintf(stderr, "%s: exit code %d, %lld ms, %s\n", argv[1], code, qint64(clock.elapsed()),
                 failures ? "FAILED" : "passed");
    for (const app::Box& b : boxes->shown)
        std::fprintf(stderr, "  box: %s\n", qPrintable(b.text));
    std::fprintf(stderr, "  record:\n    %s\n", qPrintable(Shim::calls().join(QStringLiteral("\n    "))));
    return failures ? 1 : 0;
}
