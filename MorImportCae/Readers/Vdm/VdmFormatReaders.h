#pragma once
// The reader classes of the kit formats without behaviour of their own beyond their format row
// (VdmFormatReader). Output databases, Marc post files, LS-DYNA state databases, PTC analyses
// and OpenFOAM cases have headers of their own.
#include "MorImportCae/Readers/Vdm/AbaqusOdbReader.h"
#include "MorImportCae/Readers/Vdm/LsDynaD3plotReader.h"
#include "MorImportCae/Readers/Vdm/VdmFormatReader.h"

// OUTPUT2 files with code 10, XDB databases (which its file test accepts too) with code 33.
class NastranOp2Reader : public VdmFormatReader
{
public:
    NastranOp2Reader() : VdmFormatReader(VdmFormat::NastranOp2) {}

protected:
    int openFormatCode(const WqStringArray& files) const override;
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

// Keyword decks. Reading a deck never changes the process's current directory: includes with
// relative names are found from the deck's folder.
class LsDynaKReader : public VdmFormatReader
{
public:
    LsDynaKReader() : VdmFormatReader(VdmFormat::LsDynaK) {}
};

class EnsightReader : public VdmFormatReader
{
public:
    EnsightReader() : VdmFormatReader(VdmFormat::Ensight) {}

protected:
    // A dataset name with one number counts steps: the case's states, numbered over all its
    // geometry steps.
    bool useFirstIndexAsStep() const override { return true; }
    bool remeshStepsRestart() const override { return false; }
    bool connectivityReadWhole() const override { return true; }
};

class HyperWorksReader : public VdmFormatReader
{
public:
    HyperWorksReader() : VdmFormatReader(VdmFormat::HyperWorks) {}

protected:
    // A dataset name with one number counts steps.
    bool useFirstIndexAsStep() const override { return true; }
};

class TecplotPltReader : public VdmFormatReader
{
public:
    TecplotPltReader() : VdmFormatReader(VdmFormat::TecplotPlt) {}
};
