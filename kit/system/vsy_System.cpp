/*
 * Provides the kit's low-level array helpers: copying, filling and zeroing with 64-bit counts,
 * byte-order detection and swapping, heap sorts that can carry a second array along, binary
 * search, the growth rule for reallocated arrays, and conversions between decimal digit codes,
 * flag arrays and bit masks. The bulk operations do nothing for a count of zero or less, and the
 * typed copy and zero helpers, like the data-type zeroing, also do nothing when the byte count
 * would overflow. The swap-guessing helpers compare a value with its byte-swapped form and return
 * 1, 0 or -1 for swap, keep or undecided.
 */
#include "kit/system/vsy_System.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kit/system/vsy_Error.h"

// memmove lets source and destination overlap.
void vsy_ByteCopy(const void* source, void* destination, std::int64_t n)
{
    if (n > 0)
        std::memmove(destination, source, static_cast<std::size_t>(n));
}

namespace {

template <typename T>
void Copy(const T* source, T* destination, std::int64_t n)
{
    // The bound keeps n * sizeof(T) from overflowing size_t; such counts copy nothing.
    if (n > 0 && static_cast<std::uint64_t>(n) <= SIZE_MAX / sizeof(T))
        std::memmove(destination, source, static_cast<std::size_t>(n) * sizeof(T));
}

template <typename T>
void Fill(T* buffer, std::int64_t n, T value)
{
    for (std::int64_t i = 0; i < n; ++i)
        buffer[i] = value;
}

template <typename T>
void Zero(T* buffer, std::int64_t n)
{
    if (n > 0 && static_cast<std::uint64_t>(n) <= SIZE_MAX / sizeof(T))
        std::memset(buffer, 0, static_cast<std::size_t>(n) * sizeof(T));
}

} // namespace

void vsy_IntCopy(const int* source, int* destination, std::int64_t n) { Copy(source, destination, n); }
void vsy_FloatCopy(const float* source, float* destination, std::int64_t n) { Copy(source, destination, n); }
void vsy_LongCopy(const std::int64_t* source, std::int64_t* destination, std::int64_t n) { Copy(source, destination, n); }
void vsy_DoubleCopy(const double* source, double* destination, std::int64_t n) { Copy(source, destination, n); }

void vsy_DoubleToFloat(const double* source, float* destination, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = source[i];
        // Magnitudes up to 1e-37, both signs, become +0.0f; for example -5e-38 gives 0.0f.
        destination[i] = std::fabs(v) <= 1.0e-37 ? 0.0f : static_cast<float>(v);
    }
}

// Both ends are read before either is written, so source and destination may be the same array;
// for odd n the middle entry is copied once when i meets j (n = 3 swaps 0 and 2, then copies 1).
void vsy_IntReverse(const int* source, int* destination, std::int64_t n)
{
    for (std::int64_t i = 0, j = n - 1; i <= j; ++i, --j) {
        const int a = source[i];
        const int b = source[j];
        destination[i] = b;
        destination[j] = a;
    }
}

void vsy_ByteFill(void* buffer, std::int64_t n, int value)
{
    if (n > 0)
        std::memset(buffer, value, static_cast<std::size_t>(n));
}
void vsy_IntFill(int* buffer, std::int64_t n, int value) { Fill(buffer, n, value); }
void vsy_FloatFill(float* buffer, std::int64_t n, float value) { Fill(buffer, n, value); }
void vsy_LongFill(std::int64_t* buffer, std::int64_t n, std::int64_t value) { Fill(buffer, n, value); }
void vsy_DoubleFill(double* buffer, std::int64_t n, double value) { Fill(buffer, n, value); }
void vsy_ByteZero(void* buffer, std::int64_t n) { Zero(static_cast<unsigned char*>(buffer), n); }
void vsy_ShortZero(short* buffer, std::int64_t n) { Zero(buffer, n); }
void vsy_IntZero(int* buffer, std::int64_t n) { Zero(buffer, n); }
void vsy_DoubleZero(double* buffer, std::int64_t n) { Zero(buffer, n); }

// Each entry has m values: position p copies source[p*m] to source[p*m+m-1], so with m = 3 and
// positions {2} destination gets source[6..8].
void vsy_DoubleGather(int m, const double* source, std::int64_t n, const int* positions, double* destination)
{
    for (std::int64_t i = 0; i < n; ++i)
        for (int k = 0; k < m; ++k)
            destination[i * m + k] = source[static_cast<std::int64_t>(positions[i]) * m + k];
}

// Only codes 1-4, 6, 7 and 14 zero anything; other codes leave the buffer as it is, and the bound
// keeps n * width from overflowing.
void vsy_TypeZero(void* buffer, std::int64_t n, int dataType)
{
    std::int64_t width;
    switch (dataType) {
    case 1:
    case 2:
    case 3:
        width = 4;
        break;
    case 4:
    case 6:
        width = 8;
        break;
    case 7:
        width = 16;
        break;
    case 14:
        width = 3;
        break;
    default:
        return;
    }
    if (n > 0 && n <= INT64_MAX / width)
        vsy_ByteZero(buffer, n * width);
}

// An unknown code leaves *size unchanged, so the caller's initial value is the result then.
void vsy_DataTypeSize(int dataType, int* size)
{
    switch (dataType) {
    case 1:
    case 2:
    case 3:
        *size = 4;
        break;
    case 4:
    case 6:
    case 8:
    case 10:
        *size = 8;
        break;
    case 5:
        *size = 1;
        break;
    case 7:
        *size = 16;
        break;
    case 9:
        *size = 2;
        break;
    case 14:
        *size = 3;
        break;
    default:
        break;
    }
}

// Stores 1 in a 32-bit word and reads its lowest-addressed byte: 1 on a little-endian machine, 0
// on a big-endian one.
void vsy_ByteOrder(int* code)
{
    const std::uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    *code = first == 1 ? 1 : 0;
}

namespace {

// Reverses the bytes of each W-byte word; with W = 4 and nbytes = 10 bytes 0..7 are swapped and
// bytes 8 and 9 stay as they are.
template <int W>
void SwapWords(void* buffer, std::int64_t nbytes)
{
    auto* p = static_cast<unsigned char*>(buffer);
    // Only whole words: a partial last word would reach past the buffer.
    for (std::int64_t at = 0; at + W <= nbytes; at += W)
        for (int i = 0; i < W / 2; ++i) {
            const unsigned char t = p[at + i];
            p[at + i] = p[at + W - 1 - i];
            p[at + W - 1 - i] = t;
        }
}

template <typename T>
T Swapped(T value)
{
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i) {
        const unsigned char t = b[i];
        b[i] = b[sizeof(T) - 1 - i];
        b[sizeof(T) - 1 - i] = t;
    }
    T out;
    std::memcpy(&out, b, sizeof(T));
    return out;
}

// Returns 1 when the value is non-finite; otherwise it compares the natural-log distances from
// magnitude 1 of the value and of its swapped form, and the closer one wins. A difference under 10
// (a factor of about 22000) gives -1. A zero or non-finite swapped form counts as infinitely far,
// so the result is then 0.
template <typename T>
int RealNeedSwap(T value)
{
    if (!std::isfinite(value))
        return 1;
    if (value == 0)
        return -1;
    const T swapped = Swapped(value);
    const double a = std::fabs(std::log(std::fabs(static_cast<double>(value))));
    const double b = (!std::isfinite(swapped) || swapped == 0)
                         ? HUGE_VAL
                         : std::fabs(std::log(std::fabs(static_cast<double>(swapped))));
    if (std::fabs(b - a) < 10.0)
        return -1;
    return a > b ? 1 : 0;
}

} // namespace

void vsy_Swap4(void* buffer, std::int64_t nbytes) { SwapWords<4>(buffer, nbytes); }
void vsy_Swap8(void* buffer, std::int64_t nbytes) { SwapWords<8>(buffer, nbytes); }

// Swaps when the byte-swapped value has the smaller magnitude: 16777216 swaps to 1, giving 1, and
// ties give 0. Widening to 64 bits lets llabs take INT_MIN without overflow.
int vsy_IntNeedSwap(int value)
{
    if (value == 0)
        return -1;
    const std::int64_t read = value;
    const std::int64_t swapped = Swapped(value);
    return std::llabs(swapped) < std::llabs(read) ? 1 : 0;
}

int vsy_FloatNeedSwap(float value) { return RealNeedSwap(value); }
int vsy_DoubleNeedSwap(double value) { return RealNeedSwap(value); }

int vsy_FloatNotFinite(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    // An all-ones exponent field means infinity or NaN.
    return (bits & 0x7F800000u) == 0x7F800000u ? 1 : 0;
}

int vsy_DoubleNotFinite(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull ? 1 : 0;
}

namespace {

// No-op hooks, so the same heap sort serves sorts without a companion array.
struct NoCompanion
{
    void take(std::int64_t) {}
    void put(std::int64_t) {}
    void move(std::int64_t, std::int64_t) {}
};

// Repeats every move of the sort on a second array at the same 1-based index; take and put hold
// the entry of the element being sifted.
struct IntCompanion
{
    int* c; // 1-based
    int held = 0;
    void take(std::int64_t i) { held = c[i]; }
    void put(std::int64_t i) { c[i] = held; }
    void move(std::int64_t to, std::int64_t from) { c[to] = c[from]; }
};

// The classic in-place heap sort on positions 1..n; the order of equal keys is part of the
// kit's behaviour (ordered iterations of the hash tables rely on it).
template <typename T, typename Less, typename Companion>
void HeapSort(int n, T* values, Less less, Companion companion)
{
    if (n <= 1)
        return;
    // Shifting the pointer gives 1-based indexing, so the children of i are 2i and 2i+1.
    T* a = values - 1;
    // While l > 1 the loop builds the heap, sifting down from l = n/2 downward; after that, each
    // pass moves the largest value to a[r] and shrinks r, which leaves values in ascending order.
    std::int64_t l = n / 2 + 1;
    std::int64_t r = n;
    for (;;) {
        T t;
        if (l > 1) {
            --l;
            t = a[l];
            companion.take(l);
        } else {
            t = a[r];
            companion.take(r);
            a[r] = a[1];
            companion.move(r, 1);
            // With one entry left, the held element goes to the front and the sort ends.
            if (--r == 1) {
                a[1] = t;
                companion.put(1);
                return;
            }
        }
        std::int64_t i = l;
        std::int64_t j = 2 * l;
        while (j <= r) {
            // Follows the larger child.
            if (j < r && less(a[j], a[j + 1]))
                ++j;
            // A held value equal to the child stops the sift, which fixes where equal keys end up.
            if (!less(t, a[j]))
                break;
            a[i] = a[j];
            companion.move(i, j);
            i = j;
            j = 2 * j;
        }
        a[i] = t;
        companion.put(i);
    }
}

template <typename T>
bool Less(const T& x, const T& y)
{
    return x < y;
}

bool TextLess(const char* x, const char* y)
{
    return std::strcmp(x, y) < 0; // compares as unsigned char
}

} // namespace

void vsy_SortInt(int n, int* values) { HeapSort(n, values, Less<int>, NoCompanion{}); }
void vsy_SortFloat(int n, float* values) { HeapSort(n, values, Less<float>, NoCompanion{}); }

void vsy_SortIntWithInt(int n, int* keys, int* companions)
{
    // The companion pointer is shifted to match the sort's 1-based indexing.
    HeapSort(n, keys, Less<int>, IntCompanion{companions - 1});
}

void vsy_SortDoubleWithInt(int n, double* keys, int* companions)
{
    HeapSort(n, keys, Less<double>, IntCompanion{companions - 1});
}

void vsy_SortStringWithInt(int n, char** texts, int* companions)
{
    HeapSort(n, texts, TextLess, IntCompanion{companions - 1});
}

// Requires values in ascending order; -1 means absent, and with duplicate keys any matching
// position may come back. 64-bit bounds keep lo + hi from overflowing.
void vsy_IntBinarySearch(int n, const int* values, int key, int* position)
{
    *position = -1;
    std::int64_t lo = 0;
    std::int64_t hi = static_cast<std::int64_t>(n) - 1;
    while (lo <= hi) {
        const std::int64_t mid = (lo + hi) / 2;
        if (key < values[mid])
            hi = mid - 1;
        else if (key > values[mid])
            lo = mid + 1;
        else {
            *position = static_cast<int>(mid);
            return;
        }
    }
}

// When n fits, the result is n itself. Otherwise it is the larger of 1.1 times the capacity and
// min(b + 50000, 2b), with b = max(n, 10000), capped at INT_MAX. For n = 12000 and capacity 11000
// this gives 24000; for n = 100000 and capacity 90000 it gives 150000.
int vsy_GrowCapacity(int n, int capacity)
{
    if (n <= capacity)
        return n;
    const std::int64_t big = n > 10000 ? n : 10000;
    const std::int64_t m = big + 50000 < 2 * big ? big + 50000 : 2 * big;
    const double tenth = 1.1 * static_cast<double>(capacity);
    const double chosen = tenth > static_cast<double>(m) ? tenth : static_cast<double>(m);
    return chosen >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(chosen);
}

namespace {

// The kit's growth rule for arrays indexed by node or element number.
void Grow(int n, int* capacity, void** array, int* error, std::size_t bytesPerEntry, bool bits)
{
    if (n < 0) {
        *error = SYS_ERROR_VALUE;
        return;
    }
    const std::int64_t next = vsy_GrowCapacity(n, *capacity);
    // Entries 0..next are kept, hence next + 1; a bit array needs next/8 + 1 bytes, e.g. 3001
    // bytes for 24000 bits.
    const std::size_t bytes = bits ? static_cast<std::size_t>(next / 8 + 1)
                                   : static_cast<std::size_t>(next + 1) * bytesPerEntry;
    void* grown = vsy_Realloc(*array, bytes);
    if (!grown) {
        // The array and its capacity stay as they were: the caller may go on using them.
        *error = SYS_ERROR_MEMORY;
        return;
    }
    *array = grown;
    *capacity = static_cast<int>(next);
    *error = 0;
}

template <typename T>
void GrowTyped(int n, int* capacity, T** array, int* error, bool bits)
{
    void* p = *array;
    Grow(n, capacity, &p, error, sizeof(T), bits);
    *array = static_cast<T*>(p);
}

} // namespace

void vsy_GrowBits(int n, int* capacity, unsigned char** array, int* error) { GrowTyped(n, capacity, array, error, true); }
void vsy_GrowChars(int n, int* capacity, char** array, int* error) { GrowTyped(n, capacity, array, error, false); }
void vsy_GrowShorts(int n, int* capacity, short** array, int* error) { GrowTyped(n, capacity, array, error, false); }
void vsy_GrowInts(int n, int* capacity, int** array, int* error) { GrowTyped(n, capacity, array, error, false); }

void vsy_HashGrowSize(int n, int* size)
{
    // About 1.5 n, made odd: n = 10 gives 15 and n = 4 gives 7.
    std::int64_t s = static_cast<std::int64_t>(n) + n / 2;
    if (s % 2 == 0)
        ++s;
    *size = s > INT_MAX ? INT_MAX : static_cast<int>(s);
}

// Each non-zero decimal digit d of |code| sets flags[d-1]; at most n digits are read, from the
// lowest one. Code 132 with n = 3 sets all three flags, while with n = 2 only the 2 is used. The
// 64-bit value lets INT_MIN be negated.
void vsy_DigitsToFlags(int n, int code, int* flags)
{
    for (int i = 0; i < n; ++i)
        flags[i] = 0;
    std::int64_t rest = code < 0 ? -static_cast<std::int64_t>(code) : code;
    for (int i = 0; i < n && rest != 0; ++i, rest /= 10) {
        const int d = static_cast<int>(rest % 10);
        // A digit beyond the flags would write past the caller's array.
        if (d != 0 && d <= n)
            flags[d - 1] = 1;
    }
}

// Appends the digit i+1 of each set flag in order, so flags {1,0,1} give 13; a code above INT_MAX
// is stopped at INT_MAX.
void vsy_FlagsToDigits(int n, const int* flags, int* code)
{
    std::int64_t value = 0;
    for (int i = 0; i < n; ++i) {
        if (!flags[i])
            continue;
        value = value * 10 + (i + 1);
        if (value > INT_MAX) {
            value = INT_MAX;
            break;
        }
    }
    *code = static_cast<int>(value);
}

void vsy_BitsToInts(int n, int mask, int* ints)
{
    // The unsigned copy keeps the shifts of a negative mask well defined; entries from 32 onward
    // get 0.
    const auto bits = static_cast<std::uint32_t>(mask);
    for (int i = 0; i < n; ++i)
        ints[i] = i < 32 ? static_cast<int>((bits >> i) & 1u) : 0;
}

// Bit i is ints[i] shifted by i; entries from 32 onward are ignored.
void vsy_IntsToBits(int n, const int* ints, int* mask)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < n && i < 32; ++i)
        bits |= static_cast<std::uint32_t>(ints[i]) << i;
    *mask = static_cast<int>(bits);
}

void vsy_DigitsToMask(int invert, int n, int code, int* mask)
{
    int flags[32];
    // n is clamped to 0..32 to fit the local array. With n = 4 and code 31 the flags are
    // {1,0,1,0}, giving mask 5, or mask 10 when inverted.
    const int m = n < 0 ? 0 : (n > 32 ? 32 : n);
    vsy_DigitsToFlags(m, code, flags);
    if (invert)
        for (int i = 0; i < m; ++i)
            flags[i] = 1 - flags[i];
    vsy_IntsToBits(m, flags, mask);
}
