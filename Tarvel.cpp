// The start-up block: the application, the one window, the loop, and the
// end of the run with its exit code.

#include "app/Application.h"
#include "uPrincipal.h"

int TarvelProgram(int argc, char** argv)
{
    // Before any thread exists, so every thread inherits the block.
    app::TApplication::blockStopSignals();
    app::TApplication Application(argc, argv);

    try {
        Form1 = new TForm1();
    } catch (...) {
        Form1 = nullptr;
        return Application.ShowStartupError(std::current_exception());
    }
    Application.setMainForm(Form1);
    Application.Run();

    int exitCode = 0;
    try {
        Form1->DestroyComponents();
    } catch (...) {
        exitCode = Application.ShowStartupError(std::current_exception());
        // The work the user left open is still made permanent: a run that
        // ends in this box must not lose it.
        Form1->EndOpenWorkQuietly();
    }
    delete Form1;
    Form1 = nullptr;
    return exitCode;
}

#ifndef TARVEL_NO_MAIN
int main(int argc, char** argv)
{
    return TarvelProgram(argc, argv);
}
#endif
