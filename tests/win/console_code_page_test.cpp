// The archive tool switches a console to the ANSI code page while it runs, and gives
// the console its own code pages back afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/locale_text.h"

namespace {

constexpr UINT kOemCzech = 852;

// Runs this test again in a process of its own with a new console; its exit code is
// gtest's.
DWORD RunInNewConsole() {
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return ~0u;
    std::string command = std::string("\"") + self + "\" --gtest_filter=AnsiConsoleScope.*";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                        &startup, &process))
        return ~0u;
    DWORD code = ~0u;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST(AnsiConsoleScope, ConsoleSpeaksTheAnsiCodePageWhileItLives) {
    if (GetConsoleOutputCP() == 0) {
        // Output to a pipe, as under the test runner: no console to switch here.
        EXPECT_EQ(RunInNewConsole(), 0u);
        return;
    }
    const UINT output = GetConsoleOutputCP(), input = GetConsoleCP();
    ASSERT_TRUE(SetConsoleOutputCP(kOemCzech));
    ASSERT_TRUE(SetConsoleCP(kOemCzech));
    {
        const platform::TAnsiConsoleScope scope;
        EXPECT_EQ(GetConsoleOutputCP(), GetACP());
        EXPECT_EQ(GetConsoleCP(), GetACP());
    }
    EXPECT_EQ(GetConsoleOutputCP(), kOemCzech);
    EXPECT_EQ(GetConsoleCP(), kOemCzech);
    SetConsoleOutputCP(output);
    SetConsoleCP(input);
}

TEST(AnsiConsoleScope, WithoutConsoleNothingChanges) {
    if (GetConsoleOutputCP() != 0) GTEST_SKIP() << "runs where the output is no console";
    const platform::TAnsiConsoleScope scope;
    EXPECT_EQ(GetConsoleOutputCP(), 0u);
}

}  // namespace
