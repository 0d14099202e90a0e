// Words for a caught exception; see exception_text.h.
#include "base/exception_text.h"

#include <new>

namespace lexmera {

QString exceptionText(std::exception_ptr error, const QString &outOfMemory, const QString &unknown)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        return outOfMemory;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return unknown;
    }
}

} // namespace lexmera
