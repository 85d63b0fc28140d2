/*
 * Lays out an icon, a general message, the caller's reason and a close button in one column,
 * centred vertically by a stretch at each end. The constructor does all the set-up; after that
 * only painting and the button's click run code here.
 */
#include "core/app/startup_error_screen.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVBoxLayout>

#include "core/localization/app_strings.h"
#include "core/theme/app_colors.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"

namespace dorv::core {

StartupErrorScreen::StartupErrorScreen(const QString& reason, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("startupErrorScreen"));
  // The light palette is fixed here and in paintEvent(), so the text keeps its contrast with the
  // background whatever theme is chosen.
  const AppColors& colors = AppColors::light();
  const auto& l10n = AppStrings::current();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(32, 32, 32, 32);
  layout->addStretch();
  layout->addWidget(new MaterialIcon(QStringLiteral("error_outline"), 48, QColor(kErrorRed), this), 0,
                    Qt::AlignHCenter);
  layout->addSpacing(16);
  layout->addWidget(makeLabel(l10n.errorGeneric(), 18, QFont::Bold, colors.text, this));
  layout->addSpacing(8);
  auto* detail = makeLabel(reason, 13, QFont::Normal, colors.textSecondary, this);
  detail->setObjectName(QStringLiteral("startupErrorReason"));
  detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(detail);
  layout->addSpacing(24);
  auto* quit = makeFilledButton(QStringLiteral("close"), l10n.commonClose(), QColor(kBrandBlue), Qt::white, 12, 24, 12,
                                this, QStringLiteral("startupErrorQuit"));
  // Makes the running event loop return 1, so the caller of exec() can tell this from a normal
  // exit.
  connect(quit, &QPushButton::clicked, this, [] { QCoreApplication::exit(1); });
  layout->addWidget(quit, 0, Qt::AlignHCenter);
  layout->addStretch();
}

void StartupErrorScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), AppColors::light().background);
}

}  // namespace dorv::core
