#pragma once
// Whether the program can reach a library of the output-database API by name. The API consists
// of several shared libraries of the analysis program, and readers check that each of them is
// present before they open a database, so that a missing installation ends with a clear
// message rather than a failed open. This stand-in is linked into the program: it answers for
// the libraries the API is made of. Tests replace the answer to act out a missing library.
#include <string>

using odb_LibraryLookup = bool (*)(const std::wstring& name);

// True when the library of the API with that file name is available.
bool odb_libraryFound(const std::wstring& name);
// Replaces the answer of odb_libraryFound (null: the stand-in's own); returns the one before.
// Process-wide, not locked.
odb_LibraryLookup odb_setLibraryLookup(odb_LibraryLookup lookup);
