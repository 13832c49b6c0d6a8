// The window as the user first meets it: texts, bounds, fonts, focus, the
// keyboard, and the rules by which failures become box texts.

#include "support/TestApp.h"

#include "rtl/Exceptions.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

// Each test makes its own window, so texts, focus and connection state do not carry over from one
// to the next.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void firstView()
    {
        auto w = tests::makeWindow();
        // This only gives the window time to become active. The result is discarded, so a platform
        // that never activates it does not fail here.
        QVERIFY(QTest::qWaitForWindowActive(w.get()) || true);
        QCOMPARE(w->windowTitle(), QStringLiteral("Form1"));
        // The window's own focusWidget() names the child chosen for focus even while the window is
        // inactive, unlike QApplication::focusWidget().
        QCOMPARE(w->focusWidget(), w->CAMINHO);
        QCOMPARE(w->CAMINHO->selectedText(), QStringLiteral("CAMINHO"));
        QCOMPARE(w->USUARIO->text(), QStringLiteral("USUARIO"));
        QCOMPARE(w->SENHA->echoMode(), QLineEdit::Password);
        QCOMPARE(w->SENHA->text(), QStringLiteral("SENHA"));
        QVERIFY(!w->SENHA->displayText().contains(QStringLiteral("SENHA")));
        // Text() ends every line with CR LF, the last one included, so one word reads as
        // "SQL\r\n".
        QCOMPARE(w->SQL->Text(), QStringLiteral("SQL\r\n"));
        QCOMPARE(w->LBCONECTADO->text(), QStringLiteral("NÃO CONECTADO"));
        QVERIFY(w->LBCONECTADO->font().bold());
        // Font sizes are compared in pixels, which do not change with the screen's resolution as
        // points would.
        QCOMPARE(w->LBCONECTADO->font().pixelSize(), 19);
        QCOMPARE(w->LBCONECTADO->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(w->CAMINHO->font().pixelSize(), 11);
        QVERIFY(!w->IBDatabase1->Connected());
        QVERIFY(!w->IBTransaction1->Active());
        QVERIFY(!w->IBQuery1->Active());
        QCOMPARE(w->IBDatabase1->SQLDialect, 3);
        QVERIFY(w->IBDatabase1->Params().isEmpty());
        QVERIFY(w->IBDatabase1->DatabaseName().isEmpty());
        // The grid's closed state: one untitled 64-pixel column, one row.
        QCOMPARE(w->DBGrid1->model()->columnCount(), 1);
        QCOMPARE(w->DBGrid1->model()->rowCount(), 1);
        QCOMPARE(w->DBGrid1->columnWidth(0), 64);
        QCOMPARE(w->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QString());
    }

    void bounds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("CAMINHO") << "CAMINHO" << QRect(152, 32, 513, 21);
        QTest::newRow("USUARIO") << "USUARIO" << QRect(152, 56, 161, 21);
        QTest::newRow("SENHA") << "SENHA" << QRect(152, 80, 161, 21);
        QTest::newRow("BTCONECTA") << "BTCONECTA" << QRect(328, 56, 75, 25);
        // The memo ends at 112 + 145 = 257 and the buttons begin at 256; they end at 281 and the
        // grid begins at 280. These one-pixel overlaps are part of the expected layout.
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
        // Widgets are found by object name at any depth, so the names are part of what is tested.
        // An unknown one gives null and stops at the check below.
        auto* c = w->findChild<QWidget*>(name);
        QVERIFY(c);
        // geometry() is relative to the parent widget, so the window's place on the screen does
        // not matter.
        QCOMPARE(c->geometry(), rect);
    }

    void labelsFitTheirText()
    {
        auto w = tests::makeWindow();
        // Width with the starting text "NÃO CONECTADO". The shorter caption must shrink the label
        // while its left edge stays at 416.
        const int wide = w->LBCONECTADO->width();
        QCOMPARE(w->LBCONECTADO->x(), 416);
        w->LBCONECTADO->setCaption(QStringLiteral("CONECTADO"));
        QCOMPARE(w->LBCONECTADO->x(), 416);
        QVERIFY(w->LBCONECTADO->width() < wide);
        for (auto* l : {w->Label1, w->Label2, w->Label3})
            QCOMPARE(l->width(), l->sizeHint().width());
    }

    void tabOrder()
    {
        auto w = tests::makeWindow();
        // QApplication::focusWidget() is null without an active window, and the steps below send
        // their keys to it.
        QApplication::setActiveWindow(w.get());
        w->CAMINHO->setFocus(Qt::TabFocusReason);
        // The order as reached from CAMINHO. Button2 and Button3 are absent because they come
        // after the grid, which does not pass Tab on.
        const QList<QWidget*> forward = {w->USUARIO, w->SENHA, w->BTCONECTA, w->SQL, w->Button1, w->DBGrid1};
        for (QWidget* next : forward) {
            // The key goes to whatever holds the focus, so each step starts where the last one
            // ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // The grid keeps Tab for itself.
        QTest::keyClick(w->DBGrid1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->DBGrid1);

        // Focus is moved by hand because the grid would not let go of it.
        w->CAMINHO->setFocus(Qt::TabFocusReason);
        // Going back from the first field wraps round to the end of the chain, so Button3 comes
        // first, then Button2, then the grid, which keeps Shift+Tab as well.
        for (QWidget* prev : {static_cast<QWidget*>(w->Button3), static_cast<QWidget*>(w->Button2)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), prev);
        }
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
        // Puts the focus elsewhere again, so that SENHA gains it through the mouse click and not
        // by other means.
        w->CAMINHO->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(w->SENHA, Qt::LeftButton);
        QVERIFY(w->SENHA->hasFocus());
        QVERIFY(w->SENHA->selectedText().isEmpty());
        // Typing replaces a selected word.
        w->CAMINHO->setFocus(Qt::TabFocusReason);
        // Focus given with the Tab reason selects the whole word, so the first key typed replaces
        // "CAMINHO" and only the typed path is left.
        QTest::keyClicks(w->CAMINHO, "/tmp/x.fdb");
        QCOMPARE(w->CAMINHO->text(), QStringLiteral("/tmp/x.fdb"));
    }

    void enterAndEscapeClickNothing()
    {
        tests::Boxes boxes;
        auto w = tests::makeWindow();
        QApplication::setActiveWindow(w.get());
        // The spies keep the order of the button list below, so spies[2] watches Button2.
        QList<QSignalSpy*> spies;
        for (auto* b : {w->BTCONECTA, w->Button1, w->Button2, w->Button3})
            spies << new QSignalSpy(b, &QPushButton::clicked);
        // The casts give the braced list one element type; the field and grid pointers differ, and
        // the loop could not deduce one.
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
        // The cursor must stand at the end for Enter to append. The memo then has the lines "SQL"
        // and "", each closed by CR LF.
        w->SQL->moveCursor(QTextCursor::End);
        QTest::keyClick(w->SQL, Qt::Key_Return);
        QCOMPARE(w->SQL->Text(), QStringLiteral("SQL\r\n\r\n"));
        w->Button2->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->Button2, Qt::Key_Return);
        QTest::keyClick(w->Button2, Qt::Key_Space);
        // Return and Space click once each, and with no transaction active each click brings its
        // own box.
        QCOMPARE(spies[2]->count(), 2);
        QCOMPARE(boxes.count(), 2);  // "Transaction is not active."
        qDeleteAll(spies);
    }

    void scrollBarsBelowTheLayout()
    {
        auto w = tests::makeWindow();
        auto* area = w->findChild<QScrollArea*>();
        QVERIFY(area);
        w->resize(800, 600);
        // The resize reaches the scroll area's layout through events, so they must run before the
        // bars are read.
        QApplication::processEvents();
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QVERIFY(!area->verticalScrollBar()->isVisible());
        QCOMPARE(w->CAMINHO->geometry(), QRect(152, 32, 513, 21));
        // The fields, the memo and the grid reach 665 pixels to the right (24 + 641), more than
        // 600, so the horizontal bar is needed.
        w->resize(600, 600);
        QApplication::processEvents();
        QVERIFY(area->horizontalScrollBar()->isVisible());
        // The grid ends at 280 + 120 = 400, below a height of 300, so now the vertical bar is
        // needed.
        w->resize(800, 300);
        QApplication::processEvents();
        QVERIFY(area->verticalScrollBar()->isVisible());
    }

    // The title is the part after the last slash or backslash, cut at its first dot. "DBTEST"
    // becomes "Dbtest", but "dbtest" stays as it is, so the first letter is not raised. A name
    // that starts with a dot leaves nothing.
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

    // The two boxes differ in when they add a dot. The ordinary one adds it after a letter or
    // digit and leaves "a (b)" alone; the start-up one adds it to any non-empty message that does
    // not end in a dot, even after a line break.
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
        // 0x1A2B must come out as 00001A2B: eight upper-case digits, padded with zeros.
        const QString text = app::startupBoxText(QStringLiteral("EIBClientError"), QStringLiteral("Tarvel"), 0x1A2B,
                                                 message);
        QCOMPARE(text, QStringLiteral("Exception EIBClientError in module Tarvel at 00001A2B.\r\n") + startup
                           + QStringLiteral("\r\n"));
    }

    void startupBoxIsCut()
    {
        // The message alone has 2000 characters, so the limit of 1023 applies to the whole text,
        // heading included.
        const QString text =
            app::startupBoxText(QStringLiteral("EOSError"), QStringLiteral("Tarvel"), 0, QString(2000, QLatin1Char('x')));
        QCOMPARE(text.size(), 1023);
    }

    void errorBoxCaptionAndAbort()
    {
        tests::Boxes boxes;
        // EAbort ends an action silently: it is handled, but no box is presented.
        app::Application()->HandleException(std::make_exception_ptr(rtl::EAbort()));
        QCOMPARE(boxes.count(), 0);
        app::Application()->HandleException(
            std::make_exception_ptr(rtl::EIBClientError(QStringLiteral("Database name is missing"), 6)));
        QCOMPARE(boxes.count(), 1);
        // An ordinary box is captioned with the application's title and has startup false;
        // tst_startup expects "Application Error" and true.
        QCOMPARE(boxes.shown[0].caption, app::Application()->Title());
        QCOMPARE(boxes.shown[0].text, QStringLiteral("Database name is missing."));
        QVERIFY(!boxes.shown[0].startup);
    }

    void failureKinds()
    {
        // The role error is a sibling of the InterBase error, not a kind of it.
        bool caughtAsInterBase = false;
        // Handlers are tried in order, so the InterBase one would win if the role error derived
        // from it. Landing in the second proves that the two share only EIBError.
        try {
            throw rtl::EIBInterBaseRoleError(QStringLiteral("no permission"), -551, 335544352);
        } catch (const rtl::EIBInterBaseError&) {
            caughtAsInterBase = true;
        } catch (const rtl::EIBError& e) {
            QCOMPARE(e.sqlCode(), -551);
            QCOMPARE(QString::fromLatin1(e.className()), QStringLiteral("EIBInterBaseRoleError"));
        }
        QVERIFY(!caughtAsInterBase);
        // A component name given with the message is put in front of it, followed by a colon and a
        // blank.
        const rtl::EDatabaseError named(QStringLiteral("msg"), QStringLiteral("IBQuery1"));
        QCOMPARE(named.message(), QStringLiteral("IBQuery1: msg"));
        // Code 0 means there is no system error to describe, so a general sentence stands in for
        // it.
        QCOMPARE(rtl::osErrorText(0, {}), QStringLiteral("A call to an OS function failed"));
        // The closing dot, blanks and line feed are stripped from the system's text. The start-up
        // box puts one dot back, which is why the pattern in tst_startup ends that line with a
        // dot.
        QCOMPARE(rtl::osErrorText(127, QStringLiteral("undefined symbol.  \n")),
                 QStringLiteral("System Error.  Code: 127.\r\nundefined symbol"));
    }

    void windowCarriesTheBuiltInIcon()
    {
        auto w = tests::makeWindow();
        const QIcon builtIn(QStringLiteral(":/icons/MAINICON.ico"));
        // Needed before the comparisons: with the resource absent both pixmaps could be null, and
        // two null images compare equal.
        QVERIFY(builtIn.availableSizes().contains(QSize(32, 32)));
        const QImage expected = builtIn.pixmap(32, 32).toImage();
        QCOMPARE(w->windowIcon().pixmap(32, 32).toImage(), expected);
        QCOMPARE(QApplication::windowIcon().pixmap(32, 32).toImage(), expected);
    }

    void raiseSiteIsInTheProgram()
    {
        try {
            throw rtl::EIBClientError(QStringLiteral("x"), 0);
        } catch (const rtl::Exception& e) {
            // The start-up box prints a module and an address, and this checks that a real throw
            // yields both. Their exact values depend on the build, so it only asks that they are
            // not empty or zero.
            const rtl::CodeLocation where = rtl::locate(e.raiseAddress());
            QVERIFY(!where.module.isEmpty());
            QVERIFY(where.offset != 0);
        }
    }
};

TARVEL_TEST_MAIN(WindowTest)
#include "tst_window.moc"
