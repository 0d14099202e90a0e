// The process-wide builder settings records.
#include "corpus/tokens/builder_preferences.h"

namespace lexmera {

RawFilesBuilderPreferences &RawFilesBuilderPreferences::global()
{
    static RawFilesBuilderPreferences instance;
    return instance;
}

WordListBuilderPreferences &WordListBuilderPreferences::global()
{
    static WordListBuilderPreferences instance;
    return instance;
}

} // namespace lexmera
