#include "import/core/ImportProcedure.h"

namespace pelmora {

TImportResult ImportPrices(TImportHost& host, TAssetGroup& group, const TFormatSettings& fs)
{
    (void)host;
    (void)group;
    (void)fs;
    return TImportResult::Cancelled;  // the import procedure arrives with the readers
}

}  // namespace pelmora
