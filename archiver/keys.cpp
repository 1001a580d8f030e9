/*
 * Gets the archive key from an event handler or from password dialogs and leaves it in FCryptKey.
 * EnsureKey reuses a key already held and otherwise picks the query by the running operation.
 * Either query drops the old key first and, when a dialog is cancelled, throws EAbort without
 * starting the timer again.
 */
#include "archiver/archiver_root.h"
#include "archiver/text_format.h"
#include "platform/exceptions.h"

namespace {

// Overwrites a text holding key characters before it goes away.
struct TWipedText {
    std::string Text;
    TWipedText() = default;
    TWipedText(const TWipedText&) = delete;
    TWipedText& operator=(const TWipedText&) = delete;
    ~TWipedText() {
        // Writing through a volatile pointer keeps the compiler from dropping stores to a text
        // that nobody reads again.
        volatile char* p = Text.data();
        for (size_t i = 0; i < Text.size(); ++i) p[i] = '\0';
    }
};

}  // namespace

void TArchiverRoot::EnsureKey() {
    if (!FCryptKey.empty()) return;
    if (FOperation == opWrite)
        QueryCryptKey();
    else if (FOperation == opExtract)
        QueryDecryptKey();
}

int32_t TArchiverRoot::GetMinKeyLength() { return 10; }

void TArchiverRoot::QueryDecryptKey() {
    UpdateTimer();
    ForgetCryptKey();
    if (OnRequestCryptKey) {
        OnRequestCryptKey(this, FCryptKey);
    } else if (!PasswordQuery(FMessages->SystemMessage, FMessages->EnterDecryptKey, FCryptKey)) {
        throw EAbort();
    }
    StartTimer();
}

void TArchiverRoot::QueryCryptKey() {
    UpdateTimer();
    ForgetCryptKey();
    if (OnEnterCryptKey) {
        // A handler's key is taken as it is, with no minimum length and no confirmation.
        OnEnterCryptKey(this, FCryptKey);
        StartTimer();
        return;
    }
    for (;;) {
        if (!PasswordQuery(FMessages->SystemMessage, FMessages->EnterCryptKey, FCryptKey)) {
            // A cancelled entry leaves no half-entered key behind for a later block.
            ForgetCryptKey();
            throw EAbort();
        }
        const int32_t minLength = GetMinKeyLength();
        // The length counts bytes: with a minimum of 10, a key of nine brings the warning and a
        // new prompt.
        if (static_cast<int64_t>(FCryptKey.size()) < minLength) {
            MessageDialog(FormatText(FMessages->KeyTooShort, {minLength}), mtWarning, mbOK, 0);
            continue;
        }
        TWipedText confirmation;
        if (!PasswordQuery(FMessages->SystemMessage, FMessages->ConfirmCryptKey, confirmation.Text)) {
            ForgetCryptKey();
            throw EAbort();
        }
        if (confirmation.Text != FCryptKey) {
            MessageDialog(FMessages->KeyNotConfirmed, mtWarning, mbOK, 0);
            // Both entries start over, since either one may hold the typing mistake.
            ForgetCryptKey();
            continue;
        }
        break;
    }
    StartTimer();
}
