// Start-up of the installer: the application, the wizard window (which reads the
// install script as it is made), the hidden folder chooser, the message loop.
#include <windows.h>

#include <memory>

#include "app/dll_search.h"
#include "app/folder_chooser.h"
#include "app/forms/application.h"
#include "app/forms/trace.h"
#include "app/wizard_form.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Before anything can load a library.
    RestrictDllSearchToSystemFolder();
    try {
        Application.SetTitle("Instalace Varnel HTML Editoru");
        auto form1 = std::make_unique<TForm1>();
        Form1 = form1.get();
        auto form2 = std::make_unique<TForm2>();
        Form2 = form2.get();
        Application.Run(form1.get());
        form2.reset();
        Form2 = nullptr;
        form1.reset();
        Form1 = nullptr;
    } catch (...) {
        Application.HandleException();
        Trace("exit 1");
        return 1;
    }
    Trace("exit 0");
    return 0;
}
