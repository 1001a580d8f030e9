/*
 * Decides whether work goes on after a failure: true continues, false stops. The configured action
 * is copied before OnError gets it, so FErrorAction itself stays as set; an action other than
 * continue or abort becomes a question to the user.
 */
#include "archiver/archiver_root.h"
#include "archiver/support/dialogs.h"
#include "archiver/support/paths.h"

bool TArchiverRoot::HandleError(const std::exception& e) {
    TErrorAction action = FErrorAction;
    if (OnError) OnError(this, e, FCurrentEntry, action);
    switch (action) {
        case eaContinue: return true;
        case eaAbort: return false;
        default: return AskContinue(e);
    }
}

bool TArchiverRoot::AskContinue(const std::exception& e) {
    if (FContinueYesToAll) return true;
    // The time the user takes to answer is not part of the operation's time.
    UpdateTimer();
    const int answer = QueryContinue(e.what(), ShortenPath(FCurrentEntry.Name, 50), FCurrentEntry.FileSizes.Size,
                                     FCurrentEntry.FileDate);
    StartTimer();
    // Once set, later calls return true without asking; a plain yes covers this failure alone.
    FContinueYesToAll = answer == qrYesToAll;
    return answer == qrYes || answer == qrYesToAll;
}
