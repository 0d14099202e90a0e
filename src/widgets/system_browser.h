// The one way the program opens an address in the system web browser. Only
// http and https addresses are passed on; anything else (file:, javascript:,
// a relative or empty text) is refused. Tests replace the opener to record
// the address instead. Interface thread only.
#pragma once

#include <QString>

#include <functional>

namespace lexmera {

// Opens ADDRESS when it is an absolute http or https URL; false when it is
// refused or the system could not open it.
bool openInSystemBrowser(const QString &address);

// Replaces the system opener (tests); an empty function restores it.
using BrowserOpener = std::function<bool(const QString &address)>;
void setSystemBrowserOpener(BrowserOpener opener);

} // namespace lexmera
