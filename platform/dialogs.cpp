/*
 * Sends each dialog to the installed hook if there is one, otherwise to the native port. The four
 * dialog functions wrap their parameters in a DialogRequest and try AskDialogHook first, so a hook
 * sees the request before any window or terminal is touched. Date decoding is plain arithmetic and
 * uses no hook.
 */
#include "platform/dialogs.h"

#include <cmath>

#include "platform/dialogs_native.h"

namespace platform {

namespace {

DialogHook& Hook() {
    static DialogHook hook;
    return hook;
}

}  // namespace

// The old hook is handed back so that the caller can restore it, as ScopedDialogHook does.
DialogHook SetDialogHook(DialogHook hook) {
    DialogHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

bool AskDialogHook(const DialogRequest& request, DialogAnswer& answer) {
    if (!Hook()) return false;
    answer = Hook()(request);
    return true;
}

int ShowMessageBox(const MessageBoxParams& params) {
    DialogRequest request;
    request.Kind = DialogKind::MessageBox;
    // The request only points at the caller's parameters, so a hook must copy what it wants to
    // keep after returning.
    request.MessageBox = &params;
    DialogAnswer answer;
    if (AskDialogHook(request, answer)) return answer.Result;
    return native::ShowMessageBox(params);
}

int RunInputQuery(const InputQueryParams& params, std::string& value) {
    DialogRequest request;
    request.Kind = DialogKind::InputQuery;
    request.Input = &params;
    request.Value = value;
    DialogAnswer answer;
    if (AskDialogHook(request, answer)) {
        // The edit box hands back what its read buffer holds, nothing more.
        if (answer.Result > 0) value = answer.Value.substr(0, kMaxInputLength);
        return answer.Result;
    }
    return native::RunInputQuery(params, value);
}

int RunOverwriteDialog(const OverwriteDialogParams& params) {
    DialogRequest request;
    request.Kind = DialogKind::Overwrite;
    request.Overwrite = &params;
    DialogAnswer answer;
    if (AskDialogHook(request, answer)) return answer.Result;
    return native::RunOverwriteDialog(params);
}

int RunContinueDialog(const ContinueDialogParams& params) {
    DialogRequest request;
    request.Kind = DialogKind::Continue;
    request.Continue = &params;
    DialogAnswer answer;
    if (AskDialogHook(request, answer)) return answer.Result;
    return native::RunContinueDialog(params);
}

std::string FormatSizeAndDate(int32_t size, double date) {
    return native::FormatSizeAndDate(size, date);
}

bool DecodeDateTime(double date, DateTimeFields& f) {
    constexpr double kMaxDate = 2958466.0;  // 10000-01-01
    // On false, f is left as it was; NaN and infinities end here too.
    if (!std::isfinite(date) || date >= kMaxDate || date <= -693594.0) return false;  // year 1
    double whole = std::trunc(date);
    // The fraction counts forward from midnight even below zero: -1.25 is day -1 at 06:00.
    long long ms = std::llround(std::fabs(date - whole) * 86400000.0);
    if (ms >= 86400000) ms = 86399999;  // a fraction that rounds up to the next day stays in this one

    // Days since 1970-01-01, then the civil date (H. Hinnant's days-to-civil).
    long long z = static_cast<long long>(whole) - 25569 + 719468;
    // z counts days from 0000-03-01, and an era is 400 years. For 45000.5, z is 738899, era 5, doe
    // 8414, yoe 23 and doy 14, giving 2023-03-15 12:00.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Years start in March here, which puts the leap day last; five months from March or from
    // August span 153 days.
    long long mp = (5 * doy + 2) / 153;
    long long day = doy - (153 * mp + 2) / 5 + 1;
    long long month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year.
    long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    f.Year = static_cast<int>(year);
    f.Month = static_cast<int>(month);
    f.Day = static_cast<int>(day);
    f.Hour = static_cast<int>(ms / 3600000);
    f.Minute = static_cast<int>(ms / 60000 % 60);
    f.Second = static_cast<int>(ms / 1000 % 60);
    f.Millisecond = static_cast<int>(ms % 1000);
    return true;
}

}  // namespace platform
