#pragma once
// The standard controls the window is made of, with the few behaviours the
// toolkit's own widgets lack.

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace controls {

// A window built from a form description. Once the description is read it
// takes its stored place on the screen and binds each button's OnClick to
// the handler of that name; when first shown it puts the focus on the first
// control in tab order, as the keyboard would.
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);

protected:
    // What the generated form code leaves out: the window's place and the
    // buttons' handlers. Raises when an OnClick names no handler of the
    // window, so that a wrong name fails at start, not at the click.
    void bindDescription();
    void showEvent(QShowEvent* e) override;

private:
    bool focused_ = false;
};

// Enter (either key) and Space click a focused button; nothing else does,
// since no button is the window's default.
class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// The memo's whole text, its lines separated by CR LF; every other
// character as the control holds it.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);
    QString Text() const;
};

// A label whose box fits its text whenever the text changes, its left edge
// staying where it is.
class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);
    void setCaption(const QString& text);
    QString Caption() const { return text(); }
};

} // namespace controls
