// The short form of a media file's path that the media windows of the KWIC
// tab show, following the global "Path View" choice. Reads
// Global.Files.radioButtonFullPath at each call. Interface thread.
#pragma once

#include <QString>

namespace lexmera {

// With "Full path" on: PATH as it is, in the platform's form. Otherwise the
// path from the "_iav" media folder for a file of its "audio", "video" or
// "images" subfolder (images/fig1.png), else the path relative to the
// current working folder for a file below it, else the file's name; these
// three with forward slashes.
QString format_display_path(const QString &path);

} // namespace lexmera
