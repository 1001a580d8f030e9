// The installation run on the copying page.
#include "app/wizard_form.h"

void TForm1::RunInstallation() {
    // Not wired to the extractor yet: entering the copying page only shows it.
}
