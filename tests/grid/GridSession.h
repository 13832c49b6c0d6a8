#pragma once
// A window connected to a test database, driven as a user drives it: the
// edits typed, the buttons clicked, the boxes recorded.

#include "support/TestApp.h"

#include "FbTestEnv.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLineEdit>

namespace gridtest {

struct Session {
    std::unique_ptr<TForm1> w = tests::makeWindow();
    tests::Boxes boxes;

    // "Conectar" with SYSDBA on `file` (a name under the test data folder).
    void connect(const std::string& file)
    {
        tests::setText(w->CAMINHO, QString::fromStdString(fbtest::serverPath(file)));
        tests::setText(w->USUARIO, QString::fromStdString(fbtest::user()));
        tests::setText(w->SENHA, QString::fromStdString(fbtest::password()));
        tests::click(w->BTCONECTA);
    }

    // The memo's text replaced, then "Executar SQL".
    void run(const QString& sql)
    {
        w->SQL->setPlainText(sql);
        tests::click(w->Button1);
    }

    grid::TDBGrid* grid() const { return w->DBGrid1; }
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
        QWidget* target = editor();
        QTest::keyClick(target ? target : static_cast<QWidget*>(w->DBGrid1), Qt::Key(key), m);
        QCoreApplication::processEvents();
    }
    void type(char c)
    {
        QWidget* target = editor();
        QTest::keyClick(target ? target : static_cast<QWidget*>(w->DBGrid1), c);
        QCoreApplication::processEvents();
    }
    int currentRow() const { return w->DBGrid1->currentIndex().row(); }
    int currentColumn() const { return w->DBGrid1->currentIndex().column(); }
};

} // namespace gridtest
