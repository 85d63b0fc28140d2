/*
 * Paints the grade and its arrow in an inner widget, while the click handling comes from the
 * catcher it is placed in. Setting a grade updates the inner widget first, since the outer width
 * is then taken from its new size hint.
 */
#include "features/generator/presentation/widgets/grade_badge.h"

#include <QPainter>

#include "features/generator/presentation/generator_style.h"
#include "platform/ui/icon.h"

namespace dorv::generator {

class GradeBadge::Body final : public QWidget {
 public:
  Body() {
    QFont f;
    f.setPixelSize(15);
    f.setWeight(QFont::ExtraBold);
    setFont(f);
  }
  void setGrade(const QString& grade) {
    grade_ = grade;
    updateGeometry();
    update();
  }
  const QString& grade() const { return grade_; }
  // The width adds 12 of left padding, the text, the 18 arrow and 10 on the right, so a 20 wide
  // text gives 60. paintEvent uses the same offsets, so the two must change together.
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(grade_) + 12 + 18 + 10, 36}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kGeneratorAccent));
    p.drawRoundedRect(rect(), 12, 12);
    p.setPen(Qt::white);
    p.setFont(font());
    const int tw = fontMetrics().horizontalAdvance(grade_);
    p.drawText(QRectF(12, 0, tw + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, grade_);
    platform::ui::Icon(QStringLiteral("arrow_drop_down"), 18, Qt::white)
        .paint(p, QRectF(12 + tw, (height() - 18) / 2.0, 18, 18));
  }

 private:
  QString grade_;
};

GradeBadge::GradeBadge(QWidget* parent) : ClickCatcher(nullptr, parent) {
  body_ = new Body;
  // Makes the badge the parent of the body, which therefore owns it.
  setChild(body_);
  setFixedHeight(36);
  setCursor(Qt::PointingHandCursor);
}

void GradeBadge::setGrade(const QString& grade, const QString& accessibleName) {
  body_->setGrade(grade);
  setFixedWidth(body_->sizeHint().width());
  setAccessibleName(accessibleName);
}

const QString& GradeBadge::grade() const { return body_->grade(); }

}  // namespace dorv::generator
