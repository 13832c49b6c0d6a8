// The window as the user first meets it, on a real X server: texts,
// bounds, fonts, focus, the keyboard, the error box as it is shown, and the
// rules by which failures become box texts.

#include "support/TestApp.h"

#include "rtl/Exceptions.h"

#include <QClipboard>
#include <QMessageBox>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

namespace {

// A form description of one button whose OnClick names `handler`.
class OneButtonForm : public controls::TForm {
    Q_OBJECT
public:
    // The name and the OnClick property must be set before bindDescription(), which looks the
    // handler up by its text. A name it can't resolve makes it throw, so the form is never fully
    // built.
    explicit OneButtonForm(const char* handler)
    {
        button = new controls::TButton(this);
        button->setObjectName(QStringLiteral("Button9"));
        button->setProperty("OnClick", QByteArray(handler));
        bindDescription();
    }
    // Q_INVOKABLE enters the method in Qt's meta-object, where it can be found by name at run
    // time.
    Q_INVOKABLE void Button9Click(QObject* Sender)
    {
        ++clicks;
        sender = Sender;
    }
    // Owned by the form as its Qt child.
    controls::TButton* button = nullptr;
    int clicks = 0;
    QObject* sender = nullptr;
};

// Asks the X server through the external xprop program, so a test sees what other programs see and
// not what Qt believes it has set. If the program is missing or too slow, the text comes back
// empty or cut and the comparison fails; the wait ends after five seconds.
QString xprop(QWidget* w, const QString& property)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()), property});
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Runs `inBox` once a modal box is up, inside the box's own loop; the box is
// then dismissed with its OK button. A box that never comes, or that the
// check leaves open, is closed after a few seconds, so nothing hangs.
void whenBoxShown(std::function<void(QMessageBox*)> inBox, bool* seen)
{
    // On the heap because it has to outlive this function, which returns before the box opens.
    // Both ways out of the callback delete it. `seen` must stay valid until then, since the
    // callback writes through it.
    auto* poll = new QTimer;
    int tries = 0;
    // The captures are copies, and `mutable` lets the lambda count in its own `tries` from one
    // tick to the next.
    QObject::connect(poll, &QTimer::timeout, [=]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            // Stopped before the check runs: the check may let events through, and another tick
            // would then run it a second time on the same box.
            poll->stop();
            poll->deleteLater();
            *seen = true;
            inBox(box);
            // A box without an OK button gives null here and is left open, so such a check would
            // have to close it itself.
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            return;
        }
        // 200 ticks of 25 ms are about five seconds. Whatever modal window is then open is closed,
        // so a blocked click returns, and `*seen` stays false to tell the caller that its check
        // never ran.
        if (++tries > 200) {
            poll->stop();
            poll->deleteLater();
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    poll->start(25);
}

} // namespace

// Tests that look at the form build a fresh one with makeWindow(), so they don't depend on each
// other's order. Where a tests::Boxes object is alive, error boxes are recorded instead of shown;
// without one the real box opens and blocks the click until something dismisses it.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void firstView()
    {
        auto w = tests::makeWindow();
        w->activateWindow();
        // Waits until the window system has really activated the window, because focus and the
        // selection that comes with it depend on that.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QCOMPARE(w->windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(w->focusWidget(), w->CAMINHO);
        // The first field is entered as if by Tab, so its whole text is selected.
        QCOMPARE(w->CAMINHO->selectedText(), QStringLiteral("CAMINHO"));
        QCOMPARE(w->USUARIO->text(), QStringLiteral("USUARIO"));
        QCOMPARE(w->SENHA->echoMode(), QLineEdit::Password);
        QCOMPARE(w->SENHA->text(), QStringLiteral("SENHA"));
        // text() gives the real value and displayText() what is painted, so this proves the word
        // is masked on the screen.
        QVERIFY(!w->SENHA->displayText().contains(QStringLiteral("SENHA")));
        // Text() ends every line with CR LF, the last one too, so a memo holding one line gives
        // "SQL\r\n".
        QCOMPARE(w->SQL->Text(), QStringLiteral("SQL\r\n"));
        QCOMPARE(w->LBCONECTADO->text(), QStringLiteral("NÃO CONECTADO"));
        QVERIFY(w->LBCONECTADO->font().bold());
        // Fonts are checked in pixels, which don't vary with the screen's resolution as points do.
        QCOMPARE(w->LBCONECTADO->font().pixelSize(), 19);
        QCOMPARE(w->LBCONECTADO->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(w->CAMINHO->font().pixelSize(), 11);
        QVERIFY(!w->IBDatabase1->Connected());
        QVERIFY(!w->IBTransaction1->Active());
        QVERIFY(!w->IBQuery1->Active());
        QCOMPARE(w->IBDatabase1->SQLDialect, 3);
        // Neither Params nor the database name is filled from the boxes at start; a click on
        // "Conectar" does that.
        QVERIFY(w->IBDatabase1->Params().isEmpty());
        QVERIFY(w->IBDatabase1->DatabaseName().isEmpty());
        // The grid's closed state: one untitled 64-pixel column, one row.
        QCOMPARE(w->DBGrid1->model()->columnCount(), 1);
        QCOMPARE(w->DBGrid1->model()->rowCount(), 1);
        QCOMPARE(w->DBGrid1->columnWidth(0), 64);
        QCOMPARE(w->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QString());
    }

    // A rectangle of size 0 x 0 marks a row whose position is fixed but whose size follows its
    // text. bounds() tells the two kinds apart with isEmpty().
    void bounds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        // The window on the screen; with no window manager it has no frame.
        QTest::newRow("Form1") << "Form1" << QRect(314, 114, 689, 483);
        // A label's box fits its text: only its corner is stored.
        QTest::newRow("LBCONECTADO") << "LBCONECTADO" << QRect(416, 56, 0, 0);
        QTest::newRow("Label1") << "Label1" << QRect(7, 32, 0, 0);
        QTest::newRow("Label2") << "Label2" << QRect(107, 56, 0, 0);
        QTest::newRow("Label3") << "Label3" << QRect(112, 80, 0, 0);
        QTest::newRow("CAMINHO") << "CAMINHO" << QRect(152, 32, 513, 21);
        QTest::newRow("USUARIO") << "USUARIO" << QRect(152, 56, 161, 21);
        QTest::newRow("SENHA") << "SENHA" << QRect(152, 80, 161, 21);
        QTest::newRow("BTCONECTA") << "BTCONECTA" << QRect(328, 56, 75, 25);
        QTest::newRow("SQL") << "SQL" << QRect(24, 112, 641, 145);
        QTest::newRow("Button1") << "Button1" << QRect(24, 256, 75, 25);
        QTest::newRow("DBGrid1") << "DBGrid1" << QRect(24, 280, 641, 120);
        QTest::newRow("Button2") << "Button2" << QRect(104, 256, 75, 25);
        QTest::newRow("Button3") << "Button3" << QRect(184, 256, 75, 25);
    }
    void bounds()
    {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        auto w = tests::makeWindow();
        // findChild searches only below the window, so the window's own row needs a separate case.
        QWidget* c = name == QLatin1String("Form1") ? w.get() : w->findChild<QWidget*>(name);
        QVERIFY(c);
        if (rect.isEmpty()) {
            QCOMPARE(c->pos(), rect.topLeft());
            // A label's size depends on the installed font, so it is compared with the size hint
            // and not with a number.
            QCOMPARE(c->size(), c->sizeHint());
        } else {
            // For a child, geometry() is relative to its parent; for the window, it is relative to
            // the screen.
            QCOMPARE(c->geometry(), rect);
        }
    }

    // Changing the caption must move the right edge only. "CONECTADO" is shorter than "NÃO
    // CONECTADO", so the label gets narrower while x stays at 416.
    void labelsFitTheirText()
    {
        auto w = tests::makeWindow();
        const int wide = w->LBCONECTADO->width();
        QCOMPARE(w->LBCONECTADO->x(), 416);
        w->LBCONECTADO->setCaption(QStringLiteral("CONECTADO"));
        QCOMPARE(w->LBCONECTADO->x(), 416);
        QVERIFY(w->LBCONECTADO->width() < wide);
        for (auto* l : {w->Label1, w->Label2, w->Label3})
            QCOMPARE(l->width(), l->sizeHint().width());
    }

    // The grid keeps Tab and Shift+Tab, so one walk can't visit every control. The forward walk
    // ends at the grid; the controls after it, Button2 and Button3, are reached backwards from
    // CAMINHO, where the order wraps round to the last one.
    void tabOrder()
    {
        auto w = tests::makeWindow();
        // Widgets get keyboard focus only in the active window, so without this focusWidget()
        // could be null in the loop below.
        QApplication::setActiveWindow(w.get());
        w->CAMINHO->setFocus(Qt::TabFocusReason);
        const QList<QWidget*> forward = {w->USUARIO, w->SENHA, w->BTCONECTA, w->SQL, w->Button1, w->DBGrid1};
        for (QWidget* next : forward) {
            // The key goes to whichever widget has the focus at that moment, so each step starts
            // where the last one ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // The grid keeps Tab for itself.
        QTest::keyClick(w->DBGrid1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->DBGrid1);

        w->CAMINHO->setFocus(Qt::TabFocusReason);
        for (QWidget* prev : {static_cast<QWidget*>(w->Button3), static_cast<QWidget*>(w->Button2)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), prev);
        }
        // One more step back from Button2 enters the grid, which then holds the focus against the
        // same key.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), w->DBGrid1);
        QTest::keyClick(w->DBGrid1, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), w->DBGrid1);
    }

    void keyboardSelectsMouseDoesNot()
    {
        auto w = tests::makeWindow();
        QApplication::setActiveWindow(w.get());
        w->CAMINHO->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->CAMINHO, Qt::Key_Tab);
        QCOMPARE(w->USUARIO->selectedText(), QStringLiteral("USUARIO"));
        // Focus is moved away first, so the click below really enters the password box and doesn't
        // find it focused already.
        w->CAMINHO->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(w->SENHA, Qt::LeftButton);
        QVERIFY(w->SENHA->hasFocus());
        QVERIFY(w->SENHA->selectedText().isEmpty());
        // Typing replaces a selected word.
        w->CAMINHO->setFocus(Qt::TabFocusReason);
        // Focus by Tab has selected the old word, so the first character typed replaces it and the
        // rest are added.
        QTest::keyClicks(w->CAMINHO, "/tmp/x.fdb");
        QCOMPARE(w->CAMINHO->text(), QStringLiteral("/tmp/x.fdb"));
    }

    void enterAndEscapeClickNothing()
    {
        // Stands by for a click that should not happen: its error is recorded and fails the count
        // below, where a real box would wait for a user.
        tests::Boxes boxes;
        auto w = tests::makeWindow();
        QApplication::setActiveWindow(w.get());
        QList<QSignalSpy*> spies;
        for (auto* b : {w->BTCONECTA, w->Button1, w->Button2, w->Button3})
            spies << new QSignalSpy(b, &QPushButton::clicked);
        // The casts give the list one element type; it can't be deduced from different widget
        // classes.
        for (QWidget* target : {static_cast<QWidget*>(w->CAMINHO), static_cast<QWidget*>(w->SENHA),
                                static_cast<QWidget*>(w->DBGrid1)}) {
            target->setFocus(Qt::TabFocusReason);
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Escape);
        }
        for (auto* s : spies)
            QCOMPARE(s->count(), 0);
        QCOMPARE(boxes.count(), 0);
        // Enter in the memo adds a line; Enter on a focused button clicks it.
        w->SQL->setFocus(Qt::TabFocusReason);
        // With the cursor at the end, Enter adds an empty line after the text; elsewhere it would
        // split "SQL" or replace a selection.
        w->SQL->moveCursor(QTextCursor::End);
        QTest::keyClick(w->SQL, Qt::Key_Return);
        QCOMPARE(w->SQL->Text(), QStringLiteral("SQL\r\n\r\n"));
        qDeleteAll(spies);
    }

    // Keys and modifiers travel as plain ints and are turned back into Qt types at the key press.
    void keysOnAFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void keysOnAFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        tests::Boxes boxes;
        auto w = tests::makeWindow();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->Button2->setFocus(Qt::TabFocusReason);
        QSignalSpy clicked(w->Button2, &QPushButton::clicked);
        // Through the window, as the window system delivers keys.
        QTest::keyClick(w->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicked.count(), 1);
        // The box text shows that the handler ran too, and not just that the signal was sent:
        // "Commit" on a new window has no transaction to end.
        QCOMPARE(boxes.lastText(), QStringLiteral("Transaction is not active."));
    }

    // The real box, as the error handler shows it for a failed click.
    void errorBoxAsShown()
    {
        // No tests::Boxes is alive when Button2 is clicked, so the real box opens. The checks run
        // inside its loop and only copy values out; they are compared after the box has closed,
        // since a failed comparison in the lambda would leave just the lambda.
        auto w = tests::makeWindow();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QSignalSpy rollbackClicked(w->Button3, &QPushButton::clicked);
        const QString title = app::Application()->Title();
        QVERIFY(!title.isEmpty());

        bool seen = false;
        QString caption, text, netName, state, copied;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        Qt::WindowModality modality = Qt::NonModal;
        // Starts as the window, so the null expected later can only have come from the box.
        QWidget* owner = w.get();
        bool windowBlocked = false;
        // Must be set up before the click, which doesn't return until the box is dismissed.
        whenBoxShown(
            [&](QMessageBox* box) {
                caption = box->windowTitle();
                text = box->text();
                icon = box->icon();
                buttons = box->standardButtons();
                modality = box->windowModality();
                owner = box->parentWidget();
                // Qt's own view of which window blocks the others; the property read by xprop
                // below is the window manager's view.
                windowBlocked = QGuiApplication::modalWindow() == box->windowHandle();
                netName = xprop(box, QStringLiteral("_NET_WM_NAME"));
                state = xprop(box, QStringLiteral("_NET_WM_STATE"));
                // A click on "Rollback" through the window system: blocked.
                // Were it not, its box is only recorded.
                tests::Boxes nested;
                // The click is sent to the whole window, so the button's centre is translated into
                // window coordinates. Sending it to the button itself would bypass the modal
                // blocking under test.
                const QPoint at = w->Button3->mapTo(w.get(), w->Button3->rect().center());
                QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
                // Ctrl+C makes the box put its contents on the clipboard as plain text.
                QTest::keyClick(box->windowHandle(), Qt::Key_C, Qt::ControlModifier);
                copied = QGuiApplication::clipboard()->text();
            },
            &seen);
        w->Button2->click();  // "Commit" with no transaction
        // Checked first, because the values below mean nothing if the box never came.
        QVERIFY(seen);
        QCOMPARE(caption, title);
        QCOMPARE(netName, QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"%1\"").arg(title));
        QCOMPARE(text, QStringLiteral("Transaction is not active."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(modality, Qt::ApplicationModal);
        QCOMPARE(owner, nullptr);
        QVERIFY(windowBlocked);
        QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_MODAL")), qPrintable(state));
        QCOMPARE(rollbackClicked.count(), 0);
        // The copied text is caption, message and button, with a rule of dashes before, between
        // and after them, each on its own line.
        const QString rule = QStringLiteral("---------------------------\n");
        QCOMPARE(copied, rule + title + "\n" + rule + "Transaction is not active.\n" + rule + "OK\n" + rule);
        // The window is usable again at once.
        QTRY_COMPARE(QApplication::activeWindow(), w.get());
        // The next click fails as well, as there is still no transaction; its box is now recorded,
        // so the test doesn't stop there.
        tests::Boxes boxes;
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {},
                          w->Button3->mapTo(w.get(), w->Button3->rect().center()));
        // A count of exactly 1 also shows that the click made during the box was dropped and not
        // held back for later.
        QCOMPARE(rollbackClicked.count(), 1);
        QCOMPARE(boxes.count(), 1);
    }

    void clickHandlersBoundByName()
    {
        OneButtonForm bound("Button9Click");
        bound.button->click();
        QCOMPARE(bound.clicks, 1);
        // The handler receives the button that was clicked, not the form.
        QCOMPARE(bound.sender, bound.button);
        // A name the window has no handler for fails when the form is read.
        for (const char* wrong : {"Button9Clik", "button9Click", "deleteLater"}) {
            // The three names fail in different ways: one is misspelt, one differs only in the
            // case of its first letter, and deleteLater is a real QObject slot but takes no
            // sender. Looking for just any slot of that name would accept the last.
            try {
                OneButtonForm unbound(wrong);
                QFAIL(wrong);
            } catch (const rtl::Exception& e) {
                // The message has to name the control, the event and the bad handler, so the
                // faulty entry can be found from the text alone.
                QVERIFY2(e.message().contains(QStringLiteral("Button9.OnClick")), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QLatin1String(wrong)), qPrintable(e.message()));
            }
        }
    }

    // The controls reach 152 + 513 = 665 pixels across and 280 + 120 = 400 down. A window of 800 x
    // 600 holds them; 600 is too narrow and 300 too low. Each resize shrinks one direction only,
    // so each bar is tested by itself.
    void scrollBarsBelowTheLayout()
    {
        auto w = tests::makeWindow();
        auto* area = w->findChild<QScrollArea*>();
        QVERIFY(area);
        w->resize(800, 600);
        // Lets the pending layout work run, without which the bars could still show the state
        // before the resize.
        QApplication::processEvents();
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QVERIFY(!area->verticalScrollBar()->isVisible());
        QCOMPARE(w->CAMINHO->geometry(), QRect(152, 32, 513, 21));
        w->resize(600, 600);
        QApplication::processEvents();
        QVERIFY(area->horizontalScrollBar()->isVisible());
        w->resize(800, 300);
        QApplication::processEvents();
        QVERIFY(area->verticalScrollBar()->isVisible());
    }

    // The title is what follows the last slash or backslash, cut at its first dot: "My.Tool.exe"
    // gives "My", and ".hidden" gives nothing. A name all in capitals keeps only its first one, so
    // DBTEST becomes "Dbtest"; "dbtest" and "Tarvel" stay as they are.
    void titleRule_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("upper") << "C:\\Tools\\DBTEST.EXE" << "Dbtest";
        QTest::newRow("lower") << "dbtest.exe" << "dbtest";
        QTest::newRow("first dot") << "/opt/My.Tool.exe" << "My";
        QTest::newRow("no dot") << "/usr/bin/Tarvel" << "Tarvel";
        QTest::newRow("leading dot") << "/home/u/.hidden" << "";
    }
    void titleRule()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(app::TApplication::titleFromPath(path), title);
    }

    // The two boxes add the final period by different rules. The ordinary one adds it after a
    // letter or digit, so "a (b)" stays as it is. The start-up one adds it unless the text is
    // empty or already ends in one, so "a (b)" becomes "a (b)." and a closing line break gets a
    // period after it.
    void errorBoxRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("startup");
        QTest::newRow("letter") << "Transaction is not active" << "Transaction is not active."
                                << "Transaction is not active.";
        QTest::newRow("paren") << "a (b)" << "a (b)" << "a (b).";
        QTest::newRow("dot") << "done." << "done." << "done.";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("line break") << "x\r\n" << "x\r\n" << "x\r\n.";
        QTest::newRow("digit") << "code 7" << "code 7." << "code 7.";
        QTest::newRow("non-ascii") << "CONEXÃO" << "CONEXÃO." << "CONEXÃO.";
    }
    void errorBoxRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QFETCH(QString, startup);
        QCOMPARE(app::errorBoxText(message), shown);
        // The address is padded to eight hexadecimal digits, so 0x1A2B is shown as 00001A2B.
        const QString text = app::startupBoxText(QStringLiteral("EIBClientError"), QStringLiteral("Tarvel"), 0x1A2B,
                                                 message);
        QCOMPARE(text, QStringLiteral("Exception EIBClientError in module Tarvel at 00001A2B.\r\n") + startup
                           + QStringLiteral("\r\n"));
    }

    void startupBoxIsCut()
    {
        const QString text =
            app::startupBoxText(QStringLiteral("EOSError"), QStringLiteral("Tarvel"), 0, QString(2000, QLatin1Char('x')));
        // The limit covers the whole text, not the message alone: the fixed opening uses up part
        // of the 1023 characters, and the end is what gets lost.
        QCOMPARE(text.size(), 1023);
    }

    void errorBoxCaptionAndAbort()
    {
        tests::Boxes boxes;
        // An EAbort ends an action silently, so the handler takes it without a box.
        // make_exception_ptr hands over the exception without a throw.
        app::Application()->HandleException(std::make_exception_ptr(rtl::EAbort()));
        QCOMPARE(boxes.count(), 0);
        app::Application()->HandleException(
            std::make_exception_ptr(rtl::EIBClientError(QStringLiteral("Database name is missing"), 6)));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.shown[0].caption, app::Application()->Title());
        QCOMPARE(boxes.shown[0].text, QStringLiteral("Database name is missing."));
        // The flag tells the ordinary box from the start-up one, which has its own text rule.
        QVERIFY(!boxes.shown[0].startup);
    }

    void failureKinds()
    {
        // The role error is a sibling of the InterBase error, not a kind of it.
        bool caughtAsInterBase = false;
        // The handler order is the test: C++ takes the first clause that fits, so a role error
        // derived from EIBInterBaseError would stop there and set the flag. Reaching the second
        // clause shows that the two share only the wider EIBError.
        try {
            throw rtl::EIBInterBaseRoleError(QStringLiteral("no permission"), -551, 335544352);
        } catch (const rtl::EIBInterBaseError&) {
            caughtAsInterBase = true;
        } catch (const rtl::EIBError& e) {
            QCOMPARE(e.sqlCode(), -551);
            QCOMPARE(QString::fromLatin1(e.className()), QStringLiteral("EIBInterBaseRoleError"));
        }
        QVERIFY(!caughtAsInterBase);
        // A component name given with the message is put in front of it, with a colon and a blank.
        const rtl::EDatabaseError named(QStringLiteral("msg"), QStringLiteral("IBQuery1"));
        QCOMPARE(named.message(), QStringLiteral("IBQuery1: msg"));
        // Code 0 means no system error was reported, so a fixed text without a number is used.
        QCOMPARE(rtl::osErrorText(0, {}), QStringLiteral("A call to an OS function failed"));
        // The system's text loses its closing blanks, line break and period: "undefined symbol.
        // \n" becomes "undefined symbol". The box functions add a period when they show it.
        QCOMPARE(rtl::osErrorText(127, QStringLiteral("undefined symbol.  \n")),
                 QStringLiteral("System Error.  Code: 127.\r\nundefined symbol"));
    }

    void windowCarriesTheBuiltInIcon()
    {
        auto w = tests::makeWindow();
        const QIcon builtIn(QStringLiteral(":/icons/MAINICON.ico"));
        // Guards the comparisons below: without the resource, null images could stand on both
        // sides and still be equal.
        QVERIFY(builtIn.availableSizes().contains(QSize(32, 32)));
        const QImage expected = builtIn.pixmap(32, 32).toImage();
        QCOMPARE(w->windowIcon().pixmap(32, 32).toImage(), expected);
        // The icon is set for the application as well as for the window, so windows without one of
        // their own show it too.
        QCOMPARE(QApplication::windowIcon().pixmap(32, 32).toImage(), expected);
    }

    void raiseSiteIsInTheProgram()
    {
        // The exception is really thrown, because the test is about the place it was raised from.
        try {
            throw rtl::EIBClientError(QStringLiteral("x"), 0);
        } catch (const rtl::Exception& e) {
            // Turns the raw address into a module name and an offset inside that module, the kind
            // of place the start-up box reports.
            const rtl::CodeLocation where = rtl::locate(e.raiseAddress());
            QVERIFY(!where.module.isEmpty());
            QVERIFY(where.offset != 0);
        }
    }
};

// Makes the test's main function; the moc output follows because both Q_OBJECT classes,
// OneButtonForm and WindowTest, are defined in this source file.
TARVEL_TEST_MAIN(WindowTest)
#include "tst_window.moc"
