#pragma once
// The two boxes through which failures reach the user, behind one small
// presenter that a test can replace so that nothing blocks.

#include <QString>
#include <cstdint>
#include <functional>

namespace app {

// Both boxes have the stop icon and an OK button only, and no owner window;
// each is application-modal: no window of the program can be used while it
// is open. Ctrl+C copies the caption, the text and the button, so that a
// message can be passed on as it stands.
struct Box {
    QString caption;
    QString text;
    bool startup = false;  // the start-up error box rather than the error box
};

using Presenter = std::function<void(const Box&)>;
// Null restores the real boxes.
void setPresenter(Presenter p);
void present(const Box& box);

// The error box appends "." only after a character that sorts after it.
QString errorBoxText(const QString& message);
// "Exception %s in module %s at %p.\r\n%s%s\r\n", at most 1,023 characters.
QString startupBoxText(const QString& className, const QString& module, std::uintptr_t address,
                       const QString& message, bool fromException = true);

} // namespace app
