/*
 * Shows a centred error message with its details and a button that restarts through AppRecovery.
 * The constructor builds everything and takes the texts and label colours once, by way of the
 * parent; the background colour is looked up at each paint.
 */
#include "core/widgets/friendly_error_widget.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/navigation/app_recovery.h"
#include "core/theme/app_colors.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"

namespace dorv::core {

FriendlyErrorWidget::FriendlyErrorWidget(const QString& details, QWidget* parent) : QWidget(parent), details_(details) {
  setObjectName(QStringLiteral("friendlyErrorWidget"));
  const AppColors& colors = AppColors::of(parent);
  const auto& l10n = l10nOf(parent);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  // This stretch and the one at the end share the spare height equally, which keeps the group in
  // the vertical middle.
  layout->addStretch();
  layout->addWidget(new MaterialIcon(QStringLiteral("error_outline"), 40, QColor(kErrorRed), this), 0, Qt::AlignHCenter);
  layout->addSpacing(12);
  layout->addWidget(makeLabel(l10n.errorGeneric(), 16, QFont::Bold, colors.text, this));
  layout->addSpacing(6);
  auto* detail = makeLabel(details, 12, QFont::Normal, colors.textMuted, this);
  detail->setObjectName(QStringLiteral("friendlyErrorDetails"));
  // Lets the user mark the details with the mouse and copy them.
  detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(detail);
  layout->addSpacing(16);
  auto* retry = makeFilledButton(QStringLiteral("refresh"), l10n.errorRetry(), QColor(kBrandBlue), Qt::white, 12, 20, 10,
                                 this, QStringLiteral("friendlyErrorRetry"));
  // With this widget as the connection's context, Qt drops the connection when the widget goes.
  connect(retry, &QPushButton::clicked, this, [] { AppRecovery::restart(); });
  layout->addWidget(retry, 0, Qt::AlignHCenter);
  layout->addStretch();
}

void FriendlyErrorWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), AppColors::of(this).background);
}

}  // namespace dorv::core
