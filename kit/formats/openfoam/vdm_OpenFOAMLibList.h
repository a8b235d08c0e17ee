#pragma once
// Reading helpers shared by the mesh and field readers of the OpenFOAM library: growable
// arrays through the kit's allocator, word conversions, the start and labels of lists and
// the skipping of statements, all on the library's file reader (lib->io).
//
// Arrays grow with the values actually read, so that a count word of a file never sizes
// an allocation by itself: a long list is sized once from its count only when the rest of
// the file can hold that many values.
#include <cstdint>

struct vdm_OpenFOAMLib;
struct vdm_OpenFOAMLibFile;
struct vsy_Dictionary;

// A growable int array; zero-initialise, free with vdm_OpenFOAMLibIntsFree.
struct vdm_OpenFOAMLibInts
{
    int* v;
    std::int64_t n;
    std::int64_t cap;
};

// Room for `need` values; false when memory fails (the array stays as it was).
bool vdm_OpenFOAMLibIntsReserve(vdm_OpenFOAMLibInts* a, std::int64_t need);
bool vdm_OpenFOAMLibIntsPush(vdm_OpenFOAMLibInts* a, int value);
void vdm_OpenFOAMLibIntsFree(vdm_OpenFOAMLibInts* a);

// The current word as a label (a decimal integer of the int range) or a real; false when it
// is not one. The word is emptied either way.
bool vdm_OpenFOAMLib_WordLabel(vdm_OpenFOAMLib* lib, std::int64_t* value);
bool vdm_OpenFOAMLib_WordReal(vdm_OpenFOAMLib* lib, double* value);
// 1 when the current file of the reader is binary.
bool vdm_OpenFOAMLib_Binary(vdm_OpenFOAMLib* lib);
// Opens a file of the case at its data and publishes it as the file in progress; false
// when it cannot be opened or positioned.
bool vdm_OpenFOAMLib_OpenData(vdm_OpenFOAMLib* lib, const vdm_OpenFOAMLibFile* file);
// The optional count word of a list and its "(": 1 when read (count -1 without the word),
// 0 when the list is malformed, -1 after a token error (reported).
int vdm_OpenFOAMLib_ListStart(vdm_OpenFOAMLib* lib, std::int64_t* count);
// The labels of a list after its "(" up to its ")", appended: binary lists of `count`
// labels by the start rule (vdm_OpenFOAMLibioDatai), ascii lists of words. 0; 1 when the
// list is malformed; 2 when binary labels come before their width is known; 3 when memory
// fails.
int vdm_OpenFOAMLib_ReadLabels(vdm_OpenFOAMLib* lib, std::int64_t count, int rule, vdm_OpenFOAMLibInts* out);
// Passes over a binary list after its word "List": "<", the type, ">", the count, "(", the
// raw values and ")". Types scalar, vector, symmTensor, tensor, sphericalTensor (reals of the
// case's width, 8 bytes while unknown) and label (the label width). False when it does not
// match.
bool vdm_OpenFOAMLib_SkipBinaryList(vdm_OpenFOAMLib* lib);
// The values of a dictionary in ascending byte order of their names (an array of n
// pointers, freed with vsy_Free; the dictionary must not change while it is used); null
// when memory fails.
void** vdm_OpenFOAMLib_SortedValues(vsy_Dictionary* dict, int* n);
// Reads the rest of a statement: up to its ";", or a whole dictionary in braces (binary lists
// passed over). A "}" that closes the enclosing dictionary is left to be read next. False at
// the end of the data, after a token error or at a binary list that does not match.
bool vdm_OpenFOAMLib_SkipStatement(vdm_OpenFOAMLib* lib);
