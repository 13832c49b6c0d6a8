#include "controls/Controls.h"

#include "rtl/Exceptions.h"
#include "rtl/Guard.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QTextBlock>
#include <QTextDocument>

namespace controls {

TForm::TForm(QWidget* parent) : QWidget(parent) {}

void TForm::bindDescription()
{
    // The generated form code sets only the size of a top-level window; the
    // place must be set before the window is shown for the system to take
    // it as the window's own.
    const QVariant left = property("Left");
    const QVariant top = property("Top");
    if (left.isValid() && top.isValid())
        move(left.toInt(), top.toInt());

    for (TButton* b : findChildren<TButton*>()) {
        const QByteArray handler = b->property("OnClick").toByteArray();
        if (handler.isEmpty())
            continue;
        if (metaObject()->indexOfMethod(handler + "(QObject*)") < 0)
            throw rtl::Exception(QStringLiteral("Error reading %1.OnClick: the window has no handler %2")
                                     .arg(b->objectName(), QString::fromLatin1(handler)));
        connect(b, &QPushButton::clicked, this, [this, b, handler] {
            // The window's message handling: what the handler raises stops here.
            rtl::guard([&] {
                QMetaObject::invokeMethod(this, handler.constData(), Qt::DirectConnection,
                                          Q_ARG(QObject*, b));
            });
        });
    }
}

void TForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (focused_)
        return;
    focused_ = true;
    // The first control in tab order takes the focus, its text selected as
    // when reached by Tab.
    QWidget* w = this;
    for (int guard = 0; guard < 1000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == this)
            break;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            // The focus arrives before the window is active, so the field
            // would not see it as keyboard focus.
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                edit->selectAll();
            break;
        }
    }
}

TButton::TButton(QWidget* parent) : QPushButton(parent)
{
    setAutoDefault(false);
    setDefault(false);
}

void TButton::keyPressEvent(QKeyEvent* e)
{
    // The keypad's Enter comes with the keypad modifier.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        e->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(e);
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {}

QString TMemo::Text() const
{
    // Block by block: the document's plain text would turn a no-break space
    // into a blank and a line separator into a line break.
    QString text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin())
            text += QStringLiteral("\r\n");
        text += block.text();
    }
    return text;
}

TLabel::TLabel(QWidget* parent) : QLabel(parent) {}

void TLabel::setCaption(const QString& text)
{
    setText(text);
    adjustSize();
}

} // namespace controls
