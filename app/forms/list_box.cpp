/*
 * Wraps the system list box, which itself holds the lines, so there is no second copy to keep in
 * step. Whole texts go in through SplitTextLines and come out through GetText, and the file
 * methods are built on that pair. Failures surface as exceptions.
 */
#include "app/forms/list_box.h"

#include "platform/exceptions.h"

std::vector<std::string> SplitTextLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t end = text.find('\0');
    if (end == std::string::npos) end = text.size();
    size_t pos = 0;
    while (pos < end) {
        size_t start = pos;
        while (pos < end && text[pos] != '\r' && text[pos] != '\n') ++pos;
        // A blank line yields an empty string, but a final line break adds no line after it: "a",
        // CR LF, CR LF, "b", CR LF gives "a", "" and "b". Empty text gives no lines.
        lines.push_back(text.substr(start, pos - start));
        // CR is tested before LF, so the pair is consumed as one break.
        if (pos < end && text[pos] == '\r') ++pos;
        if (pos < end && text[pos] == '\n') ++pos;
    }
    return lines;
}

TListBox::TListBox(TWinControl* parent) : TWinControl(parent) {
    color_ = clWindow;
    // Without a sort style the lines keep the order in which they are added, which reading and
    // writing a text depends on.
    CreateHandle("LISTBOX", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE);
}

int TListBox::Count() const { return static_cast<int>(SendMessageA(Handle(), LB_GETCOUNT, 0, 0)); }

std::string TListBox::Get(int index) const {
    if (index < 0 || index >= Count()) throw EListError(index);
    LRESULT length = SendMessageA(Handle(), LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // One extra byte for the terminator that the list box writes. The resize below removes it
    // again, or leaves an empty string if the call failed.
    std::string line(static_cast<size_t>(length) + 1, '\0');
    LRESULT copied = SendMessageA(Handle(), LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line.data()));
    line.resize(copied < 0 ? 0 : static_cast<size_t>(copied));
    return line;
}

void TListBox::Set(int index, const std::string& line) {
    if (index < 0 || index >= Count()) throw EListError(index);
    // The list box has no message to replace a line, so it is deleted and inserted anew. For the
    // last line the index then equals the count, which is still a valid place to insert.
    SendMessageA(Handle(), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendMessageA(Handle(), LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line.c_str()));
}

void TListBox::Add(const std::string& line) {
    SendMessageA(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void TListBox::Clear() { SendMessageA(Handle(), LB_RESETCONTENT, 0, 0); }

void TListBox::SetText(const std::string& text) {
    // Redrawing is off while the lines change, so a long text does not repaint the list at each
    // one.
    SendMessageA(Handle(), WM_SETREDRAW, FALSE, 0);
    Clear();
    for (const std::string& line : SplitTextLines(text)) Add(line);
    SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
}

std::string TListBox::GetText() const {
    std::string text;
    int count = Count();
    // The last line gets a break too, and since SplitTextLines adds nothing for it, the text can
    // be loaded back to the same lines.
    for (int i = 0; i < count; ++i) text += Get(i) + "\r\n";
    return text;
}

namespace {

// Closes a file handle without disturbing the caller's last error.
struct TFileHandle {
    HANDLE Handle;
    ~TFileHandle() {
        if (Handle != INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            CloseHandle(Handle);
            SetLastError(error);
        }
    }
};

}  // namespace

void TListBox::LoadFromFile(const std::string& fileName) {
    TFileHandle file{CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.Handle == INVALID_HANDLE_VALUE) throw EFOpenError(fileName);
    std::string text;
    char buffer[4096];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.Handle, buffer, sizeof buffer, &read, nullptr)) throw EReadError();
        // A successful read of zero bytes marks the end of the file.
        if (read == 0) break;
        text.append(buffer, read);
    }
    // The list is touched only once the whole file has been read, so a failed read leaves the old
    // lines in place.
    SetText(text);
}

void TListBox::SaveToFile(const std::string& fileName) const {
    // Collected before the file is created, because creating it empties an existing one.
    std::string text = GetText();
    TFileHandle file{CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr)};
    if (file.Handle == INVALID_HANDLE_VALUE) throw EFCreateError(fileName);
    DWORD written = 0;
    // An empty list leaves an empty file without a write. A write that stores fewer bytes than
    // asked counts as a failure.
    if (!text.empty() &&
        (!WriteFile(file.Handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
         written != text.size())) {
        throw EWriteError();
    }
}
