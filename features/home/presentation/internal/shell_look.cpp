#include "features/home/presentation/internal/shell_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "platform/state/scope.h"
#include "platform/ui/dialog_layer.h"
#include "platform/ui/icon.h"

namespace dorv::home {

using platform::state::Scope;

ShellColors ShellColors::light() {
  return ShellColors{QColor(0xF5, 0xF7, 0xFB), QColor(0xFF, 0xFF, 0xFF), QColor(0x16, 0x20, 0x3A),
                     QColor(0x4A, 0x55, 0x70), QColor(0x8A, 0x94, 0xAB), QColor(0xE1, 0xE6, 0xF0),
                     QColor(0xFF, 0xFF, 0xFF, 0xEB), QColor(0x17, 0x69, 0xCC), QColor(0x22, 0xA0, 0x5B),
                     QColor(0xF0, 0x8A, 0x24), false};
}

ShellColors ShellColors::darkSet() {
  return ShellColors{QColor(0x0E, 0x13, 0x1F), QColor(0x1A, 0x21, 0x33), QColor(0xEE, 0xF1, 0xF7),
                     QColor(0xB4, 0xBC, 0xCE), QColor(0x7C, 0x86, 0x9C), QColor(0x2C, 0x35, 0x4A),
                     QColor(0x16, 0x1C, 0x2B, 0xEB), QColor(0x4C, 0x9A, 0xFF), QColor(0x3C, 0xC4, 0x7A),
                     QColor(0xF5, 0xA0, 0x4A), true};
}

const l10n::AppLocalizations& shellL10n(const QWidget* widget) { return core::l10nOf(widget); }

ShellColors shellColors(const QWidget* widget) { return Scope<ShellColors>::of(widget, ShellColors::light()); }

bool shellDesktopLayout(const QWidget* widget) { return Scope<DesktopLayoutMarker>::of(widget, {}).active; }

platform::ui::CompletionPtr showShellConfirm(QWidget* context, const QString& title, const QString& body,
                                             const QString& confirmLabel, const QString& cancelLabel,
                                             const QString& iconName) {
  const ShellColors colors = shellColors(context);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("confirmDialog"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(12);
  auto* icon = new platform::ui::IconView(platform::ui::Icon(iconName, 32, colors.accent), content);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto* titleLabel = new QLabel(title, content);
  titleLabel->setObjectName(QStringLiteral("confirmTitle"));
  titleLabel->setAlignment(Qt::AlignHCenter);
  titleLabel->setWordWrap(true);
  titleLabel->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(colors.text.name()));
  column->addWidget(titleLabel);
  auto* bodyLabel = new QLabel(body, content);
  bodyLabel->setObjectName(QStringLiteral("confirmBody"));
  bodyLabel->setAlignment(Qt::AlignHCenter);
  bodyLabel->setWordWrap(true);
  bodyLabel->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(colors.textSecondary.name()));
  column->addWidget(bodyLabel);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* cancel = new QPushButton(cancelLabel, content);
  cancel->setObjectName(QStringLiteral("confirmCancel"));
  auto* confirm = new QPushButton(confirmLabel, content);
  confirm->setObjectName(QStringLiteral("confirmAccept"));
  const QString buttonStyle = QStringLiteral(
      "QPushButton { min-height: 40px; border-radius: 12px; padding: 0 16px; font-weight: 600; %1 }"
      "QPushButton:focus { border: 2px solid %2; }");
  cancel->setStyleSheet(buttonStyle.arg(QStringLiteral("background: %1; color: %2; border: 1px solid %3;")
                                            .arg(colors.card.name(), colors.text.name(), colors.border.name()),
                                        colors.accent.name()));
  confirm->setStyleSheet(buttonStyle.arg(QStringLiteral("background: %1; color: white; border: none;").arg(colors.accent.name()),
                                         colors.text.name()));
  buttons->addWidget(cancel, 1);
  buttons->addWidget(confirm, 1);
  column->addLayout(buttons);

  platform::ui::DialogOptions options;
  options.background = colors.card;
  options.maxWidth = 400;
  auto shown = platform::ui::showDialog(context, content, options);
  QObject::connect(cancel, &QPushButton::clicked, content, [content] { platform::ui::closeOverlay(content, false); });
  QObject::connect(confirm, &QPushButton::clicked, content, [content] { platform::ui::closeOverlay(content, true); });
  auto answer = platform::ui::Completion::create();
  shown->then([answer](const std::optional<QVariant>& value) { answer->complete(value && value->toBool()); });
  confirm->setFocus();
  return answer;
}

}  // namespace dorv::home
