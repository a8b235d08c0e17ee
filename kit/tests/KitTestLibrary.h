#pragma once
// A format library for the kit's tests. It reads no file: what "opening" a file publishes
// is given by the test as a builder, which defines datasets with their values and
// attributes through the kit's own operations (KitTestLibPublish). Through its interface
// object it answers like a real format library: open, close, entity counts, the dataset
// library, reads of dataset values, attribute and dataset inquiries, integer and text
// queries, with the failures of a real library.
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

#include "kit/core/vdm_DataFun.h"
#include "kit/core/vdm_Dataset.h"
#include "kit/core/vdm_Library.h"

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
};

KitTestLib* KitTestLibBegin();
// Closes the library when it is open and frees it.
void KitTestLibEnd(KitTestLib* lib);
// Makes the library the owner and installs its operations: 1-4, 6, 7, 9, 11, 13, 14, 17,
// 19, 23-29 its own, 20 and 30 the shared no-op and default, 5, 8, 21, 22 empty.
void KitTestLibDataFun(KitTestLib* lib, vdm_DataFun* datafun);
// Defines a dataset of rows x columns values of the data type, copies the values (null:
// zeros) and adds it to the open library; the dataset, for attributes.
vdm_Dataset* KitTestLibPublish(KitTestLib* lib, const char* name, int rows, int columns, int datatype,
                               const void* values);
// Adds a text attribute (its length counts the terminator).
void KitTestLibAddText(vdm_Dataset* dataset, const char* name, const char* text);
// Every attribute of a dataset: name -> its text, or its numbers joined by "," (integers as
// written, floats with six decimals).
std::map<std::string, std::string> KitDatasetAttributes(vdm_Dataset* dataset);
// Every dataset of a library in index order as "name length rows columns type identifier".
std::vector<std::string> KitLibraryRows(vdm_Library* library);
