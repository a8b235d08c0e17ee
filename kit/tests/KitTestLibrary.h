#pragma once
// A format library for the kit's tests. It reads no file: what "opening" a file publishes
// is given by the test as a builder, which defines datasets with their values and
// attributes through the kit's own operations (KitTestLibPublish). Through its interface
// object it answers like a real format library: open, close, entity counts, the dataset
// library, reads of dataset values, attribute and dataset inquiries, integer and text
// queries, with the failures of a real library.
//
// For the readers built on the kit it can also: hand out a connectivity made by the test
// with the vis_Connect definers (`connect`, ended by the library at close), publish more
// datasets when a file is appended (`append`), and hold libraries inside library datasets
// (KitTestLibPublishLibrary), which the "library dataset" operation makes current for every
// dataset operation, as the libraries of remeshed models do.
//
//   KitTestLib* lib = KitTestLibBegin();
//   lib->build = [](KitTestLib* l) {
//       vdm_Dataset* ds = KitTestLibPublish(l, "D.N:1", 3, 2, SYS_FLOAT, values);
//       KitTestLibAddText(ds, "DataType", "Vector");
//   };
//   vdm_DataFun* df = vdm_DataFunBegin();
//   KitTestLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "model.test", 99);
//   ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   KitTestLibEnd(lib);
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"

struct vis_Connect;

// A library held by a library dataset, with the values of its datasets by index.
struct KitTestSubLibrary
{
    vdm_Library* library = nullptr;
    std::vector<std::vector<unsigned char>> values;
};

struct KitTestLib
{
    int ierr = 0;
    vdm_Library* library = nullptr; // while open
    bool open = false;
    int mode1 = 0;
    int mode2 = 0; // a library-owned connectivity was asked for (vdm_LManLoadModel)
    int options = 0;
    int status = 1;
    int params[4] = {};
    int numNodes = 0;
    int numElems = 0;
    int domain = 0;                                   // as the latest open was called
    int type = 0;
    // Publishes the datasets at open; a builder that sets ierr (and reports, like a
    // library that cannot read its file) makes the open fail.
    std::function<void(KitTestLib*)> build;
    std::vector<std::vector<unsigned char>> values;    // by dataset index
    int reads = 0;                                    // datasets read
    // Publishes the datasets of an appended file; without it, appending fails (code 6).
    // Setting ierr (and reporting) fails the append.
    std::function<void(KitTestLib*, const char* fileName, int type)> append;
    std::vector<std::string> appended;                // files appended so far
    // The model's connectivity, answered by "get object" (null: none); ended at close.
    vis_Connect* connect = nullptr;
    // Libraries of library datasets, by the dataset's index in the top library, and the one
    // current for dataset operations (-1: the top library).
    std::map<int, KitTestSubLibrary> sublibraries;
    int current = -1;
};

KitTestLib* KitTestLibBegin();
// Closes the library when it is open and frees it.
void KitTestLibEnd(KitTestLib* lib);
// Makes the library the owner and installs its operations: 1-4, 6, 7, 9, 11, 13, 14, 17,
// 19, 20, 23-29 its own, 30 the shared default, 5, 8, 21, 22 empty.
void KitTestLibDataFun(KitTestLib* lib, vdm_DataFun* datafun);
// Defines a dataset of rows x columns values of the data type, copies the values (null:
// zeros) and adds it to the current library; the dataset, for attributes.
vdm_Dataset* KitTestLibPublish(KitTestLib* lib, const char* name, int rows, int columns, int datatype,
                               const void* values);
// Adds a library dataset (no values) to the top library with an empty library inside; its
// index, -1 on failure. Publish into it between KitTestLibEnter(lib, 1, index) and
// KitTestLibEnter(lib, 3, -1).
int KitTestLibPublishLibrary(KitTestLib* lib, const char* name);
// The "library dataset" operation: 1 makes the library of the library dataset at index
// current, 2 and 3 return to the top library.
void KitTestLibEnter(KitTestLib* lib, int operation, int index);
// Adds a text attribute (its length counts the terminator).
void KitTestLibAddText(vdm_Dataset* dataset, const char* name, const char* text);
// Adds an attribute of n integers (type 1), floats (2) or doubles (4).
void KitTestLibAddNumbers(vdm_Dataset* dataset, const char* name, int type, int n, const void* values);
// Every attribute of a dataset: name -> its text, or its numbers joined by "," (integers as
// written, floats with six decimals).
std::map<std::string, std::string> KitDatasetAttributes(vdm_Dataset* dataset);
// Every dataset of a library in index order as "name length rows columns type identifier".
std::vector<std::string> KitLibraryRows(vdm_Library* library);

struct vdm_PlexFormat;
// A multiplexer format whose members are test libraries that publish, at open, the floats
// "D.N:5:1" (1, 2, 3) and "T.N:5:1" (7, 8): register it under a code to append files to a
// format library in its tests.
void KitTestLibMemberFormat(vdm_PlexFormat* format);
