/*
 * Runs the toolkit's loop and decides how failures and stop requests end it. An exception reaches
 * HandleException from notify or through the handler registered with rtl, is turned into text by
 * way of describe, and is shown by present. Stop signals arrive on a descriptor that the loop's
 * notifier reads, or that stopDuringWork polls while a fetch keeps the loop from running. A
 * request made while HandleException has a box open is only recorded in stopRequested_; boxDepth_
 * tells when the outermost box is gone and the loop may end. blockStopSignals has to run before
 * the constructor opens the descriptor.
 */
#include "app/Application.h"

#include "app/MessageBoxes.h"
#include "db/IBQuery.h"
#include "resources/AppIcon.h"
#include "rtl/Exceptions.h"
#include "rtl/Guard.h"
#include "rtl/Text.h"

#include <QAbstractNativeEventFilter>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace app {

namespace {

TApplication* theApplication = nullptr;

void handleInLoop(std::exception_ptr e)
{
    if (theApplication)
        theApplication->HandleException(e);
}

// The signal mask and signalfd both use this set. A signal in the descriptor's set but not blocked
// would still take its default action and end the process; one blocked but left out of the
// descriptor would stay pending unread.
sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

struct Described {
    QString className;
    QString message;
    const void* address = nullptr;
    bool isException = false;
    bool isAbort = false;
};

// Rethrows the exception to sort it by type. Handlers are tried from the top, so EAbort has to
// stay ahead of the broader ones for isAbort to be set. In the last two, address stays null.
Described describe(std::exception_ptr e)
{
    Described d;
    try {
        std::rethrow_exception(e);
    } catch (const rtl::EAbort& x) {
        d = {QString::fromLatin1(x.className()), x.message(), x.raiseAddress(), true, true};
    } catch (const rtl::Exception& x) {
        d = {QString::fromLatin1(x.className()), x.message(), x.raiseAddress(), true, false};
    } catch (const std::exception& x) {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(x).name(), nullptr, nullptr, &status);
        d.className = QString::fromLatin1(name ? name : typeid(x).name());
        std::free(name);
        d.message = rtl::fromNarrow(QByteArray(x.what()));
        d.isException = true;
    } catch (...) {
        d.className = QStringLiteral("Exception");
    }
    return d;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    // The 0 asks the server to create the atom if it does not exist yet. A failed request gives no
    // reply and so XCB_ATOM_NONE.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

// The little of X11 that the toolkit leaves undone.
class X11Desktop : public QAbstractNativeEventFilter {
public:
    X11Desktop(TApplication* app, xcb_connection_t* c)
        : app_(app), c_(c), protocols_(internAtom(c, "WM_PROTOCOLS")), deleteWindow_(internAtom(c, "WM_DELETE_WINDOW"))
    {
    }

    // The toolkit sets only _NET_WM_ICON_NAME; older task bars read this.
    void setIconName(quintptr window, const QString& name)
    {
        const QByteArray latin1 = name.toLatin1();
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, xcb_window_t(window), XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING,
                            8, std::uint32_t(latin1.size()), latin1.constData());
        xcb_flush(c_);
    }

    // A close request is a WM_DELETE_WINDOW message to the window. It is
    // seen here before the toolkit, which throws it away while a modal box
    // blocks the window.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client, as a window manager's close message
        // is: 0xA1 & 0x7F gives 0x21, XCB_CLIENT_MESSAGE.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* m = static_cast<const xcb_client_message_event_t*>(message);
        if (known_ && m->format == 32 && m->type == protocols_ && m->data.data32[0] == deleteWindow_)
            app_->closeRequested(m->window);
        return false;  // the toolkit handles it as ever
    }

private:
    TApplication* app_;
    xcb_connection_t* c_;
    xcb_atom_t protocols_;
    xcb_atom_t deleteWindow_;
    // Reads both atoms, so it must stay declared after them: members are initialised in
    // declaration order. Without this test, a failed lookup, which leaves 0, could match a message
    // carrying zeros.
    bool known_ = protocols_ != XCB_ATOM_NONE && deleteWindow_ != XCB_ATOM_NONE;
};

TApplication* Application()
{
    return theApplication;
}

void TApplication::blockStopSignals()
{
    sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// For "/opt/TARVEL.v2.bin" the last slash leaves "TARVEL.v2.bin", the first dot "TARVEL", and the
// lowering "Tarvel". Without a slash, lastIndexOf gives -1 and mid(0) keeps the whole name; a name
// that starts with a dot comes out empty.
QString TApplication::titleFromPath(const QString& path)
{
    QString name = path.left(255);
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    theApplication = this;
    title_ = titleFromPath(rtl::programFilePath());
    // The task bar's entry: the window manager groups and names it by class.
    setApplicationName(title_);
    // An empty title stays empty: with no name of its own, the toolkit would
    // caption a box with an empty title after the program file.
    if (title_.isEmpty())
        setApplicationDisplayName(QStringLiteral(""));
    const QIcon icon = tarvelAppIcon();
    if (!icon.isNull())
        setWindowIcon(icon);
    rtl::setExceptionHandler(handleInLoop);

    auto* x11 = nativeInterface<QNativeInterface::QX11Application>();
    if (platformName() == QLatin1String("xcb") && x11 && x11->connection()) {
        x11_ = std::make_unique<X11Desktop>(this, x11->connection());
        installNativeEventFilter(x11_.get());
    }

    sigset_t set = stopSignals();
    // Non-blocking, so that the read loop in readStopSignals ends once the queue is empty instead
    // of hanging; close-on-exec keeps the descriptor out of programs started from here.
    signalFd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd_ >= 0) {
        signalNotifier_ = new QSocketNotifier(signalFd_, QSocketNotifier::Read, this);
        connect(signalNotifier_, &QSocketNotifier::activated, this, [this] { readStopSignals(); });
    }
    db::TIBQuery::setStopCheck(stopDuringWork);
}

// Takes back what the constructor registered, so that neither the query nor rtl calls into an
// object being destroyed; the filter is removed before x11_ frees it.
TApplication::~TApplication()
{
    if (x11_)
        removeNativeEventFilter(x11_.get());
    db::TIBQuery::setStopCheck(nullptr);
    rtl::setExceptionHandler(nullptr);
    if (signalFd_ >= 0)
        ::close(signalFd_);
    if (theApplication == this)
        theApplication = nullptr;
}

// Drains the descriptor, so several waiting signals make one request. The notifier and
// stopDuringWork both come here; whichever is second reads nothing and requests nothing.
void TApplication::readStopSignals()
{
    signalfd_siginfo info;
    bool any = false;
    while (::read(signalFd_, &info, sizeof info) == ssize_t(sizeof info))
        any = true;
    if (any)
        requestStop();
}

bool TApplication::stopDuringWork()
{
    TApplication* a = theApplication;
    if (!a)
        return false;
    if (!a->stopRequested_ && a->signalFd_ >= 0) {
        pollfd p{a->signalFd_, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0)
            a->readStopSignals();
    }
    return a->stopRequested_;
}

void TApplication::setMainForm(QWidget* w)
{
    mainForm_ = w;
    if (!w)
        return;
    w->setWindowIconText(title_);
    if (x11_)
        x11_->setIconName(w->winId(), title_);
}

void TApplication::closeRequested(quintptr windowId)
{
    // Only the main window's close ends the run; without a box the toolkit
    // delivers the request itself.
    if (boxDepth_ > 0 && mainForm_ && mainForm_->internalWinId() == windowId)
        requestStop();
}

// The zero timer leaves the quit to the loop instead of running it inside the caller. With a box
// open only the flag is set, and HandleException schedules the quit later.
void TApplication::requestStop()
{
    stopRequested_ = true;
    if (boxDepth_ == 0)
        QTimer::singleShot(0, this, [] { QCoreApplication::quit(); });
}

int TApplication::Run()
{
    if (mainForm_)
        mainForm_->show();
    if (stopRequested_)
        return 0;
    return exec();
}

void TApplication::HandleException(std::exception_ptr e)
{
    const Described d = describe(e);
    if (d.isAbort)
        return;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // The box runs its own loop, in which this window may be destroyed; QPointer then turns null.
    const QPointer<QWidget> active = QApplication::activeWindow();
    // A count, not a flag: a handler that fails inside the box's loop opens a second box. Closing
    // that one takes 2 to 1 and leaves the quit below waiting; closing the first reaches 0.
    ++boxDepth_;
    present(Box{title_, errorBoxText(d.isException ? d.message : QString()), false});
    --boxDepth_;
    // Not every desktop gives the focus back once the box is gone.
    if (active && active->isVisible())
        active->activateWindow();
    if (stopRequested_ && boxDepth_ == 0)
        QTimer::singleShot(0, this, [] { QCoreApplication::quit(); });
}

int TApplication::ShowStartupError(std::exception_ptr e)
{
    const Described d = describe(e);
    const rtl::CodeLocation where = rtl::locate(d.address);
    present(Box{QStringLiteral("Application Error"),
                startupBoxText(d.className, where.module, where.offset, d.message, d.isException), true});
    return 1;
}

bool TApplication::event(QEvent* e)
{
    // Quitting now would close the box and the window under the user; the
    // loop ends once the box is dismissed.
    if (e->type() == QEvent::Quit && boxDepth_ > 0) {
        stopRequested_ = true;
        return true;
    }
    return QApplication::event(e);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // The last line of defence; handlers catch their own failures first.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Nothing may unwind into the toolkit's event code, which is not built for exceptions;
        // true reports the event as handled.
        HandleException(std::current_exception());
        return true;
    }
}

} // namespace app
