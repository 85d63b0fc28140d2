// The sound module: Qt Multimedia behind platform/modules/media_audio.h.
#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMediaDevices>
#include <QtGlobal>

#include <memory>

#include "platform/modules/media_audio.h"

namespace {

using dorv::platform::modules::MediaAudioOutput;

// Qt Multimedia 6.4 takes its GStreamer backend on Linux. Without the GStreamer plugins (the sound
// system's sink, the MP3 decoder, which a machine without a desktop seldom has) that backend lists
// the sound system's outputs and plays nothing, saying so only to a player's error signal. The
// FFmpeg backend, installed with Qt Multimedia itself, decodes the sounds and plays them on the
// sound system. Chosen before Qt Multimedia's first use; a backend the user named is kept.
void chooseBackend() {
#if defined(Q_OS_LINUX)
  static const bool chosen = [] {
    if (!qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) return false;
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/multimedia"));
    if (!QFileInfo::exists(plugins.filePath(QStringLiteral("libffmpegmediaplugin.so")))) return false;
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    return true;
  }();
  (void)chosen;
#endif
}

// The sound decoded once into memory and played on a sink of the default output. (A media player
// of Qt Multimedia 6.4's FFmpeg backend ends its output when the decoding ends, which drops what
// the sound system still buffered: a short signal is cut or never heard.) The sink is kept until
// it has played all, and a new play starts it over.
class MediaOutput final : public MediaAudioOutput {
 public:
  explicit MediaOutput(float volume) : device_(QMediaDevices::defaultAudioOutput()), volume_(volume) {
    QObject::connect(&decoder_, &QAudioDecoder::bufferReady, &decoder_, [this] {
      const QAudioBuffer b = decoder_.read();
      pcm_.append(b.constData<char>(), b.byteCount());
      if (b.format().isValid()) format_ = b.format();
    });
    QObject::connect(&decoder_, &QAudioDecoder::finished, &decoder_, [this] {
      decoded_ = true;
      if (pending_) start();
    });
    QObject::connect(&decoder_, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), &decoder_, [this] {
      // An undecodable sound stays silent; the next play of another source tries again.
      pending_ = false;
      source_.clear();
    });
  }
  ~MediaOutput() override { stop(); }

  void play(const QUrl& source) override {
    stop();
    pending_ = true;
    if (source != source_) {
      source_ = source;
      decoded_ = false;
      pcm_.clear();
      format_ = QAudioFormat();
      decoder_.stop();
      QAudioFormat wanted = device_.preferredFormat();
      if (!wanted.isValid()) {
        wanted.setSampleRate(44100);
        wanted.setChannelCount(2);
        wanted.setSampleFormat(QAudioFormat::Int16);
      }
      decoder_.setAudioFormat(wanted);
      if (file_) {
        decoder_.setSourceDevice(nullptr);
        file_.reset();
      }
      if (source.scheme() == QLatin1String("qrc")) {
        file_ = std::make_unique<QFile>(QLatin1Char(':') + source.path());
        if (!file_->open(QIODevice::ReadOnly)) return;
        decoder_.setSourceDevice(file_.get());
      } else {
        decoder_.setSource(source);
      }
      decoder_.start();
      return;
    }
    if (decoded_) start();
  }
  void stop() override {
    pending_ = false;
    if (sink_) sink_->stop();
  }
  void setVolume(float volume) override {
    volume_ = volume;
    if (sink_) sink_->setVolume(volume);
  }

 private:
  void start() {
    pending_ = false;
    if (pcm_.isEmpty() || !format_.isValid()) return;
    if (!sink_ || sink_->format() != format_) {
      sink_.reset();
      sink_ = std::make_unique<QAudioSink>(device_, format_);
    }
    sink_->setVolume(volume_);
    buffer_.close();
    buffer_.setData(pcm_);
    buffer_.open(QIODevice::ReadOnly);
    sink_->start(&buffer_);
  }

  QAudioDevice device_;
  float volume_;
  std::unique_ptr<QFile> file_;  // a resource's bytes, read by the decoder: destroyed after it
  QAudioDecoder decoder_;
  QUrl source_;
  QByteArray pcm_;
  QAudioFormat format_;
  bool decoded_ = false;
  bool pending_ = false;
  QBuffer buffer_;
  std::unique_ptr<QAudioSink> sink_;  // after the buffer it reads: stopped and destroyed before it
};

}  // namespace

extern "C" Q_DECL_EXPORT bool dorv_media_audio_outputs_available() {
  chooseBackend();
  return !QMediaDevices::audioOutputs().isEmpty();
}

extern "C" Q_DECL_EXPORT MediaAudioOutput* dorv_media_audio_new_output(float volume) {
  chooseBackend();
  return new MediaOutput(volume);
}
