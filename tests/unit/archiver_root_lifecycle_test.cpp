// The component's construction, properties, open/close lifecycle and destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archiver/archiver_exceptions.h"
#include "platform/files.h"
#include "support/archive_bytes.h"
#include "support/root_probe.h"
#include "support/scratch_folder.h"

using fixtures::TRootProbe;
using fixtures::TScratchFolder;

namespace {

// Records the lifecycle events in order.
struct TEventLog {
    std::vector<std::string> Events;
    // The handlers hold a pointer to this log and replace whatever was assigned before. A test
    // that wants a handler of its own for one of these events has to set it after Attach.
    void Attach(TArchiverRoot& c) {
        c.OnBeforeOpen = [this](TComponent*) { Events.push_back("BeforeOpen"); };
        c.OnAfterOpen = [this](TComponent*) { Events.push_back("AfterOpen"); };
        c.OnBeforeClose = [this](TComponent*) { Events.push_back("BeforeClose"); };
        c.OnAfterClose = [this](TComponent*) { Events.push_back("AfterClose"); };
        c.OnClearFileList = [this](TComponent*) { Events.push_back("ClearFileList"); };
    }
};

using Events = std::vector<std::string>;

// The file is a header with no entries behind it, which is enough for Open. The full path is
// returned, so the call can be passed straight to SetFileName.
std::string WriteArchive(const TScratchFolder& dir, const std::string& name) {
    fixtures::THeaderFixture h;
    h.SegmentInfoFileCount = 1;
    fixtures::WriteFileBytes(dir / name, fixtures::HeaderBytes(h));
    return dir / name;
}

}  // namespace

TEST(ArchiverRootLifecycle, NewComponentHasTheDefaults) {
    auto c = TRootProbe::Make();
    EXPECT_EQ(c->BlockSize(), 65536);
    EXPECT_EQ(c->Filter(), "*.*");
    EXPECT_EQ(c->ErrorAction(), eaAsk);
    EXPECT_EQ(c->Language(), lgAutomatic);
    EXPECT_EQ(c->Options(), (TOptions{oStoreEmptyFolders, oCompress, oEraseNewDisk, oConfirmFileDeletion,
                                      oRecurseFolders, oRestorePath, oSecureAccess}));
    // The number fixes the bit position of each option. 0x6991 has seven bits set, one for each
    // option above. Reordering the options would leave the comparison of the sets true but change
    // this value.
    EXPECT_EQ(c->Options().ToBits(), 0x6991u);
    EXPECT_FALSE(c->IsOpen());
    EXPECT_FALSE(c->IsArchiveFileOpen());
    EXPECT_EQ(c->Operation(), opNone);
    EXPECT_TRUE(c->State().Empty());
    EXPECT_EQ(c->StartOffset(), 0);
    EXPECT_EQ(c->SFXSize(), 0);
    ASSERT_NE(c->Messages(), nullptr);
    EXPECT_STREQ(c->Messages()->ClassName(), "TMessages");
}

TEST(ArchiverRootLifecycle, BlockSizeTakesOnlyValuesFrom1024On) {
    auto c = TRootProbe::Make();
    // A value below 1024 is ignored without an error and the previous size stays in force, so a
    // caller learns of it only by reading the property back.
    c->SetBlockSize(1023);
    EXPECT_EQ(c->BlockSize(), 65536);
    c->SetBlockSize(-5);
    EXPECT_EQ(c->BlockSize(), 65536);
    c->SetBlockSize(1024);
    EXPECT_EQ(c->BlockSize(), 1024);
}

TEST(ArchiverRootLifecycle, OpenAndCloseFireTheirEvents) {
    TScratchFolder dir;
    TEventLog log;  // outlives the component: its destruction still fires
    auto c = TRootProbe::Make();
    log.Attach(*c);
    c->SetFileName(WriteArchive(dir, "a.arc"));
    c->Open();
    EXPECT_TRUE(c->IsOpen());
    EXPECT_TRUE(c->IsArchiveFileOpen());
    c->Open();  // already open: nothing happens
    c->Close();
    c->Close();  // harmless when closed
    // Each event appears once per open and close, so the repeated calls added nothing. The file
    // list is cleared before BeforeOpen on the way in, but between BeforeClose and AfterClose on
    // the way out.
    EXPECT_EQ(log.Events, (Events{"ClearFileList", "BeforeOpen", "AfterOpen", "BeforeClose", "ClearFileList",
                                  "AfterClose"}));
    EXPECT_FALSE(c->IsOpen());
    EXPECT_FALSE(c->IsArchiveFileOpen());
}

TEST(ArchiverRootLifecycle, SettingFileNameClosesOnlyWhenTheTextDiffers) {
    TScratchFolder dir;
    const std::string a = WriteArchive(dir, "a.arc");
    TEventLog log;  // outlives the component: its destruction still fires
    auto c = TRootProbe::Make();
    c->SetFileName(a);
    c->Open();
    // Attached only after Open, so the log holds nothing but what the name changes cause.
    log.Attach(*c);
    // A separate string with equal text: the contents are compared, and setting the same name
    // again leaves an open archive alone.
    c->SetFileName(std::string(a));
    EXPECT_TRUE(c->IsArchiveFileOpen());
    EXPECT_TRUE(log.Events.empty());

    // The comparison is exact: another case is another text.
    c->SetFileName(dir / "A.arc");
    EXPECT_FALSE(c->IsOpen());
    EXPECT_FALSE(c->IsArchiveFileOpen());
    EXPECT_EQ(log.Events, (Events{"BeforeClose", "ClearFileList", "AfterClose"}));
    // The new name is taken over once the old archive is closed, and its parts are split at once.
    // The new file is not opened until someone asks for it.
    EXPECT_EQ(c->FileName(), dir / "A.arc");
    EXPECT_EQ(c->ArchiveBase(), "A");
}

TEST(ArchiverRootLifecycle, EmptyFileNameIsRefusedAfterBeforeOpen) {
    TEventLog log;  // outlives the component: its destruction still fires
    auto c = TRootProbe::Make();
    log.Attach(*c);
    try {
        c->Open();
        ADD_FAILURE() << "opened";
    } catch (const EArchiver& e) {
        EXPECT_EQ(e.Message(), "\"Archiver\" needs property \"FileName\"");
    }
    // The name is checked after BeforeOpen has fired. As the component never became open, no
    // AfterOpen and no close events follow.
    EXPECT_EQ(log.Events, (Events{"ClearFileList", "BeforeOpen"}));
    EXPECT_FALSE(c->IsOpen());
}

TEST(ArchiverRootLifecycle, MissingFileCannotBeCreatedByTheBase) {
    TScratchFolder dir;
    TEventLog log;  // outlives the component: its destruction still fires
    auto c = TRootProbe::Make();
    log.Attach(*c);
    c->SetFileName(dir / "missing.arc");
    try {
        c->Open();
        ADD_FAILURE() << "opened";
    } catch (const EArchiver& e) {
        // For a file that does not exist, Open turns to creating one. The base class refuses that
        // with its own message instead of passing on the platform's open error.
        EXPECT_EQ(e.Message(), "This component can not create an archive");
    }
    EXPECT_EQ(log.Events, (Events{"ClearFileList", "BeforeOpen"}));
    EXPECT_FALSE(c->IsOpen());
}

TEST(ArchiverRootLifecycle, RefusedArchiveIsClosedAgain) {
    TScratchFolder dir;
    TEventLog log;  // outlives the component: its destruction still fires
    auto c = TRootProbe::Make();
    log.Attach(*c);
    int32_t seenId = 0;
    c->OnAcceptArchive = [&](TComponent*, const TArchiveHeader& header, bool& accept) {
        // Acceptance is the default, and a handler has to set false to refuse. The header is
        // already loaded at this point, so the decision can rest on fields such as the archive's
        // id.
        EXPECT_TRUE(accept);
        seenId = header.ArchiveId;
        accept = false;
    };
    c->SetFileName(WriteArchive(dir, "a.arc"));
    try {
        c->Open();
        ADD_FAILURE() << "opened";
    } catch (const EArchiver& e) {
        EXPECT_EQ(e.Message(), "This archive can not be used");
    }
    EXPECT_EQ(seenId, fixtures::THeaderFixture{}.ArchiveId);
    EXPECT_FALSE(c->IsArchiveFileOpen());
    EXPECT_FALSE(c->IsOpen());
    // Not yet open when refused: no close events.
    EXPECT_EQ(log.Events, (Events{"ClearFileList", "BeforeOpen"}));
    // The file is free again.
    EXPECT_TRUE(platform::DeleteFile(dir / "a.arc"));
}

TEST(ArchiverRootLifecycle, FailureAfterOpeningClosesWithEvents) {
    TScratchFolder dir;
    TEventLog log;  // outlives the component: its destruction still fires
    auto c = TRootProbe::Make();
    log.Attach(*c);
    // Replaces the handler that Attach installed, so it has to write the log entry itself before
    // it throws.
    c->OnAfterOpen = [&](TComponent*) {
        log.Events.push_back("AfterOpen");
        throw Exception("handler failed");
    };
    c->SetFileName(WriteArchive(dir, "a.arc"));
    EXPECT_THROW(c->Open(), Exception);
    EXPECT_FALSE(c->IsOpen());
    EXPECT_FALSE(c->IsArchiveFileOpen());
    // At AfterOpen the component already counts as open. A failure there therefore runs through
    // the full close with all its events, unlike a refused archive, and the exception still
    // reaches the caller.
    EXPECT_EQ(log.Events, (Events{"ClearFileList", "BeforeOpen", "AfterOpen", "BeforeClose", "ClearFileList",
                                  "AfterClose"}));
}

TEST(ArchiverRootLifecycle, FileThatCannotBeOpenedExclusivelyIsOpenedForReading) {
    TScratchFolder dir;
    const std::string name = WriteArchive(dir, "ro.arc");
    // The attribute makes the first attempt, with exclusive write access, fail. Open then falls
    // back to reading and notes it in IsReadOnly.
    ASSERT_TRUE(platform::SetFileAttributes(name, faReadOnly));
    auto c = TRootProbe::Make();
    c->SetFileName(name);
    c->Open();
    EXPECT_TRUE(c->IsReadOnly());
    c->Close();
    // With the attribute gone the same component gets write access again: IsReadOnly is worked out
    // anew at each open and does not stick.
    platform::SetFileAttributes(name, faNormal);

    c->Open();
    EXPECT_FALSE(c->IsReadOnly());
    c->Close();

    // Someone else reads it: our exclusive open fails, a shared read still works.
    {
        // This stream denies others writing but not reading, which is exactly what separates the
        // two attempts. The owner in the next block shares nothing, so there the fallback fails as
        // well.
        TFileStream reader(name, fmOpenRead | fmShareDenyWrite);
        c->Open();
        EXPECT_TRUE(c->IsReadOnly());
        c->Close();
    }
    // Someone holds it exclusively: the platform's open error, and we stay closed.
    {
        TFileStream owner(name, fmOpenReadWrite | fmShareExclusive);
        try {
            c->Open();
            ADD_FAILURE() << "opened";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Cannot open file " + name);
        }
        EXPECT_FALSE(c->IsOpen());
        EXPECT_FALSE(c->IsArchiveFileOpen());
    }
}

TEST(ArchiverRootLifecycle, ReopensTheFileAfterOnlyTheFileWasClosed) {
    TScratchFolder dir;
    TEventLog log;  // outlives the component: its destruction still fires
    auto c = TRootProbe::Make();
    c->SetFileName(WriteArchive(dir, "a.arc"));
    c->Open();
    log.Attach(*c);
    // Drops only the stream. The component stays open with its header loaded, so both EnsureOpen
    // and Open can get the file back without reporting a new opening.
    c->CloseArchiveFile();
    EXPECT_TRUE(c->IsOpen());
    c->EnsureOpen();
    EXPECT_TRUE(c->IsArchiveFileOpen());
    c->CloseArchiveFile();
    c->Open();  // rebuilds the name of the segment whose header is loaded
    EXPECT_TRUE(c->IsArchiveFileOpen());
    EXPECT_EQ(c->FileName(), dir / "a.arc");
    // The log was attached after the first Open. It is still empty, because closing and reopening
    // the file alone does not count as closing or opening the component.
    EXPECT_TRUE(log.Events.empty());
}

TEST(ArchiverRootLifecycle, FileDirectoryKeepsEntriesOnlyWhenAsked) {
    TScratchFolder dir;
    auto c = TRootProbe::Make();
    TFileEntry entry;
    entry.Name = "a.txt";
    // Without oMaintainFileDirectory the entry is dropped without an error, so an empty list does
    // not mean that no entries were added.
    c->AddToFileList(entry);
    EXPECT_TRUE(c->FileList().empty());
    c->SetOptions(c->Options() + TOptions{oMaintainFileDirectory});
    c->AddToFileList(entry);
    entry.Name = "b.txt";
    c->AddToFileList(entry);
    ASSERT_EQ(c->FileList().size(), 2u);
    EXPECT_EQ(c->FileList()[0].Entry.Name, "a.txt");
    EXPECT_EQ(c->FileList()[1].Entry.Name, "b.txt");

    c->SetFileName(WriteArchive(dir, "a.arc"));
    c->Open();
    // Opening clears what was collected before it. The next entry is added so that Close has
    // something to clear; otherwise the last check would pass on a list that was empty anyway.
    EXPECT_TRUE(c->FileList().empty());
    c->AddToFileList(entry);
    c->Close();
    EXPECT_TRUE(c->FileList().empty());
}

TEST(ArchiverRootLifecycle, CloseGivesBackNameAndOptionsOfASolidArchive) {
    TScratchFolder dir;
    auto c = TRootProbe::Make();
    const std::string outer = WriteArchive(dir, "solid.arc");
    c->SetFileName(outer);
    c->SetOptions(c->Options() + TOptions{oCreateSolidArchives, oCrypt});
    const TOptions saved = c->Options();
    c->Open();
    // What the extractor does for the inner archive of a solid one.
    c->FFileName = dir / "inner.tmp";
    // Name and options are changed through the fields and not the setters, since SetFileName
    // closes an open archive when the text differs. Close then brings back the values that were in
    // force at Open.
    c->FOptions = c->FOptions - TOptions{oCreateSolidArchives, oCrypt};
    c->Close();
    EXPECT_EQ(c->FileName(), outer);
    EXPECT_EQ(c->Options(), saved);
    EXPECT_EQ(c->ArchiveBase(), "solid");
}

TEST(ArchiverRootLifecycle, LanguageAndMessagesGoThroughTheCatalogue) {
    auto a = TRootProbe::Make();
    auto b = TRootProbe::Make();
    a->Messages()->FileNameNeeded = "changed";
    // A change of language refills the texts and would overwrite "changed". Setting the current
    // value must not do so, or a program's own texts would get lost.
    a->SetLanguage(lgAutomatic);  // the same value: no refill
    EXPECT_EQ(a->Messages()->FileNameNeeded, "changed");
    // The texts are copied into b's own object. The two components never share one, so either can
    // be changed or destroyed without touching the other.
    b->SetMessages(a->Messages());
    EXPECT_EQ(b->Messages()->FileNameNeeded, "changed");
    EXPECT_NE(b->Messages(), a->Messages());
    // A real change of language refills the catalogue, and the text copied from a is lost with it.
    b->SetLanguage(lgGerman);
    EXPECT_EQ(b->Language(), lgGerman);
    EXPECT_NE(b->Messages()->FileNameNeeded, "changed");
    b->SetLanguage(lgEnglish);
}

TEST(ArchiverRootLifecycle, DestroyingFiresNeitherAfterCloseNorClearFileList) {
    TScratchFolder dir;
    TEventLog log;
    {
        auto c = TRootProbe::Make();
        c->SetFileName(WriteArchive(dir, "a.arc"));
        c->Open();
        log.Attach(*c);
    }
    // Destruction releases the file but reports only BeforeClose. A program that frees its own
    // data in AfterClose has to call Close itself before it destroys the component.
    EXPECT_EQ(log.Events, Events{"BeforeClose"});
    EXPECT_TRUE(platform::DeleteFile(dir / "a.arc"));
}

namespace {

// A descendant in the shape the extractor has: its own catalogue, hook and cipher,
// and close-time work of its own.
class TDerivedProbe : public TArchiverRoot {
public:
    TDerivedProbe(TCreateKey key, TComponent* owner, std::vector<std::string>* trace)
        : TArchiverRoot(key, owner), Trace(trace) {}
    // The closing work has to start here, while this class is still whole. Once the base
    // destructor runs, virtual calls no longer reach the overrides below and Cipher is already
    // destroyed.
    ~TDerivedProbe() override { BeforeDestruction(); }

    std::vector<std::string>* Trace;
    // Holds "none" until SetupCipher has run. It would keep that value if the setup were called
    // from the base constructor, where overrides are not reached and this member does not exist
    // yet.
    std::string Cipher = "none";

protected:
    std::unique_ptr<TMessages> CreateMessages() override {
        Trace->push_back("CreateMessages");
        return std::make_unique<TExtrMessages>();
    }
    void SetupHook() override { Trace->push_back("SetupHook"); }
    void SetupCipher() override {
        Trace->push_back("SetupCipher");
        Cipher = "blowfish";
    }
    // The base part runs first and fires the BeforeClose event; the work on the solid archive
    // follows while the file is still open.
    void BeforeClose() override {
        TArchiverRoot::BeforeClose();
        CloseSolid();
    }
    // Writing the cipher into the trace shows that the member is still alive when this runs during
    // destruction.
    void CloseSolid() override { Trace->push_back("CloseSolid with " + Cipher); }
};

}  // namespace

TEST(ArchiverRootLifecycle, DescendantsTakePartInConstructionAndDestruction) {
    TScratchFolder dir;
    std::vector<std::string> trace;
    {
        // Create builds the object first and then calls the virtual setup steps, which gives the
        // fixed order in the trace. The result is a plain pointer; with no owner given, the caller
        // has to delete it.
        std::unique_ptr<TDerivedProbe> c(TArchiverRoot::Create<TDerivedProbe>(nullptr, &trace));
        EXPECT_EQ(trace, (Events{"CreateMessages", "SetupHook", "SetupCipher"}));
        EXPECT_NE(dynamic_cast<TExtrMessages*>(c->Messages()), nullptr);
        EXPECT_EQ(c->Cipher, "blowfish");
        c->SetFileName(WriteArchive(dir, "a.arc"));
        c->Open();
        // Clears the construction steps, so that the trace after the block holds only what
        // destruction added.
        trace.clear();
    }
    EXPECT_EQ(trace, Events{"CloseSolid with blowfish"});
}

TEST(ArchiverRootLifecycle, OwnerDestroysTheComponent) {
    TScratchFolder dir;
    std::vector<std::string> trace;
    {
        TComponent owner(nullptr);
        // The owner deletes this component, so it must not go into a smart pointer as well. When
        // the block ends, it is closed with its overrides intact and the file is released.
        auto* c = TArchiverRoot::Create<TDerivedProbe>(&owner, &trace);
        c->SetFileName(WriteArchive(dir, "a.arc"));
        c->Open();
        trace.clear();
    }
    EXPECT_EQ(trace, Events{"CloseSolid with blowfish"});
    EXPECT_TRUE(platform::DeleteFile(dir / "a.arc"));
}
