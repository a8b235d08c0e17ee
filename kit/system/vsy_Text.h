#pragma once
// Small text operations of the kit on NUL-terminated byte texts and fixed-length fields
// (n-character buffers that may hold trailing blanks or zero bytes and need not be
// terminated), number recognition, and UTF-8 <-> 16-bit unit conversion. Blanks for
// trimming are the space, line feed and carriage return (a tab is text). Case mapping is
// ASCII only; numbers are read in the C locale. Nothing here reports errors; only
// vsy_StringDup and vsy_StringKeepName allocate.
#include <cstdint>

// In place: lower-case ASCII letters made upper case; every `from` replaced by `to`; every
// 'D' replaced by 'E' (Fortran exponents); trailing blanks cut.
void vsy_StringUpper(char* text);
void vsy_StringReplaceChar(char* text, char from, char to);
void vsy_StringDToE(char* text);
void vsy_StringTrimRight(char* text);
// Length without trailing blanks; number of leading blanks (the whole length for a blank text).
void vsy_StringTrimLength(const char* text, int* length);
void vsy_StringLeadBlank(const char* text, int* count);
// n blanks and a terminator at position n (the buffer holds n + 1 bytes); returns n.
int vsy_StringBlank(char* buffer, int n);
// The n-character field filled with blanks, then the text's first min(length, n)
// characters copied into it; no terminator.
void vsy_StringPadCopy(const char* text, int n, char* field);
// The field's n characters (up to a zero byte) without trailing blanks, terminated; returns
// the length.
int vsy_StringCopyTrim(const char* field, int n, char* text);
// Cuts the trailing blanks and zero bytes of an n-character buffer and terminates it (the
// buffer holds n + 1 bytes); returns the length.
int vsy_StringTrimBlankNull(char* buffer, int n);
// The field's n characters (up to a zero byte) without leading and trailing blanks,
// terminated; a field of blanks only is copied unchanged.
void vsy_StringCopyStrip(const char* field, char* text, int n);
// At most n characters (stopping after the terminator) and always a terminator at
// position n: the buffer holds n + 1 bytes.
void vsy_StringCopyLen(const char* text, int n, char* buffer);
// Into a buffer of n bytes, always terminated: a longer text is cut to n - 1 characters.
// Names of kit objects are kept this way with n = 81.
void vsy_StringCopyN(const char* text, char* buffer, int n);
// A copy of the text in a block of its own from vsy_Malloc (the caller frees it with
// vsy_Free); null when the allocation fails.
char* vsy_StringDup(const char* text);
// Keeps a kit object's name: the 81-byte buffer is allocated through vsy_Malloc on first use,
// then the text (null: empty) is copied as by vsy_StringCopyN. Returns 0, or
// SYS_ERROR_MEMORY when the buffer cannot be allocated (nothing changes).
int vsy_StringKeepName(char** name, const char* text);
// The file name cut at the '.' of its extension (a '.' of a folder name is not one); a name
// without extension is copied whole. The output holds as much as the input.
void vsy_StringCutExtension(const char* fileName, char* text);
// 0 when the texts are equal ignoring case, 1 otherwise.
int vsy_StringCaseCmp(const char* a, const char* b);
// 1 when the first n characters agree ignoring case, or both texts end together before n;
// n of 0 or less compares the whole texts.
int vsy_StringNCaseEqual(const char* a, const char* b, int n);
// flag 1 when the text, after one optional sign, is one or more decimal digits that end at
// the terminator or at a carriage return.
void vsy_StringIsInteger(const char* text, int* flag);
// Reads the run of decimal digits (at most 12) at text[*position] and moves the position
// past them. Returns 1 with the value; 0 (value 0, position kept) when no digit stands
// there; 2 with value 0 when the run does not fit an int (longer than twelve digits: the
// position moves by twelve).
int vsy_StringReadInt(const char* text, int* position, int* value);
// Squeezes a blank-separated text into at most n characters without blanks: word m of w
// keeps its first n/w characters (one more for the first n mod w words), and the room
// that short words leave goes, character by character, to later words. A text that fits
// (or n = 0) only loses its blanks. out holds n + 1 bytes (or the text's length + 1).
void vsy_StringAbbrev(const char* text, int n, char* out);

// printf-style formatting into a buffer of `size` bytes in the C locale (a '.' before the
// decimals whatever the user's locale); the text is cut to fit. Returns the length the
// whole text has.
int vsy_StringFormat(char* buffer, int size, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Number kinds of vsy_StringParseNumber.
enum { VSY_NUMBER_EMPTY = 0, VSY_NUMBER_INTEGER = 1, VSY_NUMBER_TEXT = 3, VSY_NUMBER_REAL = 4 };
// Recognises a number: optional leading sign, digits, one '.', an exponent introduced by
// E, e, D or d with an optional sign; a blank ends it. Kind 1 integer (integer and real
// set; an integer beyond the int range is kind 4 with its real value and integer 0), 4
// real (real set, integer 0), 0 empty text, 3 anything else (a quoted item too). A text
// without a digit before its end (a lone sign, a leading blank) leaves all outputs
// unwritten, as does a text that stops being a number in the middle (kind 3, values kept),
// while "1e" gives kind 3 with both values 0. Texts whose normalised form exceeds 127
// characters are kind 3.
void vsy_StringParseNumber(const char* text, int quoted, int* kind, int* integer, double* real);

// UTF-8 into at most n - 1 16-bit units and a terminating 0. Returns the units stored with
// the terminator (n when the buffer filled), or 0 for an empty text, a missing buffer,
// n <= 0 or a byte 0x80..0xBF (or 0xFE, 0xFF) where a character must start. Characters
// beyond 0xFFFF keep the low 16 bits of their code point; a sequence cut by the text's
// end gives a 0 unit.
int vsy_Utf8ToWide(const char* text, std::uint16_t* buffer, int n);
// Each unit as one, two or three bytes, terminated. When the buffer fills, the text is cut
// after its last whole character, the rest of the buffer is zeroed and the result is n;
// otherwise the bytes stored with the terminator. 0 for an empty text, a missing buffer or
// n <= 0.
int vsy_WideToUtf8(const std::uint16_t* wide, char* buffer, int n);
