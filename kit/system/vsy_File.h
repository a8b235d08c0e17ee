#pragma once
// Files, directories and paths for the kit. Names are UTF-8 texts; paths the kit composes
// use '/', and the path helpers accept both '/' and '\' as separators. Nothing here
// reports errors: failures show in the results, and callers report them (SYS_ERROR_FILE
// with the name in the detail).
#include <cstddef>
#include <cstdio>

// Bytes of a buffer that holds any path the system opens: 4,095 bytes and the terminator. A
// library keeps its file names in buffers of at least this size and refuses, saying that it
// is too long, a name it composes that would not fit (the system could not open it either).
enum { VSY_PATH_BYTES = 4096 };

// Opens a file by UTF-8 name with a C stdio mode ("rb", "w", "a+", ...); null when the name
// or the mode is empty or not UTF-8 at its start, or the file cannot be opened. Every format
// library opens its files here. 64-bit positions: qplatform::streamSeek/streamTell.
std::FILE* vsy_FileOpen(const char* path, const char* mode);
// Opens a file that a deck or a companion name gives: the path as written, and when no file
// has that name, the first entry of its folder ("./" without one) whose name equals the
// path's last component with the case of ASCII letters ignored; the path buffer (`size`
// bytes) then receives that entry's path. Null (the buffer unchanged) when neither opens.
std::FILE* vsy_FileOpenAnyCase(char* path, std::size_t size, const char* mode);

// A scratch file for a library that keeps a disk cache of its input: a new, empty file with a
// name of its own in the system's temporary folder, named after the last component of the
// hint and ending in the suffix, removed on Ctrl+C too. Its name goes into a buffer of size
// bytes and its clean-up slot into *slot (release both with vsy_FileScratchRemove). Returns
// 0, or 1 when the file cannot be made (name empty).
int vsy_FileScratch(const char* hint, const char* suffix, char* name, std::size_t size, int* slot);
// Removes a scratch file made by vsy_FileScratch; 1 when it could not be removed.
int vsy_FileScratchRemove(const char* name, int slot);

// A directory listing, entry by entry in the order the system gives.
struct vsy_Dir;
// Starts a listing of the directory (a trailing separator is allowed); null for a null or
// empty name or a directory that cannot be read.
vsy_Dir* vsy_DirOpen(const char* directory);
// The next entry's name ("." and ".." included), valid until the next call; null at the end.
const char* vsy_DirNext(vsy_Dir* listing);
// Ends the listing and frees it: 0, or -1 for a null listing or a failed close.
int vsy_DirClose(vsy_Dir* listing);
// flag 0 when the directory can be listed, 1 when not.
void vsy_DirCheck(const char* directory, int* flag);
// Creates the directory; flag 0 when created, 1 when not (also when it exists).
void vsy_DirCreate(const char* path, int* flag);
// One level of a directory as a new array of texts (each from vsy_Malloc), in byte order of
// the names: which = 0 the entries that are not directories, which = 1 the sub-directories
// without "." and "..". A directory that cannot be listed, a listing without such entries
// or a failed allocation gives count 0 and a null array. Release with vsy_ArgvFree.
void vsy_DirList(const char* directory, int which, int* count, char*** array);
// Frees n texts of a string array and the array itself (null entries and a null array
// are allowed).
void vsy_ArgvFree(int n, char** array);

// The directory, a '/' and the name into a buffer of size bytes (no separator is added after
// a directory that ends with one; an empty directory gives the name alone). Returns 0, or 1
// with an empty text when the path does not fit.
int vsy_PathJoin(const char* directory, const char* name, char* path, std::size_t size);
// Position of the last '/' or '\' of the path, -1 when none.
void vsy_PathSplitIndex(const char* path, int* index);
// flag 0 when the path starts with '/' or, being longer than two characters, has ':' at
// position 1 and '\' at position 2 (a drive path); else 1 (an empty path is relative).
void vsy_PathIsRelative(const char* path, int* flag);
