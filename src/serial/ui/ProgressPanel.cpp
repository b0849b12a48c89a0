/*
 * Draws the progress of a serial sequence as status texts and rows of check marks. Step rows and
 * subnet rows occupy the same area of the dialog, so nameSteps() shows the marks of one group and
 * hides the other's. That choice is remembered and decides which group markDone() addresses. A
 * mark counts as done when it is not hidden and holds the check pixmap; being shown alone is not
 * enough.
 */
#include "ProgressPanel.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace tk880::serial {

namespace {

// Takes edges, not a size: 155, 25, 300, 45 gives a label 145 wide and 20 high. The parent widget
// owns the label.
QLabel* label(QWidget* parent, int left, int top, int right, int bottom, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(left, top, right - left, bottom - top);
    return l;
}

}  // namespace

QPixmap checkMark()
{
    QPixmap pixmap(24, 24);
    // A new pixmap has undefined content, so it is cleared before the check is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(4, 13);
    path.lineTo(10, 19);
    path.lineTo(20, 6);
    p.setPen(QPen(QColor(0, 140, 60), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    return pixmap;
}

ProgressPanel::ProgressPanel(QWidget* dialog, bool subnetTexts) : check_(checkMark())
{
    statusA_ = label(dialog, 155, 25, 300, 45, "statusA");
    statusB_ = label(dialog, 185, 45, 300, 65, "statusB");
    // Rows are 30 pixels apart, so the step marks start at 75, 105 and 135. The four subnet rows
    // below start 10 pixels higher and overlap these.
    for (int k = 0; k < 3; ++k) {
        stepTexts_[static_cast<size_t>(k)] = label(dialog, 140, 85 + 30 * k, 350, 114 + 30 * k, "stepText");
        stepMarks_[static_cast<size_t>(k)] = label(dialog, 90, 75 + 30 * k, 115, 105 + 30 * k, "stepMark");
    }
    // Subnet marks are created in either case, but their texts may stay null, so code using the
    // texts has to test them first.
    for (int k = 0; k < 4; ++k) {
        if (subnetTexts)
            subnetTexts_[static_cast<size_t>(k)] = label(dialog, 140, 75 + 30 * k, 400, 105 + 30 * k, "subnetText");
        subnetMarks_[static_cast<size_t>(k)] = label(dialog, 90, 65 + 30 * k, 115, 95 + 30 * k, "subnetMark");
    }
    for (QLabel* mark : stepMarks_)
        mark->setAccessibleName(QStringLiteral("完成"));
    for (QLabel* mark : subnetMarks_)
        mark->setAccessibleName(QStringLiteral("完成"));
}

void ProgressPanel::setStatus(const std::string& a, const std::string& b)
{
    statusA_->setText(QString::fromStdString(a));
    statusB_->setText(QString::fromStdString(b));
}

// Clears the pixmap as well as hiding the mark; otherwise nameSteps() would show the previous
// run's checks again.
void ProgressPanel::hideMarks()
{
    for (QLabel* mark : stepMarks_) {
        mark->clear();
        mark->hide();
    }
    for (QLabel* mark : subnetMarks_) {
        mark->clear();
        mark->hide();
    }
}

// Surplus texts are ignored, and rows without a text keep what they had: two texts leave the third
// step row's text untouched.
void ProgressPanel::nameSteps(const std::vector<std::string>& texts, bool subnets)
{
    subnets_ = subnets;
    if (subnets) {
        for (size_t k = 0; k < subnetTexts_.size(); ++k)
            if (subnetTexts_[k] && k < texts.size()) {
                subnetTexts_[k]->setText(QString::fromStdString(texts[k]));
                subnetTexts_[k]->show();
            }
    } else {
        for (size_t k = 0; k < stepTexts_.size() && k < texts.size(); ++k) {
            stepTexts_[k]->setText(QString::fromStdString(texts[k]));
            stepTexts_[k]->show();
        }
    }
    // Marks become visible here while still empty, unless they kept a check from before. Call
    // hideMarks() first for a fresh start.
    for (QLabel* mark : stepMarks_)
        mark->setVisible(!subnets);
    for (QLabel* mark : subnetMarks_)
        mark->setVisible(subnets);
}

// The index counts within the group chosen by nameSteps(). Index 3 marks the fourth subnet, but is
// ignored for the three step rows.
void ProgressPanel::markDone(int index)
{
    // The two arrays differ in size and therefore in type, so both are copied into vectors of
    // pointers to give the choice a common type.
    const auto& marks = subnets_ ? std::vector<QLabel*>(subnetMarks_.begin(), subnetMarks_.end())
                                 : std::vector<QLabel*>(stepMarks_.begin(), stepMarks_.end());
    if (index >= 0 && static_cast<size_t>(index) < marks.size()) {
        marks[static_cast<size_t>(index)]->setPixmap(check_);
        marks[static_cast<size_t>(index)]->show();
    }
}

// Hides the group named by the argument, whatever nameSteps() chose last. Pixmaps stay in place,
// so a later show brings a check back.
void ProgressPanel::hideLines(bool subnets)
{
    if (subnets) {
        for (size_t k = 0; k < subnetMarks_.size(); ++k) {
            subnetMarks_[k]->hide();
            if (subnetTexts_[k])
                subnetTexts_[k]->hide();
        }
    } else {
        for (size_t k = 0; k < stepMarks_.size(); ++k) {
            stepMarks_[k]->hide();
            stepTexts_[k]->hide();
        }
    }
}

int ProgressPanel::marksDone() const
{
    int n = 0;
    // isHidden() reflects the mark's own state, so the count also works while the dialog is not on
    // screen, where isVisible() would be false. The pixmap test leaves out rows shown but not yet
    // done.
    for (QLabel* mark : stepMarks_)
        n += !mark->isHidden() && !mark->pixmap().isNull() ? 1 : 0;
    for (QLabel* mark : subnetMarks_)
        n += !mark->isHidden() && !mark->pixmap().isNull() ? 1 : 0;
    return n;
}

}  // namespace tk880::serial
