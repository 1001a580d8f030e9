/*
 * Fills the message catalogues from constant tables, one set per language, and passes the texts
 * that dialogs need to the shared DialogTexts(). ChangeLanguage drives it: FillTexts copies the
 * table texts into the members, then ApplyDialogTexts copies some of those members on.
 * TExtrMessages extends both steps with the extractor's texts and calls the base version first.
 * The field lists pair names with members and serve copying between catalogues as well as listing,
 * so a new text needs an entry there besides its line in FillTexts. As the dialog texts are
 * shared, the catalogue applied last decides what dialogs show.
 */
#include "archiver/messages.h"

#include <iterator>

#include "archiver/messages_tables.h"
#include "archiver/support/dialog_texts.h"
#include "platform/lang_override.h"

// Never returns lgAutomatic, so its result can go straight to the table lookups. A system language
// without a table of its own gets English.
TLanguage ResolveLanguage() {
    // The primary language is the low ten bits of the language identifier; the
    // sublanguage (which Chinese, which Portuguese) does not choose a table.
    switch (platform::UserLanguageID() & 0x3FF) {
        // Both 0x0404 and 0x0804 masked with 0x3FF leave 0x04, so either Chinese variant ends
        // here.
        case 0x04: return lgChinese;
        case 0x07: return lgGerman;
        case 0x0A: return lgSpanish;
        case 0x0C: return lgFrench;
        case 0x10: return lgItalian;
        case 0x16: return lgPortuguese;
        case 0x19: return lgRussian;
        default: return lgEnglish;
    }
}

// Takes lgAutomatic as well as a concrete language. Chinese gives 950, the Traditional Chinese
// code page, whichever sublanguage the system reports; the Western European languages share 1252.
uint32_t LanguageCodePage(TLanguage language) {
    switch (language == lgAutomatic ? ResolveLanguage() : language) {
        case lgRussian: return 1251;
        case lgChinese: return 950;
        default: return 1252;
    }
}

// Does not resolve lgAutomatic, which would fall to the default and give English; callers pass the
// language through Resolved first.
const TBaseMessageTable& BaseMessageTable(TLanguage language) {
    switch (language) {
        case lgFrench: return FrenchBaseMessages;
        case lgChinese: return ChineseBaseMessages;
        case lgPortuguese: return PortugueseBaseMessages;
        case lgGerman: return GermanBaseMessages;
        case lgItalian: return ItalianBaseMessages;
        case lgRussian: return RussianBaseMessages;
        case lgSpanish: return SpanishBaseMessages;
        default: return EnglishBaseMessages;
    }
}

// Expects a resolved language, as BaseMessageTable does, and falls back to English in the same
// way.
const TExtrMessageTable& ExtrMessageTable(TLanguage language) {
    switch (language) {
        case lgFrench: return FrenchExtrMessages;
        case lgChinese: return ChineseExtrMessages;
        case lgPortuguese: return PortugueseExtrMessages;
        case lgGerman: return GermanExtrMessages;
        case lgItalian: return ItalianExtrMessages;
        case lgRussian: return RussianExtrMessages;
        case lgSpanish: return SpanishExtrMessages;
        default: return EnglishExtrMessages;
    }
}

// Kept apart from the extractor's other texts, but chosen by the same resolved language, so that
// one catalogue does not mix languages.
const TRefusalMessageTable& RefusalMessageTable(TLanguage language) {
    switch (language) {
        case lgFrench: return FrenchRefusalMessages;
        case lgChinese: return ChineseRefusalMessages;
        case lgPortuguese: return PortugueseRefusalMessages;
        case lgGerman: return GermanRefusalMessages;
        case lgItalian: return ItalianRefusalMessages;
        case lgRussian: return RussianRefusalMessages;
        case lgSpanish: return SpanishRefusalMessages;
        default: return EnglishRefusalMessages;
    }
}

namespace {

// A text that the language does not set keeps what it held.
void Set(std::string& target, const char* text) {
    // A null in a table means the language has no such text, and a std::string must not be
    // assigned from null.
    if (text != nullptr) target = text;
}

// Only the lookup uses the resolved value; language_ goes on holding lgAutomatic, which
// ReloadAutomatic tests.
TLanguage Resolved(TLanguage language) {
    return language == lgAutomatic ? ResolveLanguage() : language;
}

// Ties a text's published name to its member, so that one loop can copy or list the texts of any
// catalogue object.
template <class Catalogue>
struct TTextField {
    const char* Name;
    std::string Catalogue::*Member;
};

// Builds the name from the member's own identifier, so the two cannot drift apart; renaming a
// member also renames the text that FindText looks up.
#define FIELD(Class, Name) TTextField<Class>{#Name, &Class::Name}

// The order here is the order in which Texts() lists them. A text left out would still be filled
// by FillTexts, but neither copied by AssignTo nor found by name.
constexpr TTextField<TMessages> kBaseFields[] = {
    FIELD(TMessages, BadSignature), FIELD(TMessages, FileNameNeeded),
    FIELD(TMessages, SystemMessage), FIELD(TMessages, AcceptArchiveFailed),
    FIELD(TMessages, EnterCryptKey), FIELD(TMessages, EnterDecryptKey),
    FIELD(TMessages, KeyTooShort), FIELD(TMessages, ConfirmCryptKey),
    FIELD(TMessages, KeyNotConfirmed), FIELD(TMessages, ArchiveIsReadOnly),
    FIELD(TMessages, CanNotCreateArchive), FIELD(TMessages, CannotCreateDir),
    FIELD(TMessages, SelectADirectory), FIELD(TMessages, Ok),
    FIELD(TMessages, Cancel), FIELD(TMessages, Information),
    FIELD(TMessages, Warning), FIELD(TMessages, Confirmation),
    FIELD(TMessages, Error), FIELD(TMessages, CanNotBuildTempFileName),
    FIELD(TMessages, Yes), FIELD(TMessages, YesToAll),
    FIELD(TMessages, No), FIELD(TMessages, AFile),
    FIELD(TMessages, CanContinue), FIELD(TMessages, UnknownVersion),
};

// Only the texts that TExtrMessages adds; the inherited ones stay in kBaseFields and are handled
// by the base methods.
constexpr TTextField<TExtrMessages> kExtrFields[] = {
    FIELD(TExtrMessages, CouldNotUncompressBlock), FIELD(TExtrMessages, AskOverwrite),
    FIELD(TExtrMessages, NeedExtractPath), FIELD(TExtrMessages, InsertDisk),
    FIELD(TExtrMessages, LocateSegment), FIELD(TExtrMessages, WrongSegment),
    FIELD(TExtrMessages, InsertLastSegment), FIELD(TExtrMessages, LocateLastSegment),
    FIELD(TExtrMessages, WrongLastSegment), FIELD(TExtrMessages, WrongNextSegment),
    FIELD(TExtrMessages, BadCRC), FIELD(TExtrMessages, BadKey),
    FIELD(TExtrMessages, ReplaceFile), FIELD(TExtrMessages, WithFile),
    FIELD(TExtrMessages, ConfirmFileOverwrite), FIELD(TExtrMessages, ExtractingFile),
    FIELD(TExtrMessages, LoadingArchiveContnent), FIELD(TExtrMessages, UncompressingSolidArchive),
    FIELD(TExtrMessages, CheckingFile),
};

// Copied and filled, not published.
constexpr std::string TExtrMessages::*kRefusalFields[] = {
    &TExtrMessages::RefusedEntry,
    &TExtrMessages::ClimbsOutOfFolder,
    &TExtrMessages::StrayColon,
    &TExtrMessages::EndsInDotOrSpace,
    &TExtrMessages::ReservedDeviceName,
    &TExtrMessages::IsALink,
    &TExtrMessages::IsNotAFolder,
    &TExtrMessages::IsAFolder,
    &TExtrMessages::IsASpecialFile,
    &TExtrMessages::IsNotARegularFile,
    &TExtrMessages::CannotCreateFolder,
};
// Entry i is the table column for kRefusalFields[i], so both lists must keep the same order.
constexpr const char* TRefusalMessageTable::*kRefusalColumns[] = {
    &TRefusalMessageTable::RefusedEntry,
    &TRefusalMessageTable::ClimbsOutOfFolder,
    &TRefusalMessageTable::StrayColon,
    &TRefusalMessageTable::EndsInDotOrSpace,
    &TRefusalMessageTable::ReservedDeviceName,
    &TRefusalMessageTable::IsALink,
    &TRefusalMessageTable::IsNotAFolder,
    &TRefusalMessageTable::IsAFolder,
    &TRefusalMessageTable::IsASpecialFile,
    &TRefusalMessageTable::IsNotARegularFile,
    &TRefusalMessageTable::CannotCreateFolder,
};
// Catches a list that is one entry short, but not two entries swapped, which would put a text
// under the wrong member.
static_assert(std::size(kRefusalFields) == std::size(kRefusalColumns));

#undef FIELD

}  // namespace

// ---- TMessages

TMessages::TMessages() {
    // While the base is being constructed, calls reach only the TMessages versions of FillTexts
    // and ApplyDialogTexts, so a derived catalogue has to run its own fill.
    ChangeLanguage(lgAutomatic);
}

void TMessages::AssignTo(TPersistent* dest) const {
    // Null when dest is not a message catalogue; the copy is then skipped and the base class gets
    // the request at the end.
    auto* target = dynamic_cast<TMessages*>(dest);
    if (target != nullptr) {
        for (const auto& field : kBaseFields) target->*field.Member = this->*field.Member;
        // The code page goes along because it belongs to the copied texts. language_ is not
        // copied: a target set to lgAutomatic stays so, and its next ReloadAutomatic replaces
        // these texts.
        target->codePage_ = codePage_;
    }
    // The copied texts reach the dialogs even when the pair turns out to be
    // unsupported below; the texts applied are this catalogue's own either way.
    ApplyDialogTexts();
    if (target == nullptr) TPersistent::AssignTo(dest);
}

void TMessages::FillTexts(TLanguage language) {
    // Stores the language as requested, not as resolved, so an automatic catalogue can follow a
    // later change of the system language.
    language_ = language;
    codePage_ = LanguageCodePage(Resolved(language));
    const TBaseMessageTable& t = BaseMessageTable(Resolved(language));
    Set(BadSignature, t.BadSignature);
    Set(FileNameNeeded, t.FileNameNeeded);
    Set(SystemMessage, t.SystemMessage);
    Set(AcceptArchiveFailed, t.AcceptArchiveFailed);
    Set(EnterCryptKey, t.EnterCryptKey);
    Set(EnterDecryptKey, t.EnterDecryptKey);
    Set(KeyTooShort, t.KeyTooShort);
    Set(ConfirmCryptKey, t.ConfirmCryptKey);
    Set(KeyNotConfirmed, t.KeyNotConfirmed);
    Set(ArchiveIsReadOnly, t.ArchiveIsReadOnly);
    Set(CanNotCreateArchive, t.CanNotCreateArchive);
    Set(CannotCreateDir, t.CannotCreateDir);
    Set(SelectADirectory, t.SelectADirectory);
    Set(Ok, t.Ok);
    Set(Cancel, t.Cancel);
    Set(Information, t.Information);
    Set(Warning, t.Warning);
    Set(Confirmation, t.Confirmation);
    Set(Error, t.Error);
    Set(CanNotBuildTempFileName, t.CanNotBuildTempFileName);
    Set(Yes, t.Yes);
    Set(YesToAll, t.YesToAll);
    Set(No, t.No);
    Set(AFile, t.AFile);
    Set(CanContinue, t.CanContinue);
    Set(UnknownVersion, t.UnknownVersion);
}

// Copies the strings rather than linking to them: a text edited afterwards reaches the dialogs
// only when this runs again.
void TMessages::ApplyDialogTexts() const {
    TDialogTexts& d = DialogTexts();
    d.Ok = Ok;
    d.Cancel = Cancel;
    d.Information = Information;
    d.Warning = Warning;
    d.Confirmation = Confirmation;
    d.Error = Error;
    d.Yes = Yes;
    d.YesToAll = YesToAll;
    d.No = No;
    d.AFile = AFile;
    d.CanContinue = CanContinue;
    d.CodePage = codePage_;
}

// The order matters, since ApplyDialogTexts reads the members that FillTexts has just set.
void TMessages::ChangeLanguage(TLanguage language) {
    FillTexts(language);
    ApplyDialogTexts();
}

void TMessages::ReloadAutomatic() {
    if (language_ != lgAutomatic) return;
    // English goes in first as a base layer. After a change from German to Italian, a text the
    // Italian table leaves null then shows in English instead of staying German. This call also
    // sets language_ to lgEnglish, which the next one turns back to lgAutomatic.
    ChangeLanguage(lgEnglish);
    ChangeLanguage(lgAutomatic);
}

// The entries point at the live members, so writing through one changes the catalogue, and none
// may be used after the catalogue is gone.
std::vector<TMessageText> TMessages::Texts() {
    std::vector<TMessageText> texts;
    for (const auto& field : kBaseFields) texts.push_back({field.Name, &(this->*field.Member)});
    return texts;
}

std::string* TMessages::FindText(std::string_view name) {
    for (const TMessageText& text : Texts()) {
        // The match is exact, including case. The pointer outlives the temporary list because it
        // leads to a member of the catalogue, not into the list.
        if (name == text.Name) return text.Text;
    }
    return nullptr;
}

// ---- TExtrMessages

TExtrMessages::TExtrMessages() : TMessages(NoFill{}) {
    // The base was built with NoFill, so the texts of both levels are filled here in one pass,
    // once the base part is complete.
    ChangeLanguage(lgAutomatic);
}

void TExtrMessages::AssignTo(TPersistent* dest) const {
    // A plain TMessages target fails this cast and skips the extractor's texts, yet still receives
    // the common ones from the base call below.
    if (auto* target = dynamic_cast<TExtrMessages*>(dest)) {
        for (const auto& field : kExtrFields) target->*field.Member = this->*field.Member;
        for (const auto member : kRefusalFields) target->*member = this->*member;
    }
    // Comes last because the base applies the dialog texts and hands an unsupported target on.
    TMessages::AssignTo(dest);
}

void TExtrMessages::FillTexts(TLanguage language) {
    // Sets language_, the code page and the common texts before the extractor's own are added.
    TMessages::FillTexts(language);
    const TExtrMessageTable& t = ExtrMessageTable(Resolved(language));
    Set(CouldNotUncompressBlock, t.CouldNotUncompressBlock);
    Set(AskOverwrite, t.AskOverwrite);
    Set(NeedExtractPath, t.NeedExtractPath);
    Set(InsertDisk, t.InsertDisk);
    Set(LocateSegment, t.LocateSegment);
    Set(WrongSegment, t.WrongSegment);
    Set(InsertLastSegment, t.InsertLastSegment);
    Set(LocateLastSegment, t.LocateLastSegment);
    Set(WrongLastSegment, t.WrongLastSegment);
    Set(WrongNextSegment, t.WrongNextSegment);
    Set(BadCRC, t.BadCRC);
    Set(BadKey, t.BadKey);
    Set(ReplaceFile, t.ReplaceFile);
    Set(WithFile, t.WithFile);
    Set(ConfirmFileOverwrite, t.ConfirmFileOverwrite);
    Set(ExtractingFile, t.ExtractingFile);
    Set(LoadingArchiveContnent, t.LoadingArchiveContnent);
    Set(UncompressingSolidArchive, t.UncompressingSolidArchive);
    Set(CheckingFile, t.CheckingFile);
    const TRefusalMessageTable& refusals = RefusalMessageTable(Resolved(language));
    // Walks both lists in step: index 0 fills RefusedEntry from the RefusedEntry column, and so
    // on.
    for (size_t i = 0; i < std::size(kRefusalFields); ++i) Set(this->*kRefusalFields[i], refusals.*kRefusalColumns[i]);
}

void TExtrMessages::ApplyDialogTexts() const {
    TMessages::ApplyDialogTexts();
    TDialogTexts& d = DialogTexts();
    // Only an extractor catalogue sets these three; applying a plain TMessages leaves them as they
    // were.
    d.ReplaceFile = ReplaceFile;
    d.WithFile = WithFile;
    d.ConfirmFileOverwrite = ConfirmFileOverwrite;
}

std::vector<TMessageText> TExtrMessages::Texts() {
    // The 26 common texts keep positions 0 to 25 and the extractor's follow from 26. The refusal
    // texts are in neither list, so they cannot be looked up by name.
    std::vector<TMessageText> texts = TMessages::Texts();
    for (const auto& field : kExtrFields) texts.push_back({field.Name, &(this->*field.Member)});
    return texts;
}
