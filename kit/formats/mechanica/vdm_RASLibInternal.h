#pragma once
// What the parts of the Mechanica library share: the element-type and result-kind tables,
// the text and binary readers over the file record, and the steps of the open and the
// dataset read.
#include <cstdint>

#include "kit/formats/mechanica/vdm_RASLib.h"

// ---------------------------------------------------------------- tables

// An element type code of a p-element record (0 .. 12).
struct vdm_RASElemType
{
    int code;
    const char* name; // eight characters (associations 31, 32)
    int eclass;       // association 0
    int shape;        // kit shape
};
enum { VDM_RASELEM_NUMTYPES = 13 };
// The row of a code; codes outside 0 .. 12 take the row of code 2 (no element).
const vdm_RASElemType* vdm_RASElemTypeOf(int code);

// A result kind: its quantity, file extension and keyword, the companion of rotations of a
// vector result, and its dataset.
struct vdm_RASKind
{
    int kind;
    const char* extension;  // ".d"
    const char* keyword;    // "displacements"; "" for reactions (no keyword)
    const char* extension2; // ".a"; "" without a rotation companion
    const char* keyword2;   // "rotations"
    int rtype;              // kit result type
    int derived;            // derived component code, or -1
    int values;             // values per node, or per element node position
    int elemnode;           // 1 element-node dataset, 0 node dataset
    int sectioned;          // strain, stress and contact take the element sections
};
enum { VDM_RASKIND_NUMKINDS = 11 };
// The row of a kind; null for another value.
const vdm_RASKind* vdm_RASKindOf(int kind);
// The rows in table order.
const vdm_RASKind* vdm_RASKindRow(int row);

// ---------------------------------------------------------------- readers over vdm_File
// Text reads take the file as C's formatted input does: numbers and words after any white
// space (line ends included); a number is the longest prefix that reads as one. They return
// 0, or 1 at the end of the file or when the text there is not a number (nothing is
// consumed then but white space).

// A line of any length without its line end (a carriage return before the line feed is
// dropped) into a growing buffer (vsy_Malloc; *capacity its bytes). 1 at the end of the
// file with nothing read, or when the buffer cannot grow.
int vdm_RASFileLine(vdm_File* file, char** buffer, int* capacity);
// The rest of the current line, line end included.
int vdm_RASFileSkipLine(vdm_File* file);
int vdm_RASFileSkipLines(vdm_File* file, int n);
int vdm_RASFileInt(vdm_File* file, int* value);
int vdm_RASFileInts(vdm_File* file, int n, int* values);
int vdm_RASFileReal(vdm_File* file, float* value);
int vdm_RASFileReals(vdm_File* file, int n, float* values);
// A word (at most size - 1 characters kept; the rest of it is passed over).
int vdm_RASFileWord(vdm_File* file, char* word, int size);
// n 4-byte words as floats, in the file's byte order (the record's swap flag).
int vdm_RASFileFloats(vdm_File* file, int n, float* values);
// Passes over n 4-byte words; 1 when that goes beyond the file.
int vdm_RASFileSkipWords(vdm_File* file, std::int64_t n);

// Words of a text line as C's "%s" reads them: the n-th word (from 0) of the text into a
// buffer of size bytes; 1 when the text holds fewer words.
int vdm_RASTextWord(const char* text, int n, char* word, int size);

// Opens a companion file for reading: the exact path, else the entry of its folder whose
// name matches with the case of letters ignored (the path buffer, VDM_RASLIB_PATH bytes,
// then holds it). 0, or 1 when neither opens.
int vdm_RASFileOpen(vdm_File* file, char* path);

// ---------------------------------------------------------------- the open's steps

// Fails the open's step: the code in the record, reported under "vdm_RASLib_OpenStudy".
int vdm_RASLib_Fail(vdm_RASLib* lib, int code, const char* detail);
// Calls the poll function; 1 when the interrupt flag was set (it is cleared).
int vdm_RASLib_Interrupt(vdm_RASLib* lib);
// The study after the files are open: the report, the model, the model datasets (phase 2)
// and the result datasets (phase 3). 0, or the code reported (an interrupt gives 0).
int vdm_RASLib_OpenStudy(vdm_RASLib* lib);
// Empties the model objects for a new open (the connectivity is made anew; a kept one is
// the caller's). 0, or SYS_ERROR_MEMORY reported.
int vdm_RASLib_ResetModel(vdm_RASLib* lib);
// The report's first four lines: version, title, date and time, and the global property's
// texts. 0, or the code reported under "vdm_RASLibOpen".
int vdm_RASLib_ReadReportHead(vdm_RASLib* lib);
// The report (vdm_RASLibReport.cpp); the model files (vdm_RASLibModel.cpp), the model-data
// file (vdm_RASLibTer.cpp); the result listing (vdm_RASLibResult.cpp).
int vdm_RASLib_ReadReport(vdm_RASLib* lib);
int vdm_RASLib_ReadModel(vdm_RASLib* lib);
int vdm_RASLib_ReadTer(vdm_RASLib* lib);
int vdm_RASLib_ListResults(vdm_RASLib* lib);
// Fills one dataset (vdm_RASLibRead.cpp): 0 or the code reported under
// "vdm_RASLib_ReadStudy".
int vdm_RASLib_ReadStudy(vdm_RASLib* lib, int index, void* data);
