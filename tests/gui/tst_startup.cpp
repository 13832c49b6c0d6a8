// The whole start-up block in-process on a real X server, with the client
// library missing, lacking an entry, or lacking the retaining rollback. The
// start-up error box is the real one: it is read and dismissed from inside
// its own loop. The scenario is this program's first argument.

#include "app/Application.h"
#include "uPrincipal.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <cstdio>

// Declared by hand so that main can call the program's start-up as a function; its return value is
// checked as the exit code.
int TarvelProgram(int argc, char** argv);

namespace {

struct SeenBox {
    QString caption, text, netName, state, copied;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::WindowModality modality = Qt::NonModal;
    bool hasOwner = true;
    QStringList otherWindows;  // other visible windows while the box is open
};

std::vector<SeenBox> boxes;
QStringList windowsShown;  // every window but a box, as it was shown

QString xprop(QWidget* w, const QString& property)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()), property});
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Sees every window that is shown, whether or not a loop runs.
struct ShowWatch : QObject {
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::Show && w && w->isWindow() && !qobject_cast<QMessageBox*>(w)) {
            windowsShown << w->objectName();
            // The program that starts is closed once its window is up.
            if (w == Form1)
                QTimer::singleShot(100, w, [w] { w->close(); });
        }
        return false;
    }
};

void readBox(QMessageBox* box)
{
    SeenBox b;
    b.caption = box->windowTitle();
    b.text = box->text();
    b.icon = box->icon();
    b.buttons = box->standardButtons();
    b.modality = box->windowModality();
    b.hasOwner = box->parentWidget() != nullptr;
    b.netName = xprop(box, QStringLiteral("_NET_WM_NAME"));
    b.state = xprop(box, QStringLiteral("_NET_WM_STATE"));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != box && w->isVisible())
            b.otherWindows << w->objectName();
    QTest::keyClick(box->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    b.copied = QGuiApplication::clipboard()->text();
    boxes.push_back(b);
}

// Runs as the application object is made, before the window exists.
void watch()
{
    qApp->installEventFilter(new ShowWatch(qApp));
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, tries = 0]() mutable {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            readBox(box);
            box->button(QMessageBox::Ok)->click();
            return;
        }
        // Nothing may wait for a user: after 20 s whatever is open is closed.
        if (++tries > 800) {
            poll->stop();
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            if (Form1)
                Form1->close();
        }
    });
    poll->start(25);
}
Q_COREAPP_STARTUP_FUNCTION(watch)

int failures = 0;

void expect(bool ok, const char* what, const QString& detail = {})
{
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "FAIL: %s\n%s\n", what, qPrintable(detail));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tst_startup missing-library|missing-entry|no-rollback-retaining\n");
        return 2;
    }
    const QString scenario = QString::fromLatin1(argv[1]);
    char* args[] = {argv[0], nullptr};
    const int code = TarvelProgram(1, args);

    if (scenario == QLatin1String("no-rollback-retaining")) {
        expect(code == 0, "exit code", QString::number(code));
        expect(windowsShown == QStringList{QStringLiteral("Form1")}, "the window was shown",
               windowsShown.join(QLatin1Char(' ')));
        expect(boxes.empty(), "a box was shown", boxes.empty() ? QString() : boxes.front().text);
    } else {
        expect(code == 1, "exit code", QString::number(code));
        expect(windowsShown.isEmpty(), "a window was shown", windowsShown.join(QLatin1Char(' ')));
        expect(boxes.size() == 1, "expected one box", QString::number(boxes.size()));
        if (boxes.empty())
            return 1;
        const SeenBox& b = boxes.front();
        expect(b.caption == QLatin1String("Application Error"), "caption", b.caption);
        expect(b.netName == QLatin1String("_NET_WM_NAME(UTF8_STRING) = \"Application Error\""), "X caption",
               b.netName);
        expect(b.icon == QMessageBox::Critical, "stop icon");
        expect(b.buttons == QMessageBox::Ok, "OK button only");
        // No owner, and no window of the program can be used while it is open.
        expect(b.modality == Qt::ApplicationModal && !b.hasOwner, "application-modal, no owner");
        expect(b.state.contains(QLatin1String("_NET_WM_STATE_MODAL")), "modal for the window manager", b.state);
        expect(b.otherWindows.isEmpty(), "other windows open", b.otherWindows.join(QLatin1Char(' ')));

        const QString module = QStringLiteral("tst_startup");
        QString expected;
        if (scenario == QLatin1String("missing-library")) {
            expected = QStringLiteral("^Exception EIBClientError in module %1 at [0-9A-F]{8}\\.\r\n"
                                      "InterBase library gds32\\.dll not found in the path\\. Please install "
                                      "InterBase to use this functionality\\.\r\n$")
                           .arg(module);
        } else if (scenario == QLatin1String("missing-entry")) {
            expected = QStringLiteral("^Exception EOSError in module %1 at [0-9A-F]{8}\\.\r\n"
                                      "System Error\\.  Code: 127\\.\r\n[^\r\n]+\\.\r\n$")
                           .arg(module);
            expect(!b.text.contains(QLatin1String("isc_event_block")), "the text names the entry", b.text);
        } else {
            std::fprintf(stderr, "unknown scenario\n");
            return 2;
        }
        expect(QRegularExpression(expected).match(b.text).hasMatch(), "box text", b.text);
        const QString rule = QStringLiteral("---------------------------\n");
        expect(b.copied == rule + b.caption + "\n" + rule + b.text + "\n" + rule + "OK\n" + rule, "copied box",
               b.copied);
    }
    if (failures)
        return 1;
    std::puts("1 passed, 0 failed");
    return 0;
}
