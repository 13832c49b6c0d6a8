/*
 * Builds the failure texts and shows a finished Box, through the replaceable presenter if one is
 * set, otherwise in a message box that blocks until dismissed.
 */
#include "app/MessageBoxes.h"

#include <QMessageBox>

namespace app {

namespace {
Presenter presenter;
}

void setPresenter(Presenter p)
{
    presenter = std::move(p);
}

void present(const Box& box)
{
    if (presenter) {
        presenter(box);
        return;
    }
    QMessageBox mb(QMessageBox::Critical, box.caption, box.text, QMessageBox::Ok);
    mb.setWindowModality(Qt::ApplicationModal);
    mb.setTextFormat(Qt::PlainText);
    mb.exec();
}

QString errorBoxText(const QString& message)
{
    // "Disk full" gains a period, while "Failed (5)" stays as it is because ")" sorts before ".".
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

QString startupBoxText(const QString& className, const QString& module, std::uintptr_t address,
                       const QString& message, bool fromException)
{
    const QString suffix = fromException && !message.isEmpty() && !message.endsWith(QLatin1Char('.'))
                               ? QStringLiteral(".")
                               : QString();
    // Only the low 32 bits are shown, padded to eight digits: 0x7F001A2B3C gives 001A2B3C.
    const QString hex = QStringLiteral("%1").arg(quint32(address), 8, 16, QLatin1Char('0')).toUpper();
    // One arg call fills all five places in a single pass, so a "%1" inside the message is left
    // alone.
    QString text = QStringLiteral("Exception %1 in module %2 at %3.\r\n%4%5\r\n")
                       .arg(className, module, hex, fromException ? message : QString(), suffix);
    return text.left(1023);
}

} // namespace app
