#include "uPrincipal.h"

// The generated form code names its parameter after the window, as the
// global variable is named.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_uPrincipal.h"
#pragma GCC diagnostic pop

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : controls::TForm(parent), ui_(std::make_unique<Ui::TForm1>())
{
    ui_->setupUi(this);
    CAMINHO = ui_->CAMINHO;
    USUARIO = ui_->USUARIO;
    SENHA = ui_->SENHA;
    LBCONECTADO = ui_->LBCONECTADO;
    BTCONECTA = ui_->BTCONECTA;
    SQL = ui_->SQL;
    Button1 = ui_->Button1;
    DBGrid1 = ui_->DBGrid1;
    Label1 = ui_->Label1;
    Label2 = ui_->Label2;
    Label3 = ui_->Label3;
    Button2 = ui_->Button2;
    Button3 = ui_->Button3;
    bindDescription();

    // The data components, in the description's order; creating the
    // connection loads the client library and may fail, and what was made
    // so far goes with the window.
    DataComponents& d = data_.emplace();
    IBDatabase1 = (d.database = std::make_unique<db::TIBDatabase>(QStringLiteral("IBDatabase1"))).get();
    IBDatabase1->LoginPrompt = false;
    IBTransaction1 = (d.transaction = std::make_unique<db::TIBTransaction>(QStringLiteral("IBTransaction1"))).get();
    DataSource1 = (d.dataSource = std::make_unique<grid::TDataSource>(QStringLiteral("DataSource1"))).get();
    IBQuery1 = (d.query = std::make_unique<db::TIBQuery>(QStringLiteral("IBQuery1"))).get();

    // The links, bound once everything exists, in the order they were read.
    DBGrid1->setDataSource(DataSource1);
    IBDatabase1->setDefaultTransaction(IBTransaction1);
    IBTransaction1->setDefaultDatabase(IBDatabase1);
    DataSource1->setDataSet(IBQuery1);
    IBQuery1->setDatabase(IBDatabase1);
    IBQuery1->setTransaction(IBTransaction1);

    for (controls::TLabel* label : {LBCONECTADO, Label1, Label2, Label3}) {
        label->ensurePolished();
        label->adjustSize();
    }
}

TForm1::~TForm1()
{
    if (DBGrid1)
        DBGrid1->setDataSource(nullptr);
    destroyDataComponents();
}

void TForm1::destroyDataComponents()
{
    data_.reset();
    IBQuery1 = nullptr;
    DataSource1 = nullptr;
    IBTransaction1 = nullptr;
    IBDatabase1 = nullptr;
}

void TForm1::DestroyComponents()
{
    hide();
    // The controls, windowed ones from the last created, then the labels.
    for (QWidget* w : std::initializer_list<QWidget*>{Button3, Button2, DBGrid1, Button1, SQL, BTCONECTA, SENHA,
                                                       USUARIO, CAMINHO, Label3, Label2, Label1, LBCONECTADO})
        delete w;
    Button3 = Button2 = Button1 = BTCONECTA = nullptr;
    DBGrid1 = nullptr;
    SQL = nullptr;
    SENHA = USUARIO = CAMINHO = nullptr;
    Label3 = Label2 = Label1 = LBCONECTADO = nullptr;

    // What the query's release raises ends the shut-down here, the data
    // components left in place.
    IBQuery1->closeAndRelease();
    destroyDataComponents();
}

void TForm1::EndOpenWorkQuietly() noexcept
{
    // The query's statement dies with the attachment; giving it up here
    // keeps its destruction from calling the client after the detach.
    if (IBQuery1)
        IBQuery1->abandon();
    if (IBTransaction1)
        IBTransaction1->forcedEnd();
    if (IBDatabase1)
        IBDatabase1->closeQuietly();
}

void TForm1::BTCONECTAClick(QObject* /*Sender*/)
{
    IBDatabase1->Close();
    // Without this, a second click would leave four entries, the old user and password among them,
    // instead of two.
    IBDatabase1->clearParams();
    IBDatabase1->setDatabaseName(CAMINHO->text());
    IBDatabase1->addParam(QStringLiteral("user_name=") + USUARIO->text());
    IBDatabase1->addParam(QStringLiteral("password=") + SENHA->text());
    IBDatabase1->Open();
    LBCONECTADO->setCaption(IBDatabase1->Connected() ? QStringLiteral("CONECTADO")
                                                     : QStringLiteral("NÃO CONECTADO"));
}

void TForm1::Button1Click(QObject* /*Sender*/)
{
    IBQuery1->Close();
    IBQuery1->clearSQL();
    IBQuery1->setSQLText(SQL->Text());
    IBQuery1->Open();
}

void TForm1::Button2Click(QObject* /*Sender*/)
{
    // Retaining keeps the transaction context open after the commit, so work can go on without
    // starting a new one.
    IBTransaction1->CommitRetaining();
}

void TForm1::Button3Click(QObject* /*Sender*/)
{
    IBTransaction1->RollbackRetaining();
}
