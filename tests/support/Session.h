#pragma once
// One way for every test to connect and run a statement: a window as the
// program builds it (or the one the program built), or the data components
// alone, wired as the window wires them; "Conectar" with the test login,
// the memo's text run, "Commit" and "Rollback"; the boxes recorded.
//
//   tests::Session s;                            // a window, clicked
//   s.connect(file);  s.run("select ...");  QCOMPARE(s.boxes.take(), QString());
//   tests::Session h(tests::Session::Steps::Handlers);   // errors thrown
//   tests::Session holder(tests::Session::Parts::Components);

#include "support/TestApp.h"

#include "FbTestEnv.h"
#include "db/IBDatabase.h"
#include "db/IBQuery.h"
#include "db/IBTransaction.h"
#include "grid/TDBGrid.h"
#include "rtl/Exceptions.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLineEdit>

#include <memory>
#include <string>

namespace tests {

// What a step let out: the exception's class and text, or both empty.
struct Raised {
    QString kind;
    QString message;
};

template <class F>
Raised raised(F&& step)
{
    try {
        step();
    } catch (const rtl::Exception& e) {
        return {QString::fromLatin1(e.className()), e.message()};
    }
    return {};
}

class Session {
public:
    // What the session drives.
    enum class Parts {
        Window,      // a window of its own, shown offscreen
        Components,  // the database, transaction and query alone: no boxes, errors thrown
    };
    // How a step reaches the window.
    enum class Steps {
        Clicks,    // the user's click: an error ends in a box
        Handlers,  // the click's handler called: an error leaves as an exception
    };

    explicit Session(Parts parts = Parts::Window, Steps steps = Steps::Clicks)
        : ownBoxes_(std::make_unique<Boxes>(parts == Parts::Window)), boxes(*ownBoxes_), steps_(steps)
    {
        if (parts == Parts::Window)
            freshWindow();
        else
            components_ = std::make_unique<Components>();
    }
    explicit Session(Steps steps) : Session(Parts::Window, steps) {}

    // The window the program built and owns, whose boxes `programBoxes`
    // records.
    Session(TForm1* programWindow, Boxes& programBoxes, Steps steps = Steps::Clicks)
        : boxes(programBoxes), w(programWindow), steps_(steps)
    {
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    std::unique_ptr<Boxes> ownBoxes_;  // first: the boxes outlive the window

public:
    Boxes& boxes;
    TForm1* w = nullptr;  // null with the components alone

    // A new window in place of the session's own: the next run of the
    // program.
    void freshWindow()
    {
        window_.reset();
        window_ = makeWindow();
        w = window_.get();
    }

    // The three edits typed, whole.
    void fill(const QString& path, const QString& user, const QString& password)
    {
        setText(w->CAMINHO, path);
        setText(w->USUARIO, user);
        setText(w->SENHA, password);
    }

    // "Conectar" with the test login on `file` (a name under the test data
    // folder), through the proxy's port when one is given.
    void connect(const std::string& file, int port = -1)
    {
        const QString path = QString::fromStdString(fbtest::serverPath(file, port));
        const QString user = QString::fromStdString(fbtest::user());
        const QString password = QString::fromStdString(fbtest::password());
        if (components_) {
            db::TIBDatabase& d = components_->database;
            d.Close();
            d.clearParams();
            d.setDatabaseName(path);
            d.addParam(QStringLiteral("user_name=") + user);
            d.addParam(QStringLiteral("password=") + password);
            d.Open();
            return;
        }
        fill(path, user, password);
        press(w->BTCONECTA, [this] { w->BTCONECTAClick(nullptr); });
    }

    // The memo's text replaced, then "Executar SQL".
    void run(const QString& sql)
    {
        if (components_) {
            db::TIBQuery& q = components_->query;
            q.Close();
            q.clearSQL();
            q.setSQLText(sql);
            q.Open();
            return;
        }
        w->SQL->setPlainText(sql);
        press(w->Button1, [this] { w->Button1Click(nullptr); });
    }

    // The same with the handler called, whatever the session's steps.
    Raised runDirect(const QString& sql)
    {
        w->SQL->setPlainText(sql);
        return raised([this] { w->Button1Click(nullptr); });
    }

    void commit()
    {
        if (components_)
            components_->transaction.CommitRetaining();
        else
            press(w->Button2, [this] { w->Button2Click(nullptr); });
    }
    void rollback()
    {
        if (components_)
            components_->transaction.RollbackRetaining();
        else
            press(w->Button3, [this] { w->Button3Click(nullptr); });
    }

    // ---- What the grid shows.
    grid::TDBGrid* grid() const { return w->DBGrid1; }
    grid::GridModel::Mode gridMode() const { return w->DBGrid1->gridModel()->mode(); }
    bool gridClosed() const { return gridMode() == grid::GridModel::Mode::Closed; }
    QAbstractItemModel* model() const { return w->DBGrid1->model(); }
    int rows() const { return model()->rowCount(); }
    int columns() const { return model()->columnCount(); }
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    QString title(int column) const { return model()->headerData(column, Qt::Horizontal).toString(); }
    QStringList titles() const
    {
        QStringList out;
        for (int c = 0; c < columns(); ++c)
            out << title(c);
        return out;
    }
    QStringList rowTexts(int row) const
    {
        QStringList out;
        for (int c = 0; c < columns(); ++c)
            out << cell(row, c);
        return out;
    }
    int currentRow() const { return w->DBGrid1->currentIndex().row(); }
    int currentColumn() const { return w->DBGrid1->currentIndex().column(); }

    // The open cell editor, if any.
    QLineEdit* editor() const
    {
        for (QLineEdit* e : w->DBGrid1->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }

    // A key as the user presses it: to the cell editor while it is open.
    void key(int key, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(keyTarget(), Qt::Key(key), m);
        QCoreApplication::processEvents();
    }
    void type(char c)
    {
        QTest::keyClick(keyTarget(), c);
        QCoreApplication::processEvents();
    }

private:
    struct Components {
        db::TIBDatabase database{QStringLiteral("IBDatabase1")};
        db::TIBTransaction transaction{QStringLiteral("IBTransaction1")};
        db::TIBQuery query{QStringLiteral("IBQuery1")};
        Components()
        {
            database.setDefaultTransaction(&transaction);
            transaction.setDefaultDatabase(&database);
            query.setDatabase(&database);
            query.setTransaction(&transaction);
        }
    };

    Steps steps_;
    std::unique_ptr<TForm1> window_;
    std::unique_ptr<Components> components_;

    template <class Handler>
    void press(QAbstractButton* button, Handler&& handler)
    {
        if (steps_ == Steps::Clicks)
            click(button);
        else
            handler();
    }

    QWidget* keyTarget() const
    {
        QWidget* e = editor();
        return e ? e : static_cast<QWidget*>(w->DBGrid1);
    }
};

} // namespace tests
