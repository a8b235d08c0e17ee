#pragma once
// The readers of the CAE import, in registration order, which is the order in which they are
// asked whether they accept a file. Each is registered as a prototype interface around a fresh
// reader of its class; the first prototype that accepts a file decides its interface type.
#include "LibUnstructGrid/reader/WqOFEMReader.h"

#include <new>

class WqDataInterfaceDirectory;

namespace mor {
namespace imp {
namespace cae {

struct ReaderTableRow
{
    int typeId;
    WqFEMReader* (*create)(const ReaderTableRow& row); // makes the row's reader
};

template <class Reader>
WqFEMReader* createReader(const ReaderTableRow&)
{
    return new (std::nothrow) Reader;
}

// The 24 rows of the registry.
const ReaderTableRow* readerTable(int* count);

// Registers one prototype interface per row, in order; a row whose reader cannot be made or
// whose type id is taken is skipped. Returns the number registered.
int registerReaders(WqDataInterfaceDirectory& directory, const ReaderTableRow* rows, int count);

} // namespace cae
} // namespace imp
} // namespace mor
