// The product's group in the current user's Start-menu programs folder.
#pragma once

#include <functional>
#include <string>

class TInstallTransaction;
class TShellLink;

// The "Programs" value of the current user's shell folders; false (and the output
// unchanged) when the key or the value is missing.
bool GetProgramsFolder(std::string& folder);
// Creates the folder (one level) unless it exists; true when it exists afterwards.
// Through the transaction when one is given.
bool EnsureFolder(const std::string& path, TInstallTransaction* transaction = nullptr);
// Deletes every file of the folder, whatever its attributes; files that refuse to
// go and sub-folders stay. With a transaction the files are set aside instead, to be
// deleted when the installation is whole; a read-only file, which a deletion would
// leave, stays then too.
void EmptyFolderOfFiles(const std::string& folder, TInstallTransaction* transaction = nullptr);
// The same through the transaction, for the Start-menu group: only plain files (no
// link, no read-only file), each looked at through a handle of its own.
void EmptyGroupOfPlainFiles(const std::string& folder, TInstallTransaction& transaction);
// Rebuilds the group "Varnel HTML Editor" with its four shortcuts into targetFolder
// (which ends with a backslash). Failures of single shortcuts are reported by
// SaveLink and do not stop the others. The programs folder and the group are opened
// as themselves: when either is a link (or missing), the group is left alone and each
// shortcut is reported as one that could not be saved. note, when assigned, gets a line per shortcut.
// With a transaction every change to the group is recorded and can be undone.
void CreateStartMenuShortcuts(TShellLink& link, const std::string& targetFolder, const std::string& productTitle,
                              const std::function<void(const std::string&)>& note = {},
                              TInstallTransaction* transaction = nullptr);
