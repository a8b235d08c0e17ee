#pragma once
// Helpers of the model-dataset server (vdm_DatasetReadModel.h) shared by its families:
// values are written at a running position of a sink; a sink without storage only counts,
// so that one routine both sizes a dataset and writes it. Not part of the kit's interface.
#include <cstdint>
#include <cstring>

#include "kit/system/vsy_Error.h"

struct vis_CPair;
struct vis_ICase;
struct vis_LCase;
struct vis_MCase;
struct vis_RCase;
struct vsy_HashTable;
struct vsy_List;

template <typename T>
struct vdm_Sink
{
    T* data = nullptr;
    std::int64_t cap = 0;
    std::int64_t pos = 0;
    void put(T v)
    {
        if (data && pos < cap)
            data[pos] = v;
        ++pos;
    }
    // Room for n values at the position, null while counting.
    T* take(std::int64_t n)
    {
        T* at = data && n >= 0 && pos + n <= cap ? data + pos : nullptr;
        pos += n;
        return at;
    }
};

// Reports SYS_ERROR_VALUE "Buffer length= %lld does not match the dataset, identifier= %d,
// values= %lld" under the name and gives the code.
int vdm_Serve_Mismatch(const char* name, int id, std::int64_t length, std::int64_t values);

// Counts what fill gives, refuses a buffer of another length (mult values per unit of
// length: 2 for complex pairs), then writes. 0 or the code reported; fill(sink) returns
// false after reporting a failure of its own (SYS_ERROR_OPERATION is given then).
template <typename T, typename Fill>
int vdm_Serve(const char* name, int id, T* buffer, std::int64_t length, Fill fill, int mult = 1)
{
    vdm_Sink<T> count;
    if (!fill(count))
        return SYS_ERROR_OPERATION;
    if (count.pos != length * mult || (length > 0 && !buffer))
        return vdm_Serve_Mismatch(name, id, length, count.pos / mult);
    vdm_Sink<T> out;
    out.data = buffer;
    out.cap = length * mult;
    return fill(out) ? 0 : SYS_ERROR_OPERATION;
}

// A length known beforehand: true when the buffer's length is `values` (and a buffer is
// given); otherwise the mismatch is reported and its code stored in *status.
template <typename T>
bool vdm_Serve_Fits(const char* name, int id, const T* buffer, std::int64_t length, std::int64_t values, int* status)
{
    if (length == values && (values == 0 || buffer))
        return true;
    *status = vdm_Serve_Mismatch(name, id, length, values);
    return false;
}

// Text of at most 80 characters as 20 words, zero-filled.
template <typename S>
void vdm_Serve_Name(S& out, const char* text)
{
    char chars[80];
    std::memset(chars, 0, sizeof chars);
    if (text)
        for (int i = 0; i < 80 && text[i]; ++i)
            chars[i] = text[i];
    for (int w = 0; w < 20; ++w) {
        int word = 0;
        std::memcpy(&word, chars + 4 * w, 4);
        out.put(word);
    }
}

// The families served from their own files; each takes the identifier, the case or pair
// number m where there is one, the buffer and its length, and gives 0 or the code reported
// under "vdm_DatasetReadModel".
int vdm_Serve_Properties(vsy_HashTable* mprop, vsy_HashTable* eprop, vsy_List* sprop, int id, void* buffer,
                         std::int64_t length);
int vdm_Serve_Curves(vsy_HashTable* tcurve, int id, void* buffer, std::int64_t length);
int vdm_Serve_RCase(vis_RCase* rcase, int id, void* buffer, std::int64_t length);
int vdm_Serve_MCase(vis_MCase* mcase, int id, void* buffer, std::int64_t length);
int vdm_Serve_ICase(vis_ICase* icase, int id, void* buffer, std::int64_t length);
int vdm_Serve_LCase(vis_LCase* lcase, int id, void* buffer, std::int64_t length);
int vdm_Serve_CPair(vis_CPair* cpair, int id, void* buffer, std::int64_t length);
