#pragma once
// The memory library: a dataset library held entirely in memory (library type 55). It is
// written and read through the same interface operations as a file library: datasets are
// defined, their values written and read, attributes set. It opens either empty, for
// writing (status 2), or over a memory stream, a block of memory holding a library saved
// in the kit's stream layout (below). The multiplexer opens it as member format 55, and it
// takes appended files of other formats itself through the multiplexer.
//
//   vdm_MemLib* lib = vdm_MemLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_MemLibDataFun(lib, df);
//   vdm_MemLibStream stream = {"results.mem", bytes, size};
//   vdm_DataFunOpen(df, 0, stream.name, VDM_LIBRARY_MEMORY);  // or status 2 and any name
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunLibDataset ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_MemLibEnd(lib);
//
// A stream is handed over as a vdm_MemLibStream record: its bytes and their size, and a
// name that reports give as the "file name". The file-name argument of Open (and of an
// append of format 55) is the record's `name`, its first field, so the argument is both a
// text and the record's address. Every count, length and offset read from the stream is
// checked against its size; a stream that does not hold what it says is refused
// (SYS_ERROR_FORMAT) and leaves the library closed. The values of a loaded stream stay in
// the stream: it must outlive the library (or its close).
//
// Stream layout, every integer in the producer's byte order (offsets in bytes):
//   0 magic 0x10AD (4269, int32); 4 a word not used; 8 creation date (day, month, year);
//   20 creation time (second, minute, hour); 32 modification date; 44 modification time
//   (int32 each); 56 the root library block.
//   Library block: int32 number of datasets, then per dataset in index order: int32 length
//   L and L bytes of the dataset record (kit/datasets/vdm_Dataset.h, vdm_DatasetLoad); int32
//   number of attributes, each as int32 length and that many bytes of the attribute record
//   (kit/datasets/vdm_Attribute.h, vdm_AttributeLoad); for data type 0 the sub-library's
//   block; for other data types an int64 data-present word and, when it is not 0, the
//   values (number of values x width bytes).
// A stream whose magic reads reversed is byte-swapped: its integers are reversed as they
// are read, its values when a dataset is read.
//
// Values hang on their dataset as its user pointer; the dataset's integer parameter 1 says
// whose they are: 1 an own copy (made by a write, freed at close), 2 values inside the
// stream (never freed). A dataset of data type 0 is a sub-library: its user pointer is a
// vdm_Library, entered and left through the "library dataset" operation.
//
// The library holds values of data types 1, 2, 3 (4 bytes each), 4, 6 (8) and 7 (16), and
// sub-libraries (type 0); types without a width here (5, 14) are refused. Sub-libraries
// nest at most VDM_MEMLIB_MAXDEPTH deep.
//
// Every operation reports its failures under its own public name through the kit's error
// reporter and leaves the code in the record's flag, which the interface's error slot reads
// and clears.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/datasets/vdm_Dataset.h"

struct vdm_DataFun;
struct vdm_Library;
struct vdm_Plex;
struct vsy_List;

enum {
    VDM_MEMLIB_STREAMNAME = 256, // bytes of a stream record's name, with its terminator
    VDM_MEMLIB_MAGIC = 0x10AD,   // first word of a stream
    VDM_MEMLIB_HEADER = 56,      // bytes before the root library block
    VDM_MEMLIB_MAXDEPTH = 1000   // sub-libraries inside sub-libraries, at most
};

// A memory stream handed to Open or Append (see above).
struct vdm_MemLibStream
{
    char name[VDM_MEMLIB_STREAMNAME]; // first: its address is the record's
    const void* data;
    std::int64_t size; // bytes at data
};

struct vdm_MemLib
{
    int ierr;
    int opentype;   // 0 closed, 55 open
    int status;     // 1 (initial) or 3 load a stream at open, 2 open new and empty
    int mode1;      // non-zero: values never written read as the undefined marker
    int params[4];  // stored by SetParams, handed to appended files
    int flagm1;     // answered for integer query -1; always 0
    int cdate[3];   // creation date: day, month, year
    int ctime[3];   // creation time: second, minute, hour
    int mdate[3];   // modification date
    int mtime[3];   // modification time
    int swap;       // the loaded stream is byte-swapped
    int depth;      // sub-libraries entered
    vsy_List* stack;        // the libraries left behind, by depth; owned
    int owncount;           // datasets of the root when the first file was appended
    vdm_Library* root;      // owned while open
    vdm_Library* current;   // the root or an entered sub-library
    vdm_Plex* plex;         // appended files, created by the first append
    char lastname[VDM_DATASET_NAME]; // name of the last dataset loaded from a stream
};

// Null when the record cannot be allocated ("MemLib", SYS_ERROR_MEMORY, "Creation Failure").
vdm_MemLib* vdm_MemLibBegin();
void vdm_MemLib_Construct(vdm_MemLib* lib);
void vdm_MemLib_Destruct(vdm_MemLib* lib);
// Closes the library when it is open (without a report) and frees it.
void vdm_MemLibEnd(vdm_MemLib* lib);

// Makes the library the owner of the interface object and fills its slots: 14 the flag
// (read and cleared), 1 SetMode, 2, 10, 18, 31 and 32 the shared no-op, 3 Open, 4 Close,
// 5 DefDataset, 6 GetNumEntities, 7 the current library, 8 WriteDataset, 9 ReadDataset,
// 11 SetStatus, 13 Append, 17 SetParams, 19 GetObject (always null), 20 LibDataset,
// 21 DefAttribute, 22 SetAttVal, 23 to 27 attribute and dataset inquiries of the current
// library, 28 GetInteger, 29 GetString, 30 number of domains (0); 12, 15, 16 and 33 stay
// empty.
void vdm_MemLibDataFun(vdm_MemLib* lib, vdm_DataFun* datafun);

// Mode 1 stores the value; any other mode: SYS_ERROR_ENUM "mode= %d".
void vdm_MemLibSetMode(vdm_MemLib* lib, int mode, int value);
// Status 1 to 3, only while closed: SYS_ERROR_ENUM "status= %d", SYS_ERROR_OPERATION "File
// already open".
void vdm_MemLibSetStatus(vdm_MemLib* lib, int status);
void vdm_MemLibSetParams(vdm_MemLib* lib, int a, int b, int c, int d);

// Opens the library as type 55 (others: SYS_ERROR_ENUM "type= %d"; open: SYS_ERROR_OPERATION
// "Already open"). With status 2 it opens empty, dated now. Otherwise `stream` is the name
// of a vdm_MemLibStream whose stream is loaded: a stream not starting with the magic in
// either byte order fails with SYS_ERROR_OPERATION "Data not from MemLibStreamSave", one
// that does not hold what it says with SYS_ERROR_FORMAT; either leaves the library closed.
void vdm_MemLibOpen(vdm_MemLib* lib, int domain, const char* stream, int type);
// Frees every dataset's own values and every sub-library; "Library not open" when closed.
void vdm_MemLibClose(vdm_MemLib* lib);

// Defines a dataset in the current library (a sub-library for data type 0) and gives its
// index; "File not open" when closed, SYS_ERROR_ENUM "datatype= %d" for a type without a
// width. The modification date and time become the current ones.
void vdm_MemLibDefDataset(vdm_MemLib* lib, const char* name, std::int64_t length, int rows, int columns,
                          int datatype, int* index);
// Stores a copy of the dataset's values (number of values x width bytes), freeing an
// earlier own copy. "File not open"; "Dataset= %d does not exist"; a sub-library
// "datatype= SYS_NODATATYPE" (all SYS_ERROR_OPERATION); SYS_ERROR_MEMORY.
void vdm_MemLibWriteDataset(vdm_MemLib* lib, int index, const void* values);
// Copies the dataset's values out, in the machine's byte order. An index outside the
// current library: SYS_ERROR_VALUE "idst= %d"; a sub-library: SYS_ERROR_OPERATION
// "datatype= SYS_NODATATYPE". A dataset never written gives zeros, or the undefined marker
// with mode 1 set. Appended datasets are read through the multiplexer.
void vdm_MemLibReadDataset(vdm_MemLib* lib, int index, void* values);
// Entity type 1: the entity count of "X.N", 4: of "ELEM.NODE.EL" (0 without it); others
// SYS_ERROR_ENUM "entitytype= %d".
void vdm_MemLibGetNumEntities(vdm_MemLib* lib, int enttype, int* count);
// The current library (null when closed).
void vdm_MemLibGetLibrary(vdm_MemLib* lib, vdm_Library** library);
// Sub-library navigation: 1 enters the sub-library of the dataset at the index (SYS_ERROR_VALUE
// "idst= %d"; SYS_ERROR_OPERATION "Dataset is not library"), 2 leaves the innermost one
// (nothing at the top), 3 returns to the top; others SYS_ERROR_ENUM "oper= %d".
void vdm_MemLibLibDataset(vdm_MemLib* lib, int operation, int index);
// Appends a file of the format type to the top library through the multiplexer; "Library
// not open", "LibDataset not at top level"; a failed append is reported with the
// multiplexer's code and "filename= %s".
void vdm_MemLibAppend(vdm_MemLib* lib, const char* fileName, int type);

// Attributes of the current library's datasets ("File not open", "Dataset= %d does not
// exist", "Attribute= %d does not exist"); both update the modification date and time.
void vdm_MemLibDefAttribute(vdm_MemLib* lib, int index, const char* name, int length, int type, int* attindex);
void vdm_MemLibSetAttVal(vdm_MemLib* lib, int index, int attindex, const void* value);
// Inquiries of the current library; "Library not open" when closed.
void vdm_MemLibGetAttValue(vdm_MemLib* lib, int index, int attindex, void* buffer);
void vdm_MemLibGetNumDatasets(vdm_MemLib* lib, int* count);
void vdm_MemLibGetNumAttributes(vdm_MemLib* lib, int index, int* count);
void vdm_MemLibInqDataset(vdm_MemLib* lib, int index, char* name, std::int64_t* length, int* rows, int* columns,
                          int* datatype);
void vdm_MemLibInqAttribute(vdm_MemLib* lib, int index, int attindex, char* name, int* length, int* type);

// Type 1: 0; -1: the flag that stays 0; -2 the creation date, -3 the creation time, -4 the
// modification date, -5 the modification time (three values each); others SYS_ERROR_ENUM
// "type= %d".
void vdm_MemLibGetInteger(vdm_MemLib* lib, int type, int* values);
// Type 2: the name of the last dataset loaded from a stream (VDM_DATASET_NAME bytes);
// others SYS_ERROR_ENUM "type= %d".
void vdm_MemLibGetString(vdm_MemLib* lib, int type, char* text);

// Bytes per value of a data type the library holds (1, 2, 3: 4; 4, 6: 8; 7: 16); 0 for
// every other type.
int vdm_MemLibWidth(int datatype);
