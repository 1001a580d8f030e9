/*
 * Sets up the wizard's archive extractor once with its fixed settings, then runs it for one
 * archive at a time. The object CreateWizardExtractor returns is the one handed to ExtractInto,
 * which changes only the per-run settings.
 */
#include "app/install_extractor.h"

#include "archiver/extractor.h"

TExtractor* CreateWizardExtractor(TComponent* owner, std::function<void(TComponent*, int)> progress) {
    TExtractor* extractor = TArchiverRoot::Create<TExtractor>(owner);
    extractor->SetBlockSize(65536);
    extractor->SetErrorAction(eaAsk);
    extractor->SetFilter("*.*");
    extractor->SetLanguage(lgAutomatic);
    extractor->SetOptions(TOptions{oStoreEmptyFolders, oCompress, oEraseNewDisk, oConfirmFileDeletion,
                                   oRecurseFolders, oRestorePath, oSecureAccess});
    extractor->SetRestoreAction(raAsk);
    extractor->OnFileProgress = [progress = std::move(progress)](TComponent* sender, int32_t percent) {
        progress(sender, percent);
    };
    // As once stored settings are read: the catalogue settles on the system language,
    // English filling what that language leaves unset.
    extractor->Messages()->ReloadAutomatic();
    return extractor;
}

void ExtractInto(TExtractor& extractor, bool overwrite, const std::string& targetFolder,
                 const std::string& archivePath) {
    // Set both ways on each run: false puts raAsk back, so an earlier run's raOverwrite does not
    // carry over into this one.
    extractor.SetRestoreAction(overwrite ? raOverwrite : raAsk);
    extractor.SetExtractPath(targetFolder);
    extractor.SetFileName(archivePath);
    extractor.ExtractAll();
}
