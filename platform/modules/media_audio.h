// What the sound module (dorv_media_audio, Qt Multimedia with the sound system's libraries) offers
// the program: whether there is an output, and players on the default output. The module is
// loaded when the program first asks either; nothing of Qt Multimedia is linked into the program.
#pragma once

#include <QUrl>

namespace dorv::platform::modules {

inline constexpr char kMediaAudioModule[] = "dorv_media_audio";

// One player with its own output, made inside the module.
class MediaAudioOutput {
 public:
  virtual ~MediaAudioOutput() = default;
  // Plays the source from its start, stopping what played before; a loaded source stays loaded.
  virtual void play(const QUrl& source) = 0;
  virtual void stop() = 0;
  virtual void setVolume(float volume) = 0;  // 0..1
};

// The module's exported functions.
inline constexpr char kOutputsAvailableSymbol[] = "dorv_media_audio_outputs_available";
inline constexpr char kNewOutputSymbol[] = "dorv_media_audio_new_output";
using OutputsAvailable = bool (*)();
using NewOutput = MediaAudioOutput* (*)(float volume);

}  // namespace dorv::platform::modules
