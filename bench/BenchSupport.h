#pragma once
// Small helpers the benchmark programs share: the window as the user has it
// (shown offscreen), clock and memory readings, and a failure that ends the
// run with its reason.

#include "app/Application.h"
#include "app/MessageBoxes.h"
#include "rtl/Exceptions.h"
#include "uPrincipal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace bench {

[[noreturn]] inline void die(const std::string& why)
{
    std::fprintf(stderr, "bench: %s\n", why.c_str());
    std::exit(1);
}

inline std::string env(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// Resident memory of this process, in bytes.
inline long long rssBytes()
{
    std::ifstream in("/proc/self/statm");
    long long size = 0, resident = 0;
    in >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Bytes the allocator has handed out and not got back: what the program
// holds, without the allocator's own slack.
inline long long heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return (long long)(m.uordblks + m.hblkhd);
}

// Hands freed memory back first, so that a reading shows what is held.
inline long long trimmedRss()
{
    malloc_trim(0);
    return rssBytes();
}

inline double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Runs whatever the window has posted (repaints included) until nothing is
// left, as the loop does before the user sees the screen.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// An exception that leaves a handler called directly ends the run: the
// benchmark measures working paths only.
template <typename F>
void must(const char* what, F f)
{
    try {
        f();
    } catch (const rtl::Exception& e) {
        die(std::string(what) + ": " + e.className() + ": " + e.message().toStdString());
    }
}

struct Window {
    std::unique_ptr<TForm1> form;

    Window()
    {
        // A box would wait for a click that never comes.
        app::setPresenter([](const app::Box& b) { die("box shown: " + b.text.toStdString()); });
        form = std::make_unique<TForm1>();
        form->show();
        settle();
    }

    void connect(const QString& path, const QString& user, const QString& password)
    {
        form->CAMINHO->setText(path);
        form->USUARIO->setText(user);
        form->SENHA->setText(password);
        must("Conectar", [&] { form->BTCONECTAClick(nullptr); });
    }

    void run(const QString& sql)
    {
        form->SQL->setPlainText(sql);
        must("Executar SQL", [&] { form->Button1Click(nullptr); });
    }

    // Ctrl+End in the grid: every remaining row is fetched.
    void ctrlEnd()
    {
        form->DBGrid1->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(form->DBGrid1, &press);
        QApplication::sendEvent(form->DBGrid1, &release);
    }
};

} // namespace bench
