// The KWIC tab's data-table export: corpus_info, kwic_info and the
// concordance rebuilt from its positions, written in the background by the
// tab's export (ToolWidget::startDataTableExport).
#include "corpus/data_table_export.h"
#include "tools/kwic/engine/kwic_table_export.h"
#include "tools/kwic/ui/kwic.h"

namespace lexmera {

Status Kwic::save_datatables(const QString &zipPath)
{
    return startDataTableExport(kwic::kwicDataTableRequest(corpus_path, zipPath));
}

} // namespace lexmera
