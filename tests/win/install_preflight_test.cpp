// Paths the installation cannot make are refused before anything is written. Each
// file is written as <folder>\~<tag>.tmp\<name> and what it replaces is kept as
// <name>.~<tag>.bak, so both the longest path and the staging folder must fit: a
// table of targets one character either side of each limit, and on the accepted
// side the very names the installation makes, made here through the same ANSI calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/install/preflight.h"
#include "win/temp_folder.h"

namespace {

constexpr size_t kLongestPath = MAX_PATH - 1;
constexpr size_t kLongestFolder = MAX_PATH - 13;
// As the installation makes them; "~" + tag + ".tmp\" and ".~" + tag + ".bak" alike.
const std::string kTag = "vhe1A4012345678";
const size_t kExtra = kTag.size() + 6;

// A folder below base whose full text (with its final backslash) is length long,
// made of levels short enough for any file system.
std::string FolderOfLength(const std::string& base, size_t length) {
    std::string folder = base;
    while (folder.size() < length) {
        const size_t left = length - folder.size();
        // A level of one character and its backslash at least.
        const size_t level = left > 100 ? 60 : left - 1;
        folder += std::string(level, 'd') + "\\";
    }
    return folder;
}

struct TCase {
    const char* What;
    // The file's full path less its extra length, and the length of its name.
    size_t PathPlusExtra;
    size_t Name;
    bool Accepted;
};

// With a name of one character the staging folder meets its limit first.
const TCase kCases[] = {
    {"a path that reaches the limit", kLongestPath, 40, true},
    {"a path one character longer", kLongestPath + 1, 40, false},
    {"a staging folder that reaches the folder limit", kLongestFolder + 1, 1, true},
    {"a staging folder one character longer", kLongestFolder + 2, 1, false},
};

bool MakeAsTheInstallationDoes(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    const std::string folder = path.substr(0, slash + 1), name = path.substr(slash + 1);
    const std::string staging = folder + "~" + kTag + ".tmp\\";
    const std::string backup = path + ".~" + kTag + ".bak";
    bool made = true;
    // The earlier file, the new one beside it in the staging folder, the earlier one
    // set aside and the new one moved into its place.
    HANDLE earlier = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    made = made && earlier != INVALID_HANDLE_VALUE;
    if (earlier != INVALID_HANDLE_VALUE) CloseHandle(earlier);
    made = made && CreateDirectoryA(staging.c_str(), nullptr);
    HANDLE staged =
        CreateFileA((staging + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    made = made && staged != INVALID_HANDLE_VALUE;
    if (staged != INVALID_HANDLE_VALUE) CloseHandle(staged);
    made = made && MoveFileA(path.c_str(), backup.c_str());
    made = made && MoveFileA((staging + name).c_str(), path.c_str());
    return made;
}

TEST(InstallPreflight, RefusesPathsTheSystemCannotMake) {
    TTempFolder scratch("varnel-preflight");
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.What);
        const size_t pathLength = c.PathPlusExtra - kExtra;
        const std::string folder = FolderOfLength(scratch.path(), pathLength - c.Name);
        const std::string path = folder + std::string(c.Name, 'n');
        ASSERT_EQ(path.size(), pathLength);
        // An earlier file is there, so the backup counts, and the drive has room.
        const std::vector<TPlannedFile> files{{scratch.path() + "short.txt", 10}, {path, 10}};
        TRoom room;
        const auto refused = CheckBeforeInstalling(scratch.path(), files, false, kTag, room);
        if (c.Accepted) {
            EXPECT_FALSE(refused) << refused->LogText;
            // The folders are the installation's to make; the names it makes in them
            // are what the limit is about.
            for (size_t i = 0; i < folder.size(); ++i)
                if (folder[i] == '\\') CreateDirectoryA(folder.substr(0, i).c_str(), nullptr);
            EXPECT_TRUE(MakeAsTheInstallationDoes(path)) << "error " << GetLastError();
        } else {
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->Message, "Cesta k souboru " + path +
                                            " by byla del\232\355, ne\236 syst\351m dovoluje. Zvolte krat\232\355 "
                                            "c\355lovou cestu.");
            EXPECT_NE(refused->LogText.find(path + " would be longer than the system allows"), std::string::npos)
                << refused->LogText;
        }
    }
}

// What the path limit protects: past it the staged file cannot be made, so an
// installation that went ahead would stop half way. Windows refuses a path of
// MAX_PATH characters already; Wine one character later, which is what runs here.
TEST(InstallPreflight, PathsPastTheLimitCannotBeMade) {
    TTempFolder scratch("varnel-preflight");
    const std::string folder = FolderOfLength(scratch.path(), MAX_PATH + 1 - kExtra - 40);
    for (size_t i = 0; i < folder.size(); ++i)
        if (folder[i] == '\\') CreateDirectoryA(folder.substr(0, i).c_str(), nullptr);
    EXPECT_FALSE(MakeAsTheInstallationDoes(folder + std::string(40, 'n')));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

// The room a file takes is what it adds to the drive: a file that replaces one of
// the same size needs none, and the files checked one by one as the copy comes to
// them add up to the same refusal as the check beforehand.
TEST(InstallPreflight, RoomCountsOffReplacedFilesAndAddsUpEntryByEntry) {
    TTempFolder scratch("varnel-preflight");
    const std::string old = scratch.path() + "old.bin";
    HANDLE file = CreateFileA(old.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    const std::string bytes(10000, 'x');
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);

    TEntryChecks checks(scratch.path(), kTag);
    ASSERT_FALSE(checks.Check(scratch.path() + "a.txt", 10, std::nullopt));
    const TRoom measured = checks.Room();
    ASSERT_GT(measured.Free, 0);
    const int64_t half = measured.Free / 2;
    // Replacing a file of the same size: no room taken.
    EXPECT_FALSE(checks.Check(old, 10000, 10000));
    EXPECT_EQ(checks.Room().Needed, measured.Needed);
    EXPECT_FALSE(checks.Check(scratch.path() + "b.bin", half, std::nullopt));
    const auto& refused = checks.Check(scratch.path() + "c.bin", half + measured.Cluster, std::nullopt);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Message.find("Na disku nen\355 dost m\355sta pro instalaci do "), 0u) << refused->Message;
    // Once refused, it stays so.
    EXPECT_TRUE(checks.Check(scratch.path() + "d.txt", 1, std::nullopt));

    // Beforehand: the existing file's size counts off what its replacement needs.
    // Margins of 32 MB either way: other programs write to this drive meanwhile.
    constexpr int64_t kMargin = 32 << 20;
    const std::string big = scratch.path() + "big.bin";
    file = CreateFileA(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = 2 * kMargin;
    SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
    TRoom room;
    const int64_t large = measured.Free + kMargin;
    EXPECT_FALSE(CheckBeforeInstalling(scratch.path(), {{big, large}}, false, kTag, room))
        << room.Needed << " of " << room.Free;
    EXPECT_TRUE(CheckBeforeInstalling(scratch.path(), {{scratch.path() + "new.bin", large}}, false, kTag, room));
}

}  // namespace
