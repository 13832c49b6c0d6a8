#pragma once
// What the query tests share: a window connected to a test database, a
// typed statement run by a click, and readings of the test client
// library's record.

#include "support/TestApp.h"

#include "FbTestEnv.h"
#include "Shim.h"
#include "grid/TDBGrid.h"
#include "rtl/Exceptions.h"

#include <QRegularExpression>
#include <memory>
#include <string>

namespace querykit {

inline QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

inline QString path(const std::string& file, int port = -1)
{
    return q(fbtest::serverPath(file, port));
}

// The edits filled as a user types them, then "Conectar" clicked.
inline void connectTo(TForm1* w, const std::string& file, int port = -1)
{
    tests::setText(w->CAMINHO, path(file, port));
    tests::setText(w->USUARIO, q(fbtest::user()));
    tests::setText(w->SENHA, q(fbtest::password()));
    tests::click(w->BTCONECTA);
}

inline std::unique_ptr<TForm1> connectedWindow(const std::string& file, int port = -1)
{
    auto w = tests::makeWindow();
    connectTo(w.get(), file, port);
    return w;
}

// The memo's text replaced, then "Executar SQL" clicked.
inline void run(TForm1* w, const QString& sql)
{
    w->SQL->setPlainText(sql);
    tests::click(w->Button1);
}

// The handler called directly: the exception's kind and text, or empty.
struct Raised {
    QString kind;
    QString message;
};
inline Raised runDirect(TForm1* w, const QString& sql)
{
    w->SQL->setPlainText(sql);
    try {
        w->Button1Click(nullptr);
    } catch (const rtl::Exception& e) {
        return {QString::fromLatin1(e.className()), e.message()};
    }
    return {};
}

inline grid::GridModel::Mode gridMode(TForm1* w)
{
    return w->DBGrid1->gridModel()->mode();
}

// The entry names of the record from the first call of `from` on (or all).
inline QStringList namesFrom(const char* from = nullptr)
{
    QStringList names = Shim::names();
    if (from) {
        const qsizetype at = names.indexOf(QString::fromLatin1(from));
        names = at < 0 ? QStringList() : names.mid(at);
    }
    return names;
}

// The text of the first prepare in the record, the typed statement's when
// the record was reset before the click; CR and LF written as \r, \n.
inline QString preparedText()
{
    const QStringList prepares = Shim::calls("isc_dsql_prepare");
    if (prepares.isEmpty())
        return QString();
    static const QRegularExpression re(QStringLiteral("^isc_dsql_prepare dialect=\\d+ len=\\d+ sql=(.*) -> -?\\d+$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(prepares.first());
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<unreadable record: %1>").arg(prepares.first());
}

// The server's view, through a separate attachment.
inline QString isqlOut(const std::string& file, const std::string& sql)
{
    return q(fbtest::isql(file, sql)).simplified();
}

} // namespace querykit
