// The pages of the widget gallery, one per group of widgets.
#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace dorv::gallery {

struct GalleryPage {
  QString title;
  std::function<QWidget*()> build;
};

QList<GalleryPage> galleryPages();

}  // namespace dorv::gallery
