// A one-line progress bar on the terminal: percentage, rate and remaining time.
// Silent when standard error is not a terminal, so logs and pipes stay clean.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class TProgressBar {
public:
    explicit TProgressBar(std::string label);
    ~TProgressBar();
    TProgressBar(const TProgressBar&) = delete;
    TProgressBar& operator=(const TProgressBar&) = delete;

    // Raises EAbort when the user asked the program to stop (platform::StopRequested).
    void Update(int64_t done, int64_t total);
    // Clears the line so that the command's own output starts on a clean line.
    void Finish();

private:
    void Draw(int64_t done, int64_t total);

    std::string label_;
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

// "1.5 MiB", "312 KiB", "20 B".
std::string FormatBytes(double bytes);
// "1:05:09" or "4:02".
std::string FormatDuration(double seconds);
