// The start-up block: the application, the one window, the loop, and the
// end of the run with its exit code.

#include "app/Application.h"
#include "uPrincipal.h"

int TarvelProgram(int argc, char** argv)
{
    // Before any thread exists, so every thread inherits the block.
    app::TApplication::blockStopSignals();
    // The program takes no command-line options, so the toolkit is handed
    // the program's name alone and reads none of its own.
    int toolkitArgc = argc > 0 ? 1 : 0;
    char* toolkitArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    app::TApplication Application(toolkitArgc, toolkitArgv);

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
        const std::exception_ptr failure = std::current_exception();
        // The work the user left open is made permanent before the box is
        // shown: a session that ends the process while it waits for OK
        // must not lose it.
        Form1->EndOpenWorkQuietly();
        exitCode = Application.ShowStartupError(failure);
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
