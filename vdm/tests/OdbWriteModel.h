#pragma once
// A kit model for the tests of the output-database bridge's write side, built with the kit's
// own objects (vdm/tests/OdbWriteModel.cpp says what it holds), and the writing of it and of
// two result states into a new output database through the Abaqus result library.
#include <string>

struct vis_Connect;
struct vis_GProp;
struct vis_GridFun;
struct vis_Model;
struct vsy_HashTable;

struct OdbWriteModel
{
    OdbWriteModel();
    ~OdbWriteModel();
    OdbWriteModel(const OdbWriteModel&) = delete;
    OdbWriteModel& operator=(const OdbWriteModel&) = delete;
    vis_GridFun* gridFun() const;

    vis_Model* model;
    vis_Connect* c;
    vsy_HashTable* eprops;
    vsy_HashTable* nodesets;
    vsy_HashTable* elemsets;
    vsy_HashTable* csys;
    vis_GProp* gprop;
};

// Writes the model, a displacement with rotations of every node (node n: n, 0.5, 0.25, 0, 0,
// n / 10 with n its user id less 100) and a stress of the shell and the block ((1 .. 6) and
// (10 .. 60) in the kit's order) as a new database at the path, through a library of its own;
// the library's first error (0 when all went well).
int OdbWriteModelFile(const std::string& path);
