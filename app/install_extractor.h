// Extractor1 of the wizard window, kept behind plain functions: the engine's headers
// and the window's headers both name the dialog results (mrYes...), so no file
// includes both.
#pragma once

#include <functional>
#include <string>

class TComponent;
class TExtractor;

// The extractor with the settings stored with the wizard window, its progress event
// calling progress.
TExtractor* CreateWizardExtractor(TComponent* owner, std::function<void(TComponent*, int)> progress);
// The run's settings, then every entry of the archive extracted; failures raise.
void ExtractInto(TExtractor& extractor, bool overwrite, const std::string& targetFolder,
                 const std::string& archivePath);
