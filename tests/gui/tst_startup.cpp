// The whole start-up block in-process, with the client library missing,
// lacking an entry, or lacking the retaining rollback. The scenario is this
// program's first argument; the box is recorded instead of shown.

#include "app/Application.h"
#include "app/MessageBoxes.h"
#include "uPrincipal.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>

// Declared by hand so that main can call the program's start-up as a function; its return value is
// checked as the exit code.
int TarvelProgram(int argc, char** argv);

namespace {

std::vector<app::Box> boxes;
// Set by the timer while TarvelProgram runs and read by main after it returns. It stays false if
// the timer never fires.
bool windowShown = false;

void closeOnceShown()
{
    // Runs as the application object is made, before the window exists.
    QTimer::singleShot(0, [] {
        // Visibility has to be read before close(), which hides the window. Form1 may be null when
        // start-up failed.
        windowShown = Form1 && Form1->isVisible();
        if (Form1)
            Form1->close();
    });
}
// Qt calls the function while the application object is constructed inside TarvelProgram, where
// main has no chance to step in. Closing the window lets the event loop end.
Q_COREAPP_STARTUP_FUNCTION(closeOnceShown)

int fail(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "FAIL: %s\n%s\n", what, qPrintable(detail));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return fail("usage: tst_startup missing-library|missing-entry|no-rollback-retaining");
    const QString scenario = QString::fromLatin1(argv[1]);
    // Must be set before the program runs, or the start-up box would go to the default presenter
    // instead of the list.
    app::setPresenter([](const app::Box& b) { boxes.push_back(b); });
    // The program sees only its own name, so the scenario word does not reach it.
    char* args[] = {argv[0], nullptr};
    const int code = TarvelProgram(1, args);

    if (scenario == QLatin1String("no-rollback-retaining")) {
        if (code != 0)
            return fail("exit code", QString::number(code));
        if (!windowShown)
            return fail("the window was not shown");
        if (!boxes.empty())
            return fail("a box was shown", boxes.front().text);
        std::puts("1 passed, 0 failed");
        return 0;
    }

    if (code != 1)
        return fail("exit code", QString::number(code));
    if (windowShown)
        return fail("the window was shown");
    // Also guards front() below against an empty list.
    if (boxes.size() != 1)
        return fail("expected one box", QString::number(boxes.size()));
    const app::Box& b = boxes.front();
    if (b.caption != QLatin1String("Application Error") || !b.startup)
        return fail("caption", b.caption);
    // The start-up code is linked into this test, so the box names the test's module.
    const QString module = QStringLiteral("tst_startup");
    QString expected;
    if (scenario == QLatin1String("missing-library")) {
        // The address varies, so any eight upper-case hex digits pass; the anchors make the rest
        // match in full.
        expected = QStringLiteral("^Exception EIBClientError in module %1 at [0-9A-F]{8}\\.\r\n"
                                  "InterBase library gds32\\.dll not found in the path\\. Please install InterBase "
                                  "to use this functionality\\.\r\n$")
                       .arg(module);
    } else if (scenario == QLatin1String("missing-entry")) {
        expected = QStringLiteral("^Exception EOSError in module %1 at [0-9A-F]{8}\\.\r\n"
                                  "System Error\\.  Code: 127\\.\r\n[^\r\n]+\\.\r\n$")
                       .arg(module);
        if (b.text.contains(QLatin1String("isc_event_block")))
            return fail("the text names the entry", b.text);
    } else {
        return fail("unknown scenario");
    }
    if (!QRegularExpression(expected).match(b.text).hasMatch())
        return fail("box text", b.text);
    std::puts("1 passed, 0 failed");
    return 0;
}
