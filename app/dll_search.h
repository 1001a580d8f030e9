// Keeps the loader from picking up DLLs planted beside the installer (which usually
// lies in a downloads folder): libraries that are not imported statically load from
// the system folder only.
#pragma once

void RestrictDllSearchToSystemFolder();
