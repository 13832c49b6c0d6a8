#pragma once
// What every in-process test of the window needs: the application object,
// boxes that are recorded instead of shown, and a fresh window.

#include "app/Application.h"
#include "app/MessageBoxes.h"
#include "uPrincipal.h"

#include <QTest>
#include <functional>
#include <memory>
#include <vector>

namespace tests {

struct Boxes {
    std::vector<app::Box> shown;
    // Called with each box while it would be open, for what a test does then.
    std::function<void(const app::Box&)> onBox;

    // Without `record`, the boxes of something that shows none (the data
    // components alone): the list stays empty and the presenter is left
    // to whoever holds it.
    explicit Boxes(bool record = true) : record_(record)
    {
        if (!record_)
            return;
        app::setPresenter([this](const app::Box& b) {
            shown.push_back(b);
            // A copy: the reaction may clear itself.
            if (const auto react = onBox)
                react(b);
        });
    }
    ~Boxes()
    {
        if (record_)
            app::setPresenter(nullptr);
    }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;

    int count() const { return int(shown.size()); }
    QString lastText() const { return shown.empty() ? QString() : shown.back().text; }
    // The last text, and forget the boxes so far.
    QString take()
    {
        const QString t = lastText();
        shown.clear();
        return t;
    }

private:
    bool record_;
};

// A window as the program builds it, shown offscreen.
inline std::unique_ptr<TForm1> makeWindow(bool show = true)
{
    auto w = std::make_unique<TForm1>();
    if (show) {
        w->show();
        (void)QTest::qWaitForWindowExposed(w.get());
    }
    return w;
}

// Types into a field as a user would: the whole text replaced.
inline void setText(QLineEdit* e, const QString& text)
{
    e->setText(text);
}

inline void click(QAbstractButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace tests

#define TARVEL_TEST_MAIN(TestObject)                         \
    int main(int argc, char** argv)                          \
    {                                                        \
        app::TApplication::blockStopSignals();               \
        app::TApplication application(argc, argv);           \
        TestObject tc;                                       \
        QTEST_SET_MAIN_SOURCE_PATH                           \
        return QTest::qExec(&tc, argc, argv);                \
    }
