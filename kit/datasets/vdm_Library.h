#pragma once
// A dataset library: the directory of everything one opened file offers, an ordered list
// of datasets indexed from 0, with a name index and a pattern search over the names. A
// format library defines one when it opens a file, adds a dataset per deliverable
// quantity and hands it out through its interface object; callers find datasets by name
// or pattern, with index selectors such as the highest state or states 1 to 10 by 2.
//
// The library owns its datasets: it ends them when it is redefined or ended. Datasets
// must not be ended by anyone else while the library holds them; the format library
// releases their user pointers and library objects first (vdm_LibraryFreeUserPtr,
// vdm_LibraryFreeLibObject).
//
// The name index maps a name to its dataset's index + 1, or to -1 when two or more
// datasets carry the name; a lookup of a unique name costs one hash lookup. Removals
// (vdm_Library_Truncate) leave the index as it is: an entry counts only while its dataset
// carries the name, and a -1 is resolved by scanning the datasets.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_List.h"
#include "kit/system/vsy_File.h"

struct vdm_Dataset;
struct vsy_RegExp;

// Library type codes: the file format whose library built the directory; a defined
// library has a type above 0. The kit's own formats:
enum {
    VDM_LIBRARY_NATIVE = 1,      // native dataset file
    VDM_LIBRARY_NATIVEHDF5 = 54, // native dataset file, HDF5 variant
    VDM_LIBRARY_MEMORY = 55      // in-memory library
};

enum { VDM_LIBRARY_NAME = VSY_PATH_BYTES }; // bytes of the library's name (a file name), with its terminator

struct vdm_Library
{
    int ierr;
    char name[VDM_LIBRARY_NAME];
    int type;              // 0: not defined
    int numslots;          // highest index used + 1
    vsy_List* datasets;    // vdm_Dataset, owned
    vsy_IntDict* names;    // name -> index + 1, or -1 for a name carried more than once
    vsy_RegExp* pattern;   // created by the first search that needs one
};

vdm_Library* vdm_LibraryBegin();
void vdm_Library_Construct(vdm_Library* library);
void vdm_Library_Destruct(vdm_Library* library);
void vdm_LibraryEnd(vdm_Library* library);

// Defines (or redefines) the library: a non-null name replaces the name (at most 1023
// characters kept), the type is stored and every dataset held is ended. A type of 0 or
// below is refused (code 2, "type= %d").
void vdm_LibraryDef(vdm_Library* library, const char* name, int type);
void vdm_LibraryInq(vdm_Library* library, char* name, int* type);
// Appends the dataset at index numslots; the library takes it over. Refused (the dataset
// stays the caller's): a library never defined (code 8, "Library not defined"), a dataset
// of a data type other than 0 with length 0 (code 8, "Zero length dataset").
void vdm_LibraryAddDataset(vdm_Library* library, vdm_Dataset* dataset);
void vdm_LibraryGetNumDataset(vdm_Library* library, int* count);
// The dataset at the index; null and code 1 (empty detail) when there is none.
void vdm_LibraryGetDataset(vdm_Library* library, int index, vdm_Dataset** dataset);

// Finds datasets by name or pattern, in index order, and stores at most m indices.
// The text is a name, or a wildcard pattern (kit/system/vsy_RegExp.h: "*", "?", "(set)"),
// whose ":" parts may select by index instead of naming one:
//   ":H" the highest index, ":L" the lowest, ":F<a>T<b>B<s>" a to b by step s (T and B
//   optional; a and b default to 0, s to 1; letters in either case).
// The first ":" selects on the first index, the second on the second, the third on the
// third ("X.N:H:L"). A dataset is found when its name equals the text or matches the
// pattern, and its indices pass the selectors. An exact name of a single dataset is found
// through the name index. A selector with step 0 or a pattern of more than 255
// characters finds nothing (code 1).
void vdm_LibrarySearch(vdm_Library* library, const char* text, int m, int* indices, int* count);
// Reorders the datasets: each text attribute named "Link.Index..." of the dataset at
// index i names a dataset that, when it stands at i or later, changes places with it.
void vdm_LibraryOrderLinkIndex(vdm_Library* library);
// The largest of each name index over the datasets that have a "DataType" attribute.
void vdm_LibraryMaxIndices(vdm_Library* library, int* i, int* j, int* k);

// The user pointer of the dataset at the index; null when there is no dataset there.
void vdm_LibraryGetUserPtr(vdm_Library* library, int index, void** pointer);
// Calls the function on every set user pointer (library object) and clears it.
void vdm_LibraryFreeUserPtr(vdm_Library* library, vsy_ObjectFunc release);
void vdm_LibraryFreeLibObject(vdm_Library* library, vsy_ObjectFunc release);

// Shortcuts by index for the standard operations of a format library's interface object:
// vdm_LibraryGetDataset followed by vdm_DatasetInq; by vdm_DatasetGetAttribute and
// vdm_AttributeInq; by vdm_AttributeGetValue (a buffer of VDM_ATTRIBUTE_VALUE bytes).
void vdm_LibraryInqDataset(vdm_Library* library, int index, char* name, std::int64_t* length, int* rows,
                           int* columns, int* datatype);
void vdm_LibraryInqAttribute(vdm_Library* library, int index, int attindex, char* name, int* length,
                             int* type);
void vdm_LibraryGetAttValue(vdm_Library* library, int index, int attindex, void* buffer);
// The number of attributes of the dataset at the index (code 1 when there is none).
void vdm_LibraryGetNumAttributes(vdm_Library* library, int index, int* count);

// Ends the datasets from index `count` on, so that the library holds its first `count`
// datasets again (nothing when it holds no more). Used to take back datasets added by an
// operation that failed half-way.
void vdm_Library_Truncate(vdm_Library* library, int count);

// Makes the dataset's name unique before it is added: when the library already holds a
// dataset of the same name (compared exactly), the dataset is renamed to "<name>:<n>"
// with n the library's number of datasets, and n is the result; otherwise the result is 0
// and the name stays (also when the longer name does not fit, which the dataset reports).
void vdm_LibraryUniqueName(vdm_Library* library, vdm_Dataset* dataset, int* n);

// Sets the value of attribute `attindex` of dataset `index` from a buffer of the
// attribute's type (vdm_AttributeSetValue), for a library's own set-attribute operation:
// `open` tells whether the library's file is open. Failures are reported under the
// caller's name with code 8 and given as the result (0 on success): "File not open",
// "Dataset= %d does not exist", "Attribute= %d does not exist".
void vdm_LibrarySetAttValue(vdm_Library* library, int index, int attindex, const void* value, int open,
                            const char* caller, int* result);
