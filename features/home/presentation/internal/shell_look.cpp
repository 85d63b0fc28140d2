#include "features/home/presentation/internal/shell_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/theme/app_colors.h"
#include "platform/state/scope.h"
#include "platform/ui/dialog_layer.h"
#include "platform/ui/icon.h"

namespace dorv::home {

using platform::state::Scope;

namespace {

// The theme's own colours where the app shell names them; the bar's glass, the border and the
// two signal colours beside them.
ShellColors fromTheme(const core::AppColors& theme, bool dark) {
  ShellColors colors;
  colors.background = theme.background;
  colors.card = theme.card;
  colors.text = theme.text;
  colors.textSecondary = theme.textSecondary;
  colors.textMuted = theme.textMuted;
  colors.accent = theme.accent;
  colors.border = dark ? QColor(0x2A, 0x2E, 0x42) : QColor(0xE5, 0xE7, 0xEB);
  colors.glass = dark ? QColor(0x16, 0x19, 0x2A, 0xEB) : QColor(0xFF, 0xFF, 0xFF, 0xEB);
  colors.success = dark ? QColor(0x3C, 0xC4, 0x7A) : QColor(0x22, 0xA0, 0x5B);
  colors.warning = dark ? QColor(0xF5, 0xA0, 0x4A) : QColor(0xF0, 0x8A, 0x24);
  colors.dark = dark;
  return colors;
}

}  // namespace

ShellColors ShellColors::light() { return fromTheme(core::AppColors::light(), false); }

ShellColors ShellColors::darkSet() { return fromTheme(core::AppColors::dark(), true); }

const l10n::AppLocalizations& shellL10n(const QWidget* widget) { return core::l10nOf(widget); }

ShellColors shellColors(const QWidget* widget) {
  return Scope<core::ThemeMode>::of(widget, core::ThemeMode::light) == core::ThemeMode::dark ? ShellColors::darkSet()
                                                                                             : ShellColors::light();
}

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
