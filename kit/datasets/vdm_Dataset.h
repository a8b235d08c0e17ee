#pragma once
// A dataset: one named, typed array of values that a format library publishes in its
// dataset library, such as the node coordinates "X.N", the connectivity "ELEM.NODE.EL" or
// the displacements of state 3, "D.N:3". The record holds the definition (name, length,
// rows = values per entity, columns = entities, data type), the parts decoded from the
// name (see kit/elements/results/vdm_DatasetName.h for the naming scheme), attributes, small
// integer parameters and two opaque pointers of the format library. The values themselves
// come from the library's read operation.
//
// A name is decoded once, whenever it is set, so that callers asking for entity types,
// indices and sections of thousands of datasets never parse names again. Names are at most
// 255 characters (buffers of 256 bytes); longer names are refused.
//
// A dataset owns its attributes; it does not own its user pointer or library object (the
// format library releases them, see vdm_LibraryFreeUserPtr). A dataset added to a library
// belongs to the library.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/containers/vsy_List.h"

struct vdm_Attribute;
struct vsy_RegExp;
struct vsy_Dictionary;

// Data types of dataset values and their bytes per value.
enum {
    SYS_NODATATYPE = 0,     // no values: a describing dataset or a sub-library
    SYS_INTEGER = 1,        // 32-bit integers, 4
    SYS_FLOAT = 2,          // 32-bit floats, 4
    SYS_HOLLERITH = 3,      // text packed four characters to a 32-bit word, 4
    SYS_DOUBLE = 4,         // 64-bit doubles, 8
    SYS_COMPLEX = 6,        // pairs of 32-bit floats, 8
    SYS_DOUBLECOMPLEX = 7   // pairs of 64-bit doubles, 16
};

enum {
    VDM_DATASET_NAME = 256, // bytes of a name buffer
    VDM_DATASET_MAXCOMP = 5 // component codes decoded from a name
};

struct vdm_Dataset
{
    int ierr;
    char* name;            // null until set
    std::int64_t length;   // number of values
    int rows;              // values per entity
    int columns;           // entities
    int datatype;
    int id;                // standard dataset identifier, 0 when none
    int numatt;
    vsy_List* attributes;  // vdm_Attribute, owned; created with the first attribute
    // Parts decoded from the name.
    char* base;            // null when empty
    int hist;
    int rtype;             // result type, -1 when none
    int ncomp;
    int comps[VDM_DATASET_MAXCOMP];
    char* unknown;         // bracketed names that are no component names; null when none
    int imag;
    int section;
    char* qualifier;       // null when none
    int enttype;
    int subtype;
    int i, j, k;
    vsy_RegExp* pattern;   // attribute searches; created by the first pattern search
    int numint;
    int* ints;             // integer parameters
    void* userptr;         // the format library's, not owned
    void* libobject;       // the format library's, not owned
};

vdm_Dataset* vdm_DatasetBegin();
void vdm_Dataset_Construct(vdm_Dataset* dataset);
void vdm_Dataset_Destruct(vdm_Dataset* dataset);
void vdm_DatasetEnd(vdm_Dataset* dataset);

// Defines name, length, rows, columns and data type; attributes, identifier, parameters
// and pointers are kept. Refused: a data type below 0 or of 8 and above other than 14
// (code 2, "type= %d"), an empty name (code 1, "Blank dataset name"), a name of more than
// 255 characters (code 1).
void vdm_DatasetDef(vdm_Dataset* dataset, const char* name, std::int64_t length, int rows, int columns,
                    int datatype);
// Replaces the name and decodes it; a null name leaves the dataset without a name and
// keeps the decoded parts. A name of more than 255 characters is refused (code 1).
void vdm_DatasetSetName(vdm_Dataset* dataset, const char* name);
void vdm_DatasetResize(vdm_Dataset* dataset, std::int64_t length, int rows, int columns);
void vdm_DatasetSetLength(vdm_Dataset* dataset, std::int64_t length);
void vdm_DatasetSetType(vdm_Dataset* dataset, int datatype);
// Defines the destination as the source (name, sizes, type), copies the identifier and
// appends copies of the source's attributes; parameters and pointers are not copied.
// Nothing when both are the same. Without memory for an attribute the copy stops there
// with SYS_ERROR_MEMORY.
void vdm_DatasetCopy(vdm_Dataset* destination, vdm_Dataset* source);
// Defines the dataset from one dataset record of a memory stream:
//   32-bit word (not used), 32-bit name size N, N bytes of name with its terminator,
//   64-bit length, 32-bit rows, 32-bit columns, 32-bit data type
// in the machine's byte order, or reversed when swap is non-zero. `size` is the number of
// bytes available at `record`; `used` receives the bytes of the record. A record that
// does not fit or whose name is longer than 255 characters is refused (SYS_ERROR_FORMAT).
void vdm_DatasetLoad(vdm_Dataset* dataset, const void* record, std::int64_t size, int swap,
                     std::int64_t* used);

// The definition; the name is empty when none. The 32-bit form reports a length beyond
// the int range (SYS_ERROR_OVERFLOW, "length= %lld") and leaves that output unchanged.
void vdm_DatasetInq(vdm_Dataset* dataset, char* name, std::int64_t* length, int* rows, int* columns,
                    int* datatype);
void vdm_DatasetInqi(vdm_Dataset* dataset, char* name, int* length, int* rows, int* columns, int* datatype);
void vdm_DatasetGetName(vdm_Dataset* dataset, char* name);
void vdm_DatasetGetLength(vdm_Dataset* dataset, std::int64_t* length);
void vdm_DatasetGetType(vdm_Dataset* dataset, int* datatype);
void vdm_DatasetSetId(vdm_Dataset* dataset, int id);
void vdm_DatasetGetId(vdm_Dataset* dataset, int* id);

// Decoded parts of the name.
void vdm_DatasetGetEntType(vdm_Dataset* dataset, int* enttype, int* subtype);
void vdm_DatasetGetIndices(vdm_Dataset* dataset, int* i, int* j, int* k);
void vdm_DatasetGetQualifier(vdm_Dataset* dataset, char* qualifier);
// The component codes (at most five) and the unknown component names joined by ",".
void vdm_DatasetGetComponents(vdm_Dataset* dataset, int* ncomp, int* comps, char* unknown);
// The decoded result type, but -1 for a result dataset without a "DataType" attribute.
void vdm_DatasetGetResultType(vdm_Dataset* dataset, int* rtype);
// The decoded section (-1 BOT, -2 TOP, -3 MID, -4 ALL, n, 0 none), but -4 (all sections)
// for 0 when the dataset has a "Link.Section" attribute.
void vdm_DatasetGetSection(vdm_Dataset* dataset, int* section);
// Every decoded part at once, as the single operations above give them.
void vdm_DatasetInqName(vdm_Dataset* dataset, char* base, int* rtype, int* hist, int* ncomp, int* comps,
                        char* unknown, int* imag, char* qualifier, int* section, int* enttype,
                        int* subtype, int* i, int* j, int* k);
// The name split into base and indices by vdm_DatasetParseName; an empty base and zeros
// for a dataset without a name.
void vdm_DatasetDecodeName(vdm_Dataset* dataset, char* base, int* i, int* j, int* k);

// Integer parameters, indexed from 0; their meaning belongs to the library that sets them.
// Setting index n grows the parameters to n + 3 entries (zeros); reading beyond them gives
// 0. A negative index reports code 1 ("nint= %d").
void vdm_DatasetSetInt(vdm_Dataset* dataset, int n, int value);
void vdm_DatasetGetInt(vdm_Dataset* dataset, int n, int* value);

// Appends the attribute at index numatt. The dataset owns it from this call on (when it
// cannot be stored, for want of memory, it is ended).
void vdm_DatasetAddAttribute(vdm_Dataset* dataset, vdm_Attribute* attribute);
void vdm_DatasetGetNumAttributes(vdm_Dataset* dataset, int* count);
// The attribute at the index; null and code 1 when there is none.
void vdm_DatasetGetAttribute(vdm_Dataset* dataset, int index, vdm_Attribute** attribute);
// The indices of the attributes whose names equal the text, or match it when it holds a
// wildcard ("*", "?", "(", ")"; kit/system/vsy_RegExp.h), in index order: at most m are
// stored and the search stops at the m-th (m = 0: the count of all matches, none stored).
void vdm_DatasetSearchAttribute(vdm_Dataset* dataset, const char* text, int m, int* indices, int* count);
// The mode of the "Complex" attribute (vdm_ComplexModeIndex); 0 without one.
void vdm_DatasetGetComplex(vdm_Dataset* dataset, int* mode);
// The text of the "DataType" attribute and its data type index; "" and -1 without one.
// The text buffer holds VDM_ATTRIBUTE_VALUE bytes.
void vdm_DatasetGetDataType(vdm_Dataset* dataset, char* text, int* index);

// The objects that the text of the dataset's "Link.Section" attribute names in the
// dictionary (and in the second one, when given); null for names a dictionary does not
// hold, and for both without the attribute. kind follows the dataset's child entity type:
// 0 for none, 2 for element nodes (1), 3 for integration points (12), unchanged for others.
void vdm_DatasetGetLinkSection(vdm_Dataset* dataset, vsy_Dictionary* dictionary, int* kind, void** object,
                               vsy_Dictionary* second, void** secondobject);

// Sets the "DataType" attribute to the name of the data type (kit/elements/results/vis_RType.h:
// "Scalar", "Vector", ... "Scalars64"): an existing "DataType" attribute is replaced, else a
// text attribute is added. A code without a name is refused (code 2, "type= %d").
void vdm_DatasetUpdateDataType(vdm_Dataset* dataset, int dataType);

// The format library's pointers. Free calls the function on a set pointer and clears it.
void vdm_DatasetSetUserPtr(vdm_Dataset* dataset, void* pointer);
void vdm_DatasetGetUserPtr(vdm_Dataset* dataset, void** pointer);
void vdm_DatasetFreeUserPtr(vdm_Dataset* dataset, vsy_ObjectFunc release);
void vdm_DatasetSetLibObject(vdm_Dataset* dataset, void* object);
void vdm_DatasetGetLibObject(vdm_Dataset* dataset, void** object);
void vdm_DatasetFreeLibObject(vdm_Dataset* dataset, vsy_ObjectFunc release);
