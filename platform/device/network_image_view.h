// A view that shows a network image: the placeholder while it loads, the image (filling the view
// by cover or contain), or the error view after a failed load.
#pragma once

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace dorv::platform::device {

class NetworkImageLoader;

enum class ImageFit { cover, contain };

class NetworkImageView : public QWidget {
  Q_OBJECT

 public:
  enum class State { empty, loading, loaded, failed };

  // Loads through `loader`, or the application's shared loader when none is given.
  explicit NetworkImageView(QWidget* parent = nullptr, NetworkImageLoader* loader = nullptr);

  // Starts loading `url`, decoded at `memoryWidth` pixels (0: full size). An empty or blank
  // address shows the error view without loading.
  void setSource(const QUrl& url, int memoryWidth = 0);
  // Views shown in the view's place while loading / after a failure; the view takes ownership.
  void setPlaceholder(QWidget* placeholder);
  void setErrorView(QWidget* errorView);
  void setFit(ImageFit fit);

  State state() const { return state_; }
  QImage image() const { return image_; }
  QString errorText() const { return error_; }

 signals:
  void loaded();
  void failed(const QString& error);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setState(State state);
  void layoutChildren();

  NetworkImageLoader* loader_;
  QUrl url_;
  int memoryWidth_ = 0;
  ImageFit fit_ = ImageFit::cover;
  State state_ = State::empty;
  QImage image_;
  QString error_;
  QPointer<QWidget> placeholder_;
  QPointer<QWidget> errorView_;
  quint64 generation_ = 0;  // a result of an earlier source is dropped
};

}  // namespace dorv::platform::device
