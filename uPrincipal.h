#pragma once

#include "controls/Controls.h"
#include "db/IBDatabase.h"
#include "db/IBQuery.h"
#include "db/IBTransaction.h"
#include "grid/TDBGrid.h"
#include "grid/TDataSource.h"

#include <QLineEdit>
#include <memory>
#include <optional>

namespace Ui {
class TForm1;
}

class TForm1 : public controls::TForm {
    Q_OBJECT
public:
    QLineEdit* CAMINHO = nullptr;
    QLineEdit* USUARIO = nullptr;
    QLineEdit* SENHA = nullptr;
    controls::TLabel* LBCONECTADO = nullptr;
    controls::TButton* BTCONECTA = nullptr;
    db::TIBDatabase* IBDatabase1 = nullptr;
    db::TIBTransaction* IBTransaction1 = nullptr;
    controls::TMemo* SQL = nullptr;
    controls::TButton* Button1 = nullptr;
    grid::TDBGrid* DBGrid1 = nullptr;
    grid::TDataSource* DataSource1 = nullptr;
    db::TIBQuery* IBQuery1 = nullptr;
    controls::TLabel* Label1 = nullptr;
    controls::TLabel* Label2 = nullptr;
    controls::TLabel* Label3 = nullptr;
    controls::TButton* Button2 = nullptr;
    controls::TButton* Button3 = nullptr;

    Q_INVOKABLE void BTCONECTAClick(QObject* Sender);
    Q_INVOKABLE void Button1Click(QObject* Sender);
    Q_INVOKABLE void Button2Click(QObject* Sender);
    Q_INVOKABLE void Button3Click(QObject* Sender);

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Destroys the controls, then the data components, last created first.
    // A failure reported while the query's statement is released is raised.
    void DestroyComponents();
    // After such a failure: the open work is still made permanent and the
    // connection detached, without a message.
    void EndOpenWorkQuietly() noexcept;

private:
    // The data components, owned here in creation order, so that they are
    // destroyed last created first; the members above only name them.
    struct DataComponents {
        std::unique_ptr<db::TIBDatabase> database;
        std::unique_ptr<db::TIBTransaction> transaction;
        std::unique_ptr<grid::TDataSource> dataSource;
        std::unique_ptr<db::TIBQuery> query;
    };
    void destroyDataComponents();

    std::unique_ptr<Ui::TForm1> ui_;
    std::optional<DataComponents> data_;
};

extern TForm1* Form1;
