// The texts of the engine's own dialogs. They belong to the process, not to one
// component: every message catalogue that applies its language overwrites them, and
// each dialog reads them when it opens, so the catalogue that applied last wins.
#pragma once

#include <cstdint>
#include <string>

struct TDialogTexts {
    std::string Ok = "OK";
    std::string Cancel = "&Cancel";
    std::string Information = "Information";
    std::string Warning = "Warning";
    std::string Confirmation = "Confirmation";
    std::string Error = "Error";
    std::string Yes = "&Yes";
    std::string YesToAll = "Yes to &All";
    std::string No = "&No";
    std::string ReplaceFile = "Replace File :";
    std::string WithFile = "With File :";
    std::string ConfirmFileOverwrite = "Confirm File Overwrite";
    std::string AFile = "File";
    std::string CanContinue = "Do you want to continue ?";
    // The code page the texts above are written in: the catalogue's that set them.
    uint32_t CodePage = 1252;
};

// The process-wide texts, holding the English defaults until a catalogue replaces
// them. A function rather than a global so that a catalogue created during static
// initialisation elsewhere still finds them constructed.
TDialogTexts& DialogTexts();
