// The audio player window.
#include "tools/kwic/ui/media/media_audio_dialog.h"

namespace lexmera {

// The audio window: the shared player window with its own title, 620x190 size, empty text and
// missing-file prefix, and false for no video output.
AudioMediaDialog::AudioMediaDialog(QWidget *parent, MediaPlayerBackend *backend)
    : MediaPlayerDialog(Kind{QStringLiteral("Audio Player"), QSize(620, 190),
                             QStringLiteral("No audio loaded."),
                             QStringLiteral("Could not find audio file:"), false},
                        parent, backend)
{
}

} // namespace lexmera
