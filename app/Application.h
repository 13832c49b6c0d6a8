#pragma once
// The application object: its title, the loop, the catch at the end of
// every handler, the two boxes, and the stop request.

#include <QApplication>
#include <exception>
#include <memory>

class QSocketNotifier;

namespace app {

class X11Desktop;

class TApplication : public QApplication {
    Q_OBJECT
public:
    // Blocks the stop signals in the calling thread before any other thread
    // exists, so that every thread inherits the block and only the loop
    // reads them. Call first thing in main.
    static void blockStopSignals();

    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The program file's name without folder, cut at its first "." and in
    // lower case after the first character.
    static QString titleFromPath(const QString& path);
    const QString& Title() const { return title_; }

    // The main window. Its title bar keeps its own caption; the title is its
    // icon text, which task bars that read the icon name show as the
    // program's entry.
    void setMainForm(QWidget* w);
    QWidget* MainForm() const { return mainForm_; }

    // Shows the main window and runs the loop until the window is closed or
    // a stop is requested.
    int Run();

    // The error box for an exception that left a handler.
    void HandleException(std::exception_ptr e);
    // The start-up error box; returns the exit code 1.
    int ShowStartupError(std::exception_ptr e);

    // Ends the loop once the message in hand, and any box it shows, is done.
    void requestStop();
    // The window system asks for a window to close. While a box is open the
    // toolkit would drop the request; it is kept as a stop request.
    void closeRequested(quintptr windowId);
    bool stopRequested() const { return stopRequested_; }

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    // A quit that arrives while a box is open (the session manager's end of
    // session) becomes a stop request, like a stop signal.
    bool event(QEvent* e) override;

private:
    void readStopSignals();
    // Between fetches, where the loop does not run: a stop signal that has
    // arrived ends the fetch. One poll of the signal descriptor, no wait.
    static bool stopDuringWork();

    QString title_;
    QWidget* mainForm_ = nullptr;
    std::unique_ptr<X11Desktop> x11_;  // on an X11 desktop only
    QSocketNotifier* signalNotifier_ = nullptr;
    int signalFd_ = -1;
    int boxDepth_ = 0;
    bool stopRequested_ = false;
};

TApplication* Application();

} // namespace app
