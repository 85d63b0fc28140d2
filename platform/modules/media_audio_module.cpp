// The sound module: Qt Multimedia behind platform/modules/media_audio.h.
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QtGlobal>

#include "platform/modules/media_audio.h"

namespace {

using dorv::platform::modules::MediaAudioOutput;

class MediaOutput final : public MediaAudioOutput {
 public:
  explicit MediaOutput(float volume) : output_(QMediaDevices::defaultAudioOutput()) {
    output_.setVolume(volume);
    player_.setAudioOutput(&output_);
  }
  ~MediaOutput() override { player_.stop(); }

  void play(const QUrl& source) override {
    player_.stop();
    if (player_.source() != source) player_.setSource(source);
    player_.setPosition(0);
    player_.play();
  }
  void stop() override { player_.stop(); }
  void setVolume(float volume) override { output_.setVolume(volume); }

 private:
  QAudioOutput output_;
  QMediaPlayer player_;  // after the output: stopped and destroyed before it
};

}  // namespace

extern "C" Q_DECL_EXPORT bool dorv_media_audio_outputs_available() { return !QMediaDevices::audioOutputs().isEmpty(); }

extern "C" Q_DECL_EXPORT MediaAudioOutput* dorv_media_audio_new_output(float volume) { return new MediaOutput(volume); }
