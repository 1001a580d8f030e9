// Watches the wizard from outside while it installs, the way Windows judges a window:
// Windows calls a window "not responding" once it has not answered
// SendMessageTimeout(WM_NULL, SMTO_ABORTIFHUNG) for five seconds, so this probe sends
// exactly that, over and over, and times each answer. Beside each answer it notes
// whether the window takes input (IsWindowEnabled) and how far the gauge is filled,
// read from the screen: the gauge is drawn on its page and has no window of its own
// to ask, and the screen is what the user sees move.
//
//   busy_window_probe CAPTION X Y WIDTH HEIGHT MAX_LATENCY_MS
//
// X Y WIDTH HEIGHT: the gauge in the window's client coordinates. The probe waits for
// a visible top-level window with that exact caption, samples it until it is gone,
// prints one line per sample and a summary, and fails (exit code 1) unless during the
// copy (the gauge part filled, or moving while a message waited):
//  - the gauge was seen at two fill widths at least (it moved);
//  - the window was disabled whenever it was seen part filled;
//  - the window answered twice at least, and no message waited MAX_LATENCY_MS or
//    longer.
// While a message waits, the gauge is watched: when the copy ends during the wait,
// the wait counts up to the gauge's last move, since what the run does after the
// copy (and the window system when the window goes) is not the copy.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr DWORD kGiveUpMs = 5000;  // Windows' own threshold for "not responding"
constexpr DWORD kWaitForWindowMs = 60000;
constexpr DWORD kWatchAtMostMs = 120000;
constexpr DWORD kSamplePauseMs = 20;

struct TSearch {
    std::string Caption;
    HWND Found = nullptr;
};

BOOL CALLBACK MatchCaption(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<TSearch*>(data);
    char text[512] = {};
    // The caption as the window system keeps it: asking the window could block on it.
    if (IsWindowVisible(window) && GetWindowTextA(window, text, sizeof text) && search->Caption == text) {
        search->Found = window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForWindow(const std::string& caption) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kWaitForWindowMs) {
        TSearch search{caption};
        EnumWindows(MatchCaption, reinterpret_cast<LPARAM>(&search));
        if (search.Found) return search.Found;
        Sleep(10);
    }
    return nullptr;
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

int Brightness(DWORD pixel) { return (pixel & 0xFF) + ((pixel >> 8) & 0xFF) + ((pixel >> 16) & 0xFF); }

// The gauge's fill in pixels along its first inner row (above its percentage text),
// -1 while the gauge is not on the screen: its top edge must be drawn (one shade of
// grey) and that row must hold the bar's dark pixels, then the background's light ones.
int GaugeFill(HWND window, const RECT& gauge) {
    POINT origin{gauge.left, gauge.top};
    if (!ClientToScreen(window, &origin)) return -1;
    const int width = gauge.right - gauge.left;
    HDC screen = GetDC(nullptr);
    if (!screen) return -1;
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP rows = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    int fill = -1;
    if (rows && bits) {
        HGDIOBJ old = SelectObject(memory, rows);
        if (BitBlt(memory, 0, 0, width, 2, screen, origin.x, origin.y, SRCCOPY)) {
            GdiFlush();
            const auto* edge = static_cast<const DWORD*>(bits);
            const DWORD* inner = edge + width + 1;
            bool sound = Brightness(edge[0]) >= 64 && Brightness(edge[0]) <= 3 * 255 - 64;
            for (int x = 1; x < width - 1 && sound; ++x) sound = (edge[x] & 0xFFFFFF) == (edge[0] & 0xFFFFFF);
            int dark = 0;
            bool lightSeen = false;
            for (int x = 0; x < width - 2 && sound; ++x) {
                const int brightness = Brightness(inner[x]);
                if (brightness < 64 && !lightSeen) {
                    ++dark;
                } else if (brightness > 3 * 255 - 64) {
                    lightSeen = true;
                } else {
                    sound = false;
                }
            }
            if (sound) fill = dark;
        }
        SelectObject(memory, old);
        DeleteObject(rows);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return fill;
}

struct TSample {
    double At = 0;
    int Fill = -1;
    bool Enabled = false;
    bool Answered = false;
    double Latency = 0;
    // How long the message waited while the copy went on.
    double WaitWhileCopying = 0;
    bool AnsweredWhileCopying = false;
};

struct TMessage {
    HWND Window;
    bool Answered = false;
};

DWORD WINAPI SendNull(void* data) {
    auto* message = static_cast<TMessage*>(data);
    DWORD_PTR result = 0;
    message->Answered =
        SendMessageTimeoutA(message->Window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kGiveUpMs, &result) != 0;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: busy_window_probe CAPTION X Y WIDTH HEIGHT MAX_LATENCY_MS\n");
        return 2;
    }
    const std::string caption = argv[1];
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const RECT gauge{x, y, x + std::atoi(argv[4]), y + std::atoi(argv[5])};
    const double maxLatency = std::atof(argv[6]);
    const int full = gauge.right - gauge.left - 2;
    auto copying = [full](int fill) { return fill > 0 && fill < full; };

    HWND window = WaitForWindow(caption);
    if (!window) {
        std::printf("FAIL: no visible window '%s'\n", caption.c_str());
        return 1;
    }
    std::vector<TSample> samples;
    // Every part-filled width the gauge was seen at.
    std::set<int> fills;
    LARGE_INTEGER start, now;
    QueryPerformanceCounter(&start);
    const DWORD watchStart = GetTickCount();
    while (IsWindow(window) && GetTickCount() - watchStart < kWatchAtMostMs) {
        TSample sample;
        sample.Fill = GaugeFill(window, gauge);
        sample.Enabled = IsWindowEnabled(window) != FALSE;
        TMessage message{window};
        LARGE_INTEGER sent, moved, answered;
        QueryPerformanceCounter(&sent);
        moved = sent;
        HANDLE sender = CreateThread(nullptr, 0, SendNull, &message, 0, nullptr);
        if (!sender) {
            std::printf("FAIL: no thread to send from\n");
            return 1;
        }
        int fill = sample.Fill;
        while (WaitForSingleObject(sender, 5) == WAIT_TIMEOUT) {
            const int seen = GaugeFill(window, gauge);
            if (seen != fill && seen >= 0) {
                fill = seen;
                if (copying(seen)) fills.insert(seen);
                QueryPerformanceCounter(&moved);
            }
        }
        QueryPerformanceCounter(&answered);
        CloseHandle(sender);
        sample.Answered = message.Answered;
        sample.At = Milliseconds(start, sent);
        sample.Latency = Milliseconds(sent, answered);
        const int after = IsWindow(window) ? GaugeFill(window, gauge) : -1;
        sample.AnsweredWhileCopying = sample.Answered && copying(after);
        if (copying(sample.Fill)) fills.insert(sample.Fill);
        if (copying(after)) fills.insert(after);
        sample.WaitWhileCopying = sample.AnsweredWhileCopying ? sample.Latency : Milliseconds(sent, moved);
        samples.push_back(sample);
        Sleep(kSamplePauseMs);
    }
    QueryPerformanceCounter(&now);

    int copyingSamples = 0, enabledWhileCopying = 0, answeredWhileCopying = 0;
    double worst = 0, worstAnywhere = 0;
    for (const TSample& s : samples) {
        std::printf("sample %8.1f ms  gauge %4d/%d  %s  %s %7.1f ms, %7.1f ms of it while copying\n", s.At, s.Fill,
                    full, s.Enabled ? "enabled " : "disabled", s.Answered ? "answered in" : "UNANSWERED after",
                    s.Latency, s.WaitWhileCopying);
        if (s.Latency > worstAnywhere) worstAnywhere = s.Latency;
        // Sent during the copy, or the copy went on while it waited.
        if (!copying(s.Fill) && s.WaitWhileCopying <= 0) continue;
        ++copyingSamples;
        if (s.Enabled && copying(s.Fill)) ++enabledWhileCopying;
        if (s.AnsweredWhileCopying) ++answeredWhileCopying;
        if (s.WaitWhileCopying > worst) worst = s.WaitWhileCopying;
    }
    std::printf("watched %.0f ms: %zu samples, %d while copying at %zu gauge widths, %d of them answered while "
                "copying, %d with the window enabled; longest wait while copying %.1f ms (longest anywhere %.1f ms)\n",
                Milliseconds(start, now), samples.size(), copyingSamples, fills.size(), answeredWhileCopying,
                enabledWhileCopying, worst, worstAnywhere);
    bool pass = true;
    if (fills.size() < 2) {
        std::printf("FAIL: the gauge was not seen moving (the copy was too short to watch?)\n");
        pass = false;
    }
    if (enabledWhileCopying > 0) {
        std::printf("FAIL: the window took input while copying\n");
        pass = false;
    }
    if (answeredWhileCopying < 2 || worst >= maxLatency) {
        std::printf("FAIL: the window did not answer in time while copying (%d answers, longest wait %.1f ms, "
                    "limit %.0f ms)\n",
                    answeredWhileCopying, worst, maxLatency);
        pass = false;
    }
    std::printf(pass ? "PASS\n" : "");
    return pass ? 0 : 1;
}
