#include "core/app/app_main.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/engine/engine_api.h"

namespace dorv::core {

namespace {

// The start page shown until the start-up sequence and the session root are in place.
QWidget* buildStartPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName("startPage");
  auto* layout = new QVBoxLayout(page);
  auto* title = new QLabel(QStringLiteral("Dorv"), page);
  title->setObjectName("startPageTitle");
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setPointSize(32);
  font.setBold(true);
  title->setFont(font);
  layout->addStretch();
  layout->addWidget(title);
  layout->addStretch();
  return page;
}

}  // namespace

int appMain(platform::engine::EngineContext& context) {
  QWidget* view = context.view();
  auto* layout = view->layout() ? view->layout() : new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(buildStartPage(view));
  return 0;
}

}  // namespace dorv::core
