// The extractor never writes through a junction or symbolic link below the target
// folder, while the target folder itself may be one. Where the system cannot make such
// a link for this user (Wine makes none), the test says so and is skipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "archiver/archive_writer.h"
#include "archiver/extractor.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace {

// Packs a small tree, plants a folder link where one of its entries would land, extracts, and then
// reads files on both sides of the link. The same extractor next gets a target folder that is
// itself a link and must write through it. The archive has to exist before the links are tried,
// and both links before the extractor runs.
constexpr DWORD kAllowUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE

std::string ScratchFolder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process identifier keeps concurrent runs apart; the final backslash lets callers append
    // names directly.
    const std::string folder = std::string(temp) + "varnel-links-" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void WriteText(const std::string& name, const std::string& text) {
    TFileStream f(name, fmCreate);
    f.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

std::string ReadText(const std::string& name) {
    TFileStream f(name, fmOpenRead | fmShareDenyNone);
    std::string text(static_cast<size_t>(f.Size()), '\0');
    f.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

bool MakeFolderLink(const std::string& link, const std::string& target) {
    if (!CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | kAllowUnprivileged))
        return false;
    // Success of the call is not enough: the new name must really be a reparse point, or the test
    // would run against no link.
    const DWORD attr = GetFileAttributesA(link.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

TEST(ExtractorLinks, AFolderLinkBelowTheTargetIsRefusedAndATargetLinkIsUsed) {
    const std::string dir = ScratchFolder();
    CreateDirectoryA((dir + "src").c_str(), nullptr);
    CreateDirectoryA((dir + "src\\docs").c_str(), nullptr);
    WriteText(dir + "src\\docs\\a.txt", "new");
    WriteText(dir + "src\\b.txt", "bee");
    WriteArchive(dir + "a.arc", {dir + "src"}, TWriterOptions{});
    CreateDirectoryA((dir + "outside").c_str(), nullptr);
    WriteText(dir + "outside\\a.txt", "kept");
    CreateDirectoryA((dir + "t").c_str(), nullptr);
    CreateDirectoryA((dir + "real").c_str(), nullptr);
    if (!MakeFolderLink(dir + "t\\docs", dir + "outside") || !MakeFolderLink(dir + "chosen", dir + "real"))
        GTEST_SKIP() << "this system makes no symbolic link for this user";

    std::unique_ptr<TExtractor> ex(TArchiverRoot::Create<TExtractor>(nullptr));
    ex->SetFileName(dir + "a.arc");
    ex->SetExtractPath(dir + "t\\");
    // With overwriting chosen, the existing outside\a.txt is no reason in itself to leave that
    // entry out.
    ex->SetRestoreAction(raOverwrite);
    // Lets extraction go on after the refused entry, so b.txt still arrives.
    ex->SetErrorAction(eaContinue);
    std::string refusal;
    ex->OnError = [&](TComponent*, const std::exception& e, const TFileEntry&, TErrorAction&) { refusal = e.what(); };
    ex->ExtractAll();
    EXPECT_EQ(refusal, "Refused entry \"docs\\a.txt\": " + dir + "t\\docs is a link; nothing is written through it");
    // The archived a.txt says "new", so a write through the link would show here.
    EXPECT_EQ(ReadText(dir + "outside\\a.txt"), "kept");
    EXPECT_EQ(ReadText(dir + "t\\b.txt"), "bee");

    ex->SetExtractPath(dir + "chosen\\");
    ex->ExtractAll();
    // Read through the real folder, which proves that the link was followed.
    EXPECT_EQ(ReadText(dir + "real\\docs\\a.txt"), "new");
}
