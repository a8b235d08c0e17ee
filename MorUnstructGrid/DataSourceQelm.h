#pragma once
// A written Qelm file opened again as a data source: one case of the file, read through the
// Qelm data interface. Directories, state loading and the public model are those of every
// data source fed through a data interface.
#include <cstdint>

#include "MorCore/Error.h"
#include "MorCore/Str.h"
#include "MorUnstructGrid/DataSourceInterface.h"

namespace mor {
namespace ug {

class DataSourceQelm : public DataSourceInterface
{
public:
    explicit DataSourceQelm(int id);
    ~DataSourceQelm() override;

    // The file's first case.
    bool open(const mor::Str& path, Error* error) override;
    // The case at that 0-based position of the file's case list. A position beyond the list
    // fails with ERR_FILE_READ.
    bool openCase(const mor::Str& path, std::uint64_t caseIndex, Error* error);
    // Closes the attached database, if any; it stays attached.
    void close() override;
    void setupPrecomputedItems(UnstructGridModel* model) override;

    // The password of protected files; empty by default.
    void setPassword(const mor::Str& password) { m_password = password; }

private:
    DataSourceQelm(const DataSourceQelm&) = delete;
    DataSourceQelm& operator=(const DataSourceQelm&) = delete;

    mor::Str m_password;
};

} // namespace ug
} // namespace mor
