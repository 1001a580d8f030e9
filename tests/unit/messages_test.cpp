// The message catalogue: which language the system's user language selects, what each
// language table sets, the loading double fill, copying between catalogues, and what
// reaches the process-wide dialog texts.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "archiver/messages.h"
#include "archiver/support/dialog_texts.h"
#include "platform/lang_override.h"

namespace {

// Windows language identifiers: the low ten bits are the primary language, the six above them the
// sublanguage. 0x0405 is primary language 5 with sublanguage 1.
constexpr uint16_t kCzech = 0x0405, kSlovak = 0x041B, kPolish = 0x0415, kGerman = 0x0407,
                   kChineseTraditional = 0x0404, kEnglishUS = 0x0409;

// Every test leaves DialogTexts and the user language as it found them.
class Catalogue : public ::testing::Test {
protected:
    // Creating or filling a catalogue writes to the process-wide DialogTexts, so a copy is taken
    // before the test body and put back afterwards. Without it, one test's language would show up
    // in the next.
    void SetUp() override { saved_ = DialogTexts(); }
    void TearDown() override { DialogTexts() = saved_; }

private:
    TDialogTexts saved_;
};

// Copies the values out through the pointers that Texts() returns, so the map does not follow
// later changes. Given a TExtrMessages, it also holds the extractor's own texts, even though the
// parameter is the base class.
std::map<std::string, std::string> TextsOf(TMessages& m) {
    std::map<std::string, std::string> texts;
    for (const TMessageText& t : m.Texts()) texts[t.Name] = *t.Text;
    return texts;
}

// The order matters: tests compare by position, and indexes 9 to 11 must stay ReplaceFile,
// WithFile and ConfirmFileOverwrite.
std::vector<std::string> DialogTextValues() {
    const TDialogTexts& d = DialogTexts();
    return {d.Ok, d.Cancel, d.Information, d.Warning, d.Confirmation, d.Error, d.Yes,
            d.YesToAll, d.No, d.ReplaceFile, d.WithFile, d.ConfirmFileOverwrite, d.AFile, d.CanContinue};
}

// Overwrites the same fourteen texts that DialogTextValues lists, so a test can tell a text that
// was written again from one left alone. A text added to one list belongs in the other as well.
void MarkDialogTexts() {
    TDialogTexts& d = DialogTexts();
    for (std::string* s : {&d.Ok, &d.Cancel, &d.Information, &d.Warning, &d.Confirmation, &d.Error, &d.Yes,
                           &d.YesToAll, &d.No, &d.ReplaceFile, &d.WithFile, &d.ConfirmFileOverwrite, &d.AFile,
                           &d.CanContinue})
        *s = "marker";
}

// A persistent class that is no message catalogue, used as the wrong partner for Assign. Its
// ClassName is what the conversion error quotes.
class TForeign : public TPersistent {
public:
    const char* ClassName() const override { return "TForeign"; }
};

}  // namespace

TEST_F(Catalogue, LanguageIdentifiersSelectTablesByPrimaryLanguage) {
    // The lookup depends on the low ten bits: 0x0C0A & 0x3FF is 0x0A, Spanish, just as for 0x040A,
    // and 0xFC07 & 0x3FF is 0x07, German. A primary language without a table, or 0, falls back to
    // English.
    const struct {
        uint16_t id;
        TLanguage expected;
    } cases[] = {
        {0x0404, lgChinese},    {0x0804, lgChinese},    {0x0407, lgGerman},  {0x0807, lgGerman},
        {0x040A, lgSpanish},    {0x0C0A, lgSpanish},    {0x040C, lgFrench},  {0x080C, lgFrench},
        {0x0410, lgItalian},    {0x0416, lgPortuguese}, {0x0816, lgPortuguese}, {0x0419, lgRussian},
        {kEnglishUS, lgEnglish}, {kCzech, lgEnglish},   {kSlovak, lgEnglish}, {kPolish, lgEnglish},
        {0x0411, lgEnglish},    {0x0000, lgEnglish},    {0xFC07, lgGerman},  // high bits are the sublanguage
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so each identifier is set on its own.
        platform::ScopedUserLanguage language(c.id);
        EXPECT_EQ(ResolveLanguage(), c.expected) << std::hex << c.id;
    }
}

TEST_F(Catalogue, CzechSlovakAndPolishSystemsGetEnglishTextsAndButtons) {
    for (uint16_t id : {kCzech, kSlovak, kPolish}) {
        platform::ScopedUserLanguage language(id);
        // The constructor already fills the texts for the system's language, so the override has
        // to be in place before this line.
        TExtrMessages m;
        // Language() gives the setting, not the table it resolved to.
        EXPECT_EQ(m.Language(), lgAutomatic);
        EXPECT_EQ(m.BadSignature, "Bad signature: file \"%s\" is not a valid archive");
        EXPECT_EQ(m.FileNameNeeded, "\"Archiver\" needs property \"FileName\"");
        EXPECT_EQ(m.KeyTooShort, "The key is too short. It must contain %d chars at least.");
        EXPECT_EQ(m.NeedExtractPath, "I need a path for the extraction (property ExtractPath)");
        EXPECT_EQ(m.WrongSegment, "This was not the segment #%d of Archive %s !");
        EXPECT_EQ(m.ExtractingFile, "Extracting %s (%d)");
        // No language table sets this text, so it keeps its empty initial value.
        EXPECT_EQ(m.AskOverwrite, "");
        // Creating the catalogue was enough to change these; nothing here calls ChangeLanguage.
        const TDialogTexts& d = DialogTexts();
        EXPECT_EQ(d.Yes, "&Yes");
        EXPECT_EQ(d.YesToAll, "Yes to &All");
        EXPECT_EQ(d.No, "&No");
        EXPECT_EQ(d.Cancel, "Cancel");  // replaces the support unit's "&Cancel"
        EXPECT_EQ(d.ConfirmFileOverwrite, "Confirm File Overwrite");
        EXPECT_EQ(d.CanContinue, "Do you want to continue ?");
    }
}

TEST_F(Catalogue, GermanSystemGetsGermanTextsExceptAskOverwrite) {
    platform::ScopedUserLanguage language(kGerman);
    // Both catalogues start out German, as both are created under the override; the second is then
    // switched to English to serve as the comparison.
    TExtrMessages german;
    TExtrMessages english;
    english.ChangeLanguage(lgEnglish);
    german.ChangeLanguage(lgAutomatic);  // applied last: DialogTexts follow German
    auto g = TextsOf(german), e = TextsOf(english);
    // An ASSERT, because the loop below would prove little if the list of texts were short or
    // empty.
    ASSERT_EQ(g.size(), 45u);
    for (const auto& [name, text] : g) {
        if (name == "AskOverwrite") {
            EXPECT_EQ(text, "");
        } else {
            EXPECT_FALSE(text.empty()) << name;
        }
    }
    // Texts that read the same in both languages; every other one is translated.
    for (const char* same : {"Ok", "Information"}) EXPECT_EQ(g[same], e[same]) << same;
    EXPECT_NE(g["BadSignature"], e["BadSignature"]);
    // Two different messages share one German wording, so the equal strings here and below are
    // intended.
    EXPECT_EQ(german.LoadingArchiveContnent, "Einlesen des Archiv Inhalts...");
    EXPECT_EQ(german.UncompressingSolidArchive, "Einlesen des Archiv Inhalts...");
    // The literal is split after \xF6 because a hex escape takes in every hex digit that follows,
    // and the "c" of "chten" is one.
    EXPECT_EQ(DialogTexts().CanContinue, "M\xF6" "chten Sie fortfahren?");
    EXPECT_EQ(DialogTexts().Cancel, "Abbruch");
}

// The rows that the dialogs and the progress line show, in each language's code page.
TEST_F(Catalogue, TellingRowsOfEveryLanguageInItsCodePage) {
    struct Row {
        TLanguage language;
        // A null pointer marks a text that the language's table does not set.
        std::array<const char*, 8> texts;  // Ok, Cancel, Yes, YesToAll, No, Error, CanContinue, ExtractingFile
    };
    const Row rows[] = {
        {lgEnglish, {"OK", "Cancel", "&Yes", "Yes to &All", "&No", "Error", "Do you want to continue ?", "Extracting %s (%d)"}},
        {lgFrench, {"OK", "Annuler", "&Oui", "Oui \xE0 &Tout", "&Non", "Erreur", "Voulez-vous continuer ?", "Extraction de %s (%d)"}},
        {lgChinese, {"\xBD\x54\xA9\x77", "\xA8\xFA\xAE\xF8", "\xAC\x4F(&Y)", "\xA5\xFE\xB3\xA1\xAC\xD2\xAC\x4F(&A)", "\xA7\x5F(&N)", "\xBF\xF9\xBB\x7E", "\xB1\x7A\xAC\x4F\xA7\x5F\xAD\x6E\xC4\x7E\xC4\xF2?", nullptr}},
        {lgPortuguese, {"OK", "Cancelar", "&Sim", "Sim para &Todos", "&N\xE3o", "Erro", "Deseja continuar ?", "Extraindo %s (%d)"}},
        {lgGerman, {"OK", "Abbruch", "&Ja", "&Immer Ja", "&Nein", "Fehler", "M\xF6" "chten Sie fortfahren?", "Entpacken von %s (%d)"}},
        {lgItalian, {"OK", "Annulla", "&Si", "Si a &Tutti", "&No", "Errore", "Vuoi continuare ?", "Estrazione %s (%d)"}},
        {lgRussian, {"OK", "\xCE\xF2\xEC\xE5\xED\xE8\xF2\xFC", "&\xC4\xE0", "\xC4\xE0 \xE4\xEB\xFF \xE2\xF1&\xE5\xF5", "&\xCD\xE5\xF2", "\xCE\xF8\xE8\xE1\xEA\xE0", "\xD5\xEE\xF2\xE8\xF2\xE5 \xEF\xF0\xEE\xE4\xEE\xEB\xE6\xE8\xF2\xFC ?", "\xC8\xE7\xE2\xEB\xE5\xF7\xE5\xED\xE8\xE5 %s (%d)"}},
        {lgSpanish, {"Aceptar", "Cancelar", "&Si", "Si a &Todo", "&No", "Error", "\xBF Desea continuar ?", "Extrayendo %s (%d)"}},
    };
    for (const Row& row : rows) {
        TExtrMessages m;
        // The constructor has already filled this text, so it is overwritten before the switch.
        // "kept" then survives just where the table has no entry for it, as in Chinese.
        m.ExtractingFile = "kept";
        m.ChangeLanguage(row.language);
        EXPECT_EQ(m.Language(), row.language);
        // Must list the members in the same order as Row::texts, because the loop pairs them by
        // index.
        const std::string* actual[] = {&m.Ok, &m.Cancel, &m.Yes, &m.YesToAll, &m.No, &m.Error, &m.CanContinue,
                                       &m.ExtractingFile};
        for (size_t i = 0; i < row.texts.size(); ++i) {
            EXPECT_EQ(*actual[i], row.texts[i] ? row.texts[i] : "kept") << int(row.language) << " row " << i;
        }
    }
}

// Every language sets every text but AskOverwrite (and the Chinese ExtractingFile),
// and keeps the format patterns of the English text in the same order.
TEST_F(Catalogue, EveryLanguageFillsEveryTextAndKeepsTheFormatPatterns) {
    TExtrMessages english;
    english.ChangeLanguage(lgEnglish);
    const auto reference = TextsOf(english);
    const std::regex pattern("%[sd]");
    // Joins the patterns in order of appearance: "Extracting %s (%d)" gives "%s%d". A translation
    // that dropped one or swapped the two would give a different string.
    auto patterns = [&](const std::string& text) {
        std::string found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
            found += it->str();
        return found;
    };
    // Counts through the enumeration, so it relies on the languages lying without gaps from
    // lgEnglish to lgSpanish. A language added after lgSpanish would not be tested until this
    // bound is moved.
    for (int l = lgEnglish; l <= lgSpanish; ++l) {
        const auto language = static_cast<TLanguage>(l);
        TExtrMessages m;
        // Replaces what the constructor filled in, writing through the pointers into the catalogue
        // itself. A text still reading "marker" after FillTexts was therefore not set by that
        // language.
        for (const TMessageText& t : m.Texts()) *t.Text = "marker";
        m.FillTexts(language);
        for (const auto& [name, text] : TextsOf(m)) {
            bool unset = name == "AskOverwrite" || (language == lgChinese && name == "ExtractingFile");
            if (unset) {
                EXPECT_EQ(text, "marker") << l << " " << name;
            } else {
                EXPECT_NE(text, "marker") << l << " " << name;
                // Uses at() because the reference map is const; a name that the English catalogue
                // lacks would throw rather than compare with an empty text.
                EXPECT_EQ(patterns(text), patterns(reference.at(name))) << l << " " << name;
            }
        }
    }
}

TEST_F(Catalogue, ChineseExtractingFileIsEnglishAfterLoadingAndEmptyWithout) {
    platform::ScopedUserLanguage language(kChineseTraditional);
    TExtrMessages created;
    // A new catalogue has no earlier text to fall back on, and the Chinese table leaves this one
    // out.
    EXPECT_EQ(created.ExtractingFile, "");
    EXPECT_EQ(created.Cancel, "\xA8\xFA\xAE\xF8");

    // A loaded component: its stored texts (English, AskOverwrite empty) are written
    // straight into the catalogue, then the loading step fills twice.
    TExtrMessages loaded;
    TExtrMessages stored;
    // This also turns the shared dialog texts English, which gives the check of DialogTexts().Yes
    // at the end its meaning: loading must bring the Chinese text back.
    stored.ChangeLanguage(lgEnglish);
    stored.BadSignature = "stored";
    // Both objects are of the same class, so FindText finds each name and the result can be
    // dereferenced without a null check.
    for (const TMessageText& t : stored.Texts()) *loaded.FindText(t.Name) = *t.Text;
    loaded.ReloadAutomatic();
    EXPECT_EQ(loaded.Language(), lgAutomatic);
    // Differs from a newly created catalogue, where the same text is empty: the Chinese table does
    // not overwrite the English one.
    EXPECT_EQ(loaded.ExtractingFile, "Extracting %s (%d)");
    EXPECT_EQ(loaded.BadSignature, created.BadSignature);  // the stored text is replaced
    EXPECT_EQ(loaded.AskOverwrite, "");
    EXPECT_EQ(DialogTexts().Yes, "\xAC\x4F(&Y)");
}

TEST_F(Catalogue, LoadingWithAStoredLanguageKeepsTheStoredTexts) {
    platform::ScopedUserLanguage language(kGerman);
    TExtrMessages m;
    m.ChangeLanguage(lgFrench);
    m.BadSignature = "stored";
    // With a fixed language the loading step refills nothing. Neither the German system nor the
    // French table replaces the "stored" text, and the dialog texts stay French from the
    // ChangeLanguage call above.
    m.ReloadAutomatic();
    EXPECT_EQ(m.Language(), lgFrench);
    EXPECT_EQ(m.BadSignature, "stored");
    EXPECT_EQ(DialogTexts().Cancel, "Annuler");
}

TEST_F(Catalogue, AutomaticAsksTheSystemAtEveryFill) {
    TMessages m;
    {
        // The inner block ends this override before the German one starts, so the two are never
        // nested.
        platform::ScopedUserLanguage language(kEnglishUS);
        m.ChangeLanguage(lgEnglish);
        // Makes the refill visible. Without this change the text would read "Cancel" whether or
        // not the next call did anything.
        m.Cancel = "changed";
        m.ChangeLanguage(lgAutomatic);  // refills even though the system is English again
        EXPECT_EQ(m.Cancel, "Cancel");
    }
    // The setting is already lgAutomatic, so the next call passes the same value again and must
    // still pick up the new system language.
    platform::ScopedUserLanguage language(kGerman);
    m.ChangeLanguage(lgAutomatic);
    EXPECT_EQ(m.Cancel, "Abbruch");
}

TEST_F(Catalogue, AssignCopiesAllTextsAndKeepsTheDestinationLanguage) {
    TExtrMessages source;
    source.ChangeLanguage(lgGerman);
    int n = 0;
    // Gives each text a value that names its place in Texts(), so a text copied into the wrong
    // member shows up as a wrong number.
    for (const TMessageText& t : source.Texts()) *t.Text = "text " + std::to_string(n++);
    ASSERT_EQ(n, 45);
    TExtrMessages dest;
    dest.ChangeLanguage(lgSpanish);
    // Comes after the last ChangeLanguage, so whatever the dialogs hold at the end was put there
    // by Assign.
    MarkDialogTexts();

    dest.Assign(&source);
    EXPECT_EQ(TextsOf(dest), TextsOf(source));
    EXPECT_EQ(dest.Language(), lgSpanish);
    // The source hands the copied texts to the dialogs, all fourteen of them.
    EXPECT_EQ(DialogTextValues(), (std::vector<std::string>{"text 13", "text 14", "text 15", "text 16", "text 17",
                                                            "text 18", "text 20", "text 21", "text 22", "text 38",
                                                            "text 39", "text 40", "text 23", "text 24"}));
}

TEST_F(Catalogue, AssignBetweenTheTwoClassesCopiesTheBaseTexts) {
    TExtrMessages extr;
    extr.ChangeLanguage(lgItalian);
    TMessages base;
    base.ChangeLanguage(lgEnglish);
    // The source has more texts than the destination; those that both classes have are copied, and
    // the language setting stays as it was.
    base.Assign(&extr);
    EXPECT_EQ(base.BadSignature, extr.BadSignature);
    EXPECT_EQ(base.Language(), lgEnglish);

    TMessages french;
    french.ChangeLanguage(lgFrench);
    // The other direction: a base catalogue supplies the shared texts, and the extractor's own
    // ones keep the Italian of the first ChangeLanguage.
    extr.Assign(&french);
    EXPECT_EQ(extr.Cancel, "Annuler");
    EXPECT_EQ(extr.ExtractingFile, "Estrazione %s (%d)");  // not in the source: kept
}

TEST_F(Catalogue, AssignFromNothingOrAnotherKindIsAConversionError) {
    TExtrMessages m;
    TForeign foreign;
    // The message names the source first, "nil" for a null pointer, and then the destination. The
    // last two rows start from the foreign object, so the error does not depend on the destination
    // being a catalogue.
    const struct {
        // The lambdas capture m and foreign by reference; both are declared before the table and
        // outlive its use.
        std::function<void()> assign;
        const char* message;
    } cases[] = {
        {[&] { m.Assign(nullptr); }, "Cannot assign a nil to a TExtrMessages"},
        {[&] { m.Assign(&foreign); }, "Cannot assign a TForeign to a TExtrMessages"},
        {[&] { foreign.Assign(&m); }, "Cannot assign a TExtrMessages to a TForeign"},
        {[&] { foreign.Assign(nullptr); }, "Cannot assign a nil to a TForeign"},
    };
    for (const auto& c : cases) {
        try {
            c.assign();
            // Reached when Assign returns without throwing, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no error for: " << c.message;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST_F(Catalogue, CopyingIntoAnotherKindStillAppliesTheDialogTexts) {
    TExtrMessages m;
    m.ChangeLanguage(lgRussian);
    // Needed because ChangeLanguage has already put the Russian texts there; without the markers
    // the checks below would hold even if Assign did nothing.
    MarkDialogTexts();
    TForeign foreign;
    // The dialog texts are changed before the error is thrown, so a caller that catches it cannot
    // assume that the failed copy had no effect.
    EXPECT_THROW(foreign.Assign(&m), EConvertError);
    EXPECT_EQ(DialogTexts().Cancel, m.Cancel);
    EXPECT_EQ(DialogTexts().ReplaceFile, m.ReplaceFile);
}

TEST_F(Catalogue, ArchiverCatalogueChangesElevenDialogTextsAndTheExtractorsAllFourteen) {
    platform::ScopedUserLanguage language(kGerman);
    // Set before the catalogue is created, because the constructor alone is expected to replace
    // them.
    MarkDialogTexts();
    TMessages base;
    // A snapshot taken before the second catalogue exists, which will overwrite the shared texts.
    const auto afterBase = DialogTextValues();
    for (size_t i = 0; i < afterBase.size(); ++i) {
        bool extractorOnly = i >= 9 && i <= 11;  // ReplaceFile, WithFile, ConfirmFileOverwrite
        // Checks both directions: indexes 9 to 11 must still be markers and the other eleven must
        // not.
        EXPECT_EQ(afterBase[i] == "marker", extractorOnly) << i;
    }
    TExtrMessages extr;
    for (const std::string& text : DialogTextValues()) EXPECT_NE(text, "marker");
    EXPECT_EQ(DialogTexts().ReplaceFile, extr.ReplaceFile);
}

TEST_F(Catalogue, FindTextByPublishedName) {
    TExtrMessages m;
    // Compares addresses, not wording: FindText returns the member itself, so writing through the
    // result changes the catalogue.
    EXPECT_EQ(m.FindText("CheckingFile"), &m.CheckingFile);
    EXPECT_EQ(m.FindText("Ok"), &m.Ok);
    EXPECT_EQ(m.FindText("Nothing"), nullptr);
    TMessages base;
    // CheckingFile belongs to the extractor's class, so the base class answers null as it does for
    // an unknown name.
    EXPECT_EQ(base.FindText("CheckingFile"), nullptr);
    // 26 texts here against 45 in TExtrMessages, which leaves 19 published by the extractor's
    // class alone.
    EXPECT_EQ(base.Texts().size(), 26u);
}

// What the extractor refuses to write, and why, in every language: each language
// sets each text in its own code page with the patterns of the English text; they are
// not published (not stored with a component) but follow every fill and every copy.
TEST_F(Catalogue, RefusalTextsInEveryLanguageFollowFillsAndCopies) {
    using M = TExtrMessages;
    // Pointers to members, because these texts cannot be reached by name: FindText returns null
    // for them, as checked below. The names serve that check and the failure messages. A new
    // refusal text has to be added here by hand to be tested.
    const std::vector<std::pair<const char*, std::string M::*>> refusals = {
        {"RefusedEntry", &M::RefusedEntry},       {"ClimbsOutOfFolder", &M::ClimbsOutOfFolder},
        {"StrayColon", &M::StrayColon},           {"EndsInDotOrSpace", &M::EndsInDotOrSpace},
        {"ReservedDeviceName", &M::ReservedDeviceName}, {"IsALink", &M::IsALink},
        {"IsNotAFolder", &M::IsNotAFolder},       {"IsAFolder", &M::IsAFolder},
        {"IsASpecialFile", &M::IsASpecialFile},   {"IsNotARegularFile", &M::IsNotARegularFile},
        {"CannotCreateFolder", &M::CannotCreateFolder},
    };
    const std::regex pattern("%[sd]");
    auto patterns = [&](const std::string& text) {
        std::string found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
            found += it->str();
        return found;
    };
    M english;
    english.ChangeLanguage(lgEnglish);
    EXPECT_EQ(english.RefusedEntry, "Refused entry %s: %s");
    EXPECT_EQ(english.IsALink, "%s is a link; nothing is written through it");
    EXPECT_EQ(english.CannotCreateFolder, "Cannot create folder %s: %s");
    for (const auto& [name, member] : refusals) EXPECT_EQ(english.FindText(name), nullptr) << name;

    // Leaves English out, as it is the reference and would fail the check for a different text
    // against itself.
    for (int l = lgFrench; l <= lgSpanish; ++l) {
        M m;
        m.ChangeLanguage(static_cast<TLanguage>(l));
        for (const auto& [name, member] : refusals) {
            EXPECT_NE(m.*member, english.*member) << l << " " << name;
            // RefusedEntry, for example, must give "%s%s" in each language, as its English text
            // does.
            EXPECT_EQ(patterns(m.*member), patterns(english.*member)) << l << " " << name;
        }
    }
    // A telling row in each code page.
    M m;
    m.ChangeLanguage(lgGerman);
    EXPECT_EQ(m.IsALink, "%s ist ein Link; durch ihn wird nichts geschrieben");
    EXPECT_EQ(m.ReservedDeviceName, "\"%s\" ist ein reservierter Ger\xE4tename");
    // The same catalogue goes from German to Russian and then to Chinese, so each change must
    // replace the texts of the one before.
    m.ChangeLanguage(lgRussian);
    EXPECT_EQ(m.IsNotAFolder, "%s \xED\xE5 \xFF\xE2\xEB\xFF\xE5\xF2\xF1\xFF \xEF\xE0\xEF\xEA\xEE\xE9");  // не является папкой
    m.ChangeLanguage(lgChinese);
    EXPECT_EQ(m.IsAFolder, "%s \xAC\x4F\xB8\xEA\xAE\xC6\xA7\xA8");  // 是資料夾
    // Copied with the rest.
    M copy;
    // Starts in English, so the Chinese text found afterwards can only have come through Assign,
    // although these texts are not in the published list.
    copy.ChangeLanguage(lgEnglish);
    copy.Assign(&m);
    EXPECT_EQ(copy.IsAFolder, m.IsAFolder);
}
