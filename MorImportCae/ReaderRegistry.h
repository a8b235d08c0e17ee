#pragma once
// The readers of the CAE import, in registration order, which is the order in which they are
// asked whether they accept a file. Each is registered as a prototype interface around a fresh
// reader of its class; the first prototype that accepts a file decides its interface type.
//
// A format whose reader is not built yet is held by a placeholder reader that carries the
// reader's description texts and declines every file.
#include "LibUnstructGrid/reader/WqOFEMReader.h"

class WqDataInterfaceDirectory;

namespace mor {
namespace imp {
namespace cae {

struct ReaderTableRow
{
    int typeId;
    // Makes the row's reader (the texts are used by placeholder rows only).
    WqFEMReader* (*create)(const ReaderTableRow& row);
    const wchar_t* name = nullptr;        // the interface name
    const wchar_t* tag = nullptr;         // the short name
    const wchar_t* description = nullptr; // the type name
    const wchar_t* fileFilter = nullptr;
};

// A reader of a format that is not available: it describes itself like the real reader and
// refuses every file, so that detection passes on to the next reader.
class PlaceholderReader : public WqFEMReader
{
public:
    PlaceholderReader(const wchar_t* name, const wchar_t* tag, const wchar_t* description,
                      const wchar_t* fileFilter);

    WqFEMReader* CreateInstance() override;
    bool CanOpen(const WqStringArray& files) override;
    bool GetReaderInfo(WqFEMReaderInfo& info) override;

private:
    const wchar_t* m_name;
    const wchar_t* m_tag;
    const wchar_t* m_description;
    const wchar_t* m_fileFilter;
};

template <class Reader>
WqFEMReader* createReader(const ReaderTableRow&)
{
    return new Reader;
}
WqFEMReader* createPlaceholder(const ReaderTableRow& row);

// The 24 rows of the registry.
const ReaderTableRow* readerTable(int* count);

// Registers one prototype interface per row, in order; a row whose reader cannot be made or
// whose type id is taken is skipped. Returns the number registered.
int registerReaders(WqDataInterfaceDirectory& directory, const ReaderTableRow* rows, int count);

} // namespace cae
} // namespace imp
} // namespace mor
