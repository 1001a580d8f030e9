// The wizard's extraction on real files: what the archive beside setup.exe names can
// place files only below the target folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/install/extraction.h"
#include "app/install/transaction.h"
#include "archiver/extractor.h"
#include "support/archive_bytes.h"
#include "support/extractor_fixture.h"
#include "win/temp_folder.h"

using namespace fixtures;

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(InstallExtractor, StoredDriveLettersStayBelowTheTarget) {
    // An existing folder outside the target, named with its drive as a hostile
    // archive would name it, and a name on a drive with no folder at all.
    TTempFolder folder("varnel-drives"), outside("varnel-outside"), profile("varnel-drives");
    ASSERT_EQ(outside.path()[1], ':');
    const std::string drive = outside.path().substr(0, 2);
    const std::string loose = "varnel-loose-" + std::to_string(GetCurrentProcessId()) + "-" +
                              std::to_string(GetTickCount()) + ".txt";
    const std::string archive = folder.path() + "data.arc";
    const std::string target = folder.path() + "Target\\";
    WriteFileBytes(archive, BuildArchive({{outside.path() + "evil.txt", Bytes("rooted")},
                                          {drive + loose, Bytes("drive-relative")},
                                          {"docs\\ok.txt", Bytes("fine")}})
                                .Bytes);
    const std::string below = target + outside.path().substr(3) + "evil.txt";

    std::unique_ptr<TExtractor> extractor(CreateWizardExtractor(nullptr, [](TComponent*, int) {}));
    TExtractionJob job;
    job.Unattended = true;
    job.TargetFolder = target;
    job.ArchivePath = archive;
    TRunOutcome failure;
    const std::vector<TPlannedFile> planned = SurveyArchiveIfFree(job).value_or(std::vector<TPlannedFile>{});
    ASSERT_EQ(planned.size(), 3u);
    EXPECT_EQ(planned[0].Path, below);
    EXPECT_EQ(planned[1].Path, target + loose);
    EXPECT_EQ(planned[2].Path, target + "docs\\ok.txt");

    // As the wizard runs it: through the installation's transaction, then committed.
    TInstallTransaction transaction;
    transaction.Begin(profile.path() + "setup.journal", target);
    job.Transaction = &transaction;
    try {
        EXPECT_FALSE(ExtractInto(*extractor, job, failure).Failure);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    // Looked at before the transaction ends: undoing it would take away a file that
    // went astray.
    EXPECT_FALSE(Exists(outside.path() + "evil.txt"));
    EXPECT_FALSE(Exists(drive + "\\" + loose));
    DeleteFileA((drive + "\\" + loose).c_str());
    ASSERT_TRUE(transaction.Commit().empty());
    EXPECT_EQ(Read(below), "rooted");
    EXPECT_EQ(Read(target + loose), "drive-relative");
    EXPECT_EQ(Read(target + "docs\\ok.txt"), "fine");
}

}  // namespace
