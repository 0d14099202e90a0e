// Word automation is a Windows COM service; this build has no such back end,
// so there is nothing to create and the DOC converter reports the platform.
#include "corpus/convert/word_automation.h"

namespace lexmera {

std::unique_ptr<WordAutomation> WordAutomation::create()
{
    return nullptr;
}

} // namespace lexmera
