#pragma once
// The reader classes of the kit formats without behaviour of their own beyond their format row
// (VdmFormatReader). Marc post files, PTC analyses and OpenFOAM cases have headers of their own.
#include "MorImportCae/Readers/Vdm/VdmFormatReader.h"

class NastranOp2Reader : public VdmFormatReader
{
public:
    NastranOp2Reader() : VdmFormatReader(VdmFormat::NastranOp2) {}
};

// Result files may come in several parts: every file of the list must pass the file test.
class AbaqusFilReader : public VdmFormatReader
{
public:
    AbaqusFilReader() : VdmFormatReader(VdmFormat::AbaqusFil) {}
    bool CanOpen(const WqStringArray& files) override;
};

class CgnsReader : public VdmFormatReader
{
public:
    CgnsReader() : VdmFormatReader(VdmFormat::Cgns) {}
};

class AnsysRstReader : public VdmFormatReader
{
public:
    AnsysRstReader() : VdmFormatReader(VdmFormat::AnsysRst) {}
};

class FemapReader : public VdmFormatReader
{
public:
    FemapReader() : VdmFormatReader(VdmFormat::Femap) {}
};

class IdeasReader : public VdmFormatReader
{
public:
    IdeasReader() : VdmFormatReader(VdmFormat::Ideas) {}
};

class NastranDatReader : public VdmFormatReader
{
public:
    NastranDatReader() : VdmFormatReader(VdmFormat::NastranDat) {}
};

class FluentReader : public VdmFormatReader
{
public:
    FluentReader() : VdmFormatReader(VdmFormat::Fluent) {}
};

class AbaqusInpReader : public VdmFormatReader
{
public:
    AbaqusInpReader() : VdmFormatReader(VdmFormat::AbaqusInp) {}
};

class AnsysCdbReader : public VdmFormatReader
{
public:
    AnsysCdbReader() : VdmFormatReader(VdmFormat::AnsysCdb) {}
};

class AbaqusOdbReader : public VdmFormatReader
{
public:
    AbaqusOdbReader() : VdmFormatReader(VdmFormat::AbaqusOdb) {}
};

// Keyword decks. Reading a deck never changes the process's current directory: includes with
// relative names are found from the deck's folder.
class LsDynaKReader : public VdmFormatReader
{
public:
    LsDynaKReader() : VdmFormatReader(VdmFormat::LsDynaK) {}
};

class LsDynaD3plotReader : public VdmFormatReader
{
public:
    LsDynaD3plotReader() : VdmFormatReader(VdmFormat::LsDynaD3plot) {}
};

class EnsightReader : public VdmFormatReader
{
public:
    EnsightReader() : VdmFormatReader(VdmFormat::Ensight) {}
};

class HyperWorksReader : public VdmFormatReader
{
public:
    HyperWorksReader() : VdmFormatReader(VdmFormat::HyperWorks) {}
};

class TecplotPltReader : public VdmFormatReader
{
public:
    TecplotPltReader() : VdmFormatReader(VdmFormat::TecplotPlt) {}
};
