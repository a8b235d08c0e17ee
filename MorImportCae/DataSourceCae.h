#pragma once
// The public entry of the CAE import: a data source that opens a CAE file with whichever
// registered reader accepts it, adds further result files to it, and then serves the
// data-source model with the database built over the reader.
#include "MorCore/Error.h"
#include "MorCore/Str.h"
#include "MorUnstructGrid/DataSourceInterface.h"

namespace mor {
namespace imp {
namespace cae {

class DataSourceCaePrivate;
class ReaderSettings;

class DataSourceCae : public mor::ug::DataSourceInterface
{
public:
    explicit DataSourceCae(int dataSourceId);
    ~DataSourceCae() override;

    // Opens the file through the reader registry; the error (optional) receives the mapped
    // code of a failure, and code 7 when the reader reported a missing item on a successful open.
    bool open(const mor::Str& fileName, mor::ug::Error* error) override;
    // Closes the database of the last successful open, if any.
    void close() override;
    // Appends a further (result) file to the open model; false before a successful open and
    // for readers that cannot take added files.
    virtual bool openSecondary(const mor::Str& fileName, mor::ug::Error* error);

    // The process-wide reader options, pushed into the reader of every database opened
    // afterwards.
    static ReaderSettings& readerSettings();

private:
    DataSourceCae(const DataSourceCae&) = delete;
    DataSourceCae& operator=(const DataSourceCae&) = delete;

    DataSourceCaePrivate* m_private; // never null
};

} // namespace cae
} // namespace imp
} // namespace mor
