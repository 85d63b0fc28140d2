/*
 * Dims a page with a child widget of the same size, puts a two-button panel in its middle and
 * hands the answer back as a task. ask() creates the dialog; both buttons and Escape go through
 * finish(), which completes the result and schedules the deletion. The destructor completes it
 * with false, so a caller waiting on the task gets an answer even when the page is destroyed
 * first.
 */
#include "features/auth/presentation/account_link_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/theme/app_colors.h"
#include "l10n/app_localizations.h"

namespace dorv::auth {

AccountLinkDialog::AccountLinkDialog(QWidget* page, const QString& email, const QString& provider) : QWidget(page) {
  setObjectName(QStringLiteral("accountLinkDialog"));
  const l10n::AppLocalizations& t = core::l10nOf(page);
  const core::AppColors& c = core::AppColorsX::col(page);
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("accountLinkPanel"));
  panel_->setStyleSheet(QStringLiteral("#accountLinkPanel{background:%1;border-radius:20px}QLabel{color:%2}")
                            .arg(c.card.name(), c.text.name()));
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(24, 22, 24, 18);
  auto* title = new QLabel(t.authAccountExistsTitle(), panel_);
  title->setTextFormat(Qt::PlainText);
  QFont tf = title->font();
  tf.setPixelSize(18);
  tf.setWeight(QFont::Bold);
  title->setFont(tf);
  column->addWidget(title);
  auto* body = new QLabel(t.authAccountExistsBody(email, provider), panel_);
  // The address and the provider name are shown as they are; QLabel's automatic format could take
  // them for markup.
  body->setTextFormat(Qt::PlainText);
  body->setObjectName(QStringLiteral("accountLinkBody"));
  body->setWordWrap(true);
  column->addWidget(body);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* cancel = new QPushButton(t.commonCancelLabel(), panel_);
  cancel->setObjectName(QStringLiteral("accountLinkCancel"));
  cancel->setFlat(true);
  auto* proceed = new QPushButton(t.authContinueWith(provider), panel_);
  proceed->setObjectName(QStringLiteral("accountLinkContinue"));
  proceed->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:12px;padding:8px 16px}")
                             .arg(QColor::fromRgba(core::kBrandBlue).name()));
  row->addWidget(cancel);
  row->addWidget(proceed);
  column->addLayout(row);
  connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
  connect(proceed, &QPushButton::clicked, this, [this] { finish(true); });
  // The page's size changes arrive in eventFilter(), which keeps the overlay covering the page.
  page->installEventFilter(this);
  setGeometry(page->rect());
  // The width is fixed before adjustSize(), because the height of the wrapped text and the centred
  // position follow from it. A 400 px page gives a 368 px panel, a wide one 420.
  panel_->setFixedWidth(std::min(420, page->width() - 32));
  panel_->adjustSize();
  panel_->move((width() - panel_->width()) / 2, (height() - panel_->height()) / 2);
  setFocusPolicy(Qt::StrongFocus);
  show();
  raise();
  // The focus brings Escape to keyPressEvent().
  setFocus();
}

// Runs after finish() as well, where the first answer has to stand.
AccountLinkDialog::~AccountLinkDialog() { result_.tryComplete(false); }

platform::async::Task<bool> AccountLinkDialog::ask(QWidget* page, const QString& email, const QString& provider) {
  auto* dialog = new AccountLinkDialog(page, email, provider);
  return dialog->result_.future();
}

void AccountLinkDialog::finish(bool result) {
  result_.tryComplete(result);
  // Not deleted at once: finish() runs inside the clicked signal of one of the panel's buttons or
  // inside the dialog's own key event.
  deleteLater();
}

bool AccountLinkDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    panel_->move((width() - panel_->width()) / 2, (height() - panel_->height()) / 2);
  }
  // The page still has to handle its own resize.
  return false;
}

void AccountLinkDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return finish(false);
  QWidget::keyPressEvent(event);
}

void AccountLinkDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 110));
}

}  // namespace dorv::auth
