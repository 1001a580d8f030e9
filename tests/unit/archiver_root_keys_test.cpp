// Key entry for enciphered data: the dialogs with their checks, the events, and how
// long a key stays known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "support/archive_bytes.h"
#include "support/root_probe.h"
#include "support/scratch_folder.h"

using fixtures::TRootProbe;
using platform::DialogKind;

namespace {

// One dialog as the test saw it, and the answer it gives.
struct TStep {
    DialogKind Kind;
    std::string Shown;   // prompt of a query, text of a message box
    std::string Start;   // the value a query starts with
    // The code of the button that ends the dialog, handed back to the component as the dialog's
    // result.
    int Result;
    std::string Value;   // what the user typed
};

// Plays a script of dialogs and checks each against its step.
class TDialogScript {
public:
    // The hook captures this, so a script must stay where it was built. It is in force from
    // construction to destruction, which is why the tests give each script a block of its own.
    explicit TDialogScript(std::vector<TStep> steps) : steps_(std::move(steps)), hook_(Hook()) {}
    // A script that ends early would otherwise pass unnoticed. The check runs when the block
    // closes, after the calls that should have shown the dialogs.
    ~TDialogScript() { EXPECT_EQ(next_, steps_.size()) << "dialogs left unshown"; }

    std::vector<std::string> Captions;

private:
    platform::DialogHook Hook() {
        return [this](const platform::DialogRequest& r) {
            platform::DialogAnswer answer;
            // An unexpected dialog fails the test and gets a default answer. Without the return,
            // the lookup below would read past the end of the steps.
            if (next_ >= steps_.size()) {
                ADD_FAILURE() << "one dialog too many";
                return answer;
            }
            // The index moves on before the checks, so the failure texts count dialogs from 1.
            const TStep& step = steps_[next_++];
            EXPECT_EQ(r.Kind, step.Kind) << "dialog " << next_;
            // Input is read only for a query and MessageBox only for a message box. Password must
            // be set on each query, so that the key is not shown while it is typed.
            if (r.Kind == DialogKind::InputQuery) {
                EXPECT_TRUE(r.Input->Password);
                EXPECT_EQ(r.Input->Prompt, step.Shown);
                EXPECT_EQ(r.Value, step.Start) << "dialog " << next_;
                Captions.push_back(r.Input->Caption);
            } else if (r.Kind == DialogKind::MessageBox) {
                EXPECT_EQ(r.MessageBox->Text, step.Shown);
                EXPECT_EQ(r.MessageBox->Icon, platform::MessageBoxIcon::Exclamation);
                EXPECT_EQ(r.MessageBox->Buttons, platform::MessageBoxButtons::Ok);
                Captions.push_back(r.MessageBox->Caption);
            }
            answer.Result = step.Result;
            answer.Value = step.Value;
            return answer;
        };
    }

    std::vector<TStep> steps_;
    size_t next_ = 0;
    // Declared last on purpose: members are built in this order and destroyed in reverse, so the
    // steps and the index exist for as long as the hook can be called.
    platform::ScopedDialogHook hook_;
};

constexpr int kOk = platform::idOk;
// Cancelling is played with the result of the close box, so whatever asks for a key has to treat
// that result as a refusal.
constexpr int kCancel = platform::idClosed;
const char* const kEnter = "Enter the encrypt key:";
const char* const kConfirm = "Confirm the encrypt key:";
const char* const kTooShort = "The key is too short. It must contain 10 chars at least.";
const char* const kNotConfirmed = "The key could not be confirmed. Enter it again.";

}  // namespace

TEST(ArchiverRootKeys, NewKeyMustBeLongEnoughAndConfirmed) {
    auto c = TRootProbe::Make();
    // The operation decides which key is asked for: writing needs a new one with a minimum length
    // and a confirmation, extracting an existing one.
    c->FOperation = opWrite;
    {
        // Nine characters are one too few, and the query comes back with the typed text still in
        // it. Ten pass and lead to the confirmation. There the last character differs, 0 against
        // 9, so everything starts over, this time with an empty field. Only two equal entries end
        // the loop.
        TDialogScript script({
            {DialogKind::InputQuery, kEnter, "", kOk, "123456789"},
            {DialogKind::MessageBox, kTooShort, "", kOk, ""},
            {DialogKind::InputQuery, kEnter, "123456789", kOk, "0123456789"},
            {DialogKind::InputQuery, kConfirm, "", kOk, "0123456780"},
            {DialogKind::MessageBox, kNotConfirmed, "", kOk, ""},
            {DialogKind::InputQuery, kEnter, "", kOk, "0123456789"},
            {DialogKind::InputQuery, kConfirm, "", kOk, "0123456789"},
        });
        c->EnsureKey();
        EXPECT_EQ(script.Captions, (std::vector<std::string>{"System Message", "Warning", "System Message",
                                                            "System Message", "Warning", "System Message",
                                                            "System Message"}));
    }
    EXPECT_EQ(c->FCryptKey, "0123456789");
    c->EnsureKey();  // known now: no further dialog
}

TEST(ArchiverRootKeys, CancellingAnyKeyDialogAbortsSilently) {
    auto c = TRootProbe::Make();
    {
        // None of the scripts in this test has a message box. One shown after a cancel would count
        // as a dialog too many, which is how the silence is checked.
        TDialogScript script({{DialogKind::InputQuery, kEnter, "", kCancel, ""}});
        EXPECT_THROW(c->QueryCryptKey(), EAbort);
    }
    {
        TDialogScript script({
            {DialogKind::InputQuery, kEnter, "", kOk, "0123456789"},
            {DialogKind::InputQuery, kConfirm, "", kCancel, ""},
        });
        EXPECT_THROW(c->QueryCryptKey(), EAbort);
    }
    // A key entered but not confirmed is not kept.
    EXPECT_EQ(c->FCryptKey, "");
    {
        TDialogScript script({{DialogKind::InputQuery, "Enter the decrypt key:", "", kCancel, ""}});
        EXPECT_THROW(c->QueryDecryptKey(), EAbort);
    }
}

TEST(ArchiverRootKeys, HandlersReplaceTheDialogs) {
    // An empty script turns every dialog into a failure, so the whole test also proves that an
    // assigned handler keeps the dialogs away.
    TDialogScript noDialogs({});
    auto c = TRootProbe::Make();
    c->OnEnterCryptKey = [](TComponent*, std::string& key) {
        EXPECT_EQ(key, "");
        key = "short";  // taken without checks
    };
    c->FOperation = opWrite;
    c->EnsureKey();
    EXPECT_EQ(c->FCryptKey, "short");

    int asked = 0;
    c->OnRequestCryptKey = [&](TComponent*, std::string& key) {
        EXPECT_EQ(key, "");
        // The first call leaves the key empty, which is allowed and stores nothing. The second
        // supplies it, and the third EnsureKey finds it known, so three calls ask only twice.
        if (++asked == 2) key = "secret";
    };
    c->FCryptKey.clear();
    c->FOperation = opExtract;
    c->EnsureKey();  // left empty: asked again at the next enciphered block
    EXPECT_EQ(c->FCryptKey, "");
    c->EnsureKey();
    c->EnsureKey();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(c->FCryptKey, "secret");

    // Cleared so that a known key cannot be the reason for the missing question: only the
    // operation opList is.
    c->FCryptKey.clear();
    c->FOperation = opList;  // listing reads no enciphered data
    c->EnsureKey();
    EXPECT_EQ(asked, 2);
}

TEST(ArchiverRootKeys, DecryptKeyDialogStartsEmptyWithoutMinimum) {
    auto c = TRootProbe::Make();
    c->FOperation = opExtract;
    // An old key must neither appear as the start value of the query nor survive the answer. The
    // three characters of "abc" are accepted, and no confirmation follows.
    c->FCryptKey = "stale";
    {
        TDialogScript script({{DialogKind::InputQuery, "Enter the decrypt key:", "", kOk, "abc"}});
        c->QueryDecryptKey();
        EXPECT_EQ(script.Captions, std::vector<std::string>{"System Message"});
    }
    EXPECT_EQ(c->FCryptKey, "abc");
}

TEST(ArchiverRootKeys, KeyLastsOneOperationUnlessTheArchiveKeepsIt) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        fixtures::TScratchFolder dir;
        fixtures::THeaderFixture h;
        // The lowest flag bit makes the archive keep its key between operations. Without it the
        // three operations ask three times; with it the second one reuses the key, and only the
        // one after Close asks again.
        h.Flags = static_cast<uint8_t>(0x10 | (keep ? 0x01 : 0));
        fixtures::WriteFileBytes(dir / "k.arc", fixtures::HeaderBytes(h));
        auto c = TRootProbe::Make();
        int asked = 0;
        c->OnRequestCryptKey = [&](TComponent*, std::string& key) {
            ++asked;
            key = "the key";
        };
        c->SetFileName(dir / "k.arc");
        // RunOperation opens the archive when needed, so the last call works although Close came
        // before it. The end of the operation is also where a key that is not kept gets forgotten.
        auto operation = [&] { c->RunOperation(opExtract, [&] { c->EnsureKey(); }); };
        operation();
        operation();
        EXPECT_EQ(asked, keep ? 1 : 2);
        c->Close();  // forgets the key in any case
        EXPECT_EQ(c->FCryptKey, "");
        operation();
        EXPECT_EQ(asked, keep ? 2 : 3);
    }
}
