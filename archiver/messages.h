// The message catalogue: every text that the archive engine shows or puts into an
// exception, in one of eight languages. Each archiver component owns one catalogue;
// the catalogue also hands the texts of the support dialogs to DialogTexts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/persistent.h"

enum TLanguage : uint8_t {
    lgAutomatic,  // follow the user language of the system
    lgEnglish,
    lgFrench,
    lgChinese,
    lgPortuguese,
    lgGerman,
    lgItalian,
    lgRussian,
    lgSpanish,
};

// The language whose table the system's user language selects; never lgAutomatic.
// Asks the system every time, so a changed user language is seen at the next fill.
TLanguage ResolveLanguage();

// The code page a language's table is written in (1252, 1251 Russian, 950 Chinese);
// lgAutomatic stands for the language it resolves to.
uint32_t LanguageCodePage(TLanguage language);

// One text of a catalogue with its published name.
struct TMessageText {
    const char* Name;
    std::string* Text;
};

class TMessages : public TPersistent {
public:
    // A new catalogue holds the system language's texts and has applied them.
    TMessages();

    const char* ClassName() const override { return "TMessages"; }

    // The language last requested, lgAutomatic included (never resolved here).
    TLanguage Language() const { return language_; }
    // The code page of the table last filled in (or copied along with its texts).
    uint32_t CodePage() const { return codePage_; }

    void AssignTo(TPersistent* dest) const override;
    // Stores the language and fills every text that the resolved language's table sets.
    virtual void FillTexts(TLanguage language);
    // Hands the dialog texts to the process-wide DialogTexts.
    virtual void ApplyDialogTexts() const;

    void ChangeLanguage(TLanguage language);
    // What a component does once its stored settings are read: a catalogue on
    // lgAutomatic is filled with English first and then with the system language,
    // so a text the system language leaves unset reads English rather than whatever
    // was stored.
    void ReloadAutomatic();

    // Every text with its published name, in published order; the pointers address
    // this catalogue's own members (for stored settings and for copying).
    virtual std::vector<TMessageText> Texts();
    // The text published under name, or null.
    std::string* FindText(std::string_view name);

    std::string BadSignature;
    std::string FileNameNeeded;
    std::string SystemMessage;
    std::string AcceptArchiveFailed;
    std::string EnterCryptKey;
    std::string EnterDecryptKey;
    std::string KeyTooShort;
    std::string ConfirmCryptKey;
    std::string KeyNotConfirmed;
    std::string ArchiveIsReadOnly;
    std::string CanNotCreateArchive;
    std::string CannotCreateDir;
    std::string SelectADirectory;
    std::string Ok;
    std::string Cancel;
    std::string Information;
    std::string Warning;
    std::string Confirmation;
    std::string Error;
    std::string CanNotBuildTempFileName;
    std::string Yes;
    std::string YesToAll;
    std::string No;
    std::string AFile;
    std::string CanContinue;
    std::string UnknownVersion;

protected:
    // For descendants: constructs without filling, so that the descendant can run the
    // first fill once its own texts exist and its overrides are in place.
    struct NoFill {};
    explicit TMessages(NoFill) {}

    TLanguage language_ = lgAutomatic;
    uint32_t codePage_ = 1252;
};

class TExtrMessages : public TMessages {
public:
    TExtrMessages();

    const char* ClassName() const override { return "TExtrMessages"; }

    void AssignTo(TPersistent* dest) const override;
    void FillTexts(TLanguage language) override;
    void ApplyDialogTexts() const override;
    std::vector<TMessageText> Texts() override;

    std::string CouldNotUncompressBlock;
    std::string AskOverwrite;
    std::string NeedExtractPath;
    std::string InsertDisk;
    std::string LocateSegment;
    std::string WrongSegment;
    std::string InsertLastSegment;
    std::string LocateLastSegment;
    std::string WrongLastSegment;
    std::string WrongNextSegment;
    std::string BadCRC;
    std::string BadKey;
    std::string ReplaceFile;
    std::string WithFile;
    std::string ConfirmFileOverwrite;
    std::string ExtractingFile;
    std::string LoadingArchiveContnent;
    std::string UncompressingSolidArchive;
    std::string CheckingFile;

    // What the extractor refuses to write, and why. Not published: a component does
    // not store them, so they always follow the catalogue's language; Assign copies
    // them with the rest.
    std::string RefusedEntry;        // "Refused entry %s: %s": the quoted stored name, the reason
    std::string ClimbsOutOfFolder;   // reasons that concern the stored name
    std::string StrayColon;
    std::string EndsInDotOrSpace;
    std::string ReservedDeviceName;  // %s: the name's part
    std::string IsALink;             // reasons that concern the destination; %s: its path
    std::string IsNotAFolder;
    std::string IsAFolder;
    std::string IsASpecialFile;
    std::string IsNotARegularFile;
    std::string CannotCreateFolder;  // %s: the folder, %s: the system's reason
};
