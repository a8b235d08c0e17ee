#pragma once
// What the two halves of the Nastran writer share: the number fields, the ids and the
// work buffers (vis_NASFwt.cpp writes the deck, its control section, grids, elements and
// systems; vis_NASFwtProps.cpp the properties, materials, loads and constraints).
#include <cstdint>

#include "kit/system/vsy_Error.h"
#include "kit/writers/nastran/vis_NASFwt.h"

struct vis_EProp;
struct vis_MProp;
struct vis_Model;

namespace nasfwt {

// A buffer from the kit's allocator, freed at the end of its scope; null when refused.
template <typename T> struct Work
{
    T* p = nullptr;
    explicit Work(std::int64_t n) { p = static_cast<T*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(T))); }
    ~Work() { vsy_Free(p); }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    T& operator[](std::int64_t i) { return p[i]; }
    explicit operator bool() const { return p != nullptr; }
};

void Put(vis_NASFwt* w, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
void Text(vis_NASFwt* w, const char* text);
// Small (8 columns) and large (16 columns) real fields.
void Small(vis_NASFwt* w, double x);
void Large(vis_NASFwt* w, double x);
// `skip` blank fields, then the n values; a newline after the last when asked.
void Smalls(vis_NASFwt* w, int skip, int n, const double* values, bool newline);
void Larges(vis_NASFwt* w, int skip, int n, const double* values, bool newline);
// The text of a small (large) real field, 8 (16) characters and the terminator.
void SmallText(double x, char text[17]);
void LargeText(double x, char text[17]);

// The written id of a node or element index (0 for index 0).
int NodeId(vis_NASFwt* w, int index);
int ElemId(vis_NASFwt* w, int index);
// Node association 0 (kind) of a node.
int NodeKind(vis_NASFwt* w, int index);

// The first n values of a property's double (int) value, the rest of `out` zeros; false
// when the property does not hold it. The value may hold more entries than asked.
bool PropDoubles(vis_EProp* ep, int type, int n, double* out);
bool PropInts(vis_EProp* ep, int type, int n, int* out);
bool MatDoubles(vis_MProp* mp, int type, int n, double* out);

// The digit code of a six-bit degree-of-freedom mask (63 gives 123456, 0 gives 0).
int MaskCode(int mask);

// The sections of the bulk data after the elements and systems.
void WriteProps(vis_NASFwt* w);
void WriteLoads(vis_NASFwt* w);
void WriteInitCond(vis_NASFwt* w, vis_Model* model);
void WriteRestraints(vis_NASFwt* w, vis_Model* model);
void WriteMpc(vis_NASFwt* w, vis_Model* model);

} // namespace nasfwt
