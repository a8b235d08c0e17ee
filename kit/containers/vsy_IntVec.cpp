/*
 * Integer, float and double vectors addressed by index that grow on demand, plus a bit vector. The
 * three number vectors share templates over their record type; each public function passes its
 * record and a VecNames set, so errors are reported under that function's own names. A vector
 * starts with no array and length -1. Def makes a zero-filled array, and Set and Append grow it by
 * doubling through Expand. maxindex records the highest index set, which tells Append, Count, Copy
 * and the equality tests where the data ends. Indexes below first are refused by Set and read as 0
 * by Get; first is 1 unless SetParami makes it 0.
 */
#include "kit/containers/vsy_IntVec.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kit/system/vsy_Error.h"

// The three number vectors are one design over their element type; the templates below
// hold it once, each public operation names the record and the names it reports under.

namespace {

// The names a number vector reports errors under: object for a failed creation, the others for the
// operation each is named after. Def's name also covers Def reached through Expand, Set or Copy.
struct VecNames
{
    const char* object;
    const char* def;
    const char* set;
    const char* expand;
    const char* setparami;
};

const VecNames kIntNames = {"IntVec", "vsy_IntVecDef", "vsy_IntVecSet", "vsy_IntVec_Expand", "vsy_IntVecSetParami"};
const VecNames kFltNames = {"FltVec", "vsy_FltVecDef", "vsy_FltVecSet", "vsy_FltVec_Expand", "vsy_FltVecSetParami"};
const VecNames kDblNames = {"DblVec", "vsy_DblVecDef", "vsy_DblVecSet", "vsy_DblVec_Expand", "vsy_DblVecSetParami"};

template <class V>
void Construct(V* v, const VecNames& names)
{
    // Begin passes the allocation result straight in, so a null record here means that allocation
    // failed.
    if (!v) {
        vsy_ErrorReport(names.object, SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    v->ierr = 0;
    v->first = 1;
    v->maxindex = -1;
    // Length -1 marks a vector that was never defined; Copy from such a vector gives an empty
    // target.
    v->length = -1;
    v->elements = nullptr;
}

template <class V>
V* Begin(const VecNames& names)
{
    V* v = static_cast<V*>(vsy_Malloc(sizeof(V)));
    Construct(v, names);
    return v;
}

template <class V>
void End(V* v)
{
    if (!v)
        return;
    vsy_Free(v->elements);
    vsy_Free(v);
}

// The element type (int, float or double), read from the record's elements field so that one
// template serves all three vectors.
template <class V>
using ElementOf = typename std::remove_pointer<decltype(V::elements)>::type;

// A fresh array of n + 1 zeros (none for n below 0). On failure: no array, length 0.
template <class V>
void Def(V* v, int n, const VecNames& names)
{
    // The old array is freed before the new one is requested, so a failed Def leaves the vector
    // empty rather than unchanged.
    vsy_Free(v->elements);
    v->elements = nullptr;
    v->maxindex = -1;
    // n + 1 is computed in 64 bits so that n = INT_MAX cannot overflow, and a length above INT_MAX
    // is treated as an allocation failure. Def(v, 10) gives length 11, indexes 0..10.
    const std::int64_t length = n < 0 ? 0 : static_cast<std::int64_t>(n) + 1;
    auto* elements = static_cast<ElementOf<V>*>(length <= INT_MAX ? vsy_MallocArray(length, sizeof(ElementOf<V>)) : nullptr);
    if (!elements) {
        v->length = 0;
        v->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(names.def, SYS_ERROR_MEMORY, "Malloc vec");
        return;
    }
    std::memset(elements, 0, static_cast<std::size_t>(length) * sizeof(ElementOf<V>));
    v->elements = elements;
    v->length = static_cast<int>(length);
}

// Makes the index addressable: without an array, Def with the index; otherwise the length
// doubles until it exceeds the index (an empty array grows to index + 1), at most INT_MAX.
// False when the index stays beyond the length.
template <class V>
bool Expand(V* v, int index, const VecNames& names)
{
    if (index < v->length)
        return true;
    // Def zero-fills index + 1 elements; the comparison after it tells whether that allocation
    // worked.
    if (!v->elements) {
        Def(v, index, names);
        return index < v->length;
    }
    // A length below 1 would never double, so growth starts from index + 1. Example: length 11,
    // index 30: n goes 11, 22, 44, so the array becomes 44 elements and elements 11..43 are
    // zeroed.
    std::int64_t n = v->length < 1 ? static_cast<std::int64_t>(index) + 1 : v->length;
    while (n <= index)
        n *= 2;
    // Because of the cap, index INT_MAX is never below n, so that case takes the failure path
    // without calling realloc.
    if (n > INT_MAX)
        n = INT_MAX;
    auto* grown = index < n ? static_cast<ElementOf<V>*>(vsy_ReallocArray(v->elements, n, sizeof(ElementOf<V>))) : nullptr;
    if (!grown) {
        v->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(names.expand, SYS_ERROR_MEMORY, "Realloc vec");
        return false;
    }
    // New elements are zeroed so that Get reads 0 for anything not set, the same as beyond the
    // end.
    std::memset(grown + v->length, 0, static_cast<std::size_t>(n - v->length) * sizeof(ElementOf<V>));
    v->elements = grown;
    v->length = static_cast<int>(n);
    return true;
}

template <class V>
void SetParami(V* v, int type, int value, const VecNames& names)
{
    // Only type 1 exists. Value 1 makes index 0 the first usable index; any other value makes it
    // 1. Stored elements do not move.
    if (type != 1) {
        v->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(names.setparami, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    v->first = value == 1 ? 0 : 1;
}

template <class V>
void Clear(V* v)
{
    // Zeroes the whole length and forgets maxindex but keeps the array, so later Sets up to the
    // old length need no allocation.
    if (v->elements && v->length > 0)
        std::memset(v->elements, 0, static_cast<std::size_t>(v->length) * sizeof(ElementOf<V>));
    v->maxindex = -1;
}

template <class V, class T>
void Set(V* v, int index, T value, const VecNames& names)
{
    // An index below first (any negative index, or 0 when first is 1) is refused before any
    // growth.
    if (index < v->first) {
        v->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(names.set, SYS_ERROR_VALUE, "idx= %d", index);
        return;
    }
    // Expand has already reported a failure; this reports it again under the set name.
    if (!Expand(v, index, names)) {
        v->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(names.set, SYS_ERROR_MEMORY, "Realloc vec");
        return;
    }
    v->elements[index] = value;
    if (index > v->maxindex)
        v->maxindex = index;
}

// Gives 0 below first and at or past the length. Inside the length, unset elements are 0 because
// Def, Expand and Clear zero-fill. The bound is the length, not maxindex.
template <class V, class T>
void Get(const V* v, int index, T* value)
{
    *value = index >= v->first && index < v->length ? v->elements[index] : T(0);
}

// Writes just after the highest set index, or at first when nothing is set. With first 1 and
// indexes 1..3 set, the next append goes to 4.
template <class V, class T>
void Append(V* v, T value, const VecNames& names)
{
    // The highest set index is below the length (at most INT_MAX), so + 1 cannot overflow.
    Set(v, v->maxindex < 0 ? v->first : v->maxindex + 1, value, names);
}

template <class V>
ElementOf<V>* Pointer(V* v)
{
    // Points at index first, so with first 1 pointer[0] is element 1. Null when there is no array
    // or the length does not reach first.
    return v->elements && v->length >= v->first ? v->elements + v->first : nullptr;
}

template <class V>
void Copy(V* v, const V* source, const VecNames& names)
{
    // Copying a vector onto itself would free the source inside Def.
    if (v == source)
        return;
    // The target gets the source's length. If Def fails, the target keeps its old first and has
    // maxindex -1.
    Def(v, source->length - 1, names);
    if (!v->elements)
        return;
    v->first = source->first;
    v->maxindex = source->maxindex;
    // Copies indexes 0..maxindex, including element 0 when first is 1; the rest stays zero from
    // Def.
    if (source->maxindex >= 0)
        std::memcpy(v->elements, source->elements, static_cast<std::size_t>(source->maxindex + 1) * sizeof(ElementOf<V>));
}

} // namespace

// ---------------------------------------------------------------- vsy_IntVec

vsy_IntVec* vsy_IntVecBegin() { return Begin<vsy_IntVec>(kIntNames); }
void vsy_IntVec_Construct(vsy_IntVec* vec) { Construct(vec, kIntNames); }
void vsy_IntVecEnd(vsy_IntVec* vec) { End(vec); }
void vsy_IntVecDef(vsy_IntVec* vec, int n) { Def(vec, n, kIntNames); }
void vsy_IntVecSetParami(vsy_IntVec* vec, int type, int value) { SetParami(vec, type, value, kIntNames); }
void vsy_IntVecClear(vsy_IntVec* vec) { Clear(vec); }
void vsy_IntVecSet(vsy_IntVec* vec, int index, int value) { Set(vec, index, value, kIntNames); }
void vsy_IntVecGet(vsy_IntVec* vec, int index, int* value) { Get(vec, index, value); }
void vsy_IntVecAppend(vsy_IntVec* vec, int value) { Append(vec, value, kIntNames); }
void vsy_IntVecMaxIndex(vsy_IntVec* vec, int* index) { *index = vec->maxindex; }
void vsy_IntVecGetPtr(vsy_IntVec* vec, int** pointer) { *pointer = Pointer(vec); }
int* vsy_IntVecPtr(vsy_IntVec* vec) { return Pointer(vec); }
void vsy_IntVecCopy(vsy_IntVec* vec, vsy_IntVec* source) { Copy(vec, source, kIntNames); }
// Grows to cover the index and returns no result; a failure shows only in ierr.
void vsy_IntVec_Expand(vsy_IntVec* vec, int index) { Expand(vec, index, kIntNames); }

// Adds amount to the element at index, with an unset index counting as 0. An index below first
// reads 0, and then Set refuses it.
void vsy_IntVecInc(vsy_IntVec* vec, int index, int amount)
{
    int value = 0;
    vsy_IntVecGet(vec, index, &value);
    // Wraps like the machine's addition instead of overflowing.
    value = static_cast<int>(static_cast<unsigned>(value) + static_cast<unsigned>(amount));
    vsy_IntVecSet(vec, index, value);
}

// Counts non-zero elements from first to maxindex; a vector with nothing set gives 0.
void vsy_IntVecCount(vsy_IntVec* vec, int* count)
{
    int n = 0;
    for (int i = vec->first; i <= vec->maxindex; ++i)
        if (vec->elements[i] != 0)
            ++n;
    *count = n;
}

void vsy_IntVecExpand(vsy_IntVec* vec, int n)
{
    // Nothing is done for a negative target or one already inside the array.
    if (n < 0 || n < vec->length)
        return;
    if (!Expand(vec, n, kIntNames)) {
        vec->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("vsy_IntVecExpand", SYS_ERROR_MEMORY, "Realloc vec");
    }
}

// Equal only when first and maxindex match and every element between them matches; two vectors
// with nothing set are equal. Unlike vsy_DblVecEqual, zeros past one vector's maxindex still make
// the two differ.
void vsy_IntVecIsEqual(vsy_IntVec* vec, vsy_IntVec* other, int* flag)
{
    *flag = 0;
    if (vec->first != other->first || vec->maxindex != other->maxindex)
        return;
    for (int i = vec->first; i <= vec->maxindex; ++i)
        if (vec->elements[i] != other->elements[i])
            return;
    *flag = 1;
}

// ---------------------------------------------------------------- vsy_FltVec

vsy_FltVec* vsy_FltVecBegin() { return Begin<vsy_FltVec>(kFltNames); }
void vsy_FltVec_Construct(vsy_FltVec* vec) { Construct(vec, kFltNames); }
void vsy_FltVecEnd(vsy_FltVec* vec) { End(vec); }
void vsy_FltVecDef(vsy_FltVec* vec, int n) { Def(vec, n, kFltNames); }
void vsy_FltVecSetParami(vsy_FltVec* vec, int type, int value) { SetParami(vec, type, value, kFltNames); }
void vsy_FltVecClear(vsy_FltVec* vec) { Clear(vec); }
void vsy_FltVecSet(vsy_FltVec* vec, int index, float value) { Set(vec, index, value, kFltNames); }
void vsy_FltVecGet(vsy_FltVec* vec, int index, float* value) { Get(vec, index, value); }
void vsy_FltVecAppend(vsy_FltVec* vec, float value) { Append(vec, value, kFltNames); }
void vsy_FltVecMaxIndex(vsy_FltVec* vec, int* index) { *index = vec->maxindex; }
void vsy_FltVecGetPtr(vsy_FltVec* vec, float** pointer) { *pointer = Pointer(vec); }
float* vsy_FltVecPtr(vsy_FltVec* vec) { return Pointer(vec); }
void vsy_FltVec_Expand(vsy_FltVec* vec, int index) { Expand(vec, index, kFltNames); }

// ---------------------------------------------------------------- vsy_DblVec

vsy_DblVec* vsy_DblVecBegin() { return Begin<vsy_DblVec>(kDblNames); }
void vsy_DblVec_Construct(vsy_DblVec* vec) { Construct(vec, kDblNames); }
void vsy_DblVecEnd(vsy_DblVec* vec) { End(vec); }
void vsy_DblVecDef(vsy_DblVec* vec, int n) { Def(vec, n, kDblNames); }
void vsy_DblVecSetParami(vsy_DblVec* vec, int type, int value) { SetParami(vec, type, value, kDblNames); }
void vsy_DblVecClear(vsy_DblVec* vec) { Clear(vec); }
void vsy_DblVecSet(vsy_DblVec* vec, int index, double value) { Set(vec, index, value, kDblNames); }
void vsy_DblVecGet(vsy_DblVec* vec, int index, double* value) { Get(vec, index, value); }
void vsy_DblVecAppend(vsy_DblVec* vec, double value) { Append(vec, value, kDblNames); }
void vsy_DblVecMaxIndex(vsy_DblVec* vec, int* index) { *index = vec->maxindex; }
void vsy_DblVecGetArray(vsy_DblVec* vec, double** pointer) { *pointer = Pointer(vec); }
double* vsy_DblVecArray(vsy_DblVec* vec) { return Pointer(vec); }
void vsy_DblVecCopy(vsy_DblVec* vec, vsy_DblVec* source) { Copy(vec, source, kDblNames); }
void vsy_DblVec_Expand(vsy_DblVec* vec, int index) { Expand(vec, index, kDblNames); }

void vsy_DblVecEqual(vsy_DblVec* vec, vsy_DblVec* other, int* flag)
{
    *flag = 1;
    if (vec->first != other->first) {
        *flag = 0;
        return;
    }
    // Compares up to the larger maxindex and reads 0.0 past either vector's end, so {1: 2.0}
    // equals {1: 2.0, 2: 0.0}.
    const int last = vec->maxindex > other->maxindex ? vec->maxindex : other->maxindex;
    for (int i = vec->first; i <= last; ++i) {
        double a = 0.0;
        double b = 0.0;
        if (i <= vec->maxindex)
            vsy_DblVecGet(vec, i, &a);
        if (i <= other->maxindex)
            vsy_DblVecGet(other, i, &b);
        // With !(a == b), a NaN element is unequal even to itself, and 0.0 equals -0.0.
        if (!(a == b)) {
            *flag = 0;
            return;
        }
    }
}

// ---------------------------------------------------------------- vsy_BitVec

vsy_BitVec* vsy_BitVecBegin()
{
    vsy_BitVec* vec = static_cast<vsy_BitVec*>(vsy_Malloc(sizeof(vsy_BitVec)));
    vsy_BitVec_Construct(vec);
    return vec;
}

void vsy_BitVec_Construct(vsy_BitVec* vec)
{
    if (!vec) {
        vsy_ErrorReport("BitVec", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    vec->ierr = 0;
    vec->first = 0;
    // defend is the highest bit index counted as defined, and Get reads 0 above it. capend is the
    // last bit the bytes can hold.
    vec->defend = -1;
    vec->capend = -1;
    vec->nbytes = 0;
    vec->bytes = nullptr;
}

void vsy_BitVecEnd(vsy_BitVec* vec)
{
    if (!vec)
        return;
    vsy_Free(vec->bytes);
    vsy_Free(vec);
}

void vsy_BitVecDef(vsy_BitVec* vec, int n)
{
    vsy_Free(vec->bytes);
    vec->bytes = nullptr;
    vec->nbytes = 0;
    vec->capend = -1;
    vec->defend = -1;
    // Any n below -1 counts as -1. Example: n = 10 gives 10 / 8 + 1 = 2 bytes, capend 15 and
    // defend 10. n = -1 gives 1 byte (integer division truncates -1 / 8 to 0), capend 7 and defend
    // -1.
    const int bits = n < -1 ? -1 : n;
    const int nbytes = bits / 8 + 1;
    auto* bytes = static_cast<unsigned char*>(vsy_Malloc(static_cast<std::size_t>(nbytes)));
    if (!bytes) {
        vec->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf("vsy_BitVecDef", SYS_ERROR_MEMORY, "len= %d", n);
        return;
    }
    std::memset(bytes, 0, static_cast<std::size_t>(nbytes));
    vec->bytes = bytes;
    vec->nbytes = nbytes;
    vec->capend = static_cast<int>(static_cast<std::int64_t>(nbytes) * 8 - 1);
    vec->defend = bits;
}

void vsy_BitVecClear(vsy_BitVec* vec)
{
    if (vec->bytes)
        std::memset(vec->bytes, 0, static_cast<std::size_t>(vec->nbytes));
}

// Grows the capacity to hold bit reqlen without moving defend. The exception is a vector with no
// bytes: Def then sets defend to reqlen.
void vsy_BitVec_Expand(vsy_BitVec* vec, int reqlen)
{
    if (!vec->bytes) {
        vsy_BitVecDef(vec, reqlen);
        return;
    }
    // Doubling starts from capend, which is at least 7 once bytes exist, so the loop always
    // advances. Example: capend 15, reqlen 40: 15, 30, 60, giving 60 / 8 + 1 = 8 bytes and capend
    // 63.
    std::int64_t bits = vec->capend;
    while (bits < reqlen)
        bits *= 2;
    // The cap gives INT_MAX / 8 + 1 bytes, whose last bit index is exactly INT_MAX, so capend
    // still fits in an int.
    if (bits > INT_MAX)
        bits = INT_MAX;
    const std::int64_t nbytes = bits / 8 + 1;
    auto* grown = static_cast<unsigned char*>(vsy_Realloc(vec->bytes, static_cast<std::size_t>(nbytes)));
    if (!grown) {
        vec->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf("vsy_BitVec_Expand", SYS_ERROR_MEMORY, "reqlen= %d", reqlen);
        return;
    }
    // New bytes are zeroed so that the added bits read as 0.
    std::memset(grown + vec->nbytes, 0, static_cast<std::size_t>(nbytes - vec->nbytes));
    vec->bytes = grown;
    vec->nbytes = static_cast<int>(nbytes);
    vec->capend = static_cast<int>(nbytes * 8 - 1);
}

void vsy_BitVecSet(vsy_BitVec* vec, int index, int flag)
{
    if (index < 0) {
        vec->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vsy_BitVecSet", SYS_ERROR_VALUE, "idx= %d", index);
        return;
    }
    // Past the capacity the vector grows. If it still cannot hold the index, the growth failed and
    // nothing is written.
    if (index > vec->capend) {
        vsy_BitVec_Expand(vec, index);
        if (index > vec->capend) {
            vec->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReportf("vsy_BitVecSet", SYS_ERROR_MEMORY, "idx= %d", index);
            return;
        }
    }
    // Bit index % 8 of byte index / 8, least significant first: index 10 is mask 4 in byte 1.
    const unsigned char mask = static_cast<unsigned char>(1u << (index % 8));
    if (flag)
        vec->bytes[index / 8] |= mask;
    else
        vec->bytes[index / 8] &= static_cast<unsigned char>(~mask);
    // Setting a bit, even to 0, makes it defined.
    if (index > vec->defend)
        vec->defend = index;
}

void vsy_BitVecGet(vsy_BitVec* vec, int index, int* bit)
{
    // Bits outside 0..defend, or beyond the bytes, read 0.
    if (index < 0 || index > vec->defend || index > vec->capend) {
        *bit = 0;
        return;
    }
    *bit = (vec->bytes[index / 8] >> (index % 8)) & 1;
}
