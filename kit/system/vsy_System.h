#pragma once
// The kit's lowest services: copy, fill and zero loops over typed arrays, byte order, heap
// sorts with companion arrays, bisection, the growth rule of large index arrays and digit
// codes. None reports through the error handler; the growth operations give
// SYS_ERROR_MEMORY in their error output. Pointers are not checked; counts of zero or
// less do nothing. Element counts of copies, fills and swaps are 64-bit, so that whole
// datasets can be handled in one call.
// Allocation and error reporting: kit/system/vsy_Error.h.
#include <cstdint>

// Copies: source, destination, count.
void vsy_ByteCopy(const void* source, void* destination, std::int64_t n);
void vsy_IntCopy(const int* source, int* destination, std::int64_t n);
void vsy_FloatCopy(const float* source, float* destination, std::int64_t n);
void vsy_LongCopy(const std::int64_t* source, std::int64_t* destination, std::int64_t n);
void vsy_DoubleCopy(const double* source, double* destination, std::int64_t n);
// Narrows to single precision; magnitudes not above 1e-37 become 0, magnitudes beyond the
// single-precision range become infinite.
void vsy_DoubleToFloat(const double* source, float* destination, std::int64_t n);
// The values in reverse order; source and destination may be the same array.
void vsy_IntReverse(const int* source, int* destination, std::int64_t n);

// Fills and zeros: buffer, count (, value).
void vsy_ByteFill(void* buffer, std::int64_t n, int value);
void vsy_IntFill(int* buffer, std::int64_t n, int value);
void vsy_FloatFill(float* buffer, std::int64_t n, float value);
void vsy_LongFill(std::int64_t* buffer, std::int64_t n, std::int64_t value);
void vsy_DoubleFill(double* buffer, std::int64_t n, double value);
void vsy_ByteZero(void* buffer, std::int64_t n);
void vsy_ShortZero(short* buffer, std::int64_t n);
void vsy_IntZero(int* buffer, std::int64_t n);
void vsy_DoubleZero(double* buffer, std::int64_t n);
// The m values of each of n entities, taken at the 0-based entity positions from the source,
// into consecutive groups of m of the destination.
void vsy_DoubleGather(int m, const double* source, std::int64_t n, const int* positions, double* destination);
// Zeros n values of data types 1-3 (4 bytes), 4 and 6 (8), 7 (16) or 14 (3); the buffer is
// left untouched for every other type.
void vsy_TypeZero(void* buffer, std::int64_t n, int dataType);
// Bytes per value of a kit data type: 1, 2, 3 four; 4, 6, 8, 10 eight; 5 one; 7 sixteen;
// 9 two; 14 three. The output is not written for any other type.
void vsy_DataTypeSize(int dataType, int* size);

// Byte order: the machine's code, 1 for little-endian (0 otherwise).
void vsy_ByteOrder(int* code);
// Reverse the bytes of every whole 4-byte (8-byte) word of a buffer of nbytes bytes.
void vsy_Swap4(void* buffer, std::int64_t nbytes);
void vsy_Swap8(void* buffer, std::int64_t nbytes);
// Guess from one ordinary value read from a file whether the file's bytes must be swapped:
// 1 swap, 0 keep, -1 undecided.
int vsy_IntNeedSwap(int value);
int vsy_FloatNeedSwap(float value);
int vsy_DoubleNeedSwap(double value);
// 1 when every exponent bit is set (infinity or not a number).
int vsy_FloatNotFinite(float value);
int vsy_DoubleNotFinite(double value);

// Heap sorts, ascending, in place (equal keys end in the order of the classic heap sort).
void vsy_SortInt(int n, int* values);
void vsy_SortFloat(int n, float* values);
void vsy_SortIntWithInt(int n, int* keys, int* companions);
void vsy_SortDoubleWithInt(int n, double* keys, int* companions);
// By text, bytes compared as unsigned characters.
void vsy_SortStringWithInt(int n, char** texts, int* companions);
// Position (0-based) of an element equal to key in an ascending array, -1 when absent.
void vsy_IntBinarySearch(int n, const int* values, int key, int* position);

// Growth of index arrays so that index n is valid. When n exceeds the capacity c the new
// capacity is the larger of 1.1 c and min(N + 50000, 2N), N = max(n, 10000), at most
// INT_MAX; otherwise it becomes exactly n. The array (null: allocated) is reallocated to
// capacity/8 + 1 bytes (bits), capacity + 1 bytes, shorts or ints. error is 0, or
// SYS_ERROR_MEMORY when the allocation fails, or SYS_ERROR_VALUE for a negative n; on
// failure the array and the capacity are kept. New entries are not cleared.
void vsy_GrowBits(int n, int* capacity, unsigned char** array, int* error);
// The capacity the rule gives for index n from capacity c (n itself when n <= c).
int vsy_GrowCapacity(int n, int capacity);
void vsy_GrowChars(int n, int* capacity, char** array, int* error);
void vsy_GrowShorts(int n, int* capacity, short** array, int* error);
void vsy_GrowInts(int n, int* capacity, int** array, int* error);
// Next bucket count of the integer-keyed hash tables: n + n/2, plus 1 when even (at most
// INT_MAX).
void vsy_HashGrowSize(int n, int* size);

// Digit codes (123456 names degrees of freedom 1 to 6):
// flags[0..n-1] cleared, then each non-zero digit d among the n lowest decimal digits of
// |code| sets flags[d-1] (digits above n are ignored).
void vsy_DigitsToFlags(int n, int code, int* flags);
// The digit code of the set flags, their numbers ascending from the most significant digit.
void vsy_FlagsToDigits(int n, const int* flags, int* code);
// ints[i] = bit i of mask (0 beyond bit 31); mask = OR of ints[i] << i for i < min(n, 32).
void vsy_BitsToInts(int n, int mask, int* ints);
void vsy_IntsToBits(int n, const int* ints, int* mask);
// The flags of a digit code (each replaced by 1 - flag when invert is non-zero) as a mask.
void vsy_DigitsToMask(int invert, int n, int code, int* mask);
