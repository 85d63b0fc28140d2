/*
 * Shows a network image, a placeholder or an error view. setSource() drops the previous result,
 * then settles at once for a bad address or cached image, or detaches loadInto(), which reports
 * back through a callback. Both routes go through setState(), which chooses the visible child view
 * and requests a repaint, and then emit a signal. generation_ ties a running load to its source.
 */
#include "platform/device/network_image_view.h"

#include "platform/async/task.h"
#include "platform/device/network_image_loader.h"

#include <QPainter>

namespace dorv::platform::device {

namespace {

// Runs detached, so it keeps its own copies of the arguments. Nobody awaits it, so load exceptions
// are turned into the error text. A view deleted meanwhile leaves the QPointer null, and done is
// not called.
async::Task<void> loadInto(QPointer<NetworkImageView> view, NetworkImageLoader* loader, QUrl url, int width,
                           std::function<void(NetworkImageView*, std::optional<QImage>, QString)> done) {
  std::optional<QImage> image;
  QString error;
  try {
    auto loading = loader->load(url, width);
    image = co_await std::move(loading);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = QStringLiteral("unknown error");
  }
  if (view) done(view, std::move(image), error);
}

}  // namespace

NetworkImageView::NetworkImageView(QWidget* parent, NetworkImageLoader* loader)
    : QWidget(parent), loader_(loader ? loader : &NetworkImageLoader::shared()) {}

void NetworkImageView::setSource(const QUrl& url, int memoryWidth) {
  // Raised before the early returns, so a blank or cached source also outdates a running load. If
  // A starts as 1 and B as 2, A's late result carries 1 and is dropped.
  ++generation_;
  url_ = url;
  memoryWidth_ = memoryWidth;
  image_ = QImage();
  error_.clear();
  if (url.isEmpty() || url.toString().trimmed().isEmpty() || !url.isValid()) {
    error_ = QStringLiteral("no address");
    setState(State::failed);
    emit failed(error_);
    return;
  }
  // A hit emits loaded() before setSource() returns, so listeners must be connected beforehand.
  if (auto hit = loader_->cached(url, memoryWidth)) {
    image_ = *hit;
    setState(State::loaded);
    emit loaded();
    return;
  }
  setState(State::loading);
  const quint64 generation = generation_;
  async::detach(loadInto(this, loader_, url, memoryWidth,
                         [generation](NetworkImageView* view, std::optional<QImage> image, QString error) {
                           if (view->generation_ != generation) return;
                           if (image) {
                             view->image_ = std::move(*image);
                             view->setState(State::loaded);
                             emit view->loaded();
                           } else {
                             view->error_ = error;
                             view->setState(State::failed);
                             emit view->failed(error);
                           }
                         }));
}

// Reparenting hides a widget, so the current state is applied again to show and size the new one.
// Null just removes the old placeholder.
void NetworkImageView::setPlaceholder(QWidget* placeholder) {
  delete placeholder_;
  placeholder_ = placeholder;
  if (placeholder) placeholder->setParent(this);
  setState(state_);
}

void NetworkImageView::setErrorView(QWidget* errorView) {
  delete errorView_;
  errorView_ = errorView;
  if (errorView) errorView->setParent(this);
  setState(state_);
}

void NetworkImageView::setFit(ImageFit fit) {
  fit_ = fit;
  update();
}

void NetworkImageView::setState(State state) {
  state_ = state;
  // Without an error view the placeholder stands in for it.
  const bool showError = state == State::failed && errorView_;
  const bool showPlaceholder =
      state == State::loading || state == State::empty || (state == State::failed && !errorView_);
  if (placeholder_) placeholder_->setVisible(showPlaceholder);
  if (errorView_) errorView_->setVisible(showError);
  layoutChildren();
  update();
}

void NetworkImageView::resizeEvent(QResizeEvent*) { layoutChildren(); }

void NetworkImageView::layoutChildren() {
  if (placeholder_) placeholder_->setGeometry(rect());
  if (errorView_) errorView_->setGeometry(rect());
}

void NetworkImageView::paintEvent(QPaintEvent*) {
  // A loaded image can still be null; its size must not reach the divisions below.
  if (state_ != State::loaded || image_.isNull() || width() <= 0 || height() <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF box = size();
  const QSizeF source = image_.size();
  // For a 200x100 view and a 400x400 image the ratios are 0.5 and 0.25. Cover takes 0.5 and draws
  // 200x200 from y = -50; contain takes 0.25 and draws 100x100 from x = 50.
  const double scale = fit_ == ImageFit::cover ? std::max(box.width() / source.width(), box.height() / source.height())
                                               : std::min(box.width() / source.width(), box.height() / source.height());
  const QSizeF drawn = source * scale;
  const QRectF target((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2, drawn.width(),
                      drawn.height());
  painter.setClipRect(rect());
  painter.drawImage(target, image_);
}

}  // namespace dorv::platform::device
