// The process-wide token-definition record.
#include "corpus/tokens/tokens.h"

namespace lexmera {

Tokens &Tokens::global()
{
    static Tokens instance;
    return instance;
}

} // namespace lexmera
