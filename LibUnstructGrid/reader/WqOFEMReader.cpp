/*
 * Supplies the default bodies of the format-reader base class. Each request only returns false, so
 * a derived reader overrides just the calls its format answers, and the caller sees false for the
 * rest. All of them except AppendFiles also raise the assertion first.
 */
#include "LibUnstructGrid/reader/WqOFEMReader.h"

#include "LibCore/gznAssert.h"

// A reader overrides what its format offers; every request it does not override fails after
// a non-fatal "Not implemented" assertion.

bool WqFEMReader::CanOpen(const WqStringArray&)
{
    // The base never claims a file, so a prototype that does not override CanOpen is never chosen
    // during detection.
    GZN_FAIL("Not implemented");
    return false;
}

bool WqFEMReader::GetReaderInfo(WqFEMReaderInfo&)
{
    GZN_FAIL("Not implemented");
    return false;
}

bool WqFEMReader::Init(const WqStringArray&, WqProgress*, WqError*)
{
    GZN_FAIL("Not implemented");
    return false;
}

bool WqFEMReader::AppendFiles(const WqStringArray&, int, WqProgress*, WqError*)
{
    // Unlike the other defaults, this one raises no assertion: the caller gets only the false
    // result and the reader stays as it was.
    return false;
}

bool WqFEMReader::Close()
{
    GZN_FAIL("Not implemented");
    return false;
}

bool WqFEMReader::GetMetaData(QelRDatabaseInfo&, WqProgress*, WqError*)
{
    GZN_FAIL("Not implemented");
    return false;
}

bool WqFEMReader::GetGeometry(const QelRGeometrySpec&, QelRGeometry&, WqProgress*, WqError*)
{
    GZN_FAIL("Not implemented");
    return false;
}

bool WqFEMReader::GetResults(const QelRResultSpec&, QelRResult&, WqProgress*, WqError*)
{
    GZN_FAIL("Not implemented");
    return false;
}

bool WqFEMReader::GetDisplacements(const QelRResultSpec&, QelRDisplacement&, WqProgress*, WqError*)
{
    GZN_FAIL("Not implemented");
    return false;
}

bool WqFEMReader::GetTransformations(const QelRResultSpec&, QelRTransformation&, WqProgress*, WqError*)
{
    GZN_FAIL("Not implemented");
    return false;
}

bool WqFEMReader::GetVisibility(const QelRResultSpec&, QelRVisibility&, WqProgress*, WqError*)
{
    GZN_FAIL("Not implemented");
    return false;
}

bool WqFEMReader::GetSet(int, QelRSet&, WqProgress*, WqError*)
{
    GZN_FAIL("Not implemented");
    return false;
}

bool WqFEMReader::QueryResult(const QelRQuerySpec&, QelRDataValueCollection&, WqProgress*, WqError*)
{
    GZN_FAIL("Not implemented");
    return false;
}
