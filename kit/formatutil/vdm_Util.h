#pragma once
// Small routines that several format libraries share: face orientation, id lookup in
// sorted arrays, running size totals, a sort permutation, value fills with the undefined
// marker, text fields and degree-of-freedom digits, and the release of set tables.
// Unless said otherwise none allocates or reports; pointers are not checked.
#include <cstdint>
#include <cstdio>

struct vis_IdTran;
struct vsy_HashTable;

// 1 when the face's node list (n entries) passes its three lowest node numbers s0 < s1 < s2
// (the first three entries of `sorted`, the face's nodes in ascending order) in the cyclic
// order s0, s2, s1 (the face runs the other way round than its sorted nodes); 0 otherwise,
// also when fewer than two of them are met or n is below 3. Decided by the first two of
// the three met along the list.
int vdm_UtilFaceReversed(int n, const int* face, const int* sorted);

// mode 0: count - 1; mode 1: the position (from 0) of id in the ascending array `ids`
// (bisection), -1 when absent; mode 2: mapped[that position], -1 when absent. Any other
// mode leaves the result unchanged.
void vdm_UtilIdLookup(int mode, int id, const int* ids, const int* mapped, int count, int* result);

// Running totals of entity and value counts, one counter or two or three side by side.
// mode 0: total += size; mode 1: when base is negative it becomes the current total, then
// total += size - base; mode 2: total = size. Any other mode changes nothing.
void vdm_UtilSizeAccum1(int mode, std::int64_t size, std::int64_t* base, std::int64_t* total);
void vdm_UtilSizeAccum(int mode, std::int64_t size1, std::int64_t size2, std::int64_t* base1,
                       std::int64_t* base2, std::int64_t* total1, std::int64_t* total2);
void vdm_UtilSizeAccum3(int mode, std::int64_t size1, std::int64_t size2, std::int64_t size3,
                        std::int64_t* base1, std::int64_t* base2, std::int64_t* base3,
                        std::int64_t* total1, std::int64_t* total2, std::int64_t* total3);

// count fields read as "%<width>d" (or "%<width>le") read them one after the other, in the C
// locale: white space before a field is passed over, then at most width characters form its
// number (one sign, digits; for reals a '.', an exponent and "inf" or "nan" as from_chars
// takes them). Returns how many fields were read before the first that is not a number; the
// values of the fields not read stay as they were. end (when given) receives where reading
// stopped.
int vdm_UtilScanInts(const char* text, int width, int count, int* values, const char** end = nullptr);
int vdm_UtilScanReals(const char* text, int width, int count, double* values, const char** end = nullptr);

// The qualifier keywords of a result's text ("Phase=3,RotorSpeed=1.5e2"): for each keyword
// i of vis_CompQualName (0 "Phase" .. 12 "Step"), types[i] its value type (1 integer, 2
// real) and found[i] 0, or 1 when the keyword stands in the text directly followed by '=';
// then the value up to the next ',' (at most 255 characters) is read as a decimal integer
// into integers[i] or as a real into reals[i] (single precision). A value that does not
// read as a number leaves its output unchanged.
enum { VDM_NUMKEYVALUES = 13 };
void vdm_UtilParseKeyValues(const char* text, int* found, int* types, int* integers, float* reals);

// Sorts n keys ascending and fills perm with their former positions in key order
// (perm[i] = where the i-th smallest key stood).
void vdm_UtilIota(int n, int* keys, int* perm);

// Fills n values of a dataset type (4 bytes for types 1 to 3, 8 for 4 and 6, 16 for 7;
// other types nothing) with zeros, or with all bits set (the undefined marker) when
// `undefined` is non-zero.
void vdm_UtilFillData(void* buffer, std::int64_t n, int datatype, int undefined);
// n 8-byte words set to all bits, then the word after them to 0: the buffer holds n + 1
// words. Returns n.
std::int64_t vdm_UtilFillUndef8(void* buffer, std::int64_t n);
// Values with all bits set (undefined) become 0.
void vdm_UtilUndefToZerod(double* values, std::int64_t n);
void vdm_UtilUndefToZerof(float* values, std::int64_t n);

// Reads up to min(length, 256) bytes from the start of the file and rewinds it: code 0 when
// at least one byte was read, the first is not 0 and every byte is 0, a tab, a line feed,
// a carriage return or printable (32 .. 126); otherwise SYS_ERROR_FORMAT (12).
void vdm_FileCheckText(std::FILE* file, std::int64_t length, int* code);
// The field (at most `length` characters, ending early at a 0 byte, a line feed or a
// carriage return, and at most 256) without leading and trailing blanks; text holds 257
// bytes.
void vdm_UtilTrimText(const char* field, int length, char* text);
// Flag d - 1 (d = 1 .. 6) is set for each decimal digit d among the six lowest digits of
// the code (123456 sets all six); other digits are passed over. flags[6] are cleared first.
void vdm_UtilDofDigits(int code, int* flags);

// The model's text dataset ("PARAMETER.HOL.T", identifier 1013) of length words of 4 bytes:
// the title in 80 characters, then the program, its release, the time and the date in 16
// characters each, every field padded with zero bytes (144 bytes). Returns 1 when written,
// 0 (nothing written) when the buffer holds fewer bytes.
int vdm_UtilModelTexts(void* data, std::int64_t length, const char* title, const char* program, const char* release,
                       const char* time, const char* date);

// Ends every set of the table with its user property, then the table.
void vdm_UtilFreeObjHash(vsy_HashTable* table);
// Reports (name, SYS_ERROR_OPERATION, "Undefined element connection, element= %d,
// index= %d, node= %d") with the element's user id from the translation (the index itself
// without one) and returns SYS_ERROR_OPERATION.
int vdm_UtilErrUndefConnect(vis_IdTran* elemids, int index, int node, const char* name);
