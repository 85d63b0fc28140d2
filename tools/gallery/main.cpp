// The widget gallery: every widget of platform/ui on its own page.
#include "tools/gallery/gallery_pages.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QListWidget>
#include <QStackedWidget>

// Builds the window in one pass, then either hands control to the event loop or, with
// --screenshots and a folder, saves a picture of each page and returns without entering the loop.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString screenshots;
  const QStringList args = app.arguments();
  const int at = int(args.indexOf("--screenshots"));
  // When the option is the last argument the folder stays empty, so the gallery opens as usual.
  if (at >= 0 && at + 1 < args.size()) screenshots = args[at + 1];

  const auto pages = dorv::gallery::galleryPages();
  QWidget window;
  window.setWindowTitle("Widget gallery");
  QPalette pal = window.palette();
  pal.setColor(QPalette::Window, QColor(0xEB, 0xF1, 0xFB));
  window.setPalette(pal);
  window.setAutoFillBackground(true);
  auto* row = new QHBoxLayout(&window);
  auto* nav = new QListWidget;
  nav->setFixedWidth(200);
  auto* stack = new QStackedWidget;
  // Row i of the list and index i of the stack must be the same page, because the connection below
  // passes the row straight through as the index.
  for (const auto& page : pages) {
    nav->addItem(page.title);
    stack->addWidget(page.build());
  }
  row->addWidget(nav);
  row->addWidget(stack, 1);
  QObject::connect(nav, &QListWidget::currentRowChanged, stack, &QStackedWidget::setCurrentIndex);
  nav->setCurrentRow(0);
  window.resize(900, 700);
  window.show();

  if (!screenshots.isEmpty()) {
    QDir().mkpath(screenshots);
    for (int i = 0; i < pages.size(); ++i) {
      nav->setCurrentRow(i);
      // No event loop runs here, so pending events are handled by hand before the window is
      // grabbed.
      QApplication::processEvents();
      // Two digits padded with zeros: index 3 becomes gallery_03.png.
      window.grab().save(QDir(screenshots).filePath(QStringLiteral("gallery_%1.png").arg(i, 2, 10, QChar('0'))));
    }
    return 0;
  }
  return app.exec();
}
