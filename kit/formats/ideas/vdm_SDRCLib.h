#pragma once
// The reader kit's format library for I-DEAS universal files, text and binary (library type
// 14). Like every format library it is driven through an interface object:
//
//   vdm_SDRCLib* lib = vdm_SDRCLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_SDRCLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "model.unv", VDM_SDRCLIB_TYPE);
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunAppend ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_SDRCLibEnd(lib);
//
// Opening scans the whole file once (vdm_SDRCLib_Scan): nodes, elements of every FE
// descriptor, coordinate systems, the header, units, the colour table and permanent groups
// are read at once into kit model objects, and so are physical properties, shell
// thicknesses, beam sections, materials, load and restraint sets, symmetry and thermal
// groups (vdm_SDRCLibProp.cpp); before the first result dataset (or at the end of the file)
// the model is completed (properties finished) and its standard datasets are defined, and
// a dataset read serves them from the model objects. Result datasets (55, 56, 57, 2414) are
// classified into kit result datasets with a locator of where their values lie
// (vdm_SDRCLibResult.cpp); a read of one goes back to the file (vdm_SDRCLibReadResult.cpp). Files appended to an open library are opened by
// the kit's multiplexer (vdm_Plex); a universal-file member gets this library's
// connectivity and this library itself (vdm_SDRCLibSetObject), whose element flip flags it
// uses.
//
// Every operation reports its failures under its own public name through the kit's error
// reporter and leaves the code in the record's flag, which the interface's error slot reads
// and clears. The flag follows the leading library pointer (vsy_ObjectErrorB).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/formats/ideas/vdm_File.h"

struct vdm_ConnMap;
struct vdm_DataFun;
struct vdm_Library;
struct vdm_Plex;
struct vis_Connect;
struct vis_Model;
struct vis_RProp;
struct vis_State;
struct vis_GProp;
struct vis_GridFun;
struct vis_IdTran;
struct vis_Units;
struct vsy_CVect;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_IntDict;
struct vsy_IntVec;

enum { VDM_SDRCLIB_TYPE = 14 };

// Option bits (slot 2).
enum {
    VDM_SDRCLIB_OPT_INDEX = 0x4,         // results on entity subsets get id-list datasets
    VDM_SDRCLIB_OPT_DOUBLE = 0x10,       // coordinates kept in double precision
    VDM_SDRCLIB_OPT_COMPLEX = 0x100000   // a complex result becomes one dataset
};

// Open states (vdm_SDRCLibGetInteger type 1).
enum { VDM_SDRCLIB_STATE_NEW = 0, VDM_SDRCLIB_STATE_OPENING = 1, VDM_SDRCLIB_STATE_COMPLETE = 3 };

// Reading kinds of the library's own datasets (a dataset's locator kind, or its identifier).
enum {
    VDM_SDRCLIB_READ_MODELINT = 1012,  // "PARAMETER.INT.T"
    VDM_SDRCLIB_READ_MODELTEXT = 1013, // "PARAMETER.HOL.T"
    VDM_SDRCLIB_READ_COLORMAP = 1029,  // "COLORMAP.T"
    VDM_SDRCLIB_READ_THICKNESS = 1050  // "THICKNESS.EL": shell thicknesses at element nodes
};

enum {
    VDM_SDRCLIB_FILENAME = 1024,
    VDM_SDRCLIB_PROGRESS = 32,
    VDM_SDRCLIB_COLORS = 16
};

// Reading kinds of result datasets (their locator's kind) and of the lists that results on
// entity subsets and in sections link to (their identifier).
enum {
    VDM_SDRCLIB_READ_ELEM = 2000,
    VDM_SDRCLIB_READ_NODE = 3000,
    VDM_SDRCLIB_READ_ELEMNODE = 4000,
    VDM_SDRCLIB_READ_NODELIST = 3101,  // "INDX.NODE.T:%d"
    VDM_SDRCLIB_READ_ELEMLIST = 2101,  // "INDX.ELEM.T:%d"
    VDM_SDRCLIB_READ_SECTIONS = 5105,  // "ELEM.SECT.E:%d"
    VDM_SDRCLIB_READ_POINTS = 5106     // "ELEM.LAYS.T:%d"
};

// The two value buffers through which every entity's values pass while a result is read:
// the numbers of one record (doubled for complex data) and the values of one element in
// the kit's node order must each fit one buffer.
enum {
    VDM_SDRCLIB_VALUEBYTES = 294840,
    VDM_SDRCLIB_VALUEWORDS = VDM_SDRCLIB_VALUEBYTES / 4
};

// Where the values of a dataset lie in the file: attached to each dataset the file holds
// values for (its user pointer).
struct vdm_SDRCLoc
{
    std::int64_t position; // just after the dataset-number record
    int values;            // values per entity
    int kind;              // 3000 node data, 2000 element data, 4000 element-node data, 1029 colour table
    int section;           // -4 with sections, else 0
    int number;            // the universal dataset number
    int complex;           // 0 none, 1 real part, 3 imaginary part, 5 both
    int subset;            // 1 when the dataset covers the entities of an id list
    int spare;
};

struct vdm_SDRCLib
{
    vdm_Library* library; // the dataset directory, owned
    int ierr;
    int opentype; // 14 while open, 0 when closed
    int options;
    int doubleprec;   // option 0x10
    int indexsets;    // option 0x4
    int complexasone; // option 0x100000
    int fillmode;     // SetMode 1
    int keepconnect;  // SetMode 2: Close leaves the built connectivity to the caller
    int status;       // SetStatus: 1 read, other values only keep the file name
    int renumber[4];  // slot 17: mode, step offset, substep offset, spare
    int firststep;    // -1 until renumber mode 1 fills them
    int firstsubstep;
    int firstspare;
    int domain;

    // Copies of the file record's flags, taken when the scan starts.
    int binary;
    int bud;
    int swap;

    // Model summary.
    int numnodes;
    int numelems;
    int numcoordsys;
    int numdof;
    int dimension;   // 3, or 2 once an element of a planar kind was read
    int discipline;
    int analysistype;
    int nonlinear;
    int planarkind;  // planar kind of the last planar element
    int shellseen;
    int thicknessseen;
    int maxpropid;   // highest physical-property number seen
    int maxelemid;   // highest element label seen

    vdm_File* file; // the embedded record
    vdm_File filerecord;
    char filename[VDM_SDRCLIB_FILENAME];

    // Header texts (dataset 151) and the numbers after them.
    char modelname[81];
    char description[81];
    char program[81]; // the program that wrote the file
    char time[11];
    char date[11];
    char version[6];
    int release;
    int versionnum;
    int acoustic;   // the database was created by an acoustic program
    int durability; // the file was written by a durability program

    int colormapflag; // dataset 436 was seen
    float colormap[3 * VDM_SDRCLIB_COLORS];

    int numdatasets;
    vdm_SDRCLib* shared; // the library handed over by the multiplexer (not owned)
    int openstate;
    char progress[VDM_SDRCLIB_PROGRESS]; // "dataset %d"
    unsigned char* flipflags; // per element (index - 1): its nodes were reordered; the
                              // shared library's when one was handed over
    int ownflipflags;

    // Coordinate systems, element properties, beam properties, materials, restraint cases
    // and load cases, keyed by their numbers (owned with their objects).
    vsy_HashTable* coordsys;
    vsy_HashTable* eprops;
    vsy_HashTable* beamprops;
    vsy_HashTable* mprops;
    vsy_HashTable* rcases;
    vsy_HashTable* lcases;

    vis_Connect* givenconnect; // SetConnect: the file's model is not read
    vis_Connect* connect;      // in use
    vis_GProp* gprop;
    vis_Units* units;
    vis_GridFun* gridfun;
    vis_IdTran* nodeids; // index -> label
    vis_IdTran* elemids;
    vdm_ConnMap* connmap;
    int numelemgroups;
    vsy_HashTable* elemgroups; // group number -> vis_IdTran of element labels (indices once complete)
    int numnodegroups;
    vsy_HashTable* nodegroups;

    // Symmetry groups (dataset 2490): the group id of every element in one (index -> id),
    // and the group count with three numbers per group, in the file's order. Made at the
    // first group.
    vis_IdTran* symmgroups;
    int numsymmgroups;
    vsy_IntVec* symmvalues[3];
    int* labels;   // element node labels while reading (vsy_Malloc)
    int labelcap;  // labels the buffer holds

    int plexbase; // datasets of the library's own file when the first file was appended
    vdm_Plex* plex;

    // Results.
    vis_IdTran* nodesubset; // column reads: the nodes (elements) asked for by the last one
    vis_IdTran* elemsubset;
    vsy_IntDict* timetexts; // thermal transients: distinct times ("%25.16e") -> 1, 2, ...
    int numtimetexts;
    int thermal;      // 0, 1 "TMG Analysis", 2 "ESC Thermal", 3 "NX Thermal"
    int acoustickind; // of the result being defined: 1 acoustic level, 2 acoustic velocity
    int engine;       // a result name began "PEGASUS"
    vsy_IntDict* indexednames; // result names without their last index -> names with one
    int numnodelists;          // id lists of results on node and element subsets, by name
    vsy_Dictionary* nodelists;
    int numelemlists;
    vsy_Dictionary* elemlists;
    vis_IdTran* entities;      // entity indices of the result being scanned, in file order
    int numsectlists;          // section counts of sectioned results, by name
    vsy_Dictionary* sectlists;
    vis_IdTran* sections;      // per element of the result being scanned
    int numpointlists;         // point lists of element-point results, by name
    vsy_Dictionary* pointlists;
    vsy_CVect* points;         // per element of the result being scanned
    float* values[2];          // the value buffers, VDM_SDRCLIB_VALUEBYTES each
};

vdm_SDRCLib* vdm_SDRCLibBegin();
// Initialises a record; a null record is reported ("SDRCLib", SYS_ERROR_MEMORY, "Creation
// Failure"), as is a sub-object that cannot be created (the flag then stays
// SYS_ERROR_MEMORY and vdm_SDRCLib_Destruct frees what was made).
void vdm_SDRCLib_Construct(vdm_SDRCLib* lib);
void vdm_SDRCLib_Destruct(vdm_SDRCLib* lib);
void vdm_SDRCLibEnd(vdm_SDRCLib* lib);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 options, 3 Open, 4 Close, 6 GetNumEntities, 7 the library, 9 ReadDataset, 11
// SetStatus, 13 Append, 14 the flag (read and cleared), 15 WriteModel, 16 WriteState, 17
// the four renumbering integers,
// 18 SetConnect, 19 the connectivity in use, 20 the shared no-op, 23 to 26 the dataset
// directory's queries, 28 GetInteger, 29 GetString, 30 number of domains (0), 33
// ReadDatasetCols. Slots 5, 8, 21 and 22 stay empty.
void vdm_SDRCLibDataFun(vdm_SDRCLib* lib, vdm_DataFun* datafun);
// Registers the library with the multiplexer as the member of format 14 (it takes the
// connectivity and the appending universal-file library). Call once at start-up.
void vdm_SDRCLibPlexRegister();

// mode 1 the fill mode, 2 the keep-connect mode; other: SYS_ERROR_ENUM "mode= %d".
void vdm_SDRCLibSetMode(vdm_SDRCLib* lib, int mode, int value);
void vdm_SDRCLibSetOptions(vdm_SDRCLib* lib, int flags);
// Only while closed; while open SYS_ERROR_OPERATION "status= %d".
void vdm_SDRCLibSetStatus(vdm_SDRCLib* lib, int status);
void vdm_SDRCLibSetParams(vdm_SDRCLib* lib, int mode, int stepoffset, int substepoffset, int spare);
// The connectivity to use instead of reading the file's model; while open
// SYS_ERROR_OPERATION "Connect previously set".
void vdm_SDRCLibSetConnect(vdm_SDRCLib* lib, vis_Connect* connect);
// Hands over another universal-file library, whose element flip flags this one uses.
void vdm_SDRCLibSetObject(vdm_SDRCLib* lib, void* object);

// Opens a file of type 14 (domain above 0 refused; a negative domain is kept as its one's
// complement) and scans it; with a status other than 1 only the name is kept.
void vdm_SDRCLibOpen(vdm_SDRCLib* lib, int domain, const char* fileName, int type);
void vdm_SDRCLibClose(vdm_SDRCLib* lib);
// Slots 15 and 16 of a library opened with status 2: the universal-file writer
// (kit/writers/ideas/vis_SDRCLwt.h) writes the model into the file the library was opened
// with, or appends one result state to it; a fresh writer for each call. The writer's code
// becomes the library's, reported under the operation's name with an empty detail (4 when
// no writer can be made).
void vdm_SDRCLibWriteModel(vdm_SDRCLib* lib, vis_Model* model);
void vdm_SDRCLibWriteState(vdm_SDRCLib* lib, vis_RProp* rprop, vis_State* state);
void vdm_SDRCLibAppend(vdm_SDRCLib* lib, const char* fileName, int type);

// entity type 1 nodes, 4 elements; other: SYS_ERROR_ENUM "entitytype= %d".
void vdm_SDRCLibGetNumEntities(vdm_SDRCLib* lib, int enttype, int* count);
// type 1 the open state; other: SYS_ERROR_ENUM "type= %d".
void vdm_SDRCLibGetInteger(vdm_SDRCLib* lib, int type, int* value);
// type 2 the progress text (a buffer of VDM_SDRCLIB_PROGRESS bytes); other: SYS_ERROR_ENUM.
void vdm_SDRCLibGetString(vdm_SDRCLib* lib, int type, char* text);
void vdm_SDRCLibGetConnect(vdm_SDRCLib* lib, vis_Connect** connect);

// Fills the buffer with the values of dataset `index`; an index outside the directory:
// SYS_ERROR_VALUE "idst= %d".
void vdm_SDRCLibReadDataset(vdm_SDRCLib* lib, int index, void* data);
// The same; count is set to -2 first. With ncols above 0 the values of the listed nodes or
// elements (indices from 1) of a result are read one after the other in the file's order
// and count points to ncols + 1 entries: the start of each listed entity's values (-1 for
// one the file has none for) and the number of values read.
void vdm_SDRCLibReadDatasetCols(vdm_SDRCLib* lib, int index, int ncols, const int* cols, void* data,
                                std::int64_t* count);

// The scan of an open file (see vdm_SDRCLibScan.cpp): 0, or the code it reported under
// "vdm_SDRCLibOpen" (also left in the flag). The library stays open after a failure.
int vdm_SDRCLib_Scan(vdm_SDRCLib* lib);
// Fills the buffer of one of the library's own datasets: the buffer is first filled with
// zeros (with the fill mode, result kinds with the undefined marker), then the model
// datasets are served from the model objects, the library's parameters, texts, colour
// table and lists by the library, and results from the file (vdm_SDRCLibReadResult.cpp).
// ncols, cols and count as vdm_SDRCLibReadDatasetCols gives them (0, null, null for a
// whole read). 0 or the code reported.
int vdm_SDRCLib_ReadData(vdm_SDRCLib* lib, int index, int ncols, const int* cols, void* data,
                         std::int64_t* count);
