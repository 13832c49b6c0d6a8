/*
 * Shows a failure to the user, or hands it to a replacement presenter, and builds the two texts.
 * The text functions only return strings; present is what blocks, until the real box is dismissed.
 */
#include "app/MessageBoxes.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>

namespace app {

namespace {

Presenter presenter;

class MessageBox : public QMessageBox {
public:
    explicit MessageBox(const Box& box) : QMessageBox(QMessageBox::Critical, box.caption, box.text, QMessageBox::Ok)
    {
        setWindowModality(Qt::ApplicationModal);
        setTextFormat(Qt::PlainText);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->matches(QKeySequence::Copy)) {
            copyToClipboard();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }

private:
    void copyToClipboard() const
    {
        const QString rule = QStringLiteral("---------------------------\n");
        QStringList buttonTexts;
        // The & that marks a shortcut key is not part of the visible label.
        for (QAbstractButton* b : buttons())
            buttonTexts << b->text().remove(QLatin1Char('&'));
        QGuiApplication::clipboard()->setText(rule + windowTitle() + QLatin1Char('\n') + rule + text()
                                              + QLatin1Char('\n') + rule + buttonTexts.join(QStringLiteral("   "))
                                              + QLatin1Char('\n') + rule);
    }
};

} // namespace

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
    MessageBox mb(box);
    mb.exec();
}

QString errorBoxText(const QString& message)
{
    // "Done" gets a dot since e sorts after it; "Done!" and "Done." stay as they are.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

QString startupBoxText(const QString& className, const QString& module, std::uintptr_t address,
                       const QString& message, bool fromException)
{
    // Here only a final dot prevents another, so "Done!" becomes "Done!.".
    const QString suffix = fromException && !message.isEmpty() && !message.endsWith(QLatin1Char('.'))
                               ? QStringLiteral(".")
                               : QString();
    // Only the low 32 bits are shown, padded to eight digits: 0x7F12004A3B10 gives 004A3B10.
    const QString hex = QStringLiteral("%1").arg(quint32(address), 8, 16, QLatin1Char('0')).toUpper();
    // One arg call fills the markers in a single pass, so a "%1" inside the message is left alone.
    QString text = QStringLiteral("Exception %1 in module %2 at %3.\r\n%4%5\r\n")
                       .arg(className, module, hex, fromException ? message : QString(), suffix);
    return text.left(1023);
}

} // namespace app
