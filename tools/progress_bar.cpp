/*
 * Draws a single, constantly rewritten status line on standard error and turns byte counts and
 * seconds into short text. Update is the entry point: it first honours a stop request, then drops
 * calls that come too soon, and passes the rest to Draw. The drawn_ flag links them: Draw sets it,
 * and Finish clears the line only when it is set, so the destructor may call Finish again.
 */
#include "tools/progress_bar.h"

#include <cstdio>

#include "platform/exceptions.h"
#include "platform/exit_cleanup.h"
#include "tools/cli.h"

namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

std::string FormatBytes(double bytes) {
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    // Stops at TiB, the last unit in the table. For example, 1536 is divided once and prints as
    // "1.5 KiB".
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

std::string FormatDuration(double seconds) {
    const long total = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

TProgressBar::TProgressBar(std::string label)
    : label_(std::move(label)), enabled_(IsTerminal(2)), start_(std::chrono::steady_clock::now()) {}

TProgressBar::~TProgressBar() { Finish(); }

void TProgressBar::Update(int64_t done, int64_t total) {
    // Every command reports here after each block: where Ctrl-C is no signal that
    // ends the process (Windows), this is where the operation stops and unwinds.
    if (platform::StopRequested()) throw EAbort();
    // Tested after the stop request, so that a run with redirected output can be stopped too.
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first and the final report are drawn even within the interval.
    if (drawn_ && now - lastDraw_ < kRedrawInterval && done < total) return;
    lastDraw_ = now;
    Draw(done, total);
}

void TProgressBar::Draw(int64_t done, int64_t total) {
    const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    const int filled = static_cast<int>(fraction * kBarWidth);
    std::string bar(static_cast<size_t>(filled), '#');
    // Pads the bar, or cuts it to its width when done exceeds total.
    bar.resize(kBarWidth, '-');
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string rate = "--";
    std::string left = "--:--";
    // Too early a rate would be meaningless.
    if (seconds > 0.2 && done > 0) {
        const double perSecond = static_cast<double>(done) / seconds;
        rate = FormatBytes(perSecond) + "/s";
        left = FormatDuration(static_cast<double>(total - done) / perSecond);
    }
    std::fprintf(stderr, "\r%s [%s] %3d%%  %s  %s left\x1b[K", label_.c_str(), bar.c_str(),
                 static_cast<int>(fraction * 100), rate.c_str(), left.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void TProgressBar::Finish() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r\x1b[K");
    std::fflush(stderr);
    drawn_ = false;
}
